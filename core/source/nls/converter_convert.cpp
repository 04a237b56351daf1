// The frame around the pair conversions: convert and its messages, straight
// copy, two-step conversion, padding and size estimates.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/util/PiNlString.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "nls/workstation_codepage.hpp"
#include "platform/return_codes.hpp"
#include "nls/PiNlCodePage.hpp"
#include "nls/PiNlConverter.hpp"
#include "nls/nls_services.hpp"
#include "nls/pair_output.hpp"

using PC = PiNlConverter;

namespace {
void clearResults(PiNlConversionDetail& d) {
  d.substitutionCount = 0;
  d.firstSubstitutionIndex = 0;
  d.requiredLength = 0;
  d.bytesRead = 0;
  d.bytesWritten = 0;
  d.bytesReadValid = 0;
  d.bytesWrittenValid = 0;
  d.requiredLengthValid = 0;
}
}  // namespace

unsigned PC::convert(const unsigned char* source, unsigned char* target, std::uint64_t sourceLength,
                     std::uint64_t targetLength, PiNlConversionDetail& detail) const {
  clearResults(detail);
  unsigned rc = (this->*pairFunction_)(source, target, sourceLength, targetLength, detail);
  using tqz::nls::logMessage;
  switch (rc) {
    case 0:
      break;
    case tqz::rc::kNotEnoughMemory:
      logMessage(detail.messageList, 8, tqz::nls::kError);
      break;
    case tqz::rc::kBufferOverflow:
      logMessage(detail.messageList, 111, tqz::nls::kError);
      break;
    case tqz::rc::kConversionNotSupported:
      logMessage(detail.messageList, 2001, tqz::nls::kError,
                 {std::to_string(sourceCcsid_), std::to_string(targetCcsid_)});
      break;
    case tqz::rc::kConversionFailed:
      logMessage(detail.messageList, 2003, tqz::nls::kError);
      break;
    case tqz::rc::kCharactersSubstituted: {
      char third[200];
      std::snprintf(third, sizeof third, "%lu (scp=%lu tcp=%lu siso=%u pad=%u sl=%lu tl=%lu)",
                    static_cast<unsigned long>(detail.firstSubstitutionIndex), sourceCCSID(), targetCCSID(),
                    static_cast<unsigned>(siso_), static_cast<unsigned>(pad_.type),
                    static_cast<unsigned long>(sourceLength), static_cast<unsigned long>(targetLength));
      logMessage(detail.messageList, 2007, tqz::nls::kWarning,
                 {std::to_string(static_cast<int>(sourceLength)),
                  std::to_string(static_cast<int>(detail.substitutionCount)), third});
      break;
    }
    default:
      break;
  }
  return rc;
}

unsigned PC::recordConversionError(std::uint64_t index, PiNlConversionDetail& detail) const {
  if (detail.substitutionCount++ == 0) detail.firstSubstitutionIndex = index;
  if (tqz::nls::traceActive()) tqz::nls::trace("NL CNTB:err index=" + std::to_string(index));
  return tqz::rc::kCharactersSubstituted;
}

unsigned PC::reportUnsupportedConversion(unsigned long sourceCcsid, unsigned long targetCcsid) const {
  tqz::nls::logMessage(nullptr, 2001, tqz::nls::kError, {std::to_string(sourceCcsid), std::to_string(targetCcsid)});
  return tqz::rc::kConversionNotSupported;
}

unsigned PC::convertUnsupported(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                                PiNlConversionDetail& d) const {
  d.bytesRead = 0;
  d.bytesWritten = 0;
  d.bytesReadValid = 1;
  d.bytesWrittenValid = 1;
  return tqz::rc::kConversionNotSupported;
}

void PC::padPattern(unsigned char* buffer, std::uint64_t from, std::uint64_t to) const {
  const std::uint64_t n = pad_.length;
  if (n != 1 && n != 2 && n != 4) return;
  if (n == 1) {
    if (to > from) std::memset(buffer + from, pad_.bytes[0], to - from);
    return;
  }
  for (std::uint64_t i = from; i + n <= to; i += n) std::memcpy(buffer + i, pad_.bytes, n);
}

void PC::padFirstByte(unsigned char* buffer, std::uint64_t from, std::uint64_t to) const {
  if (pad_.length != 0 && from < to)
    std::memset(buffer + from, pad_.bytes[0], to - from);
}

void PC::padDBCS(unsigned char* buffer, std::uint64_t from, std::uint64_t to) const {
  if (to < from) return;
  padPattern(buffer, from, to);
}

