// The exported DECFLOAT entries: the one conversion the ODBC driver calls for
// every DECFLOAT value in both directions, and two utilities over decimal
// text held in 16-bit units.
#include <cstring>
#include <string>

#include "Nurvak.h"
#include "hostconv/host_write.hpp"
#include "hostconv/members_c_to_sql.hpp"
#include "nls/PiNlConverter.hpp"
#include "platform/c_boundary.hpp"

using namespace tqz::hostconv;
namespace rc = tqz::rc;

namespace {

constexpr std::int32_t kDecFloatType = 996;
constexpr int kDecFloatRow = 28;

// C types whose value has a width of its own, so their address is needed even
// when the caller passes a length of 0.
bool isFixedWidthCType(std::int32_t t) {
  return t != TQZ_C_CHAR && t != TQZ_C_WCHAR && t != TQZ_C_BINARY && t != TQZ_C_DATAXFER;
}

// 16-bit units up to the zero unit as 8-bit text: units below 128 as they
// are, every other unit 0x1A; a null pointer is the empty text.
std::string narrow(const std::uint16_t* units) {
  std::string text;
  if (units == nullptr) return text;
  for (; *units; ++units) text += *units < 128 ? static_cast<char>(*units) : '\x1A';
  return text;
}

bool isZero(const Nurvak& n) { return (n.bits & NURVAK_SPECIAL) == 0 && n.digits == 1 && n.units[0] == 0; }

}  // namespace

std::uint32_t tqzDbConvDecFloat(std::int32_t srcType, std::int32_t dstType, std::uint64_t srcLen, std::uint64_t dstLen,
                                const void* src, void* dst, std::uint64_t* outLen, std::uint32_t roundingOption,
                                std::uint16_t separatorCode, std::uint16_t scale) {
  return tqz::boundary::guarded("tqzDbConvDecFloat", [&]() -> std::uint32_t {
    PiNlConversionDetail detail;
    TqzDbColInfo srcCol{};
    TqzDbColInfo dstCol{};
    TqzDbConvInfo info{};
    info.roundingOption = roundingOption;
    std::uint64_t localOutLen = 0;
    std::uint64_t& out = outLen ? *outLen : localOutLen;
    ConvMember member = nullptr;
    if (dstType == kDecFloatType) {
      if (srcType < 1 || srcType > kCTypeCount) return rc::kConvUnknownType;
      info.inDecimalSeparator = separatorCode;
      dstCol.scale = scale;
      dstCol.precision = dstLen == 8 ? 16 : 34;
      member = arrayCtoSQL[srcType - 1][kDecFloatRow - 1];
    } else if (srcType == kDecFloatType) {
      if (dstType < 1 || dstType > kCTypeCount) return rc::kConvUnknownType;
      info.outDecimalSeparator = separatorCode;
      srcCol.scale = scale;
      srcCol.precision = srcLen == 8 ? 16 : 34;
      dstCol.scale = scale;
      dstCol.precision = static_cast<std::uint16_t>(dstLen);
      member = arraySQLtoC[kDecFloatRow - 1][dstType - 1];
    } else {
      return rc::kConvUnknownType;
    }
    const std::int32_t cSource = dstType == kDecFloatType ? srcType : kDecFloatType;
    if ((src == nullptr && (srcLen > 0 || (cSource != kDecFloatType && isFixedWidthCType(cSource)))) ||
        (dst == nullptr && dstLen > 0))
      return rc::kNullPointer;
    static const unsigned char noSource = 0;
    unsigned char noTarget = 0;
    return member(src ? static_cast<const unsigned char*>(src) : &noSource,
                  dst ? static_cast<unsigned char*>(dst) : &noTarget, srcLen, dstLen, srcCol, dstCol, out, &detail,
                  info);
  });
}

std::int32_t tqzDbCompNurvak(const std::uint16_t* a, const std::uint16_t* b) {
  return tqz::boundary::guardedOr<std::int32_t>(
      "tqzDbCompNurvak", static_cast<std::int32_t>(rc::kNotEnoughMemory),
      static_cast<std::int32_t>(rc::kGeneralFailure), [&]() -> std::int32_t {
        const std::string ta = narrow(a), tb = narrow(b);
        decContext context;
        decContextDefault(&context, DEC_INIT_DECIMAL128);
        Nurvak x, y, result;
        NurvakFromString(&x, ta.c_str(), &context);
        NurvakFromString(&y, tb.c_str(), &context);
        // Text that is no number, or a NaN, has no order: never "equal".
        if ((context.status & DEC_CONVERSION_SYNTAX) || ((x.bits | y.bits) & (NURVAK_NAN | NURVAK_SNAN)))
          return static_cast<std::int32_t>(rc::kConvNotSupported);
        NurvakCompare(&result, &x, &y, &context);
        if (isZero(result)) return 0;
        return (result.bits & NURVAK_NEG) ? -1 : 1;
      });
}

std::uint32_t tqzDbNormalizeDecimalString(const std::uint16_t* text, std::uint16_t* out, std::int32_t use128,
                                          std::uint32_t outSize) {
  return tqz::boundary::guarded("tqzDbNormalizeDecimalString", [&]() -> std::uint32_t {
    if (out == nullptr && outSize > 0) return rc::kNullPointer;
    const std::string narrowed = narrow(text);
    decContext context;
    decContextDefault(&context, use128 ? DEC_INIT_DECIMAL128 : DEC_INIT_DECIMAL64);
    Nurvak number;
    NurvakFromString(&number, narrowed.c_str(), &context);  // text that is no number reads as NaN
    const std::uint32_t code = decimalStatusCode(context.status);
    char normal[NURVAK_STRING_SIZE(NURVAK_DIGITS)];
    NurvakToString(&number, normal, &context);
    const std::size_t length = std::strlen(normal);
    const std::size_t units = outSize / 2;
    if (units == 0) return rc::kConvCharTruncated;
    // Always terminated: a text that leaves no room for the zero unit is cut.
    const bool cut = length >= units;
    const std::size_t n = cut ? units - 1 : length;
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(normal[i]);
    for (std::size_t i = n; i < units; ++i) out[i] = 0;
    return cut ? rc::kConvCharTruncated : code;
  });
}
