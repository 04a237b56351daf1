// The set-server-attributes request and its reply.
#include "connection/odbcsa.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "base/util/byte_order.hpp"
#include "hostconv/helpers/tables.hpp"
#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctext.hpp"
#include "frame/odbctrcd.hpp"
#include "platform/return_codes.hpp"
#include "tqznl.h"

using tqz::base::getU16BE;
using tqz::base::putU16BE;

namespace {

constexpr const wchar_t* kDriverName = L"Morvanta for Linux x86-64";
constexpr const wchar_t* kDriverLevel = L"0701027";
constexpr const char* kDriverVersionText = "07.01.027";
// Client information texts are cut to this many wide characters before conversion, so the limit
// counts characters and not host bytes.
constexpr std::size_t kMaxClientInfo = 255;
// Width in host bytes of the relational database name, both in the request (parameter 0x3826) and
// in the reply at offset 68.
constexpr std::size_t kRdbNameLength = 18;

// With tracing off nothing is written, but a caller's second argument has been built by then, so
// costly texts deserve a check of their own.
void traceLine(const char* a, const std::string& b = std::string()) {
  if (!odbctrace::on()) return;
  PiSvTrcData::ScopedRecord record(dTraceODBC);
  record << a << b.c_str() << std::endl;
}

// Room for n characters once converted to the host code page: two bytes a
// character and the shifts around mixed runs.
std::size_t hostRoom(std::size_t n) { return n * 3 + 2; }

// The level arithmetic in parsesa relies on this range: the low four bits of such a byte are the
// digit's value.
bool isEbcdicDigit(unsigned char c) { return c >= 0xF0 && c <= 0xF9; }

}  // namespace

// Each entry is a four-byte length that counts itself, a two-byte code point and its data; the two
// text entries put a CCSID before their characters. The lengths 12 + 18 + 8 * 8 give the 94 bytes
// of kLength, and the ten entries are kCount. The offsets in makeSendable below are fixed to this
// layout, so an entry added, removed or resized here moves them.
const unsigned char odbcRqDsOptServerAttr::OSAFixed::g_osaFixed[kLength] = {
    0x00, 0x00, 0x00, 0x0C, 0x38, 0x02, 0x00, 0x00, 0xF2, 0xF9, 0xF2, 0xF4,                          // 0x3802
    0x00, 0x00, 0x00, 0x12, 0x38, 0x03, 0x00, 0x00, 0xE5, 0xF7, 0xD9, 0xF1, 0xD4, 0xF0, 0x40, 0x40,  // 0x3803
    0x40, 0x40,                                                                                      //
    0x00, 0x00, 0x00, 0x08, 0x38, 0x07, 0x00, 0x00,                                                  // DFT
    0x00, 0x00, 0x00, 0x08, 0x38, 0x08, 0x00, 0x00,                                                  // DSP
    0x00, 0x00, 0x00, 0x08, 0x38, 0x09, 0x00, 0x00,                                                  // TFT
    0x00, 0x00, 0x00, 0x08, 0x38, 0x0A, 0x00, 0x00,                                                  // TSP
    0x00, 0x00, 0x00, 0x08, 0x38, 0x0B, 0x00, 0x00,                                                  // DEC
    0x00, 0x00, 0x00, 0x08, 0x38, 0x0C, 0x00, 0x00,                                                  // NAM
    0x00, 0x00, 0x00, 0x08, 0x38, 0x0E, 0x00, 0x00,                                                  // commit mode
    0x00, 0x00, 0x00, 0x08, 0x38, 0x06, 0x00, 0x01,
};

