/*
 * Answers questions about CCSIDs from a fixed table: which row describes one, which bytes may lead
 * or trail in it, and which codes its default list holds. getCodePage finds the row; the row's
 * methods then walk its ranges in one fixed order, which keeps the byte numbering and the
 * character list in step. Beside the table stand small mappings between code page and CCSID
 * numbers, an override list and the bidi choice. The override list and the process-wide bidi
 * setting are read once and then reused.
 */
#include "nls/PiNlCodePage.hpp"

#include <cerrno>
#include <cstdio>
#include <cwchar>

#include "nls/nls_services.hpp"
#include "nls/varsel.hpp"
#include "platform/lasting.hpp"

namespace {

// Rows share these lists (935 uses kR40FE for both lead and trail bytes), so an edit reaches every
// row that names the list. It also changes the maps from fillMapTable, after which laidOutByRecord
// turns down stored tables that carry the old ones. The counts and defListLength in those rows are
// separate literals and have to follow.
constexpr unsigned char kR4072[] = {0x01, 0x40, 0x72};
constexpr unsigned char kR40FE[] = {0x01, 0x40, 0xFE};
// The two ranges hold 31 and 29 bytes, the leadCount 60 of row 301. With the 188 trail bytes of
// kR407E_80FC that makes 11280 codes of two bytes each, the row's defListLength of 22560.
constexpr unsigned char kR819F_E0FC[] = {0x02, 0x81, 0x9F, 0xE0, 0xFC};
constexpr unsigned char kR407E_80FC[] = {0x02, 0x40, 0x7E, 0x80, 0xFC};
constexpr unsigned char kR404B_506C_84DA[] = {0x03, 0x40, 0x4B, 0x50, 0x6C, 0x84, 0xDA};
constexpr unsigned char kR4091_C2E2[] = {0x02, 0x40, 0x91, 0xC2, 0xE2};
constexpr unsigned char kR406C_767F[] = {0x02, 0x40, 0x6C, 0x76, 0x7F};
constexpr unsigned char kR81FE[] = {0x01, 0x81, 0xFE};
constexpr unsigned char kR407E_80FE[] = {0x02, 0x40, 0x7E, 0x80, 0xFE};
constexpr unsigned char kR81FC[] = {0x01, 0x81, 0xFC};
constexpr unsigned char kR407E_A1FE[] = {0x02, 0x40, 0x7E, 0xA1, 0xFE};
constexpr unsigned char kR8CFE[] = {0x01, 0x8C, 0xFE};
constexpr unsigned char kRA1FE[] = {0x01, 0xA1, 0xFE};
constexpr unsigned char kR407E_81FE[] = {0x02, 0x40, 0x7E, 0x81, 0xFE};
constexpr unsigned char kR8FFE[] = {0x01, 0x8F, 0xFE};
constexpr unsigned char kR0006_0911_1818_1E27_2929_2EA4_ACD7_E0FF[] = {0x08, 0x00, 0x06, 0x09, 0x11, 0x18, 0x18, 0x1E, 0x27, 0x29, 0x29, 0x2E, 0xA4, 0xAC, 0xD7, 0xE0, 0xFF};
constexpr unsigned char kR00FF[] = {0x01, 0x00, 0xFF};
constexpr unsigned char kR415A_617A_81FE[] = {0x03, 0x41, 0x5A, 0x61, 0x7A, 0x81, 0xFE};
constexpr unsigned char kR404E_506C_84DD[] = {0x03, 0x40, 0x4E, 0x50, 0x6C, 0x84, 0xDD};
constexpr unsigned char kR40E2[] = {0x01, 0x40, 0xE2};
constexpr unsigned char kR4068_6989_B3DA_DCEC[] = {0x04, 0x40, 0x68, 0x69, 0x89, 0xB3, 0xDA, 0xDC, 0xEC};
constexpr unsigned char kR4089_B3DA_DCEC[] = {0x03, 0x40, 0x89, 0xB3, 0xDA, 0xDC, 0xEC};
constexpr unsigned char kR0004_2027_3044_4E9F_E0FA_FEFF[] = {0x06, 0x00, 0x04, 0x20, 0x27, 0x30, 0x44, 0x4E, 0x9F, 0xE0, 0xFA, 0xFE, 0xFF};

}  // namespace