unsigned PC::straightCopy(const unsigned char* source, unsigned char* target, std::uint64_t sourceLength,
                          std::uint64_t targetLength, PiNlConversionDetail& d) const {
  const std::uint64_t n = sourceLength < targetLength ? sourceLength : targetLength;
  if (n) std::memmove(target, source, n);
  if (tqz::nls::copyCounts(d, sourceLength, n, sourceLength > targetLength)) return tqz::rc::kBufferOverflow;
  padPattern(target, sourceLength, targetLength);
  return 0;
}

std::uint64_t PC::sourceOffsetOfStep(const unsigned char* source, unsigned char* mid, std::uint64_t sourceLength,
                                     std::uint64_t midOffset, std::uint32_t& shift, std::uint64_t* midWhole) const {
  // The first step again, into exactly that much room: it stops at the
  // character whose output would start at (or run past) that offset. The
  // intermediate text it writes is the same as before; mixed text leaves
  // in `shift` its state there.
  if (midWhole != nullptr) *midWhole = midOffset;
  if (midOffset == 0) return 0;
  PiNlConversionDetail again;
  again.shiftState = shift;
  (first_->*first_->pairFunction_)(source, mid, sourceLength, midOffset, again);
  shift = again.shiftState;
  if (midWhole != nullptr && again.bytesWrittenValid && again.bytesWritten < midOffset) *midWhole = again.bytesWritten;
  return again.bytesRead;
}

unsigned PC::convertTwoStep(const unsigned char* source, unsigned char* target, std::uint64_t sourceLength,
                            std::uint64_t targetLength, PiNlConversionDetail& d) const {
  // The intermediate text takes up to twice the source; a source length no
  // memory can hold that much for is refused before anything is read.
  if (sourceLength > UINT64_MAX / 2) return tqz::rc::kNotEnoughMemory;
  // On the stack up to 512 source bytes, so a parameter of the driver's
  // longest numeric text (318 characters) needs no heap per value.
  std::uint64_t size = 2 * sourceLength;
  tqz::nls::ScratchBuffer<1024> buffer(size);
  if (!buffer.ok()) return tqz::rc::kNotEnoughMemory;
  unsigned char* mid = buffer.data();
  // Mixed source text goes on in the shift state an earlier part of it
  // ended in: the first step reads it and tells where it stopped. (The
  // state of mixed target text is the second step's.)
  const std::uint32_t shiftAtStart = sourceShifts_ ? d.shiftState : 0;
  PiNlConversionDetail one;
  one.measureOnOverflow = 1;
  one.shiftState = shiftAtStart;
  unsigned rc1 = (first_->*first_->pairFunction_)(source, mid, sourceLength, size, one);
  if (rc1 == tqz::rc::kBufferOverflow && one.requiredLengthValid && one.requiredLength > size) {
    // Twice the source did not hold the intermediate text: size it exactly.
    size = one.requiredLength;
    if (!buffer.resize(size)) return tqz::rc::kNotEnoughMemory;
    mid = buffer.data();
    clearResults(one);
    one.shiftState = shiftAtStart;
    rc1 = (first_->*first_->pairFunction_)(source, mid, sourceLength, size, one);
  }
  if (rc1 != 0 && rc1 != tqz::rc::kCharactersSubstituted) {
    d.bytesRead = one.bytesRead;
    d.bytesReadValid = one.bytesReadValid;
    d.bytesWritten = 0;
    d.bytesWrittenValid = 1;
    if (sourceShifts_) d.shiftState = one.shiftState;
    return rc1;
  }
  const std::uint64_t midLength = one.bytesWritten;
  const std::uint32_t shiftIntoSecond = d.shiftState;
  unsigned rc2 = (second_->*second_->pairFunction_)(mid, target, midLength, targetLength, d);
  if (sourceShifts_) d.shiftState = one.shiftState;
  // Substitutions of both steps count. The caller knows only its own text:
  // the second step's first index, an offset in the intermediate text, is
  // taken back to the source character that produced it.
  if (d.substitutionCount) {
    std::uint32_t shift = shiftAtStart;
    const std::uint64_t at = sourceOffsetOfStep(source, mid, sourceLength, d.firstSubstitutionIndex, shift);
    d.firstSubstitutionIndex =
        one.substitutionCount && one.firstSubstitutionIndex <= at ? one.firstSubstitutionIndex : at;
  } else if (one.substitutionCount) {
    d.firstSubstitutionIndex = one.firstSubstitutionIndex;
  }
  d.substitutionCount += one.substitutionCount;
  if (rc2 != tqz::rc::kBufferOverflow) {
    d.bytesRead = sourceLength;
    d.bytesReadValid = 1;
  } else if (d.byteCountsWanted) {
    if (!d.bytesReadValid) {
      tqz::nls::trace("NL CNTB:TwoStep: Can't calculate bytesWritten, since bytesRead was not set...");
    } else {
      // Where the next part begins, and (mixed text) in which state.
      std::uint32_t shift = shiftAtStart;
      std::uint64_t midWhole = 0;
      const std::uint64_t midRead = d.bytesRead;
      d.bytesRead = sourceOffsetOfStep(source, mid, sourceLength, midRead, shift, &midWhole);
      if (sourceShifts_) d.shiftState = shift;
      if (midWhole < midRead) {
        // The target filled up inside what one source character became (a
        // character of two, a pair the target has no character for): the
        // bytes written stop where that character's begin, so they are the
        // conversion of the bytes read and the next part begins with the
        // whole character. The first bytes of the intermediate text convert
        // as they did.
        PiNlConversionDetail whole;
        whole.shiftState = shiftIntoSecond;
        (second_->*second_->pairFunction_)(mid, target, midWhole, targetLength, whole);
        if (whole.bytesWrittenValid) d.bytesWritten = whole.bytesWritten;
        if (!sourceShifts_) d.shiftState = whole.shiftState;
      }
    }
  }
  if (rc2 == 0) return rc1 == tqz::rc::kCharactersSubstituted || d.substitutionCount ? tqz::rc::kCharactersSubstituted : 0;
  return rc2;
}