void odbcRqDsOptServerAttr::OSAFixed::makeSendable(CONNECT_INFO& c, unsigned char* out) {
  std::memcpy(out, g_osaFixed, kLength);
  // Offsets 6 and 18 are the CCSID fields of the two text entries, which start at 0 and 12.
  out[6] = out[18] = c.hostCCSIDWire[0];
  out[7] = out[19] = c.hostCCSIDWire[1];
  // The feature code follows the language version in use ("mri2962": F2 F9 F6 F2).
  char nlv[10] = {};
  unsigned short needed = 0;
  // The feature code is replaced only when the language call succeeds and the fourth character is
  // '2'; otherwise the stored F2 F9 F2 F4 goes out. OR with 0xF0 turns an ASCII digit into its
  // EBCDIC form: '9' is 0x39 and becomes 0xF9.
  if (tqzNL_GetLang(nullptr, nlv, sizeof nlv, &needed, 0) == 0 && nlv[3] == '2') {
    for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<unsigned char>(nlv[3 + i] | 0xF0);
  }
  const CONNECT_INFO::Options& o = c.opt;
  // The first short entry starts at 30 and its value lies 6 bytes in, at 36; the later values
  // follow in steps of 8.
  putU16BE(out + 36, o.DFT);
  putU16BE(out + 44, o.DSP);
  putU16BE(out + 52, o.TFT);
  putU16BE(out + 60, o.TSP);
  putU16BE(out + 68, o.DEC);
  putU16BE(out + 76, o.NAM);
  // The commit mode comes from the connection itself, unlike the six settings above, which come
  // from its options.
  putU16BE(out + 84, c.commitMode);
  putU16BE(out + 92, 1);
}

// The library pointer is kept, not copied, so the caller's text must outlive the request.
odbcRqDsOptServerAttr::odbcRqDsOptServerAttr(CONNECT_INFO& connection, const char* defaultLibrary)
    : odbcRqDs(connection), conn_(connection), defaultLibrary_(defaultLibrary) {}

unsigned int odbcRqDsOptServerAttr::makeSendable() {
  unsigned char* fixed = reserve(OSAFixed::kLength);
  OSAFixed::makeSendable(conn_, fixed);
  advance(OSAFixed::kLength);
  // This assigns the count rather than adding to it, so it has to come before the groups, whose
  // parameters are counted on top of these ten.
  count_ = OSAFixed::kCount;
  unsigned int rc = 0;
  // The two flags select the groups independently: with neither set both go out in one request.
  // exchangeServerAttributes sets them in turn to split the groups over two requests.
  if (!conn_.attributesSent) rc = groupA();
  if (rc == 0 && !conn_.attributesResetPending) rc = groupB();
  if (rc != 0) return rc;
  odbcRqDs::makeSendable(params_);
  return 0;
}

