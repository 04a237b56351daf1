// C FLOAT and DOUBLE into host types. Text targets get the shortest text that
// reads back to the same value (a FLOAT as a single); packed and zoned
// targets that text placed as numeric text is at scale 0, the value rounded
// to the scale otherwise; binary integers the value
// after a range test, or (with scale) the shortest text scaled decimally; a
// fraction the target cannot hold is 31011 with the whole part stored, as for
// text. DECFLOAT the value to 8 or 16 significant digits.
// All text is made without the process locale.
#include <charconv>
#include <cmath>
#include <cstring>

#include "hostconv/c_text.hpp"
#include "hostconv/delivery.hpp"
#include "hostconv/helpers/numeric_helpers.hpp"
#include "hostconv/members_c_to_sql.hpp"

namespace tqz::hostconv {

namespace {

struct Source {
  bool single;
  float f;
  double d;  // the value, widened for a single
};

Source readSource(bool single, const unsigned char* src) {
  Source s{single, 0, 0};
  if (single) {
    std::memcpy(&s.f, src, 4);
    s.d = s.f;
  } else {
    std::memcpy(&s.d, src, 8);
  }
  return s;
}

std::size_t shortest(const Source& s, char* out) { return s.single ? shortestText(s.f, out) : shortestText(s.d, out); }

// The binary integer targets without scale: in range, truncated toward zero,
// a dropped fraction reported.
std::uint32_t toHostInt(double v, unsigned width, unsigned char* dst) {
  const double low = -std::ldexp(1.0, static_cast<int>(8 * width) - 1);
  const double high = width == 8 ? std::ldexp(1.0, 63) : -low - 1;  // 2^63 itself is not representable
  const bool inRange = width == 8 ? v >= low && v < high : v >= low && v <= high;
  if (!inRange) return rc::kConvNotRepresentable;  // NaN fails both tests
  const double whole = std::trunc(v);
  storeBigEndian(dst, width, static_cast<std::uint64_t>(static_cast<std::int64_t>(whole)));
  return whole == v ? rc::kOk : rc::kConvHostFieldTooSmall;
}

// Packed and zoned, once the integer part is known to fit the field: at scale
// 0 the shortest text, at a larger scale the value rounded to it.
std::uint32_t toDecimalField(HostKind kind, const Source& v, unsigned char* dst, std::uint64_t dstLen,
                             const TqzDbColInfo& dstCol, std::uint64_t& outLen) {
  const unsigned p = dstCol.precision, s = dstCol.scale;
  outLen = kind == HostKind::PACKED_DEC ? p / 2 + 1 : p;
  if (!holds(dstLen, outLen)) return rc::kConvHostFieldTooSmall;
  if (std::isnan(v.d)) return rc::kConvNotRepresentable;
  if (!(std::fabs(v.d) < std::pow(10.0, static_cast<double>(p) - static_cast<double>(s)))) return rc::kConvOutOfRange;
  if (s == 0) {
    // No fraction places: a fraction is lost whole, which the caller hears of.
    char text[kShortestTextSize];
    shortest(v, text);
    return kind == HostKind::PACKED_DEC ? charToPacked(text, dst, p, s) : charToZoned(text, dst, p, s);
  }
  // A binary value has no exact decimal fraction to keep: it is rounded to
  // the field's scale.
  ScratchText text(static_cast<std::size_t>(p) + s + 8);
  const auto r = std::to_chars(text.data(), text.data() + p + s + 7, v.d, std::chars_format::fixed, static_cast<int>(s));
  *r.ptr = '\0';
  return kind == HostKind::PACKED_DEC ? charToPacked(text.data(), dst, p, s) : charToZoned(text.data(), dst, p, s);
}

std::uint32_t floatingToHost(HostKind kind, bool single, const unsigned char* src, unsigned char* dst,
                             std::uint64_t dstLen, const TqzDbColInfo& dstCol, std::uint64_t& outLen,
                             const TqzDbConvInfo& info) {
  const Source v = readSource(single, src);
  char text[kShortestTextSize];
  if (isCharText(kind) || isGraphicText(kind)) {
    if (isGraphicText(kind) && !isUnicodeGraphicCcsid(dstCol.ccsid))
      return writeGraphicText(kind, "", 0, dst, dstLen, dstCol.ccsid, outLen);
    if (std::isnan(v.d)) {
      outLen = 0;
      return rc::kConvNotRepresentable;
    }
    return writeText(kind, text, shortest(v, text), dst, dstLen, dstCol.ccsid, outLen);
  }
  switch (kind) {
    case HostKind::PACKED_DEC:
    case HostKind::ZONED_DEC:
      return toDecimalField(kind, v, dst, dstLen, dstCol, outLen);
    case HostKind::SMALLINT:
    case HostKind::INTEGER:
    case HostKind::BIGINT:
      outLen = hostIntWidth(kind);
      if (!holds(dstLen, outLen)) return rc::kConvHostFieldTooSmall;
      return toHostInt(v.d, hostIntWidth(kind), dst);
    case HostKind::SMALLINT_WITH_SCALE:
    case HostKind::INTEGER_WITH_SCALE: {
      outLen = hostIntWidth(kind);
      if (!holds(dstLen, outLen)) return rc::kConvHostFieldTooSmall;
      if (!std::isfinite(v.d)) return rc::kConvNotRepresentable;
      shortest(v, text);
      Number n;
      n.parse(text);
      return numberToHostInt(n, hostIntWidth(kind), dstCol.scale, dst, IntRules::kFloat);
    }
    case HostKind::FLOAT:
      if (single && dstLen == 4) {
        outLen = 4;
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v.f, 4);
        storeBigEndian(dst, 4, bits);
        return rc::kOk;
      }
      return doubleToHostFloat(v.d, dst, dstLen, outLen);
    default: {  // DECFLOAT: 8 (FLOAT) or 16 (DOUBLE) significant digits at most
      const unsigned p = dstCol.precision;
      const int digits = p <= 5 ? 5 : single ? (p == 6 ? 6 : 7) : (p <= 14 ? static_cast<int>(p) : 15);
      char sci[64];
      const auto r = std::to_chars(sci, sci + sizeof sci - 1, v.d, std::chars_format::scientific, digits);
      *r.ptr = '\0';
      return numericTextToHost(kind, sci, dst, dstLen, dstCol, outLen, info);
    }
  }
}

}  // namespace

}  // namespace tqz::hostconv

#define TQZ_FLOATING_MEMBER(CTYPE, TARGET, SINGLE)                                                                  \
  TQZ_CONV_MEMBER(TQZ_C_TO_SQL(CTYPE, TARGET)) {                                                                    \
    return tqz::hostconv::floatingToHost(tqz::hostconv::HostKind::TARGET, SINGLE, src, dst, dstLen, dstCol, outLen, \
                                         info);                                                                     \
  }
#define TQZ_FLOAT_MEMBER(CTYPE, TARGET) TQZ_FLOATING_MEMBER(CTYPE, TARGET, true)
#define TQZ_DOUBLE_MEMBER(CTYPE, TARGET) TQZ_FLOATING_MEMBER(CTYPE, TARGET, false)
TQZ_NUMBER_TARGETS(TQZ_FLOAT_MEMBER, FLOAT)
TQZ_NUMBER_TARGETS(TQZ_DOUBLE_MEMBER, DOUBLE)