PC::PADINFO PC::padStringToPadInfo(const unsigned char* bytes, unsigned long length) {
  PADINFO p;
  if (bytes == nullptr || length == 0) return p;
  if (length > 4) length = 4;
  if (length == 1 && (bytes[0] == 0x00 || bytes[0] == 0x40 || bytes[0] == 0x20))
    return g_pad[bytes[0] == 0x00 ? 2 : bytes[0] == 0x40 ? 4 : 3];
  if (length == 4 && bytes[0] == 0x20 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0) return g_pad[5];
  if (length == 2 && bytes[0] == 0x40 && bytes[1] == 0x40) return g_pad[6];
  if (length == 2 && bytes[0] == 0x00 && bytes[1] == 0x20) return g_pad[7];
  p.type = PAD_CUSTOM;
  p.length = length;
  std::memcpy(p.bytes, bytes, length);
  return p;
}

std::uint64_t PC::getMaxConvertSize(unsigned long s, unsigned long t, std::uint64_t length) {
  // Mixed and double-byte code pages: the most bytes one source byte can
  // become in UTF-8 and in UTF-16, as glibc's iconv converts each page's
  // whole table (a single byte of a mixed EBCDIC page can become three UTF-8
  // bytes; some double-byte codes become two characters).
  struct Worst {
    unsigned long ccsid;
    unsigned char utf8, utf16;
  };
  static const Worst kWorst[] = {
      {300, 2, 1},  {834, 2, 1},  {835, 2, 1},  {837, 2, 1},  {4396, 2, 1},  {4930, 2, 1},  {4933, 2, 1},
      {16684, 3, 2}, {930, 3, 2}, {933, 3, 2},  {935, 3, 2},  {937, 2, 2},   {939, 3, 2},   {1364, 3, 2},
      {1371, 3, 2}, {1388, 3, 2}, {1390, 3, 2}, {1399, 3, 2}, {932, 3, 2},  {943, 3, 2},   {950, 2, 2},   {1363, 2, 2},
      {1386, 3, 2}, {54936, 2, 2}};
  const bool toUtf16 = t == 1200 || t == 1202 || t == 13488 || t == 13490;
  if (toUtf16 || t == 1208) {
    for (const Worst& w : kWorst)
      if (w.ccsid == s) return length * (toUtf16 ? w.utf16 : w.utf8);
  }
  if (toUtf16) {
    if (s == 1379) return length * 4;
    if (s == 1371) return length * 3;
    if (s == 1399 || s == 935) return length * 2;
  }
  if (t == 1208) {
    if (s == 1371 || s == 1379) return length * 4;
    if (s == 16684) return length * 3;
    static const unsigned long twice[] = {37,   273,  277,  278,  280,  284,  285,  297,   300,   423,
                                          500,  834,  835,  837,  870,  871,  905,  930,   933,   935,
                                          937,  939,  1026, 1047, 1122, 1364, 1376, 1377,  1388,  1390,  1399,
                                          4396, 4930, 4933, 5473, 13676, 28709, 57777};
    for (unsigned long c : twice)
      if (c == s) return length * 2;
  }
  const PiNlCodePage& sc = PiNlCodePage::getCodePage(static_cast<long>(s));
  const PiNlCodePage& tc = PiNlCodePage::getCodePage(static_cast<long>(t));
  auto utf16ish = [](const PiNlCodePage& c) { return c.subtype == PiNlCodePage::kUcs2 || c.subtype == PiNlCodePage::kUtf16; };
  if (sc.family == PiNlCodePage::kUnicode) {
    if (sc.subtype == PiNlCodePage::kUtf32) return length;
    if (tc.family == PiNlCodePage::kDoubleByte && tc.subtype == PiNlCodePage::kEbcdic) return length * 2;
    if (tc.family == PiNlCodePage::kUnicode && utf16ish(sc) && tc.subtype == PiNlCodePage::kUtf8) return length * 2;
    if (tc.family == PiNlCodePage::kUnicode && sc.subtype == PiNlCodePage::kUtf8 && utf16ish(tc)) return length * 2;
    return length;
  }
  if (sc.family == PiNlCodePage::kDoubleByte && sc.subtype == PiNlCodePage::kAsciiBased &&
      tc.family == PiNlCodePage::kDoubleByte && tc.subtype == PiNlCodePage::kEbcdic)
    return length * 2;
  if (sc.family == PiNlCodePage::kSingleByte || sc.family == PiNlCodePage::kDoubleByte) {
    if (tc.family != PiNlCodePage::kUnicode) return length;
    if (utf16ish(tc)) return length * 2;
    if (tc.subtype == PiNlCodePage::kUtf8) return length * 3;
    return length;
  }
  return length;
}