// Adds at most one parameter 0x3804, its form chosen by the sort type. The type is a text read
// with atoi, so one that does not start with a number counts as 0; a number outside 0 to 3 adds
// nothing.
unsigned int odbcRqDsOptServerAttr::sortSequence() {
  const CONNECT_INFO::Options& o = conn_.opt;
  switch (std::atoi(o.SORTTYPE.c_str())) {
    case 0:
    case 1:
      addShort(0x3804, 0);
      return 0;
    case 2: {
      // The 13 bytes are length (4), code point (2), weight (2), CCSID (2) and a three-character
      // language identifier.
      unsigned char* at = reserve(13);
      putU16BE(at + 6, o.SORTWEIGHT != 0 ? 2 : 1);
      at[8] = conn_.hostCCSIDWire[0];
      at[9] = conn_.hostCCSIDWire[1];
      std::size_t written = 3;
      const std::wstring language = odbctext::toWide(o.LANGUAGEID.substr(0, 3));
      const unsigned int rc = conn_.w2e(language.data(), at + 10, language.size() * sizeof(wchar_t), written);
      if (rc != 0) return rc;
      // The length and code point are written and the position advanced only after the conversion
      // succeeded, so a failed one leaves no half-built parameter counted.
      tqz::base::putU32BE(at, 13);
      putU16BE(at + 4, 0x3804);
      advance(13);
      countParameter();
      return 0;
    }
    case 3: {
      const std::string& text = o.SORTTABLE;
      const std::size_t slash = text.find('/');
      // Without a slash the library is not known: a warning is stored, no 0x3804 is sent and the
      // request goes on.
      if (slash == std::string::npos) {
        conn_.errList.vstoreError(odbcmsg::warning(odbcmsg::kSortTableWithoutLibrary));
        return 0;
      }
      const std::wstring library = odbctext::toWide(text.substr(0, slash));
      const std::wstring table = odbctext::toWide(text.substr(slash + 1));
      // The 14 bytes are length (4), code point, type, CCSID and the two name lengths (2 each).
      // The names get worst-case room because their converted size is not known yet: a 5-character
      // table and a 4-character library reserve 14 + 17 + 14 = 45 bytes.
      const std::size_t room = 14 + hostRoom(table.size()) + hostRoom(library.size());
      unsigned char* at = reserve(room);
      std::size_t tableLength = hostRoom(table.size());
      unsigned int rc = conn_.w2e(table.data(), at + 12, table.size() * sizeof(wchar_t), tableLength);
      if (rc != 0) return rc;
      // The library follows directly after the converted table name, so the table must be
      // converted first. tableLength goes in as the room and comes back as the bytes written.
      unsigned char* libraryAt = at + 12 + tableLength;
      std::size_t libraryLength = hostRoom(library.size());
      rc = conn_.w2e(library.data(), libraryAt + 2, library.size() * sizeof(wchar_t), libraryLength);
      if (rc != 0) return rc;
      // Both lengths travel in 16-bit fields; a longer name is refused here because the casts
      // below would silently cut its length.
      if (tableLength > 0xFFFF || libraryLength > 0xFFFF) return odbcmsg::kInvalidBufferLength;
      const std::size_t ll = 14 + tableLength + libraryLength;
      tqz::base::putU32BE(at, static_cast<std::uint32_t>(ll));
      putU16BE(at + 4, 0x3804);
      putU16BE(at + 6, 3);
      at[8] = conn_.hostCCSIDWire[0];
      at[9] = conn_.hostCCSIDWire[1];
      putU16BE(at + 10, static_cast<std::uint16_t>(tableLength));
      putU16BE(libraryAt, static_cast<std::uint16_t>(libraryLength));
      // Only the bytes used are taken from the reserved room: names that convert to 5 and 4 bytes
      // make a parameter of 23.
      advance(ll);
      countParameter();
      return 0;
    }
    default:
      return 0;
  }
}

unsigned int odbcRqDsOptServerAttr::groupA() {
  const CONNECT_INFO::Options& o = conn_.opt;
  unsigned int rc = 0;
  if (conn_.unicodeSql) addShort(0x3801, 1200);
  if (o.XDYNAMIC == 1) {
    // The package name must be completed before it is read. An empty result turns package use off
    // for the connection, and createPkg then returns without a request.
    conn_.package.parseAndUpdate(conn_);
    const std::string packageName = conn_.package.currentName();
    traceLine("package in use is: ", packageName);
    conn_.usesPackage = !packageName.empty();
    if (conn_.usesPackage) addShort(0x3812, 0);
  } else {
    conn_.usesPackage = false;
  }
  // DEBUG bit 0x8000 is remembered in request380D, so later requests behave as if it were set. The
  // value also depends on bit 0x100: 0x8000 alone sends 3, 0x8100 sends 2, 0x100 alone sends 0,
  // and neither sends no parameter.
  if (conn_.request380D || (o.DEBUG & 0x8000)) {
    conn_.request380D = true;
    addShort(0x380D, (o.DEBUG & 0x100) ? 2 : 3);
  } else if (o.DEBUG & 0x100) {
    addShort(0x380D, 0);
  }
  if (defaultLibrary_ != nullptr && defaultLibrary_[0] != '\0') {
    if ((rc = addHostText(0x380F, odbctext::toWide(defaultLibrary_, std::strlen(defaultLibrary_)))) != 0) return rc;
  }
  if (o.CONCURRENCY == 0) addShort(0x3811, 1);
  if ((rc = sortSequence()) != 0) return rc;
  addByte(0x3821, 0xF2);
  // The setting counts units of 1024, so 32 goes out as 32768.
  addLong(0x3822, o.MAXFIELDLEN * 1024u);
  return 0;
}

