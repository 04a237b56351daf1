// The converters of a connection and the text conversions every request and
// reply uses: client text, wide text and the host's EBCDIC.
#include <algorithm>
#include <cstring>
#include <string>

#include "conversions/odbcconv_column.hpp"
#include "nls/PiNlCodePage.hpp"
#include "nls/PiNlConverter.hpp"
#include "nls/charset_names.hpp"
#include "nls/workstation_codepage.hpp"
#include "datastream/odbccomm.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctrcd.hpp"
#include "platform/return_codes.hpp"

namespace {

constexpr unsigned long kUtf16Ccsid = 1200;

// Turns an unsupported converter into null, so the callers need only one test for a pair that
// cannot be converted. Nothing here frees the result, which stays with the converter cache.
PiNlConverter* converterFor(unsigned long from, unsigned long to, bool host, PiCoSystem* system) {
  PiNlConverter* c = PiNlConverter::getMeAConverter(from, to, host, PiNlConverter::PADINFO{}, system, 0);
  // A converter whose construction failed is cached too; it converts nothing.
  if (c != nullptr && !c->isSupported()) return nullptr;
  return c;
}

// Client to host, wide to host, host to client, host to wide, client to
// wide, wide to client.
void convertersFor(unsigned long client, unsigned long host, PiCoSystem* system, PiNlConverter* (&out)[6]) {
  // useConverters and setClientCodePage read these slots by number, so a change of order must be
  // made in all three. The flag is true for the four pairs that have the host's CCSID on one side.
  out[0] = converterFor(client, host, true, system);
  out[1] = converterFor(odbcComm::kWideCcsid, host, true, system);
  out[2] = converterFor(host, client, true, system);
  out[3] = converterFor(host, odbcComm::kWideCcsid, true, system);
  out[4] = converterFor(client, odbcComm::kWideCcsid, false, system);
  out[5] = converterFor(odbcComm::kWideCcsid, client, false, system);
}

}  // namespace

// Takes over whatever converters exist and returns 0 even when some are missing; convertWith
// reports a missing one when it is used. The pointers and the wire form of the CCSID are derived
// values, so this must run again after hostCCSID or clientCodePage is assigned directly.
unsigned int odbcComm::setConvPtrs() {
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::None, nullptr, "odbcds.setConvPtrs");
  PiNlConverter* converters[6] = {};
  convertersFor(clientCodePage, hostCCSID, system, converters);
  useConverters(clientCodePage, converters);
  return 0;
}

bool odbcComm::isDoubleByteEbcdic(std::uint32_t ccsid) {
  // The mixed host CCSIDs, and the converters' double-byte EBCDIC code pages
  // (1377 and 1379 frame runs too though no host column is read as mixed).
  if (odbccolumn::isMixedCcsid(ccsid)) return true;
  // A row whose ccsid is 0 counts as no entry, and the answer is then false.
  const PiNlCodePage& row = PiNlCodePage::getCodePage(static_cast<long>(ccsid));
  return row.ccsid != 0 && row.family == PiNlCodePage::kDoubleByte && row.subtype == PiNlCodePage::kEbcdic;
}

bool odbcComm::isNoNarrowCodeSet(std::uint32_t ccsid) {
  const PiNlCodePage& row = PiNlCodePage::getCodePage(static_cast<long>(ccsid));
  if (row.ccsid != 0) {
    // UTF-8 is the one Unicode form that passes, because its ASCII characters are single bytes.
    if (row.family == PiNlCodePage::kUnicode) return row.subtype != PiNlCodePage::kUtf8;
    if (row.family == PiNlCodePage::kDoubleByte && row.subtype == PiNlCodePage::kAsciiBased)
      return row.dbcsCcsid == row.ccsid;
  }
  // The forms of Unicode the record table leaves out (13490, 17584, ...)
  // are known by the charset iconv opens them by.
  const char* charset = PiNlCcsidToChset(ccsid);
  // An unknown CCSID is not refused here; setClientCodePage still turns it down when its
  // converters cannot be had.
  if (charset == nullptr) return false;
  for (const char* wide : {"UTF-16", "UTF-32", "UCS-2", "UCS-4"}) {
    // Comparing only the beginning also catches names with a byte order behind them, such as
    // UTF-16BE.
    if (std::strncmp(charset, wide, std::strlen(wide)) == 0) return true;
  }
  return false;
}

// Asks of the converters in use what setClientCodePage asks of its candidates, so the two
// conditions should change together.
bool odbcComm::hasClientConverters() const {
  // Client text both ways, and to and from the host once its CCSID is known.
  return convClientToWide != nullptr && convWideToClient != nullptr &&
         (hostCCSID == 0 || (convClientToHost != nullptr && convHostToClient != nullptr));
}