void PC::describe(char* buffer, unsigned long size) const {
  if (buffer == nullptr || size == 0) return;
  std::snprintf(buffer, size, "PiNlConverter(scp=%lu, tcp=%lu, siso=%s, pad=%u)", sourceCCSID(), targetCCSID(),
                siso_ ? "true" : "false", static_cast<unsigned>(pad_.type));
}

namespace tqz::nls {

unsigned convertText(const PiNlString& text, std::int64_t targetCcsid, PiNlString& out) {
  unsigned long s = static_cast<unsigned long>(text.codePage());
  unsigned long t = static_cast<unsigned long>(targetCcsid);
  if (s == 0) tqz::nls::processCodePage(&s);
  if (t == 0) tqz::nls::processCodePage(&t);
  if (s == t) {
    out = text;
    return 0;
  }
  const std::uint64_t room = 4 * static_cast<std::uint64_t>(text.size());
  tqz::nls::ScratchBuffer<256> scratch(room);
  if (!scratch.ok()) throw std::bad_alloc();
  unsigned char* buffer = scratch.data();
  PiCoSystem* system = PiNlConverter::getAnNlSysObj(nullptr, nullptr);
  PiNlConverter* c = PiNlConverter::getMeAConverter(s, t, true, PiNlConverter::PADINFO(), system,
                                                    system ? 0 : PiNlConverter::kNoSystemObject);
  if (system) tqz::nls::releaseSystem(system);
  if (c == nullptr) {
    out = PiNlString();
    return tqz::rc::kConversionNotSupported;
  }
  PiNlConversionDetail d;
  d.measureOnOverflow = 1;
  unsigned rc = c->convert(reinterpret_cast<const unsigned char*>(text.data()), buffer, text.size(), room, d);
  std::uint64_t n = d.requiredLength < room ? d.requiredLength : room;
  out = PiNlString(std::string(reinterpret_cast<const char*>(buffer), n), static_cast<std::int64_t>(t));
  out.setFlag((t == 1202 || t == 13490 || t == 1234) ? 0 : 1);
  return rc;
}

PiNlString converted(const PiNlString& text, std::int64_t targetCcsid) {
  PiNlString out;
  convertText(text, targetCcsid, out);
  return out;
}

}  // namespace tqz::nls

PiSvTrcData& operator<<(PiSvTrcData& trace, const PiNlConverter& c) {
  char text[128];
  c.describe(text, sizeof text);
  return trace << text;
}