unsigned int odbcRqDsOptServerAttr::groupB() {
  const CONNECT_INFO::Options& o = conn_.opt;
  unsigned int rc = 0;
  // The two first bytes differ only in bit 0x40, which is off when TRUEAUTOCOMMIT is 2; that
  // setting also suppresses parameter 0x3824 further down.
  const unsigned char autocommit[4] = {static_cast<unsigned char>(o.TRUEAUTOCOMMIT == 2 ? 0xBC : 0xFC), 0, 0, 0};
  addBytes(0x3825, autocommit, sizeof autocommit);
  if (!conn_.databaseName.empty()) {
    // The parameter has a fixed size: 8 bytes of length, code point and CCSID, then the 18-byte
    // name.
    unsigned char* at = reserve(26);
    at[6] = conn_.hostCCSIDWire[0];
    at[7] = conn_.hostCCSIDWire[1];
    const std::size_t chars = std::min(conn_.databaseName.size(), kRdbNameLength);
    std::size_t written = kRdbNameLength;
    rc = conn_.w2e(conn_.databaseName.data(), at + 8, chars * sizeof(wchar_t), written);
    // Substituted characters are tolerated in this name, whereas the conversions in sortSequence
    // return on any code but 0.
    if (rc != 0 && rc != tqz::rc::kCharactersSubstituted) return rc;
    // 0x40 is the EBCDIC blank; a name of 8 bytes is followed by 10 of them.
    if (written < kRdbNameLength) std::memset(at + 8 + written, 0x40, kRdbNameLength - written);
    tqz::base::putU32BE(at, 26);
    putU16BE(at + 4, 0x3826);
    advance(26);
    countParameter();
  }
  if (o.HEXPARSEROPT == 1) addByte(0x3828, 0x01);
  if (o.QUERYOPTIMIZEGOAL == 1) addByte(0x3833, 0xC6);
  if (o.QUERYOPTIMIZEGOAL == 2) addByte(0x3833, 0xC1);
  // An empty or non-numeric text gives 0, and a negative number wraps: -1 goes out as 0xFFFFFFFF.
  addLong(0x3834, static_cast<std::uint32_t>(std::atoi(o.QRYSTGLMT.c_str())));
  if (o.DECFLOATERROROPTION == 1) addShort(0x3836, 1);
  addShort(0x3835, static_cast<std::uint16_t>(o.DECFLOATROUNDMODE));
  // The position is the index into clientInfo and the code points are not in ascending order, so
  // sorting this table would send the texts under the wrong ones.
  static const std::uint16_t kClientInfoCP[5] = {0x3839, 0x383A, 0x3838, 0x3837, 0x383B};
  for (int i = 0; i < 5; ++i) {
    const std::wstring& info = conn_.clientInfo[i];
    if (info.empty()) continue;
    if ((rc = addHostText(kClientInfoCP[i], info.substr(0, kMaxClientInfo))) != 0) return rc;
  }
  if ((rc = addHostText(0x383C, L"ODBC")) != 0) return rc;
  if ((rc = addHostText(0x383D, kDriverName)) != 0) return rc;
  if ((rc = addHostText(0x383E, kDriverLevel)) != 0) return rc;
  addByte(0x383F, 0xE8);
  const std::uint16_t precision = o.MAXDECPREC < 32 ? 31 : 63;
  // The scale is compared with the setting as given, not with the precision rounded above:
  // MAXDECPREC 20 with MAXDECSCALE 25 sends precision 31 and scale 31.
  const std::uint16_t scale = (o.MAXDECSCALE > o.MAXDECPREC || o.MAXDECSCALE == 31) ? 31 : o.MAXDECSCALE;
  const std::uint16_t divide = (o.MINDIVSCALE >= 1 && o.MINDIVSCALE <= 9) ? o.MINDIVSCALE : 0;
  // Precision 31, scale 31 and divide scale 0 together are left unsent. Any other combination
  // sends all three values: 63, 10 and 5 go out as 00 3F 00 0A 00 05.
  if (!(o.MAXDECPREC < 32 && scale == 31 && divide == 0)) {
    unsigned char values[6];
    putU16BE(values, precision);
    putU16BE(values + 2, scale);
    putU16BE(values + 4, divide);
    addBytes(0x3827, values, sizeof values);
  }
  if (o.TRUEAUTOCOMMIT != 2 && conn_.autocommit) addByte(0x3824, 0xE8);
  addShort(0x3840, static_cast<std::uint16_t>(conn_.concurrentAccessResolution));
  addByte(0x3844, static_cast<std::uint8_t>(conn_.xmlDeclaration));
  return 0;
}