std::uint32_t odbcComm::namedCodePage(std::uint32_t value) {
  unsigned long setting = 0;
  switch (value) {
    case 0:
    case 2: setting = tqz::nls::oemCodePageOverride(); break;
    case 3: setting = tqz::nls::ansiCodePageOverride(); break;
    default: return value;
  }
  // A setting wins over the locale. Value 3 with an ANSI setting of 1252 gives 1252; without a
  // setting, an ASCII locale gives 367.
  return static_cast<std::uint32_t>(setting != 0 ? setting : odbctext::localeCcsid());
}

bool odbcComm::setClientCodePage(std::uint32_t value) {
  const std::uint32_t ccsid = namedCodePage(value);
  // 0 means that the locale's code set has no CCSID. The other two tests refuse sets whose
  // converters may well exist but whose text the driver could not read a byte at a time.
  if (ccsid == 0 || isDoubleByteEbcdic(ccsid) || isNoNarrowCodeSet(ccsid)) return false;
  // The candidates are collected in a local array, so a refusal leaves the members untouched.
  PiNlConverter* c[6] = {};
  convertersFor(ccsid, hostCCSID, system, c);
  // Client text both ways, and to and from the host once its CCSID is known.
  if (c[4] == nullptr || c[5] == nullptr || (hostCCSID != 0 && (c[0] == nullptr || c[2] == nullptr))) return false;
  useConverters(ccsid, c);
  return true;
}

void odbcComm::useConverters(std::uint32_t client, PiNlConverter* const (&c)[6]) {
  clientCodePage = client;
  convClientToHost = c[0];
  convWideToHost = c[1];
  convHostToClient = c[2];
  convHostToWide = c[3];
  convClientToWide = c[4];
  convWideToClient = c[5];
  // High byte first: CCSID 273 becomes 0x01 0x11, and CCSID 37 becomes 0x00 0x25.
  hostCCSIDWire[0] = static_cast<unsigned char>(hostCCSID >> 8);
  hostCCSIDWire[1] = static_cast<unsigned char>(hostCCSID);
  // Where the locale's code set is the client code page, the C library
  // reads the locale's text as the converters would.
  const bool own = clientCodePage != 0 && clientCodePage != odbctext::localeCcsid() && convClientToWide != nullptr &&
                   convWideToClient != nullptr;
  const ClientCodeSet* set = nullptr;
  // A code page chosen before gets its earlier object back, so switching between two code pages
  // does not add an object each time.
  for (const auto& kept : codeSets_) {
    if (own && kept->serves(clientCodePage, convClientToWide, convWideToClient)) set = kept.get();
  }
  if (own && set == nullptr) {
    // Entries are added but not removed here, because a call on another thread may still be
    // reading an older one. The vector holds pointers, so its growth does not move the objects
    // themselves.
    codeSets_.push_back(std::make_unique<const ClientCodeSet>(clientCodePage, convClientToWide, convWideToClient));
    set = codeSets_.back().get();
  }
  // The release store pairs with the acquire load in narrowCodeSet: a reader that gets the pointer
  // also sees the finished object. Null sends narrow text back to the process locale.
  codeSet_.store(set, std::memory_order_release);
}

const odbctext::NarrowCodeSet* odbcComm::narrowCodeSet() const { return codeSet_.load(std::memory_order_acquire); }

bool odbcComm::ClientCodeSet::decode(const char* text, std::size_t bytes, std::wstring& out,
                                     std::size_t& badOffset) const {
  out.clear();
  if (bytes == 0) return true;
  // A byte is at most one character. Converted in place in out: the text
  // may be a password, of which no other copy may be left.
  out.assign(bytes, L'\0');
  PiNlConversionDetail detail;
  // The resize below relies on the byte count; without a valid one the result would be empty.
  detail.byteCountsWanted = 1;
  const unsigned int rc = toWide_->convert(reinterpret_cast<const unsigned char*>(text),
                                                          reinterpret_cast<unsigned char*>(&out[0]), bytes,
                                                          bytes * sizeof(wchar_t), detail);
  const std::size_t written = detail.bytesWrittenValid ? static_cast<std::size_t>(detail.bytesWritten) : 0;
  // On failure too, out is cut to what the converter wrote, so the unused zeros do not pass as
  // text.
  out.resize(std::min(written / sizeof(wchar_t), bytes));
  if (rc == 0) return true;
  // Without a reported substitution the place of the fault is not known, and offset 0 is given.
  badOffset = detail.substitutionCount != 0 ? static_cast<std::size_t>(detail.firstSubstitutionIndex) : 0;
  return false;
}

