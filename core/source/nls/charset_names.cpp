/*
 * Translates between CCSIDs and code set names, and builds on that to find the process code page
 * and to open iconv conversions. Both directions ask the override list first and the built-in
 * tables second; the name lookup alone goes on to the aliases. GetACP sends the locale's code set
 * name through the name lookup. getIconvTable names both sides of a pair, checks that iconv may
 * serve it, and returns a descriptor that is to be given back to freeIconvTable.
 */
#include "nls/charset_names.hpp"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nls/PiNlCodePage.hpp"
#include "nls/nls_services.hpp"
#include "platform/iconv_names.hpp"
#include "platform/lasting.hpp"

namespace tqz::nls {

// The order of the rows is part of the data, because both lookups stop at the first match. CCSID
// 5050 gives "EUC-JP", but "EUC-JP" gives 1350, whose row comes earlier. g_ChsetAliasTable refers
// to rows by position, so a row inserted or removed in the middle shifts the aliases behind it;
// new rows belong at the end. Names must be in upper case and the last column must be the exact
// length of the name, or the name lookup does not find the row.
const ChsetRow g_ChsetToCcsidTable[213] = {
    {1009, "ISO_646.BASIC:1983", 18},
    {367, "ANSI_X3.4-1968", 14},
    {1200, "UTF-16BE", 8},
    {61700, "INVARIANT", 9},
    {1101, "BS_4730", 7},
    {367, "ANSI_X3.4-1968", 14},
    {1018, "NATS-SEFI", 9},
    {1105, "NATS-DANO", 9},
    {1107, "NATS-DANO-ADD", 13},
    {1106, "SEN_850200_B", 12},
    {25546, "ISO-2022-KR", 11},
    {970, "EUC-KR", 6},
    {5052, "ISO-2022-JP", 11},
    {896, "JIS_C6220-1969-JP", 17},
    {895, "JIS_C6220-1969-RO", 17},
    {1012, "IT", 2},
    {1015, "PT", 2},
    {1014, "ES", 2},
    {1011, "DIN_66003", 9},
    {955, "JIS_C6226-1978", 14},
    {5478, "GB_2312-80", 10},
    {1016, "NS_4551-1", 9},
    {1104, "NF_Z_62-010", 11},
    {1015, "PT2", 3},
    {1014, "ES2", 3},
    {952, "JIS_C6226-1983", 14},
    {819, "ISO-8859-1", 10},
    {912, "ISO-8859-2", 10},
    {1036, "T.61-8BIT", 9},
    {913, "ISO-8859-3", 10},
    {914, "ISO-8859-4", 10},
    {813, "ISO-8859-7", 10},
    {1089, "ISO-8859-6", 10},
    {920, "T.101-G2", 8},
    {916, "ISO-8859-8", 10},
    {915, "ISO-8859-5", 10},
    {915, "JUS_I.B1.003-SERB", 17},
    {915, "JUS_I.B1.003-MAC", 16},
    {920, "ISO-8859-9", 10},
    {5067, "ISO-2022-KR", 11},
    {919, "ISO-8859-10", 11},
    {953, "JIS_X0212", 9},
    {897, "JIS_X0201", 9},
    {1051, "HP-ROMAN8", 9},
    {1275, "MACINTOSH", 9},
    {37, "QEV037", 6},
    {38, "QEV038", 6},
    {273, "QEV273", 6},
    {274, "QEV274", 6},
    {275, "QEV275", 6},
    {277, "QEV277", 6},
    {278, "QEV278", 6},
    {280, "QEV280", 6},
    {281, "QEV281", 6},
    {284, "QEV284", 6},
    {285, "QEV285", 6},
    {290, "QEV930", 6},
    {297, "QEV297", 6},
    {420, "QEV420", 6},
    {423, "QEV423", 6},
    {424, "QEV424", 6},
    {437, "QEV437", 6},
    {500, "QEV500", 6},
    {850, "QEV850", 6},
    {851, "QEV851", 6},
    {852, "QEV852", 6},
    {855, "QEV855", 6},
    {857, "QEV857", 6},
    {860, "QEV860", 6},
    {861, "QEV861", 6},
    {862, "QEV862", 6},
    {863, "QEV863", 6},
    {864, "QEV864", 6},
    {865, "QEV865", 6},
    {866, "QEV866", 6},
    {868, "QEV868", 6},
    {869, "QEV869", 6},
    {870, "QEV870", 6},
    {871, "QEV871", 6},
    {880, "QEV880", 6},
    {891, "QEV891", 6},
    {903, "QEV903", 6},
    {904, "QEV904", 6},
    {905, "QEV905", 6},
    {918, "QEV918", 6},
    {1026, "QEV1026", 7},
    {273, "EBCDIC-AT-DE", 12},
    {286, "EBCDIC-AT-DE-A", 14},
    {500, "EBCDIC-CA-FR", 12},
    {277, "EBCDIC-DK-NO", 12},
    {278, "EBCDIC-FI-SE", 12},
    {297, "EBCDIC-FR", 9},
    {280, "EBCDIC-IT", 9},
    {37, "EBCDIC-PT", 9},
    {284, "EBCDIC-ES", 9},
    {285, "EBCDIC-UK", 9},
    {37, "EBCDIC-US", 9},
    {1129, "VISCII", 6},
    {1208, "UTF-8", 5},
    {943, "SJIS-WIN", 8},
    {1350, "EUC-JP", 6},
    {819, "ISO-8859-1", 10},
    {1276, "ADOBE-STANDARD-ENCODING", 23},
    {259, "QEV-SYMBOLS", 11},
    {838, "QEV-THAI", 8},
    {1004, "MICROSOFT-PUBLISHING", 20},
    {943, "WINDOWS-31J", 11},
    {5479, "GB2312", 6},
    {1250, "WINDOWS-1250", 12},
    {1251, "WINDOWS-1251", 12},
    {1252, "WINDOWS-1252", 12},
    {1253, "WINDOWS-1253", 12},
    {1254, "WINDOWS-1254", 12},
    {1255, "WINDOWS-1255", 12},
    {1256, "WINDOWS-1256", 12},
    {1257, "WINDOWS-1257", 12},
    {1258, "WINDOWS-1258", 12},
    {956, "ISO-2022-JP", 11},
    {957, "ISO-2022-JP", 11},
    {958, "ISO-2022-JP", 11},
    {959, "ISO-2022-JP", 11},
    {965, "ISO-2022-JP", 11},
    {5053, "ISO-2022-JP", 11},
    {5054, "ISO-2022-JP", 11},
    {5055, "ISO-2022-JP", 11},
    {932, "QEV932", 6},
    {942, "QEV942", 6},
    {5050, "EUC-JP", 6},
    {923, "ISO-8859-15", 11},
    {923, "LATIN9", 6},
    {923, "CSISOLATIN9", 11},
    {950, "BIG5", 4},
    {256, "CP256", 5},
    {856, "CP856", 5},
    {874, "CP874", 5},
    {1046, "CP1046", 6},
    {1047, "CP1047", 6},
    {282, "CP282", 5},
    {737, "CP737", 5},
    {775, "CP775", 5},
    {875, "CP875", 5},
    {875, "EBCIDC-GREEK", 12},
    {922, "CP922", 5},
    {930, "CP930", 5},
    {933, "CP933", 5},
    {935, "CP935", 5},
    {936, "CP936", 5},
    {1386, "CP936", 5},
    {937, "CP937", 5},
    {939, "CP939", 5},
    {949, "CP949", 5},
    {1363, "CP949", 5},
    {1070, "CP1070", 6},
    {1079, "CP1079", 6},
    {1081, "CP1081", 6},
    {1084, "CP1084", 6},
    {1124, "CP1124", 6},
    {1160, "CP1160", 6},
    {1161, "CP1161", 6},
    {1361, "CP1361", 6},
    {10007, "CP10007", 7},
    {1027, "QEV939", 6},
    {5035, "QEV939", 6},
    {5026, "QEV930", 6},
    {833, "QEV933", 6},
    {28709, "QEV937", 6},
    {836, "QEV935", 6},
    {1388, "QEV935", 6},
    {1025, "QEV880", 6},
    {1232, "UTF-32BE", 8},
    {1234, "UTF-32LE", 8},
    {1202, "UTF-16LE", 8},
    {61952, "UCS-2BE", 7},
    {13488, "UCS-2BE", 7},
    {13490, "UCS-2LE", 7},
    {17584, "UCS-2BE", 7},
    {17586, "UCS-2LE", 7},
    {964, "EUC-TW", 6},
    {1383, "EUC-CN", 6},
    {954, "EUC-JP", 6},
    {33722, "EUC-JP", 6},
    {1383, "EUC-CN", 6},
    {878, "KOI8-R", 6},
    {936, "GBK", 3},
    {1392, "GB18030", 7},
    {874, "TIS-620", 7},
    {874, "ISO-8859-11", 11},
    {5029, "QEV933", 6},
    {5031, "QEV935", 6},
    {5033, "QEV937", 6},
    {921, "ISO-8859-13", 11},
    {1114, "BIG-5", 5},
    {1115, "CP936", 5},
    {1140, "QEV037", 6},
    {1141, "QEV273", 6},
    {1142, "QEV277", 6},
    {1143, "QEV278", 6},
    {1144, "QEV280", 6},
    {1145, "QEV284", 6},
    {1146, "QEV285", 6},
    {1147, "QEV297", 6},
    {1148, "QEV500", 6},
    {1149, "QEV871", 6},
    {5123, "QEV939", 6},
    {1399, "QEV939", 6},
    {834, "QEV933", 6},
    {4930, "QEV933", 6},
    {300, "QEV939", 6},
    {16684, "QEV939", 6},
    {837, "QEV935", 6},
    {4933, "QEV935", 6},
    {835, "QEV937", 6},
    {4931, "QEV937", 6},
};

// Further names for rows of g_ChsetToCcsidTable; the first column is the zero-based row there, not
// a CCSID. "LATIN1" has 26, the row of "ISO-8859-1", and so means 819. These names are only
// accepted as input: ccsidToChset does not return them. They follow the same upper-case and
// exact-length rules as the main table.
const ChsetAlias g_ChsetAliasTable[184] = {
    {1, "ISO_646.IRV:1991", 16},
    {4, "ISO-IR-4", 8},
    {4, "ISO646-GB", 9},
    {4, "GB", 2},
    {4, "UK", 2},
    {5, "ISO-IR-6", 8},
    {5, "ANSI_X3.4-1986", 14},
    {5, "ASCII", 5},
    {5, "ISO646-US", 9},
    {5, "US-ASCII", 8},
    {5, "US", 2},
    {5, "QEV367", 6},
    {5, "CP367", 5},
    {6, "ISO-IR-8-1", 10},
    {7, "ISO-IR-9-1", 10},
    {9, "ISO-IR-10", 9},
    {9, "FI", 2},
    {9, "ISO646-FI", 9},
    {9, "ISO646-SE", 9},
    {9, "SE", 2},
    {14, "ISO-IR-14", 9},
    {14, "JP", 2},
    {14, "ISO646-JP", 9},
    {15, "ISO-IR-15", 9},
    {15, "ISO646-IT", 9},
    {16, "ISO-IR-16", 9},
    {16, "ISO646-PT", 9},
    {17, "ISO-IR-17", 9},
    {17, "ISO646-ES", 9},
    {18, "ISO-IR-21", 9},
    {18, "DE", 2},
    {18, "ISO646-DE", 9},
    {21, "ISO-IR-60", 9},
    {21, "ISO646-NO", 9},
    {21, "NO", 2},
    {22, "ISO-IR-69", 9},
    {22, "ISO646-FR", 9},
    {22, "FR", 2},
    {23, "ISO-IR-84", 9},
    {23, "ISO646-PT2", 10},
    {24, "ISO-IR-85", 9},
    {24, "ISO646-ES2", 10},
    {26, "ISO-IR-100", 10},
    {26, "ISO_8859-1", 10},
    {26, "LATIN1", 6},
    {26, "L1", 2},
    {26, "QEV819", 6},
    {26, "CP819", 5},
    {27, "ISO-IR-101", 10},
    {27, "ISO_8859-2", 10},
    {27, "LATIN2", 6},
    {27, "L2", 2},
    {28, "T.61", 4},
    {28, "ISO-IR-103", 10},
    {29, "ISO-IR-109", 10},
    {29, "ISO_8859-3", 10},
    {29, "LATIN3", 6},
    {29, "L3", 2},
    {30, "ISO-IR-110", 10},
    {30, "ISO_8859-4", 10},
    {30, "LATIN4", 6},
    {30, "L4", 2},
    {31, "ISO-IR-126", 10},
    {31, "ISO_8859-7", 10},
    {31, "ELOT_928", 8},
    {31, "ECMA-118", 8},
    {31, "GREEK", 5},
    {31, "GREEK8", 6},
    {32, "ISO-IR-127", 10},
    {32, "ISO_8859-6", 10},
    {32, "ISO-8859-6", 10},
    {32, "ECMA-114", 8},
    {32, "ASMO-708", 8},
    {32, "ARABIC", 6},
    {34, "ISO-IR-138", 10},
    {34, "ISO_8859-8", 10},
    {34, "HEBREW", 6},
    {35, "ISO-IR-144", 10},
    {35, "ISO_8859-5", 10},
    {35, "CYRILLIC", 8},
    {38, "ISO-IR-148", 10},
    {38, "ISO_8859-9", 10},
    {38, "LATIN5", 6},
    {38, "L5", 2},
    {40, "ISO-IR-157", 10},
    {40, "L6", 2},
    {40, "LATIN6", 6},
    {40, "ISO_8859-10", 11},
    {43, "ROMAN8", 6},
    {43, "R8", 2},
    {44, "MAC", 3},
    {45, "CP037", 5},
    {45, "EBCDIC-CP-US", 12},
    {45, "EBCDIC-CP-CA", 12},
    {45, "EBCDIC-CP-WT", 12},
    {45, "EBCDIC-CP-NL", 12},
    {46, "EBCDIC-INT", 10},
    {46, "CP038", 5},
    {47, "CP273", 5},
    {48, "EBCDIC-BE", 9},
    {48, "CP274", 5},
    {49, "EBCDIC-BR", 9},
    {49, "CP275", 5},
    {50, "EBCDIC-CP-DK", 12},
    {50, "EBCDIC-CP-NO", 12},
    {51, "CP278", 5},
    {51, "EBCDIC-CP-FI", 12},
    {51, "EBCDIC-CP-SE", 12},
    {52, "CP280", 5},
    {52, "EBCDIC-CP-IT", 12},
    {53, "EBCDIC-JP-E", 11},
    {53, "CP281", 5},
    {54, "CP284", 5},
    {54, "EBCDIC-CP-ES", 12},
    {55, "CP285", 5},
    {55, "EBCDIC-CP-GB", 12},
    {56, "CP290", 5},
    {56, "EBCDIC-JP-KANA", 14},
    {57, "CP297", 5},
    {57, "EBCDIC-CP-FR", 12},
    {58, "CP420", 5},
    {58, "EBCDIC-CP-AR1", 13},
    {59, "CP423", 5},
    {59, "EBCDIC-CP-GR", 12},
    {60, "CP424", 5},
    {60, "EBCDIC-CP-HE", 12},
    {61, "CP437", 5},
    {61, "437", 3},
    {62, "CP500", 5},
    {62, "EBCDIC-CP-BE", 12},
    {62, "EBCDIC-CP-CH", 12},
    {63, "CP850", 5},
    {63, "850", 3},
    {64, "CP851", 5},
    {64, "851", 3},
    {65, "CP852", 5},
    {65, "852", 3},
    {66, "CP855", 5},
    {66, "855", 3},
    {67, "CP857", 5},
    {67, "857", 3},
    {68, "CP860", 5},
    {68, "860", 3},
    {69, "CP861", 5},
    {69, "861", 3},
    {69, "CP-IS", 5},
    {70, "CP862", 5},
    {70, "862", 3},
    {71, "CP863", 5},
    {71, "863", 3},
    {72, "CP864", 5},
    {73, "CP865", 5},
    {73, "865", 3},
    {75, "CP868", 5},
    {75, "CP-AR", 5},
    {76, "CP869", 5},
    {76, "869", 3},
    {76, "CP-GR", 5},
    {77, "CP870", 5},
    {77, "EBCDIC-CP-ROECE", 15},
    {77, "EBCDIC-CP-YU", 12},
    {78, "CP871", 5},
    {78, "EBCDIC-CP-IS", 12},
    {79, "CP880", 5},
    {79, "EBCDIC-CYRILLIC", 15},
    {80, "CP891", 5},
    {81, "CP903", 5},
    {82, "CP904", 5},
    {82, "904", 3},
    {83, "CP905", 5},
    {83, "EBCDIC-CP-TR", 12},
    {84, "CP918", 5},
    {84, "EBCDIC-CP-AR2", 13},
    {85, "CP1026", 6},
    {108, "CP1250", 6},
    {109, "CP1251", 6},
    {110, "CP1252", 6},
    {111, "CP1253", 6},
    {112, "CP1254", 6},
    {113, "CP1255", 6},
    {114, "CP1256", 6},
    {115, "CP1257", 6},
    {116, "CP1258", 6},
    {131, "BIG5-HKSCS", 10},
};

// The overrides are a flat list in which a CCSID in decimal is followed by its name: with {"819",
// "LATIN9"}, 819 gives "LATIN9" instead of "ISO-8859-1". A name found there points into the
// caller's vector and is valid only while that vector lives unchanged; one from the table lasts
// for the process. Null means the CCSID has no name.
const char* ccsidToChset(unsigned long ccsid, const std::vector<std::string>& overrides) {
  if (!overrides.empty()) {
    char text[32];
    // Compared as text, so an override has to spell the number without leading zeros: "37" is
    // found for CCSID 37, "037" is not.
    std::snprintf(text, sizeof text, "%lu", ccsid);
    for (std::size_t i = 0; i < overrides.size(); ++i)
      if (overrides[i] == text) {
        // A number at the very end of the list has no name after it; the built-in table then
        // decides.
        if (i + 1 < overrides.size()) return overrides[i + 1].c_str();
        break;
      }
  }
  for (const auto& row : g_ChsetToCcsidTable)
    if (row.ccsid == ccsid) return row.name;
  return nullptr;
}

// Reads the same override list the other way round: the number is the element before the name.
// After that come the main table and then the aliases. "latin1" is no override and no main row,
// but becomes "LATIN1", alias of row 26, and returns 819. 0 stands for a null or unknown name.
unsigned long chsetToCcsid(const char* name, const std::vector<std::string>& overrides) {
  if (name == nullptr) return 0;
  if (!overrides.empty()) {
    // Overrides are matched with the name as given, before it is put into upper case, so here the
    // case of the letters counts.
    for (std::size_t i = 0; i < overrides.size(); ++i)
      if (overrides[i] == name) {
        // An element that does not start with a number yields 0 from strtoul, which callers take
        // for an unknown name.
        if (i > 0) return std::strtoul(overrides[i - 1].c_str(), nullptr, 10);
        break;
      }
  }
  // Only a to z are changed, by hand, so the result does not depend on the locale, as toupper
  // would.
  std::string upper(name);
  for (auto& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // The length is compared first: it keeps "PT" from matching "PT2" and keeps memcmp within both
  // strings.
  for (const auto& row : g_ChsetToCcsidTable)
    if (row.nameLength == upper.size() && std::memcmp(row.name, upper.data(), upper.size()) == 0)
      return row.ccsid;
  // Reached only when no main row has the name, so a main row wins over an alias of the same
  // spelling, as with "ISO-8859-6".
  for (const auto& alias : g_ChsetAliasTable)
    if (alias.nameLength == upper.size() && std::memcmp(alias.name, upper.data(), upper.size()) == 0)
      return g_ChsetToCcsidTable[alias.row].ccsid;
  return 0;
}

// The list is fetched once, on the first call, and the initialisation of the static is safe from
// several threads. Later changes to the setting behind it are not seen. ccsidToChset hands out
// pointers into these strings, so the list must neither change nor be destroyed while they are in
// use.
const std::vector<std::string>& codesetOverrides() {
  static const std::vector<std::string>& list = tqz::keep<std::vector<std::string>>(ccsidCodesetPairs());
  return list;
}

}  // namespace tqz::nls

// Null when neither the overrides nor the table know the CCSID; callers have to test before using
// the name as a string.
const char* PiNlCcsidToChset(unsigned long ccsid) {
  return tqz::nls::ccsidToChset(ccsid, tqz::nls::codesetOverrides());
}

unsigned long PiNlChsetToCcsid(const char* name) {
  return tqz::nls::chsetToCcsid(name, tqz::nls::codesetOverrides());
}

// Decided by number, because the code set name cannot tell: 300 and 1399 both have the name
// "QEV939", yet only 300 is in this list.
bool isPureDBCS(unsigned long ccsid) {
  switch (ccsid) {
    case 300: case 834: case 835: case 837: case 4930: case 4931: case 4933: case 16684: return true;
    default: return false;
  }
}

// Says whether the byte starts a two-byte character. In 932 and 943 the lead bytes come in two
// ranges, since 0xA1 to 0xDF are single-byte katakana there: 0xB1 is a lead byte in 936 but a
// whole character in 932. A code page not listed gives false for each byte.
bool IsDBCSLeadByteEx(unsigned codePage, unsigned char byte) {
  switch (codePage) {
    case 936:
    case 949:
    case 950: return byte >= 0x81 && byte <= 0xFE;
    case 932:
    case 943: return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    default: return false;
  }
}

namespace tqz::winapi {

// The code page of the current locale, as a CCSID. The answer follows setlocale: in a program that
// has not called it the "C" locale is in force, whose code set glibc names "ANSI_X3.4-1968". That
// is 367 in the table, so the result is 819.
unsigned long GetACP() {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset != nullptr && *codeset != '\0') {
    unsigned long ccsid = PiNlChsetToCcsid(codeset);
    // Plain ASCII (367) is treated like an unknown name and replaced by 819, which holds the same
    // characters in its lower half and also defines the upper one.
    if (ccsid != 0 && ccsid != 367) return ccsid;
  } else {
    tqz::nls::trace("NL CONX:GetACP nl_langinfo(CODESET) FAILED!");
  }
  tqz::nls::trace("NL CONX:GetACP using default cp=819");
  return 819;
}

}  // namespace tqz::winapi