// The lead bytes of 300 (930, 931, 939) stop at 0x72 and those of 834 (933)
// at 0xDA, short of the rows where the host's tables put user-defined
// characters: a table request carries these records' lists, which the host
// checks against its own, so they stay as they are. The characters past
// them are read through the table's code-point map (PiNlConversionTable).
const PiNlCodePage PiNlCodePage::set[PiNlCodePage::kRows] = {
    {0, 0, 0, 256, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0},  // every CCSID not listed
    {300, 1, 1, 19482, kR4072, kR40FE, 0x4040, 0xFEFE, 0xFEFE, 51, 191, 290, 300, 0},
    {301, 1, 0, 22560, kR819F_E0FC, kR407E_80FC, 0x8140, 0xFCFC, 0xFCFC, 60, 188, 1041, 301, 0},
    {834, 1, 1, 48896, kR404B_506C_84DA, kR40FE, 0x4040, 0xFEFE, 0xFEFE, 128, 191, 833, 834, 0},
    {835, 1, 1, 43930, kR4091_C2E2, kR40FE, 0x4040, 0xFEFE, 0xFEFE, 115, 191, 28709, 835, 0},
    {837, 1, 1, 21010, kR406C_767F, kR40FE, 0x4040, 0xFEFE, 0xFEFE, 55, 191, 836, 837, 0},
    {926, 1, 0, 47880, kR81FE, kR407E_80FE, 0x8140, 0xFEFE, 0xFEFE, 126, 190, 1040, 926, 0},
    {927, 1, 0, 46624, kR81FC, kR407E_80FC, 0x8140, 0xFEFE, 0xFEFE, 124, 188, 1043, 927, 0},
    {928, 1, 0, 39564, kR81FE, kR407E_A1FE, 0x8140, 0xFEFE, 0xFEFE, 126, 157, 1042, 928, 0},
    {930, 1, 1, 19482, kR4072, kR40FE, 0x4040, 0xFEFE, 0xFEFE, 51, 191, 290, 300, 0},
    {931, 1, 1, 19482, kR4072, kR40FE, 0x4040, 0xFEFE, 0xFEFE, 51, 191, 37, 300, 0},
    {932, 1, 0, 22560, kR819F_E0FC, kR407E_80FC, 0x8140, 0xFCFC, 0xFCFC, 60, 188, 897, 301, 0},
    {933, 1, 1, 48896, kR404B_506C_84DA, kR40FE, 0x4040, 0xFEFE, 0xFEFE, 128, 191, 833, 834, 0},
    {934, 1, 0, 47880, kR81FE, kR407E_80FE, 0x8140, 0xFEFE, 0xFEFE, 126, 190, 891, 926, 0},
    {935, 1, 1, 72962, kR40FE, kR40FE, 0x4040, 0xFEFE, 0xFEFE, 191, 191, 836, 837, 0},
    {936, 1, 0, 21620, kR8CFE, kRA1FE, 0xA1A1, 0xFEFE, 0xFEFE, 115, 94, 1115, 1380, 0},
    // The single-byte part of 937 is 28709, not all of 37: its accented
    // letters are no characters of 937 and are refused before they are sent.
    {937, 1, 1, 43930, kR4091_C2E2, kR40FE, 0x4040, 0xFEFE, 0xFEFE, 115, 191, 28709, 835, 0},
    {938, 1, 0, 46624, kR81FC, kR407E_80FC, 0x8140, 0xFEFE, 0xFEFE, 124, 188, 904, 927, 0},
    {939, 1, 1, 19482, kR4072, kR40FE, 0x4040, 0xFEFE, 0xFEFE, 51, 191, 1027, 300, 0},
    {942, 1, 0, 22560, kR819F_E0FC, kR407E_80FC, 0x8140, 0xFCFC, 0xFCFC, 60, 188, 1041, 301, 0},
    {943, 1, 0, 22560, kR819F_E0FC, kR407E_80FC, 0x8140, 0xFCFC, 0xFCFC, 60, 188, 897, 941, 0},
    {944, 1, 0, 23688, kR81FE, kRA1FE, 0x8140, 0xFEFE, 0xFEFE, 126, 94, 1040, 926, 0},
    {946, 1, 0, 39564, kR81FE, kR407E_A1FE, 0x8140, 0xFEFE, 0xFEFE, 126, 157, 1114, 1385, 0},
    {947, 1, 0, 47628, kR81FE, kR407E_81FE, 0xA1A1, 0x8CFE, 0x8CFE, 126, 189, 1114, 947, 0},
    {948, 1, 0, 46624, kR81FC, kR407E_80FC, 0x8140, 0xFEFE, 0xFEFE, 124, 188, 1043, 927, 0},
    {949, 1, 0, 21056, kR8FFE, kRA1FE, 0xA1A1, 0xAFFE, 0xAFFE, 112, 94, 1088, 951, 0},
    {950, 1, 0, 47628, kR81FE, kR407E_81FE, 0xA1A1, 0x8CFE, 0x8CFE, 126, 189, 1114, 947, 0},
    {951, 1, 0, 21056, kR8FFE, kRA1FE, 0xA1A1, 0xAFFE, 0xAFFE, 112, 94, 1088, 951, 0},
    {1200, 3, 3, 114176, kR0006_0911_1818_1E27_2929_2EA4_ACD7_E0FF, kR00FF, 0x3000, 0xFFFD, 0xFFFD, 223, 256, 1200, 1200, 0},
    {1202, 3, 3, 114176, kR0006_0911_1818_1E27_2929_2EA4_ACD7_E0FF, kR00FF, 0x0030, 0xFDFF, 0xFDFF, 223, 256, 1202, 1202, 0},
    {1208, 3, 5, 114176, kR0006_0911_1818_1E27_2929_2EA4_ACD7_E0FF, kR00FF, 0x0030, 0xFDFF, 0xFDFF, 223, 256, 1208, 1208, 0},
    {1232, 3, 4, 0, nullptr, nullptr, 0x3000, 0xFFFD, 0xFFFD, 0, 0, 1232, 1232, 0},
    {1234, 3, 4, 0, nullptr, nullptr, 0x0030, 0xFDFF, 0xFDFF, 0, 0, 1234, 1234, 0},
    {1362, 1, 0, 44856, kR81FE, kR415A_617A_81FE, 0xA1A1, 0xAFFE, 0xAFFE, 126, 178, 1126, 1362, 0},
    {1363, 1, 0, 44856, kR81FE, kR415A_617A_81FE, 0xA1A1, 0xAFFE, 0xAFFE, 126, 178, 1126, 1362, 0},
    {1364, 1, 1, 51188, kR404E_506C_84DD, kR40FE, 0x4040, 0xFEFE, 0xFEFE, 134, 191, 13121, 4930, 0},
    {1371, 1, 1, 72962, kR40FE, kR40FE, 0x4040, 0xFEFE, 0xFEFE, 191, 191, 1140, 1371, 1},
    {1377, 1, 1, 62266, kR40E2, kR40FE, 0x4040, 0xFEFE, 0xFEFE, 163, 191, 37, 1377, 1},
    {1379, 1, 1, 72962, kR40FE, kR40FE, 0x4040, 0xFEFE, 0xFEFE, 191, 191, 37, 1379, 1},
    {1380, 1, 0, 21620, kR8CFE, kRA1FE, 0xA1A1, 0xFEFE, 0xFEFE, 115, 94, 1115, 1380, 0},
    {1381, 1, 0, 21620, kR8CFE, kRA1FE, 0xA1A1, 0xFEFE, 0xFEFE, 115, 94, 1115, 1380, 0},
    {1386, 1, 0, 47880, kR81FE, kR407E_80FE, 0xA1A1, 0xFEFE, 0xFEFE, 126, 190, 1114, 1385, 0},
    {1388, 1, 1, 72962, kR40FE, kR40FE, 0x4040, 0xFEFE, 0xFEFE, 191, 191, 836, 1388, 1},
    {1390, 1, 1, 50042, kR4068_6989_B3DA_DCEC, kR40FE, 0x4040, 0xFEFE, 0xFEFE, 131, 191, 8482, 1390, 1},
    {1392, 1, 0, 47880, kR81FE, kR407E_80FE, 0xA1A1, 0xFEFE, 0xFEFE, 126, 190, 1114, 1385, 0},
    {1399, 1, 1, 50042, kR4068_6989_B3DA_DCEC, kR40FE, 0x4040, 0xFEFE, 0xFEFE, 131, 191, 5123, 1399, 1},
    {4396, 1, 1, 19482, kR4072, kR40FE, 0x4040, 0xFEFE, 0xFEFE, 51, 191, 1027, 4396, 0},
    {4930, 1, 1, 51188, kR404E_506C_84DD, kR40FE, 0x4040, 0xFEFE, 0xFEFE, 134, 191, 13121, 4930, 0},
    {4933, 1, 1, 72962, kR40FE, kR40FE, 0x4040, 0xFEFE, 0xFEFE, 191, 191, 836, 4933, 0},
    {5026, 1, 1, 72962, kR40FE, kR40FE, 0x4040, 0xFEFE, 0xFEFE, 191, 191, 290, 4396, 0},
    {5035, 1, 1, 72962, kR40FE, kR40FE, 0x4040, 0xFEFE, 0xFEFE, 191, 191, 1027, 4396, 0},
    {13488, 3, 2, 114176, kR0006_0911_1818_1E27_2929_2EA4_ACD7_E0FF, kR00FF, 0x3000, 0xFFFD, 0xFFFD, 223, 256, 13488, 13488, 0},
    {16684, 1, 1, 50042, kR4089_B3DA_DCEC, kR40FE, 0x4040, 0xFEFE, 0xFEFE, 131, 191, 5123, 16684, 0},
    {54936, 1, 0, 47880, kR81FE, kR407E_80FE, 0xA1A1, 0xFEFE, 0xFEFE, 126, 190, 1252, 1385, 0},
    {61952, 3, 2, 74240, kR0004_2027_3044_4E9F_E0FA_FEFF, kR00FF, 0x3000, 0xFFFD, 0xFFFD, 145, 256, 61952, 61952, 0},
};