std::string odbcComm::ClientCodeSet::encode(const wchar_t* text, std::size_t chars) const {
  std::string out;
  if (chars == 0) return out;
  // Four bytes a character hold the longest form of any client code page.
  out.assign(chars * 4, '\0');
  PiNlConversionDetail detail;
  detail.byteCountsWanted = 1;
  // The return code is not looked at: the caller gets the bytes that were written, whether or not
  // the conversion was complete.
  fromWide_->convert(reinterpret_cast<const unsigned char*>(text),
                                   reinterpret_cast<unsigned char*>(&out[0]), chars * sizeof(wchar_t), out.size(),
                                   detail);
  out.resize(detail.bytesWrittenValid ? std::min<std::size_t>(detail.bytesWritten, out.size()) : 0);
  return out;
}

std::string odbcComm::ClientCodeSet::name() const { return "CCSID " + std::to_string(ccsid_); }

// All the conversions below end here. length comes in as the capacity and goes out as the bytes
// written, so callers that need the capacity afterwards save it first.
unsigned int odbcComm::convertWith(PiNlConverter* converter, const void* source, void* target,
                                   std::size_t sourceBytes, std::size_t& length, std::size_t* needed) {
  const std::size_t capacity = length;
  // Cleared before the converter is tested, so a missing one reports no text along with its code.
  length = 0;
  if (converter == nullptr) return odbcmsg::kOutOfMemory;
  PiNlConversionDetail detail;
  const unsigned int rc = converter->convert(static_cast<const unsigned char*>(source),
                                             static_cast<unsigned char*>(target), sourceBytes, capacity, detail);
  // The count of written bytes is preferred, then the required length, both held to the capacity:
  // 14 required in a buffer of 10 gives 10. With neither, a complete or cut conversion is taken as
  // one byte out for each byte in, and any other failure leaves 0.
  if (detail.bytesWrittenValid)
    length = static_cast<std::size_t>(std::min<std::uint64_t>(detail.bytesWritten, capacity));
  else if (detail.requiredLengthValid)
    length = static_cast<std::size_t>(std::min<std::uint64_t>(detail.requiredLength, capacity));
  else if (rc == 0 || rc == tqz::rc::kBufferOverflow)
    length = std::min(capacity, sourceBytes);
  // Left alone when the converter gives no required length, so callers set an estimate beforehand.
  if (needed != nullptr && detail.requiredLengthValid) *needed = static_cast<std::size_t>(detail.requiredLength);
  return rc;
}

unsigned int odbcComm::a2e(const void* source, void* target, std::size_t sourceBytes, std::size_t& length) {
  const std::size_t capacity = length;
  const unsigned int rc = convertWith(convClientToHost, source, target, sourceBytes, length, nullptr);
  // The rest of the field is filled with EBCDIC blanks, but length still tells the converted text
  // alone: 4 bytes in a field of 10 are followed by six blanks and length stays 4.
  if (rc == 0 && length < capacity) std::memset(static_cast<unsigned char*>(target) + length, 0x40, capacity - length);
  return rc;
}

unsigned int odbcComm::w2e(const void* source, void* target, std::size_t sourceBytes, std::size_t& length) {
  const std::size_t capacity = length;
  const unsigned int rc = convertWith(convWideToHost, source, target, sourceBytes, length, nullptr);
  // Text with substitutes is complete in length and gets its blanks as well; after a cut or a
  // failure nothing is filled in.
  if ((rc == 0 || rc == tqz::rc::kCharactersSubstituted) && length < capacity)
    std::memset(static_cast<unsigned char*>(target) + length, 0x40, capacity - length);
  return rc;
}

unsigned int odbcComm::a2w(const void* source, void* target, std::size_t sourceBytes, std::size_t& length) {
  return convertWith(convClientToWide, source, target, sourceBytes, length, nullptr);
}

unsigned int odbcComm::a2w(const void* source, void* target, std::size_t sourceBytes, std::size_t& length,
                           std::size_t& neededChars) {
  // The estimate, used when the converter reports none, is one wide character for each source
  // byte: 5 bytes give 20, which is 5 characters after the division.
  std::size_t neededBytes = sourceBytes * 4;
  const unsigned int rc = convertWith(convClientToWide, source, target, sourceBytes, length, &neededBytes);
  neededChars = neededBytes / 4;
  return rc;
}

unsigned int odbcComm::w2a(const void* source, void* target, std::size_t sourceBytes, std::size_t& length) {
  return convertWith(convWideToClient, source, target, sourceBytes, length, nullptr);
}

