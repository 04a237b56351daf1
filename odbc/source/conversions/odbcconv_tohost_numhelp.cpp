/*
 * Puts a number, given as text, integer, floating-point value or raw C value, into a host field
 * and posts a message when it does not fit. Binary integers pass a width check and then a range
 * check before anything is stored, so a refused one leaves the field as it was; text instead is
 * written as far as it fits and then reported. storeScaledInteger ends in storeInteger, and
 * integers and host floats alike reach the field through putBigEndian. No state is kept between
 * calls.
 */
#include "odbcconv_tohost_numhelp.hpp"

#include <charconv>
#include <cstring>

#include "odbcconv.hpp"
#include "odbcconv_packed.hpp"
#include "odbcconv_tohost_text.hpp"
#include "odbcconv_column.hpp"
#include "frame/odbcmsgids.hpp"
#include "odbcconv_context.hpp"
#include "tqzdbconv.h"

namespace odbcconv::tohost::num {

unsigned int notConverted(ConversionContext& context) {
  return context.messageList->fail(odbcmsg::kDataNotConverted);
}

// Bits above the width are dropped, so the caller checks the range first. A sign-extended negative
// stays right: -2 in 2 bytes is FF FE.
void putBigEndian(unsigned char* target, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) target[i] = static_cast<unsigned char>(v >> (8 * (width - 1 - i)));
}

namespace {

bool isGraphicRow(HName host) {
  return host == HName::GRAPHIC || host == HName::VARGRAPHIC || host == HName::DBCLOB;
}

// Posts through refuseParam when the message is to carry the parameter number, else straight to
// the message list.
unsigned int post(ConversionContext& context, unsigned int id, bool withNumber) {
  if (withNumber) return refuseParam(context, id);
  return context.messageList->fail(id);
}

}  // namespace

unsigned int placeNumberText(ConversionContext& context, const char* text, std::size_t length, HName host,
                             unsigned char* target, SQLLEN targetLength, const COLUMN_INFO& hostColumn,
                             SQLLEN& outLength) {
  if (target == nullptr) return notConverted(context);
  // The text starts behind the row's prefix, but no prefix is taken off targetLength, which
  // therefore has to count data bytes only.
  unsigned char* area = target + prefixBytes(host);
  const std::size_t room = roomOf(targetLength);
  if (isGraphicRow(host)) {
    if (!isUtf16Ccsid(hostColumn.ccsid)) {
      // GRAPHIC leaves outLength as the caller set it.
      if (host != HName::GRAPHIC) outLength = 0;
      return refuseParam(context, odbcmsg::kRestrictedDataType);
    }
    // Set before the text is cut, so it tells the full length even when only part is written.
    outLength = static_cast<SQLLEN>(host == HName::GRAPHIC ? length : 2 * length);
    placeGraphicText(text, length, area, room);
    // Each character takes 2 bytes: a room of 10 or 11 holds 5, so 123.45 with its 6 is cut and
    // refused.
    return length > room / 2 ? refuseParam(context, odbcmsg::kStringTooLong) : 0;
  }
  outLength = static_cast<SQLLEN>(length);
  placeText(text, length, area, room, hostColumn.ccsid);
  return length > room ? refuseParam(context, odbcmsg::kStringTooLong) : 0;
}

unsigned int storeInteger(ConversionContext& context, Wide v, int width, unsigned char* target, SQLLEN targetLength,
                          unsigned int id, bool withNumber) {
  if (!holds(target, targetLength, width)) return notConverted(context);
  // For width 2 this is 32767, and -high - 1 is -32768. Wide keeps the shift by 63 for width 8
  // from overflowing.
  const Wide high = (Wide{1} << (8 * width - 1)) - 1;
  if (v > high || v < -high - 1) return post(context, id, withNumber);
  putBigEndian(target, static_cast<std::uint64_t>(static_cast<std::int64_t>(v)), width);
  return 0;
}