const PiNlCodePage& PiNlCodePage::getCodePage(long ccsid) {
  // Starts at 1 because row 0 is the answer for no match. The rows are static, so the pointers
  // that PiNlConversionTable keeps to them stay valid.
  for (std::size_t i = 1; i < kRows; ++i)
    if (set[i].ccsid == ccsid) return set[i];
  return set[0];
}

long PiNlCodePage::cpidToCCSID(long codePage) {
  switch (codePage) {
    case 932: return 943;
    case 949: return 1363;
    case 936: return 1386;
    default: return codePage;
  }
}

// Undoes cpidToCCSID for its three pairs, but a round trip can still change a value: CCSID 932
// passes through here as 932, and cpidToCCSID then makes it 943.
long PiNlCodePage::ccsidToCPID(long ccsid) {
  switch (ccsid) {
    case 943: return 932;
    case 1363: return 949;
    case 1386: return 936;
    default: return ccsid;
  }
}

unsigned long PiNlCodePage::overrideCCSID(unsigned long ccsid) {
  // Fetched on the first call and reused by later ones, so a running process does not see a later
  // change to the list.
  static const std::vector<std::wstring>& list = tqz::keep<std::vector<std::wstring>>(tqz::nls::ccsidOverrideList());
  return overrideCCSID(ccsid, list);
}