// ---- reply

odbcRpDsOptServerAttr::odbcRpDsOptServerAttr(CONNECT_INFO& connection)
    : odbcRpDs(connection.errList, buffer_, kParameterCapacity), conn_(connection) {}

unsigned int odbcRpDsOptServerAttr::parseDataStream() {
  const unsigned int rc = odbcRpDs::parseDataStream();
  return (flags & kError) ? rc : 0;
}

unsigned int odbcRpDsOptServerAttr::parseClassAndRc() {
  const unsigned int rc = odbcRpDs::parseClassAndRc();
  // Either exclusion is enough to keep a warning out of the list: class 7 with whatever return
  // code, or return code 304 in whatever class.
  if (rc != 0 && !(flags & kError) && errorClass() != 7 && returnCode() != 304)
    errors.vstoreError(odbcmsg::warning(rc));
  return rc;
}

unsigned int odbcRpDsOptServerAttr::parsesa(const unsigned char* p, std::uint32_t ll) {
  // Every fixed offset read below lies inside the parameter, and the level
  // text reads V v R r M m and four digits.
  const bool levelText = ll >= kMinServerAttributes && p[58] == 0xE5 && isEbcdicDigit(p[59]) && p[60] == 0xD9 && isEbcdicDigit(p[61]) &&
                         p[62] == 0xD4 && isEbcdicDigit(p[63]) && isEbcdicDigit(p[64]) && isEbcdicDigit(p[65]) &&
                         isEbcdicDigit(p[66]) && isEbcdicDigit(p[67]);
  // The reply is refused before any field of the connection is changed, and everything below
  // relies on the length and the digits checked here.
  if (ll < kMinServerAttributes || !levelText) {
    return errors.fail(odbcmsg::kMalformedReply);
  }
  // The CCSID must be set before the converters are rebuilt, and both must precede the conversions
  // below, which read the reply's text in the job's code set.
  conn_.hostCCSID = getU16BE(p + 27);
  conn_.setConvPtrs();
  if (odbctrace::on()) {
    PiSvTrcData::ScopedRecord record(dTraceODBC);
    record << "pc codepage: " << toDec(conn_.clientCodePage) << "  server's job CCSID: " << toDec(conn_.hostCCSID)
           << std::endl;
  }
  wchar_t name[kRdbNameLength + 1] = {};
  std::size_t length = kRdbNameLength * sizeof(wchar_t);
  // If the name cannot be converted, the connection keeps the one it had. Otherwise the host's
  // name replaces it, and a second request of the same connect sends that name in group B.
  if (conn_.e2w(p + 68, name, kRdbNameLength, length) == 0) {
    std::wstring text(name, length / sizeof(wchar_t));
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\0')) text.pop_back();
    conn_.databaseName = text;
  }
  // A level text of V7R4M00015 gives level 74 here and functional level 15 from its last two
  // digits.
  const std::uint8_t level = static_cast<std::uint8_t>((p[59] & 0x0F) * 10 + (p[61] & 0x0F));
  // The comparison needs the old level, so it comes before the assignment; the flag is only raised
  // here, not cleared.
  if (level != conn_.serverLevel) conn_.serverLevelChanged = 1;
  conn_.serverLevel = level;
  conn_.serverFunctionalLevel = static_cast<std::uint8_t>((p[66] & 0x0F) * 10 + (p[67] & 0x0F));
  char levelText10[11] = {};
  std::size_t levelLength = 10;
  conn_.e2a(p + 58, levelText10, 10, levelLength);
  traceLine("server level: ", std::string(levelText10, levelLength));
  // Adding 0x40 turns an EBCDIC digit into ASCII once cut to a byte: 0xF7 + 0x40 is 0x137, leaving
  // 0x37, '7'. V7R4M00015 becomes "07.04.0015". The array has no terminator, hence the explicit
  // size in the assignment.
  const char version[] = {'0', static_cast<char>(p[59] + 0x40), '.', '0', static_cast<char>(p[61] + 0x40), '.',
                          static_cast<char>(p[64] + 0x40), static_cast<char>(p[65] + 0x40),
                          static_cast<char>(p[66] + 0x40), static_cast<char>(p[67] + 0x40)};
  conn_.dbmsVersion.assign(version, sizeof version);
  // The job identifier and the six bytes after it, as far as the parameter
  // holds them.
  std::memset(conn_.serverJob, 0, sizeof conn_.serverJob);
  // ll is at least 122 here, so the subtraction cannot wrap and at least the 26 bytes of
  // ServerJobInfo are present; what a short parameter lacks stays zero.
  std::memcpy(conn_.serverJob, p + 96, std::min<std::size_t>(sizeof conn_.serverJob, ll - 96));
  traceLine("Using Morvanta for Linux x86-64 ODBC driver.");
  traceLine("Driver version: ", kDriverVersionText);
  ServerJobInfo job;
  std::memcpy(&job, conn_.serverJob, sizeof job);
  traceLine("Host job name: ", ServerJobName(job));
  // From here on the option is either 0 or 2, whatever nonzero value was configured.
  if (conn_.opt.QUERYTIMEOUT != 0) conn_.opt.QUERYTIMEOUT = 2;
  return 0;
}