namespace tqz {

namespace {
// The insert for message 2003, such as "scp:37=QEV037 tcp:13488=UCS-2BE". A missing name is
// written as NULL, because passing a null pointer for %s is undefined.
std::string pairText(unsigned long s, const char* sn, unsigned long t, const char* tn) {
  char text[256];
  std::snprintf(text, sizeof text, "scp:%lu=%s tcp:%lu=%s", s, sn ? sn : "NULL", t, tn ? tn : "NULL");
  return text;
}
// Belonging to the Unicode family is not enough: a Unicode code page of another subtype does not
// count as a UTF-16 side.
bool isUtf16Side(const PiNlCodePage& cp) {
  return cp.family == PiNlCodePage::kUnicode && (cp.subtype == PiNlCodePage::kUcs2 || cp.subtype == PiNlCodePage::kUtf16);
}
// The name iconv opens a side by. Every other pair of the library reads and
// writes the UCS-2 CCSIDs' text with its surrogate pairs (13488 is the text
// between the two steps of a conversion through Unicode: UTF-8 into it keeps
// a character beyond U+FFFF as a pair); iconv's UCS-2 would refuse a pair,
// and a code set that holds the character (GB18030) would lose it. So iconv
// takes them as UTF-16 of the same byte order.
const char* iconvSideName(const PiNlCodePage& cp, const char* name) {
  // Only the two exact names below are replaced. Any other name for a UCS-2 CCSID, as an override
  // may supply, goes to iconv unchanged.
  if (name == nullptr || cp.family != PiNlCodePage::kUnicode || cp.subtype != PiNlCodePage::kUcs2) return name;
  if (std::strcmp(name, "UCS-2BE") == 0) return "UTF-16BE";
  if (std::strcmp(name, "UCS-2LE") == 0) return "UTF-16LE";
  return name;
}
}  // namespace

// Opens an iconv descriptor for the pair. Failure is reported as the pointer value -1, as
// iconv_open does, and not as null, so callers must compare with that value. Each way of failing
// writes a trace line and logs message 2003 with the pair; iconv's own refusal adds the error
// number.
void* getIconvTable(unsigned long sourceCcsid, unsigned long targetCcsid) {
  void* const none = reinterpret_cast<void*>(-1);
  const char* sn = PiNlCcsidToChset(sourceCcsid);
  const char* tn = PiNlCcsidToChset(targetCcsid);
  // The text is built only while tracing is on, which spares the formatting on ordinary calls.
  if (nls::traceActive()) {
    char text[256];
    std::snprintf(text, sizeof text, "NL CONX:getIconvTable scp=%lu scpc=%s tcp=%lu tcpc=%s", sourceCcsid,
                  sn ? sn : "NULL", targetCcsid, tn ? tn : "NULL");
    nls::trace(text);
  }
  const PiNlCodePage& s = PiNlCodePage::getCodePage(static_cast<long>(sourceCcsid));
  const PiNlCodePage& t = PiNlCodePage::getCodePage(static_cast<long>(targetCcsid));
  // One side must be UTF-16 or UCS-2 and the other must have subtype 0. Both arrangements are
  // tested, so the direction of the conversion does not matter.
  bool allowed = (isUtf16Side(s) && t.subtype == 0) || (isUtf16Side(t) && s.subtype == 0);
  if (!allowed) {
    nls::trace("NL CONX:iconv only used when going to or from UTF-16 or UCS-2");
    // This test runs before the names are checked, so sn or tn may still be null here; pairText
    // copes with that.
    nls::logMessage(nullptr, 2003, nls::kError, {pairText(sourceCcsid, sn, targetCcsid, tn)});
    return none;
  }
  // From here on both names are known to be non-null, which the calls of iconvSideName and
  // openIconv below build on.
  if (sn == nullptr || tn == nullptr) {
    nls::trace("NL CONX:iconv no chset match");
    nls::logMessage(nullptr, 2003, nls::kError, {pairText(sourceCcsid, sn, targetCcsid, tn)});
    return none;
  }
  // The target comes first, as in iconv_open(tocode, fromcode), the reverse of this function's own
  // parameters. Swapping them would open the opposite conversion without an error.
  iconv_t cd = platform::openIconv(iconvSideName(t, tn), targetCcsid, iconvSideName(s, sn), sourceCcsid);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // Saved at once, since the tracing and string building that follow may change errno before the
    // number is logged.
    int err = errno;
    nls::trace("NL CONX:iconv_open rc=" + std::to_string(err));
    nls::logMessage(nullptr, 2003, nls::kError,
                    {pairText(sourceCcsid, sn, targetCcsid, tn) + " iconv rc=" + std::to_string(err)});
    return none;
  }
  return reinterpret_cast<void*>(cd);
}

// Takes what getIconvTable returned, including its failure value, so a caller can release without
// testing first. The result is 0 in either case and says nothing about how the close went. A
// descriptor must be given back only once.
int freeIconvTable(void* descriptor) {
  if (descriptor == reinterpret_cast<void*>(-1)) return 0;
  nls::trace("NL CONX:iconv_close");
  platform::closeIconv(reinterpret_cast<iconv_t>(descriptor));
  return 0;
}

}  // namespace tqz