// The list is flat, each CCSID followed by its replacement, and the first match decides: with 37,
// 1140, 37, 500 the answer for 37 is 1140. The match is on decimal text, so an entry 037 does not
// match 37. An unusable replacement gives back the CCSID unchanged, with no look at later pairs.
unsigned long PiNlCodePage::overrideCCSID(unsigned long ccsid, const std::vector<std::wstring>& list) {
  if (list.empty()) return ccsid;
  wchar_t text[32];
  std::swprintf(text, 32, L"%d", static_cast<int>(ccsid));
  for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
    if (list[i] != text) continue;
    const std::wstring& to = list[i + 1];
    wchar_t* end = nullptr;
    // wcstoul sets errno on overflow but does not clear it on success, so an old error would make
    // a good replacement look bad.
    errno = 0;
    unsigned long v = std::wcstoul(to.c_str(), &end, 10);
    if (end == to.c_str() || errno != 0 || v == 0) return ccsid;
    return v;
  }
  return ccsid;
}

// The count runs on across ranges: for leads 81-9F and E0-FC, byte 0x9F gets 30 and 0xE0 gets 31.
// Without ranges, as in row 0, the map stays 0xFF throughout. With 256 trail bytes, byte 0xFF gets
// number 255, the same value as the mark for no number, so the map alone cannot tell the two
// apart.
void PiNlCodePage::fillMapTable(unsigned char map[256], int which) const {
  for (int i = 0; i < 256; ++i) map[i] = 0xFF;
  unsigned k = 0;
  tqz::nls::forEachInRanges(which == 1 ? leadRanges : trailRanges,
                            [&](unsigned char b) { map[b] = static_cast<unsigned char>(k++); });
}

