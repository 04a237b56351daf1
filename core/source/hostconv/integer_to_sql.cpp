// The C integers (TINYINT ... UBIGINT) into host types. Binary targets take
// the value itself (range-tested, scaled, big-endian); every other target
// takes its decimal text.
#include <charconv>
#include <cstring>
#include <type_traits>

#include "hostconv/c_text.hpp"
#include "hostconv/members_c_to_sql.hpp"

namespace tqz::hostconv {

namespace {

struct IntValue {
  bool isSigned;
  std::int64_t s;   // signed types
  std::uint64_t u;  // unsigned types
  bool isZero() const { return isSigned ? s == 0 : u == 0; }
};

template <typename T>
IntValue readInt(const unsigned char* src) {
  T v;
  std::memcpy(&v, src, sizeof v);
  IntValue r{std::is_signed<T>::value, 0, 0};
  if (r.isSigned)
    r.s = static_cast<std::int64_t>(v);
  else
    r.u = static_cast<std::uint64_t>(v);
  return r;
}

IntValue readSource(CType type, const unsigned char* src) {
  switch (type) {
    case kCTinyInt:
      return readInt<std::int8_t>(src);
    case kCUTinyInt:
      return readInt<std::uint8_t>(src);
    case kCShort:
      return readInt<std::int16_t>(src);
    case kCUShort:
      return readInt<std::uint16_t>(src);
    case kCLong:
      return readInt<std::int32_t>(src);
    case kCULong:
      return readInt<std::uint32_t>(src);
    case kCBigInt:
      return readInt<std::int64_t>(src);
    default:
      return readInt<std::uint64_t>(src);
  }
}

std::size_t decimalText(const IntValue& v, char* out) {
  const auto r = v.isSigned ? std::to_chars(out, out + 23, v.s) : std::to_chars(out, out + 23, v.u);
  *r.ptr = '\0';
  return static_cast<std::size_t>(r.ptr - out);
}

// The host integer of `width` bytes: stored when it fits; the code of the
// source type's range table otherwise.
std::uint32_t toHostInt(const IntValue& v, CType type, unsigned width, unsigned char* dst) {
  const std::int64_t high = width == 2 ? 32767 : width == 4 ? 2147483647 : INT64_MAX;
  const std::int64_t low = -high - 1;
  const bool fits = v.isSigned ? v.s >= low && v.s <= high : v.u <= static_cast<std::uint64_t>(high);
  if (!fits) return type == kCULong ? rc::kConvOutOfRange : rc::kConvNotRepresentable;
  storeBigEndian(dst, width, v.isSigned ? static_cast<std::uint64_t>(v.s) : v.u);
  return rc::kOk;
}

// The host integer of a with-scale column: value x 10^scale, exact when it fits.
std::uint32_t toScaledHostInt(const IntValue& v, unsigned width, unsigned scale, unsigned char* dst) {
  double product = v.isSigned ? static_cast<double>(v.s) : static_cast<double>(v.u);
  for (unsigned i = 0; i < scale && product != 0 && product > -1e30 && product < 1e30; ++i) product *= 10.0;
  const double high = width == 2 ? 32767.0 : 2147483647.0;
  if (!(product >= -high - 1 && product <= high)) return rc::kConvNotRepresentable;
  storeBigEndian(dst, width, static_cast<std::uint64_t>(static_cast<std::int64_t>(product)));
  return rc::kOk;
}

}  // namespace

std::uint32_t intToHost(HostKind kind, CType type, const unsigned char* src, unsigned char* dst, std::uint64_t dstLen,
                        const TqzDbColInfo& dstCol, std::uint64_t& outLen, const TqzDbConvInfo& info) {
  const IntValue v = readSource(type, src);
  char text[24];
  if (isCharText(kind) || isGraphicText(kind)) {
    // Text targets are always blank-filled.
    const std::size_t n = decimalText(v, text);
    return writeText(kind, text, n, dst, dstLen, dstCol.ccsid, outLen);
  }
  const unsigned width = hostIntWidth(kind);
  switch (kind) {
    case HostKind::SMALLINT:
    case HostKind::INTEGER:
    case HostKind::BIGINT:
      outLen = width;
      if (!holds(dstLen, width)) return rc::kConvHostFieldTooSmall;
      return toHostInt(v, type, width, dst);
    case HostKind::SMALLINT_WITH_SCALE:
    case HostKind::INTEGER_WITH_SCALE:
      outLen = width;
      if (!holds(dstLen, width)) return rc::kConvHostFieldTooSmall;
      return toScaledHostInt(v, width, dstCol.scale, dst);
    case HostKind::FLOAT: {
      const unsigned bytes = dstLen == 4 ? 4 : 8;
      outLen = bytes;
      if (!holds(dstLen, bytes)) return rc::kConvHostFieldTooSmall;
      if (bytes == 4) {
        const float f = v.isSigned ? static_cast<float>(v.s) : static_cast<float>(v.u);
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, 4);
        storeBigEndian(dst, 4, bits);
      } else {
        const double d = v.isSigned ? static_cast<double>(v.s) : static_cast<double>(v.u);
        std::uint64_t bits = 0;
        std::memcpy(&bits, &d, 8);
        storeBigEndian(dst, 8, bits);
      }
      return rc::kOk;
    }
    case HostKind::BOOLEAN:
      outLen = 1;
      if (!holds(dstLen, 1)) return rc::kConvHostFieldTooSmall;
      dst[0] = v.isZero() ? 0xF0 : 0xF1;
      return rc::kOk;
    default:  // PACKED_DEC, ZONED_DEC, DECFLOAT: from the decimal text
      decimalText(v, text);
      return numericTextToHost(kind, text, dst, dstLen, dstCol, outLen, info);
  }
}

}  // namespace tqz::hostconv

#define TQZ_INT_MEMBER(CTYPE, TARGET)                                                                                  \
  TQZ_CONV_MEMBER(TQZ_C_TO_SQL(CTYPE, TARGET)) {                                                                       \
    return tqz::hostconv::intToHost(tqz::hostconv::HostKind::TARGET, static_cast<tqz::hostconv::CType>(TQZ_C_##CTYPE), \
                                    src, dst, dstLen, dstCol, outLen, info);                                           \
  }
TQZ_INT_MEMBERS(TQZ_INT_MEMBER)

// A locator handle: the 4 bytes as they are, in the client's byte order. The
// C DATAXFER row passes host bytes here too, so both lengths are checked.
TQZ_CONV_MEMBER(tqzConv_C_ULONG_to_SQLVELK_LOCATOR) {
  outLen = 4;
  if (srcLen < 4 || dstLen < 4) return tqz::rc::kConvHostFieldTooSmall;
  std::memcpy(dst, src, 4);
  return tqz::rc::kOk;
}
