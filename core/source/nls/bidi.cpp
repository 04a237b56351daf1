// Conversions to, from and between bidirectional CCSIDs, through the
// bidirectional text engine and CCSID 13488.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

#include "bidi/cp_tables.hpp"
#include "bidi/qtqibidi.hpp"
#include "nls/PiNlConverter.hpp"
#include "nls/bidi_engine.hpp"
#include "nls/pair_output.hpp"
#include "platform/return_codes.hpp"

namespace tqz::nls {

namespace {
std::atomic<BidiEngine> g_engine{nullptr};

BidiEngine engine() {
  BidiEngine e = g_engine.load(std::memory_order_acquire);
  return e ? e : &QTQIBIDI;
}

// A CCSID the engine reads and writes as 16-bit Unicode units.
bool engineUnicode(unsigned long ccsid) {
  for (const BidiCcsidRow& row : map_CCSID_tbl)
    if (row.ccsid == ccsid) return row.table == tqz::bidi::kUnicodeTable;
  return false;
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

struct EngineResult {
  std::uint64_t code = 0;
  std::uint64_t read = 0;     // source bytes the engine consumed
  std::uint64_t written = 0;  // target bytes it produced
};

// One call of the engine. Its lengths are signed 32-bit: a longer target is
// offered as the largest it takes (a target need not be filled), a longer
// source is not converted.
EngineResult callEngine(unsigned long s, const unsigned char* source, std::uint64_t sourceLength, unsigned long t,
                        unsigned char* target, std::uint64_t targetLength) {
  EngineResult r;
  constexpr std::uint64_t kMax = INT32_MAX;
  if (sourceLength > kMax) {
    r.code = tqz::bidi::rc::kTransformFailed;
    return r;
  }
  std::uint32_t sourceType = 0, targetType = 0, outLength = 0, inIndex = 0;
  engine()(static_cast<std::uint32_t>(s), &sourceType, source, static_cast<std::int32_t>(sourceLength),
           static_cast<std::uint32_t>(t), &targetType, static_cast<std::int32_t>(std::min(targetLength, kMax)),
           target, &outLength, &inIndex, &r.code);
  r.written = outLength;
  if (r.code == 0) {
    r.read = sourceLength;
  } else {
    // The engine counts where it stopped two bytes a character toward a
    // Unicode target, one toward a single-byte one; the source's own bytes
    // a character say how far into the source that is.
    const std::uint64_t characters = engineUnicode(t) ? inIndex / 2 : inIndex;
    r.read = engineUnicode(s) ? 2 * characters : characters;
  }
  return r;
}

bool targetTooSmall(std::uint64_t code) {
  return code == tqz::bidi::rc::kSourceLengthInvalid || code == tqz::bidi::rc::kTargetLengthInvalid;
}

// The engine's argument codes for a null pointer.
bool nullArgument(std::uint64_t code) {
  return code >= tqz::bidi::rc::kSourceStringTypeNull && code <= tqz::bidi::rc::kInputIndexNull;
}
}  // namespace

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
    if (!scratch.ok()) return tqz::rc::kNotEnoughMemory;
    unsigned char* copy = scratch.data();
    swapUnits(source, copy, sourceLength);
    if (sourceLength & 1) copy[sourceLength - 1] = source[sourceLength - 1];
    return PiNlBidiConvert(1202, targetCcsid, copy, target, sourceLength, targetLength, d);
  }
  const unsigned long engineSource = littleEndianUnicode(sourceCcsid) ? 13488 : sourceCcsid;
  const unsigned long engineTarget =
      (bigEndianUnicode(targetCcsid) || littleEndianUnicode(targetCcsid)) ? 13488 : targetCcsid;
  if (targetLength != 0) {
    const EngineResult r = callEngine(engineSource, source, sourceLength, engineTarget, target, targetLength);
    if (bigEndianUnicode(targetCcsid)) swapUnits(target, target, r.written);
    d.bytesRead = r.read;
    d.bytesWritten = r.written;
    d.bytesReadValid = d.bytesWrittenValid = 1;
    if (r.code == 0) {
      d.requiredLength = r.written;
      d.requiredLengthValid = 1;
      return 0;
    }
    if (nullArgument(r.code)) return tqz::rc::kNullPointer;
    if (!targetTooSmall(r.code)) return tqz::rc::kConversionNotSupported;
  }
  if (!d.measureOnOverflow) return tqz::rc::kBufferOverflow;
  // Measure the rest through a scratch target. A pass that consumes nothing
  // ends the measuring: the engine cannot make progress with this room.
  d.requiredLength = d.bytesWritten;
  std::uint64_t offset = d.bytesRead;
  unsigned char scratch[256];
  while (offset < sourceLength) {
    const EngineResult r =
        callEngine(engineSource, source + offset, sourceLength - offset, engineTarget, scratch, sizeof scratch);
    d.requiredLength += r.written;
    if (!targetTooSmall(r.code)) break;
    if (r.read == 0 || r.read > sourceLength - offset) break;
    offset += r.read;
  }
  d.requiredLengthValid = 1;
  return tqz::rc::kBufferOverflow;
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