unsigned int storeScaledInteger(ConversionContext& context, Wide v, int width, int scale, unsigned char* target,
                                SQLLEN targetLength) {
  if (!holds(target, targetLength, width)) return notConverted(context);
  const Wide limit = Wide{1} << 64;  // beyond every host integer, far within 128 bits
  bool fractionDropped = false;
  // Only one of the two loops runs, depending on the sign of scale. Testing the limit after each
  // step keeps v * 10 within 128 bits, and a zero ends the loop at once however large the scale.
  for (int i = 0; i < scale && v != 0; ++i) {
    v *= 10;
    if (v > limit || v < -limit) return post(context, odbcmsg::kNumericOutOfRange, false);
  }
  for (int i = 0; i > scale && v != 0; --i) {
    // The digit is tested before the division loses it: 125 with scale -1 stores 12 and is
    // flagged, and -125 stores -12.
    fractionDropped = fractionDropped || v % 10 != 0;
    v /= 10;
  }
  const unsigned int rc = storeInteger(context, v, width, target, targetLength, odbcmsg::kNumericOutOfRange, false);
  if (rc == 0 && fractionDropped) return refuseParam(context, odbcmsg::kParameterTooLong);
  return rc;
}

unsigned int placeDecimal(ConversionContext& context, const char* text, HName host, unsigned char* target,
                          SQLLEN targetLength, const COLUMN_INFO& hostColumn) {
  const bool packed = host == HName::PACKED_DEC;
  const int p = hostColumn.precision;
  // Packed takes two digits a byte plus a half byte for the sign, so precisions 6 and 7 both need
  // 4 bytes; zoned takes one byte a digit. At least one byte is asked for when the precision is
  // not positive.
  const SQLLEN bytes = packed ? (p > 0 ? p / 2 + 1 : 1) : (p > 0 ? p : 1);
  if (!holds(target, targetLength, bytes)) return notConverted(context);
  return packed ? charToPacked(text, target, p, hostColumn.scale, context)
                : charToZoned(text, target, p, hostColumn.scale, context);
}

unsigned int storeHostFloat(ConversionContext& context, float single, double dbl, unsigned char* target,
                            SQLLEN targetLength) {
  // Lengths 5 to 7 are refused below, and so is a null target of length 4.
  if (targetLength == 4 && target != nullptr) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &single, 4);
    putBigEndian(target, bits, 4);
    return 0;
  }
  if (!holds(target, targetLength, 8)) return notConverted(context);
  std::uint64_t bits = 0;
  std::memcpy(&bits, &dbl, 8);
  putBigEndian(target, bits, 8);
  return 0;
}

unsigned int toDecFloat(ConversionContext& context, std::int32_t coreCType, const unsigned char* source,
                        SQLLEN sourceLength, unsigned char* target, SQLLEN targetLength,
                        const COLUMN_INFO& hostColumn, SQLLEN& outLength) {
  const ConversionOptions& opt = context.options();
  std::uint64_t out = 0;
  // The rounding option is the connection's signed 16-bit value widened:
  // a negative one stays out of the core's range 0-6 and refuses rounding.
  const std::uint32_t rc = tqzDbConvDecFloat(
      coreCType, 996, sourceLength > 0 ? static_cast<std::uint64_t>(sourceLength) : 0,
      targetLength > 0 ? static_cast<std::uint64_t>(targetLength) : 0, source, target, &out,
      static_cast<std::uint32_t>(static_cast<std::int32_t>(opt.DECFLOATROUNDMODE)), opt.DEC,
      static_cast<std::uint16_t>(hostColumn.scale));
  // Set on failure too; it is 0 if the core reported no length.
  outLength = static_cast<SQLLEN>(out);
  return rc == 0 ? 0 : SaveDcDfltErrOrWarning_CtoVelk(context, rc);
}

unsigned int storeBoolean(ConversionContext& context, bool value, unsigned char* target, SQLLEN targetLength,
                          SQLLEN& outLength) {
  // A refused target leaves outLength untouched.
  if (!holds(target, targetLength, 1)) return notConverted(context);
  target[0] = value ? 0xF1 : 0xF0;
  outLength = 1;
  return 0;
}

// v must lie between INT64_MIN and UINT64_MAX. Both ends take 20 characters, well inside the 40
// offered, and the 41st byte leaves room for the NUL.
std::size_t integerText(Wide v, char* out) {
  // Every C integer fits one of the two 64-bit forms; their conversions
  // avoid the slow 128-bit division.
  const auto r = v >= 0 && v <= static_cast<Wide>(UINT64_MAX)
                     ? std::to_chars(out, out + 40, static_cast<std::uint64_t>(v))
                 : v >= INT64_MIN ? std::to_chars(out, out + 40, static_cast<std::int64_t>(v))
                                  : std::to_chars(out, out + 40, static_cast<std::int64_t>(INT64_MIN));
  *r.ptr = '\0';
  return static_cast<std::size_t>(r.ptr - out);
}

}  // namespace odbcconv::tohost::num
