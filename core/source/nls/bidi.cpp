// Conversions to, from and between bidirectional CCSIDs, through the bidi
// engine and CCSID 13488.
#include <atomic>
#include <cstring>

#include "nls/PiNlConverter.hpp"
#include "nls/bidi_engine.hpp"
#include "nls/pair_output.hpp"

namespace tqz::nls {

namespace {
std::atomic<BidiEngine> g_engine{nullptr};

BidiEngine engine() {
  BidiEngine e = g_engine.load(std::memory_order_acquire);
  return e ? e : &QTQIBIDI;
}

bool bigEndianUnicode(unsigned long c) { return c == 1200 || c == 1232 || c == 61952 || c == 13488; }
bool littleEndianUnicode(unsigned long c) { return c == 1202 || c == 1234 || c == 13490; }

void swapUnits(const unsigned char* from, unsigned char* to, std::uint64_t length) {
  for (std::uint64_t i = 0; i + 1 < length; i += 2) {
    unsigned char a = from[i];
    to[i] = from[i + 1];
    to[i + 1] = a;
  }
}
}  // namespace

unsigned QTQIBIDI(unsigned long, const unsigned char* source, std::uint64_t sourceLength, unsigned long,
                  unsigned char* target, std::uint64_t targetLength, std::uint64_t* bytesRead,
                  std::uint64_t* bytesWritten) {
  std::uint64_t n = sourceLength < targetLength ? sourceLength : targetLength;
  if (n) std::memmove(target, source, n);
  *bytesRead = *bytesWritten = n;
  return sourceLength > targetLength ? 1014 : 0;
}

void setBidiEngineForTesting(BidiEngine e) { g_engine.store(e, std::memory_order_release); }

}  // namespace tqz::nls

unsigned PiNlBidiConvert(unsigned long sourceCcsid, unsigned long targetCcsid, const unsigned char* source,
                         unsigned char* target, std::uint64_t sourceLength, std::uint64_t targetLength,
                         PiNlConversionDetail& d) {
  using namespace tqz::nls;
  if (sourceLength == 0 || targetLength == 0) {
    d.bytesRead = d.bytesWritten = d.requiredLength = 0;
    d.bytesReadValid = d.bytesWrittenValid = d.requiredLengthValid = 1;
    if (sourceLength == 0) return 0;
  }
  if (sourceLength != 0 && targetLength != 0 && bigEndianUnicode(sourceCcsid)) {
    // The engine reads Unicode in the workstation's order.
    ScratchBuffer<256> scratch(sourceLength);
    if (!scratch.ok()) return 8;
    unsigned char* copy = scratch.data();
    swapUnits(source, copy, sourceLength);
    if (sourceLength & 1) copy[sourceLength - 1] = source[sourceLength - 1];
    return PiNlBidiConvert(1202, targetCcsid, copy, target, sourceLength, targetLength, d);
  }
  const unsigned long engineSource = littleEndianUnicode(sourceCcsid) ? 13488 : sourceCcsid;
  const unsigned long engineTarget =
      (bigEndianUnicode(targetCcsid) || littleEndianUnicode(targetCcsid)) ? 13488 : targetCcsid;
  unsigned rc = 1014;
  if (targetLength != 0) {
    std::uint64_t read = 0, written = 0;
    rc = engine()(engineSource, source, sourceLength, engineTarget, target, targetLength, &read, &written);
    if (bigEndianUnicode(targetCcsid)) swapUnits(target, target, written);
    d.bytesRead = read;
    d.bytesWritten = written;
    d.bytesReadValid = d.bytesWrittenValid = 1;
    if (rc == 0) {
      d.bytesRead = sourceLength;
      d.requiredLength = written;
      d.requiredLengthValid = 1;
      return 0;
    }
    if (rc >= 1006 && rc <= 1011) return 4014;
    if (rc != 1014 && rc != 1015) return 6101;
  }
  if (!d.measureOnOverflow) return 111;
  // Measure the rest through a scratch target. A pass that consumes nothing
  // ends the measuring: the engine cannot make progress with this room.
  d.requiredLength = d.bytesWritten;
  std::uint64_t offset = d.bytesRead;
  unsigned char scratch[256];
  while (offset < sourceLength) {
    std::uint64_t read = 0, written = 0;
    unsigned r = engine()(engineSource, source + offset, sourceLength - offset, engineTarget, scratch,
                          sizeof scratch, &read, &written);
    d.requiredLength += written;
    if (r != 1014 && r != 1015) break;
    if (read == 0 || read > sourceLength - offset) break;
    offset += read;
  }
  d.requiredLengthValid = 1;
  return 111;
}

unsigned PiNlConverter::convertUTF16ToBidi(const unsigned char* s, unsigned char* t, std::uint64_t sl,
                                           std::uint64_t tl, PiNlConversionDetail& d) const {
  const std::uint64_t even = sl & ~std::uint64_t(1);
  unsigned rc = PiNlBidiConvert(sourceCCSID(), targetCCSID(), s, t, even, tl, d);
  padFirstByte(t, even / 2, tl);
  return rc;
}

unsigned PiNlConverter::convertBidiToUTF16(const unsigned char* s, unsigned char* t, std::uint64_t sl,
                                           std::uint64_t tl, PiNlConversionDetail& d) const {
  return PiNlBidiConvert(sourceCCSID(), targetCCSID(), s, t, sl, tl & ~std::uint64_t(1), d);
}

unsigned PiNlConverter::convertBidiToBidi(const unsigned char* s, unsigned char* t, std::uint64_t sl,
                                          std::uint64_t tl, PiNlConversionDetail& d) const {
  unsigned rc = PiNlBidiConvert(sourceCCSID(), targetCCSID(), s, t, sl, tl, d);
  padFirstByte(t, sl, tl);
  return rc;
}