// The host order is name, user, number and the text reverses it, as in "123456/USER1/JOB1". The
// bytes go through the fixed E2A table, so the result does not depend on the connection's
// converters.
std::string ServerJobName(const ServerJobInfo& job) {
  auto field = [](const unsigned char* bytes, std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text.push_back(static_cast<char>(tqz::hostconv::E2A[bytes[i]]));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return text;
  };
  return field(job.number, 6) + "/" + field(job.user, 10) + "/" + field(job.name, 10);
}

namespace odbcsa {
namespace {

unsigned int oneExchange(CONNECT_INFO& c, const char* defaultLibrary) {
  odbcRqDsOptServerAttr request(c, defaultLibrary);
  request.setHeader(0xE004, 0x1F80, 0x81000000u);
  unsigned int rc = request.makeSendable();
  // Until the host names the code set of its job, the request's texts are
  // written in the host CCSID taken so far: the "EBCDIC Codepage" setting's,
  // the sign-on's, else the one that goes with the ANSI code page (838 with
  // Thai's 874), whose tables the host may not have. That is told as what it
  // is, naming the CCSID, not as the want of memory a missing converter
  // answers.
  if (rc == odbcmsg::kOutOfMemory && c.convWideToHost == nullptr) {
    return c.errList.fail(odbcmsg::kHostCodeSetUnserved, c.hostCCSID);
  }
  if (rc != 0) {
    return c.errList.fail(rc);
  }
  // The reply object holds its own parameter buffer and a reference to the connection, so what
  // parsesa learns is stored in the connection and outlives it.
  odbcRpDsOptServerAttr reply(c);
  return c.sendrecv(request, reply);
}

}  // namespace

unsigned int exchangeServerAttributes(CONNECT_INFO& c, const char* defaultLibrary,
                                      const std::function<void()>& beforeSecond) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcconn.setServerAttributes");
  // Taken once at the start, because hostVersionUnknown is cleared between the two requests.
  const bool twice = c.hostVersionUnknown;
  if (twice) c.attributesResetPending = 1;
  rc = oneExchange(c, defaultLibrary);
  // When the first of two requests fails, hostVersionUnknown and attributesResetPending stay set,
  // so another call starts again with the split exchange.
  if (rc != 0 || !twice) return rc;
  traceLine("Resetting server attributes");
  c.hostVersionUnknown = false;
  // Clearing this lets group B into the next request, and attributesSent keeps group A out of it;
  // both must change before the second request is built.
  c.attributesResetPending = 0;
  c.attributesSent = 1;
  // The callback runs after the first reply was handled, so it can use the server level and CCSID
  // stored from it.
  if (beforeSecond) beforeSecond();
  // The result is assigned to rc because the trace object holds its address.
  return rc = oneExchange(c, defaultLibrary);
}

}  // namespace odbcsa