bool PiNlCodePage::writeDefCP(unsigned long targetCcsid, unsigned char* buffer, std::size_t bufferLength,
                              std::size_t offset) const {
  // The offset is checked first so that the subtraction cannot wrap. The loops below do not test
  // for the end of the buffer; this exact comparison is their bound, so defListLength has to equal
  // leads times trails times two. For 1390 the rest must be 131 * 191 * 2 + 2 = 50044 bytes.
  if (buffer == nullptr || offset > bufferLength || bufferLength - offset != defListBytes()) return false;
  const auto& vmap = tqz::nls::dbc2bpv(static_cast<unsigned long>(ccsid), targetCcsid);
  unsigned char* out = buffer + offset;
  // Shift-out here and shift-in at the end are the two bytes that defListBytes adds when sosiFlag
  // is 1.
  if (sosiFlag) *out++ = 0x0E;
  tqz::nls::forEachInRanges(leadRanges, [&](unsigned char lead) {
    tqz::nls::forEachInRanges(trailRanges, [&](unsigned char trail) {
      unsigned code = static_cast<unsigned>(lead) << 8 | trail;
      if (!vmap.empty()) {
        auto it = vmap.find(code);
        // Such a code is replaced, not left out: two bytes are written either way, so later codes
        // keep their places. buildImage walks the codes in this same order.
        if (it != vmap.end() && tqz::nls::hasVarsel(it->second)) code = subChar1;
      }
      *out++ = static_cast<unsigned char>(code >> 8);
      *out++ = static_cast<unsigned char>(code);
    });
  });
  if (sosiFlag) *out++ = 0x0F;
  return true;
}

namespace {
// Kept as (first, last) pairs of one range each, searched pairwise.
constexpr long kBidiCcsids[] = {
    420,   424,   425,   856,   862,   864,   916,   1046,  1089,  1255,  1256,  8612,
    12708, 62208, 62209, 62210, 62211, 62213, 62215, 62218, 62220, 62221, 62222, 62223,
    62224, 62225, 62226, 62227, 62228, 62229, 62230, 62231, 62232, 62233, 62234, 62235,
    62236, 62238, 62239, 62240, 62241, 62242, 62243, 62244, 62245, 62251};
}  // namespace

bool isBidi(long ccsid) {
  // Entries are compared for equality, and values between two entries do not count: 62212 gives
  // false although 62211 and 62213 give true. The step of two needs an even number of entries, or
  // the last one would go untested.
  for (std::size_t i = 0; i + 1 < sizeof kBidiCcsids / sizeof kBidiCcsids[0]; i += 2)
    if (kBidiCcsids[i] == ccsid || kBidiCcsids[i + 1] == ccsid) return true;
  return false;
}

bool isBidiTransformWanted(unsigned long ccsid) {
  bool transform = false;
  // An override for this CCSID wins and is asked for on every call; the process-wide setting
  // counts only without one.
  if (tqz::nls::bidiTransformOverride(ccsid, transform)) return transform;
  // Read once; two threads doing the first read compute the same value.
  static const bool wanted = [] {
    int value = tqz::nls::bidiTransformSetting();
    // 65535 is taken as 0, and 0 is stored in its place, so the answer is false; other nonzero
    // values give true.
    if (value == 65535) {
      value = 0;
      tqz::nls::storeBidiTransformSetting(0);
    }
    return value != 0;
  }();
  return wanted;
}