unsigned int odbcComm::w2a(const void* source, void* target, std::size_t sourceBytes, std::size_t& length,
                           std::size_t& neededBytes) {
  neededBytes = sourceBytes * 4;
  return convertWith(convWideToClient, source, target, sourceBytes, length, &neededBytes);
}

unsigned int odbcComm::a2wT(const void* source, void* target, std::size_t sourceBytes, std::size_t& length) {
  const std::size_t capacity = length;
  if (capacity < sizeof(wchar_t)) {
    length = 0;
    // Empty text with no buffer at all is a success. One to three bytes of capacity count as cut
    // even for empty text, because the terminator does not fit.
    return capacity == 0 && sourceBytes == 0 ? 0 : tqz::rc::kBufferOverflow;
  }
  length = capacity - sizeof(wchar_t);
  const unsigned int rc = convertWith(convClientToWide, source, target, sourceBytes, length, nullptr);
  // Written whatever the result was. Without a converter length is 0, so the target becomes an
  // empty string.
  std::memset(static_cast<unsigned char*>(target) + length, 0, sizeof(wchar_t));
  return rc;
}

unsigned int odbcComm::w2aT(const void* source, void* target, std::size_t sourceBytes, std::size_t& length) {
  const std::size_t capacity = length;
  if (capacity == 0) {
    length = 0;
    return sourceBytes == 0 ? 0 : tqz::rc::kBufferOverflow;
  }
  // One byte is held back for the terminator, which the returned length does not include.
  length = capacity - 1;
  const unsigned int rc = convertWith(convWideToClient, source, target, sourceBytes, length, nullptr);
  static_cast<unsigned char*>(target)[length] = 0;
  return rc;
}

unsigned int odbcComm::e2a(const void* source, void* target, std::size_t sourceBytes, std::size_t& length) {
  return convertWith(convHostToClient, source, target, sourceBytes, length, nullptr);
}

unsigned int odbcComm::e2w(const void* source, void* target, std::size_t sourceBytes, std::size_t& length) {
  return convertWith(convHostToWide, source, target, sourceBytes, length, nullptr);
}

// The terminator stays inside the capacity: the text gets the room before it,
// so a cut text is still terminated and nothing is written past the buffer.
unsigned int odbcComm::e2aT(const void* source, void* target, std::size_t sourceBytes, std::size_t& length) {
  const std::size_t capacity = length;
  if (capacity == 0) {
    length = 0;
    return sourceBytes == 0 ? 0 : tqz::rc::kBufferOverflow;
  }
  length = capacity - 1;
  const unsigned int rc = convertWith(convHostToClient, source, target, sourceBytes, length, nullptr);
  static_cast<unsigned char*>(target)[length] = 0;
  return rc;
}

unsigned int odbcComm::e2wT(const void* source, void* target, std::size_t sourceBytes, std::size_t& length) {
  const std::size_t capacity = length;
  if (capacity < sizeof(wchar_t)) {
    length = 0;
    return capacity == 0 && sourceBytes == 0 ? 0 : tqz::rc::kBufferOverflow;
  }
  // Rounded down to whole characters so that the terminator falls on a character boundary: a
  // capacity of 23 leaves 19, hence 16 bytes of text and the terminator in bytes 16 to 19.
  length = (capacity - sizeof(wchar_t)) / sizeof(wchar_t) * sizeof(wchar_t);
  const unsigned int rc = convertWith(convHostToWide, source, target, sourceBytes, length, nullptr);
  // convertWith may have taken the length from the source, which need not be a multiple of four; 6
  // becomes 4 here.
  length = length / sizeof(wchar_t) * sizeof(wchar_t);
  std::memset(static_cast<unsigned char*>(target) + length, 0, sizeof(wchar_t));
  return rc;
}

unsigned int odbcComm::w2w(const void* source, void* target, std::size_t sourceBytes, std::size_t& length) {
  // This converter is not one of the six members. It depends on neither the client's nor the
  // host's CCSID, so w2w works before setConvPtrs has run.
  PiNlConverter* converter = converterFor(kWideCcsid, kUtf16Ccsid, false, system);
  if (converter == nullptr) {
    length = 0;
    return odbcmsg::kInvalidCharacterValue;
  }
  const unsigned int rc = convertWith(converter, source, target, sourceBytes, length, nullptr);
  // A cut is traced too, so a record may belong to a first try that convertInto then repeats with
  // more room.
  if (rc != 0 && odbctrace::on()) {
    PiSvTrcData::ScopedRecord record(dTraceODBC);
    record << "Conversion failures in w2w!! rc=" << toDec(rc) << std::endl;
  }
  return rc;
}
