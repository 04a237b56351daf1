// C integer parameters (signed and unsigned, 8 to 64 bits) into host
// fields. The binary rows take the value when it fits their range; the
// with-scale rows hold value x 10^scale, so the host reads back the value
// itself; text rows get the decimal digits; DECFLOAT goes to the core
// library with the core's C type number.
#include <cstring>
#include <type_traits>

#include "odbcconv_tohost_numbers.hpp"
#include "odbcconv_tohost_numhelp.hpp"
#include "odbcconv_column.hpp"
#include "frame/odbcmsgids.hpp"
#include "odbcconv_context.hpp"
#include "tqzdbconv.h"

namespace {

using odbcconv::HName;
using namespace odbcconv::tohost::num;

// What the range table says for one source type: the id a binary row posts
// when the value does not fit it. Only ULONG into SMALLINT and INTEGER
// names the parameter (30160); every other refusal is 30018.
struct Refusal {
  // Message id handed to storeInteger, which posts it when the value is outside the range of the
  // binary field. It has no part in the scaled, float, boolean, decimal or text paths, since those
  // calls are not given an id.
  unsigned int id;
  // Travels together with id and must agree with it: true goes with the 30160 message, which names
  // the parameter, and false with 30018. Changing one member without the other would pair a
  // message with the wrong kind of argument.
  bool withNumber;
};
// The ordinary refusal. integerToHost uses it for SMALLINT and INTEGER from seven of the eight
// source types, and for BIGINT from all eight.
constexpr Refusal kOutOfRange{odbcmsg::kNumericOutOfRange, false};
// Chosen in a single place, the SMALLINT and INTEGER case of integerToHost, and only when T is
// uint32_t.
constexpr Refusal kOutOfRangeWithNumber{odbcmsg::kNumericValueOutOfRange, true};

// Maps a C++ integer type to the type number the core library expects for it. The primary template
// is declared but has no body, so using integerToHost with a type that has no specialization below
// stops at compile time instead of passing a wrong number to the core.
template <typename T>
struct Source;
// The signed 8-bit type pairs with the plain TINYINT name and the unsigned one with the U form.
// The same pattern holds for the wider types, so signedness is carried by the constant and not
// only by the width.
template <> struct Source<std::int8_t> { static constexpr std::int32_t core = TQZ_C_TINYINT; };
template <> struct Source<std::uint8_t> { static constexpr std::int32_t core = TQZ_C_UTINYINT; };
template <> struct Source<std::int16_t> { static constexpr std::int32_t core = TQZ_C_SHORT; };
template <> struct Source<std::uint16_t> { static constexpr std::int32_t core = TQZ_C_USHORT; };
// The LONG constants are tied to 32-bit types, not to the C type long, which is 8 bytes on some
// platforms. The 64-bit types use the BIGINT constants.
template <> struct Source<std::int32_t> { static constexpr std::int32_t core = TQZ_C_LONG; };
template <> struct Source<std::uint32_t> { static constexpr std::int32_t core = TQZ_C_ULONG; };
template <> struct Source<std::int64_t> { static constexpr std::int32_t core = TQZ_C_BIGINT; };
// The core reads the caller's bytes according to this number, so a mismatch with T would change
// the value. Eight 0xFF bytes mean 18446744073709551615 as UBIGINT but -1 as BIGINT.
template <> struct Source<std::uint64_t> { static constexpr std::int32_t core = TQZ_C_UBIGINT; };

// Shared body of all the entry points below. It checks the source length, copies the value out
// once, then lets host choose the way it is stored: binary, scaled binary, float, DECFLOAT or
// boolean return straight from the switch, while character, graphic, LOB and decimal hosts leave
// it and go through decimal text. T fixes how many bytes are read and whether they are signed. The
// result code comes from whichever helper finishes the job.
template <typename T>
unsigned int integerToHost(ODBCCONV_TOHOST_ARGS, HName host) {
  (void)appColumn;
  // Has to come before the copy, because memcpy reads sizeof(T) bytes whatever sourceLength says.
  // A uint64_t needs 8 bytes and an int8_t needs 1. When holds says no, nothing has been read from
  // source or written to target here. The check also covers the DECFLOAT path, which hands the
  // source on unread.
  if (!holds(source, sourceLength, sizeof(T))) return notConverted(context);
  T raw;
  // Copying the bytes instead of casting the pointer keeps this valid when the application's
  // buffer is not aligned for T, as can happen with parameters bound inside packed rows. The bytes
  // are taken in the machine's own order.
  std::memcpy(&raw, source, sizeof raw);
  // Widening first lets one set of helpers do range checks, scaling and digit output for signed
  // and unsigned sources alike. Wide has to hold both -9223372036854775808 and
  // 18446744073709551615. A plain 64-bit type could not, and large UBIGINT values would turn
  // negative or small negative ones huge.
  const Wide v = raw;
  switch (host) {
    case HName::SMALLINT:
    // Both field sizes share this case because intWidth derives the byte count from host, and the
    // same width then drives both the range check and the store.
    case HName::INTEGER: {
      // The choice depends only on the source type, not on the value or the field. For example,
      // 70000 is too large for SMALLINT from either SLONG or ULONG, but the first is refused with
      // 30018 and the second with 30160. The test is for exactly uint32_t, so the other unsigned
      // types keep the ordinary id.
      const Refusal r = std::is_same<T, std::uint32_t>::value ? kOutOfRangeWithNumber : kOutOfRange;
      return storeInteger(context, v, intWidth(host), target, targetLength, r.id, r.withNumber);
    }
    case HName::BIGINT:
      // Among the eight source types only uint64_t can exceed a signed 8-byte field, from
      // 9223372036854775808 upward. The largest uint32_t, 4294967295, fits easily, so the special
      // ULONG message has no use here.
      return storeInteger(context, v, 8, target, targetLength, kOutOfRange.id, kOutOfRange.withNumber);
    case HName::SMALLINT_WITH_SCALE:
    case HName::INTEGER_WITH_SCALE:
      // The number stored is larger than the number sent, so a value that fits the field unscaled
      // may not fit once scaled. With scale 2, 327 becomes 32700 and fits a 16-bit field, while
      // 328 becomes 32800 and does not. No refusal id is passed, so the response to that case is
      // decided inside storeScaledInteger.
      return storeScaledInteger(context, v, intWidth(host), hostColumn.scale, target, targetLength);
    case HName::FLOAT:
      // Both precisions are computed from raw, so the double does not inherit the rounding of the
      // float. For 16777217 the float is 16777216 while the double stays exact. Above
      // 9007199254740992 the double may round as well.
      return storeHostFloat(context, static_cast<float>(raw), static_cast<double>(raw), target, targetLength);
    case HName::DECFLOAT:
      // Passes the original bytes and their length, not the widened value, so the core does its
      // own reading. This is the one path that uses Source<T>::core, and that number must describe
      // exactly the bytes at source.
      return toDecFloat(context, Source<T>::core, source, sourceLength, target, targetLength, hostColumn,
                        outLength);
    case HName::BOOLEAN:
      // Compares the full-width value with zero before anything is narrowed, so 256 counts as true
      // although its low byte is zero. Negative values would count as true too.
      return storeBoolean(context, raw != 0, target, targetLength, outLength);
    default:
      // The hosts that get here are CHAR, VARCHAR, GRAPHIC, VARGRAPHIC, CLOB, DBCLOB, PACKED_DEC
      // and ZONED_DEC. A new HName without its own case would also land here and be treated as
      // number text, so a binary kind needs a case above.
      break;
  }
  // The longest texts from the eight types are 20 characters, -9223372036854775808 and
  // 18446744073709551615, which leaves ample room for a terminator. The buffer lives on this stack
  // frame, so the helpers must finish with it before they return.
  char text[48];
  // The count is needed only by placeNumberText. placeDecimal is given the text alone.
  const std::size_t length = integerText(v, text);
  // Decimal fields are built from digits, so even a 64-bit value reaches them without
  // floating-point rounding. The target length and hostColumn go along because the room for digits
  // belongs to the host field, not to the C type. outLength is not passed on this path.
  if (host == HName::PACKED_DEC || host == HName::ZONED_DEC)
    return placeDecimal(context, text, host, target, targetLength, hostColumn);
  // The digits are the same for all six character, graphic and LOB hosts. host tells the helper
  // which layout to write, and outLength lets it report a length.
  return placeNumberText(context, text, length, host, target, targetLength, hostColumn, outLength);
}

}  // namespace

// This and the functions that follow are the only way in from other source files, since
// integerToHost has internal linkage. Each one ties a C type and a host type together by hand in
// three places: its name, the template argument and the HName. The three must be changed together,
// because the compiler would accept a mismatched set.
unsigned int odbcConv_C_STINYINT_to_SQLVELK_CHAR(ODBCCONV_TOHOST_ARGS) {
  // The 8-bit value is treated as a number, not as a character. A byte holding 65 gives the text
  // 65, not the letter A, and the longest result is -128, four characters.
  return integerToHost<std::int8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                    outLength, HName::CHAR);
}

unsigned int odbcConv_C_STINYINT_to_SQLVELK_VARCHAR(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                    outLength, HName::VARCHAR);
}

// Produces the same digits as the CHAR route. Only the HName differs, so any change of layout for
// graphic fields belongs in placeNumberText and not here.
unsigned int odbcConv_C_STINYINT_to_SQLVELK_GRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                    outLength, HName::GRAPHIC);
}

unsigned int odbcConv_C_STINYINT_to_SQLVELK_VARGRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                    outLength, HName::VARGRAPHIC);
}

unsigned int odbcConv_C_STINYINT_to_SQLVELK_CLOB(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                    outLength, HName::CLOB);
}

unsigned int odbcConv_C_STINYINT_to_SQLVELK_DBCLOB(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                    outLength, HName::DBCLOB);
}

// With scale 2 the whole source range fits a 16-bit field, since 127 becomes 12700 and -128
// becomes -12800. With scale 3 only -32 to 32 fits, because 33 becomes 33000.
unsigned int odbcConv_C_STINYINT_to_SQLVELK_SMALLINT_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                    outLength, HName::SMALLINT_WITH_SCALE);
}

// With scale 7 the largest value, 127, becomes 1270000000 and fits 32 bits. With scale 8 the limit
// drops to 21, which becomes 2100000000.
unsigned int odbcConv_C_STINYINT_to_SQLVELK_INTEGER_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                    outLength, HName::INTEGER_WITH_SCALE);
}

// Needs at most three digits before the decimal point, plus a sign for negative values.
unsigned int odbcConv_C_STINYINT_to_SQLVELK_PACKED_DEC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                    outLength, HName::PACKED_DEC);
}

unsigned int odbcConv_C_STINYINT_to_SQLVELK_ZONED_DEC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                    outLength, HName::ZONED_DEC);
}

// Float and double both hold all 256 possible values exactly, so nothing is rounded.
unsigned int odbcConv_C_STINYINT_to_SQLVELK_FLOAT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                    outLength, HName::FLOAT);
}

unsigned int odbcConv_C_STINYINT_to_SQLVELK_DECFLOAT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                    outLength, HName::DECFLOAT);
}

// Cannot be refused for range, because -128 to 127 lies inside SMALLINT. The call still goes
// through the same checked store as the wider types.
unsigned int odbcConv_C_STINYINT_to_SQLVELK_SMALLINT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                    outLength, HName::SMALLINT);
}

unsigned int odbcConv_C_STINYINT_to_SQLVELK_INTEGER(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                    outLength, HName::INTEGER);
}

unsigned int odbcConv_C_STINYINT_to_SQLVELK_BIGINT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                    outLength, HName::BIGINT);
}

// The unsigned template argument decides how the byte is read: 0xFF is 255 here and -1 through the
// STINYINT functions.
unsigned int odbcConv_C_UTINYINT_to_SQLVELK_CHAR(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::CHAR);
}

unsigned int odbcConv_C_UTINYINT_to_SQLVELK_VARCHAR(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::VARCHAR);
}

unsigned int odbcConv_C_UTINYINT_to_SQLVELK_GRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::GRAPHIC);
}

unsigned int odbcConv_C_UTINYINT_to_SQLVELK_VARGRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::VARGRAPHIC);
}

unsigned int odbcConv_C_UTINYINT_to_SQLVELK_CLOB(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::CLOB);
}

unsigned int odbcConv_C_UTINYINT_to_SQLVELK_DBCLOB(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::DBCLOB);
}

// With scale 2 the top value 255 becomes 25500 and fits 16 bits. With scale 3 it would be 255000,
// so only values up to 32 fit.
unsigned int odbcConv_C_UTINYINT_to_SQLVELK_SMALLINT_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::SMALLINT_WITH_SCALE);
}

unsigned int odbcConv_C_UTINYINT_to_SQLVELK_INTEGER_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::INTEGER_WITH_SCALE);
}

unsigned int odbcConv_C_UTINYINT_to_SQLVELK_PACKED_DEC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::PACKED_DEC);
}

unsigned int odbcConv_C_UTINYINT_to_SQLVELK_ZONED_DEC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::ZONED_DEC);
}

unsigned int odbcConv_C_UTINYINT_to_SQLVELK_FLOAT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::FLOAT);
}

// Hands the core one byte with the UTINYINT number, so that 200 is not read as -56.
unsigned int odbcConv_C_UTINYINT_to_SQLVELK_DECFLOAT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::DECFLOAT);
}

// 0 to 255 lies inside SMALLINT, so the ordinary out-of-range id is passed along but never needed.
unsigned int odbcConv_C_UTINYINT_to_SQLVELK_SMALLINT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::SMALLINT);
}

unsigned int odbcConv_C_UTINYINT_to_SQLVELK_INTEGER(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::INTEGER);
}

unsigned int odbcConv_C_UTINYINT_to_SQLVELK_BIGINT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::BIGINT);
}

// From here the source must supply two bytes, and a one-byte length is turned away by the length
// check. The longest text is -32768, six characters.
unsigned int odbcConv_C_SSHORT_to_SQLVELK_CHAR(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::CHAR);
}

unsigned int odbcConv_C_SSHORT_to_SQLVELK_VARCHAR(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::VARCHAR);
}

unsigned int odbcConv_C_SSHORT_to_SQLVELK_GRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::GRAPHIC);
}

unsigned int odbcConv_C_SSHORT_to_SQLVELK_VARGRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::VARGRAPHIC);
}

unsigned int odbcConv_C_SSHORT_to_SQLVELK_CLOB(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::CLOB);
}

unsigned int odbcConv_C_SSHORT_to_SQLVELK_DBCLOB(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::DBCLOB);
}

// The source and the field have the same width, so any scale above zero cuts into the range. With
// scale 1, 3276 becomes 32760 and fits, while 3277 becomes 32770 and does not.
unsigned int odbcConv_C_SSHORT_to_SQLVELK_SMALLINT_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::SMALLINT_WITH_SCALE);
}

// With scale 4 the full range still fits, as 32767 becomes 327670000. With scale 5 the largest
// value that fits is 21474, which becomes 2147400000.
unsigned int odbcConv_C_SSHORT_to_SQLVELK_INTEGER_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::INTEGER_WITH_SCALE);
}

unsigned int odbcConv_C_SSHORT_to_SQLVELK_PACKED_DEC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::PACKED_DEC);
}

unsigned int odbcConv_C_SSHORT_to_SQLVELK_ZONED_DEC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::ZONED_DEC);
}

// A float keeps 24 significant bits, so 16-bit values are stored exactly in either precision.
unsigned int odbcConv_C_SSHORT_to_SQLVELK_FLOAT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::FLOAT);
}

unsigned int odbcConv_C_SSHORT_to_SQLVELK_DECFLOAT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::DECFLOAT);
}

// Widening from 16 to 32 bits keeps the sign: -1 stays -1 because the value, not its bit pattern,
// is stored.
unsigned int odbcConv_C_SSHORT_to_SQLVELK_INTEGER(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::INTEGER);
}

unsigned int odbcConv_C_SSHORT_to_SQLVELK_BIGINT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::BIGINT);
}

// The same two bytes that mean -1 for SSHORT mean 65535 here, and the text shows the unsigned
// reading.
unsigned int odbcConv_C_USHORT_to_SQLVELK_CHAR(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::CHAR);
}

unsigned int odbcConv_C_USHORT_to_SQLVELK_VARCHAR(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::VARCHAR);
}

unsigned int odbcConv_C_USHORT_to_SQLVELK_GRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::GRAPHIC);
}

unsigned int odbcConv_C_USHORT_to_SQLVELK_VARGRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::VARGRAPHIC);
}

unsigned int odbcConv_C_USHORT_to_SQLVELK_CLOB(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::CLOB);
}

unsigned int odbcConv_C_USHORT_to_SQLVELK_DBCLOB(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::DBCLOB);
}

// May overflow even with scale 0, because 40000 is a valid USHORT but lies above 32767.
unsigned int odbcConv_C_USHORT_to_SQLVELK_SMALLINT_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::SMALLINT_WITH_SCALE);
}

// With scale 4, 65535 becomes 655350000 and fits. With scale 5 the limit is 21474, the same as for
// SSHORT, since the field and not the source sets it.
unsigned int odbcConv_C_USHORT_to_SQLVELK_INTEGER_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::INTEGER_WITH_SCALE);
}

unsigned int odbcConv_C_USHORT_to_SQLVELK_PACKED_DEC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::PACKED_DEC);
}

unsigned int odbcConv_C_USHORT_to_SQLVELK_ZONED_DEC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::ZONED_DEC);
}

unsigned int odbcConv_C_USHORT_to_SQLVELK_FLOAT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::FLOAT);
}

unsigned int odbcConv_C_USHORT_to_SQLVELK_DECFLOAT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::DECFLOAT);
}

// The upper half of the source range does not fit: 32767 is stored and 32768 is refused with
// 30018. Storing the two bytes without the check would have made 32768 read back as -32768.
unsigned int odbcConv_C_USHORT_to_SQLVELK_SMALLINT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::SMALLINT);
}

// 65535 is far below the INTEGER limit, so no value of this type is refused.
unsigned int odbcConv_C_USHORT_to_SQLVELK_INTEGER(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::INTEGER);
}

unsigned int odbcConv_C_USHORT_to_SQLVELK_BIGINT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::BIGINT);
}

// Reads exactly four bytes on each platform, because the template argument is int32_t and not
// long. The longest text is -2147483648, eleven characters.
unsigned int odbcConv_C_SLONG_to_SQLVELK_CHAR(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::CHAR);
}

unsigned int odbcConv_C_SLONG_to_SQLVELK_VARCHAR(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::VARCHAR);
}

unsigned int odbcConv_C_SLONG_to_SQLVELK_GRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::GRAPHIC);
}

unsigned int odbcConv_C_SLONG_to_SQLVELK_VARGRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::VARGRAPHIC);
}

unsigned int odbcConv_C_SLONG_to_SQLVELK_CLOB(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::CLOB);
}

unsigned int odbcConv_C_SLONG_to_SQLVELK_DBCLOB(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::DBCLOB);
}

// Both the narrowing and the scale reduce what fits. With scale 2, only -327 to 327 can be held
// out of the whole 32-bit range.
unsigned int odbcConv_C_SLONG_to_SQLVELK_SMALLINT_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::SMALLINT_WITH_SCALE);
}

// With scale 0 each value fits. With scale 2, 21474836 becomes 2147483600 and fits, while 21474837
// becomes 2147483700 and does not.
unsigned int odbcConv_C_SLONG_to_SQLVELK_INTEGER_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::INTEGER_WITH_SCALE);
}

unsigned int odbcConv_C_SLONG_to_SQLVELK_PACKED_DEC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::PACKED_DEC);
}

unsigned int odbcConv_C_SLONG_to_SQLVELK_ZONED_DEC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::ZONED_DEC);
}

// The first of these source types for which a float can lose digits: 16777217 becomes 16777216. A
// double holds any 32-bit integer exactly.
unsigned int odbcConv_C_SLONG_to_SQLVELK_FLOAT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::FLOAT);
}

unsigned int odbcConv_C_SLONG_to_SQLVELK_DECFLOAT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::DECFLOAT);
}

// Refuses on both sides of the range, for example 32768 and -32769, with 30018.
unsigned int odbcConv_C_SLONG_to_SQLVELK_SMALLINT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::SMALLINT);
}

// Each 32-bit value fits in eight bytes, so the range check always passes.
unsigned int odbcConv_C_SLONG_to_SQLVELK_BIGINT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::BIGINT);
}

// Unsigned reading gives at most 4294967295, ten digits without a sign.
unsigned int odbcConv_C_ULONG_to_SQLVELK_CHAR(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::CHAR);
}

unsigned int odbcConv_C_ULONG_to_SQLVELK_VARCHAR(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::VARCHAR);
}

unsigned int odbcConv_C_ULONG_to_SQLVELK_GRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::GRAPHIC);
}

unsigned int odbcConv_C_ULONG_to_SQLVELK_VARGRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::VARGRAPHIC);
}

unsigned int odbcConv_C_ULONG_to_SQLVELK_CLOB(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::CLOB);
}

unsigned int odbcConv_C_ULONG_to_SQLVELK_DBCLOB(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::DBCLOB);
}

unsigned int odbcConv_C_ULONG_to_SQLVELK_SMALLINT_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::SMALLINT_WITH_SCALE);
}

// With scale 0 the values above 2147483647 already do not fit, and with scale 1 the limit falls to
// 214748364, which becomes 2147483640.
unsigned int odbcConv_C_ULONG_to_SQLVELK_INTEGER_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::INTEGER_WITH_SCALE);
}

unsigned int odbcConv_C_ULONG_to_SQLVELK_PACKED_DEC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::PACKED_DEC);
}

unsigned int odbcConv_C_ULONG_to_SQLVELK_ZONED_DEC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::ZONED_DEC);
}

unsigned int odbcConv_C_ULONG_to_SQLVELK_FLOAT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::FLOAT);
}

unsigned int odbcConv_C_ULONG_to_SQLVELK_DECFLOAT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::DECFLOAT);
}

// One of the two functions whose range refusal is 30160 and names the parameter. 32767 is stored
// and 32768 is refused.
unsigned int odbcConv_C_ULONG_to_SQLVELK_SMALLINT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::SMALLINT);
}

// The other 30160 case. 2147483647 is stored, and 2147483648, which would turn negative if its
// bits were copied, is refused.
unsigned int odbcConv_C_ULONG_to_SQLVELK_INTEGER(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::INTEGER);
}

// The special ULONG message does not apply to this host, and no range refusal can occur, since
// 4294967295 fits in eight bytes.
unsigned int odbcConv_C_ULONG_to_SQLVELK_BIGINT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::BIGINT);
}

// The source must now supply eight bytes. The longest text is -9223372036854775808, twenty
// characters including the sign.
unsigned int odbcConv_C_SBIGINT_to_SQLVELK_CHAR(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::CHAR);
}

unsigned int odbcConv_C_SBIGINT_to_SQLVELK_VARCHAR(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::VARCHAR);
}

unsigned int odbcConv_C_SBIGINT_to_SQLVELK_GRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::GRAPHIC);
}

unsigned int odbcConv_C_SBIGINT_to_SQLVELK_VARGRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::VARGRAPHIC);
}

unsigned int odbcConv_C_SBIGINT_to_SQLVELK_CLOB(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::CLOB);
}

unsigned int odbcConv_C_SBIGINT_to_SQLVELK_DBCLOB(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::DBCLOB);
}

// The product is larger than the source value, so it must not be worked out in 64 bits without
// care: 9223372036854775807 with scale 2 is already beyond an int64_t. That is why the widened
// value is what gets passed on.
unsigned int odbcConv_C_SBIGINT_to_SQLVELK_SMALLINT_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::SMALLINT_WITH_SCALE);
}

unsigned int odbcConv_C_SBIGINT_to_SQLVELK_INTEGER_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::INTEGER_WITH_SCALE);
}

// May need up to nineteen digits before the decimal point, and they arrive as text, so the last
// digit is kept where a trip through double could lose it.
unsigned int odbcConv_C_SBIGINT_to_SQLVELK_PACKED_DEC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::PACKED_DEC);
}

unsigned int odbcConv_C_SBIGINT_to_SQLVELK_ZONED_DEC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::ZONED_DEC);
}

// Can round even in double precision: 9007199254740993 becomes 9007199254740992. Callers that need
// each digit have the decimal, text and DECFLOAT hosts.
unsigned int odbcConv_C_SBIGINT_to_SQLVELK_FLOAT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::FLOAT);
}

unsigned int odbcConv_C_SBIGINT_to_SQLVELK_DECFLOAT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::DECFLOAT);
}

unsigned int odbcConv_C_SBIGINT_to_SQLVELK_SMALLINT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::SMALLINT);
}

// Values from -2147483648 to 2147483647 are stored and the rest are refused with 30018. The 30160
// message is not used although the source is wider than ULONG.
unsigned int odbcConv_C_SBIGINT_to_SQLVELK_INTEGER(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::int64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::INTEGER);
}

// The longest text is 18446744073709551615, also twenty characters, but all of them digits.
unsigned int odbcConv_C_UBIGINT_to_SQLVELK_CHAR(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::CHAR);
}

unsigned int odbcConv_C_UBIGINT_to_SQLVELK_VARCHAR(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::VARCHAR);
}

unsigned int odbcConv_C_UBIGINT_to_SQLVELK_GRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::GRAPHIC);
}

unsigned int odbcConv_C_UBIGINT_to_SQLVELK_VARGRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::VARGRAPHIC);
}

unsigned int odbcConv_C_UBIGINT_to_SQLVELK_CLOB(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::CLOB);
}

unsigned int odbcConv_C_UBIGINT_to_SQLVELK_DBCLOB(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::DBCLOB);
}

unsigned int odbcConv_C_UBIGINT_to_SQLVELK_SMALLINT_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::SMALLINT_WITH_SCALE);
}

unsigned int odbcConv_C_UBIGINT_to_SQLVELK_INTEGER_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::INTEGER_WITH_SCALE);
}

// Needs one digit more than SBIGINT at the top of its range, twenty instead of nineteen, so a
// decimal field with room for each signed value can still be too small for this type.
unsigned int odbcConv_C_UBIGINT_to_SQLVELK_PACKED_DEC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::PACKED_DEC);
}

unsigned int odbcConv_C_UBIGINT_to_SQLVELK_ZONED_DEC(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::ZONED_DEC);
}

// The top value 18446744073709551615 rounds up to 18446744073709551616 in float and double alike.
unsigned int odbcConv_C_UBIGINT_to_SQLVELK_FLOAT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::FLOAT);
}

// The UBIGINT number matters for values with the top bit set, which the signed BIGINT number would
// turn negative.
unsigned int odbcConv_C_UBIGINT_to_SQLVELK_DECFLOAT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::DECFLOAT);
}

// Refused values get 30018, not 30160, since the special case tests for uint32_t exactly and not
// for unsigned types in general.
unsigned int odbcConv_C_UBIGINT_to_SQLVELK_SMALLINT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::SMALLINT);
}

unsigned int odbcConv_C_UBIGINT_to_SQLVELK_INTEGER(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::INTEGER);
}

// The one BIGINT function here that can refuse a value for range: 9223372036854775807 is stored
// and 9223372036854775808 gets 30018.
unsigned int odbcConv_C_UBIGINT_to_SQLVELK_BIGINT(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::BIGINT);
}

// Only zero becomes false, and 1, 2 and 255 all become true. There is no range refusal on this
// route, so a number other than 0 or 1 is accepted.
unsigned int odbcConv_C_UTINYINT_to_SQLVELK_BOOLEAN(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint8_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                     outLength, HName::BOOLEAN);
}

// 256 has a zero low byte and still becomes true, because both bytes take part in the test.
unsigned int odbcConv_C_USHORT_to_SQLVELK_BOOLEAN(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint16_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::BOOLEAN);
}

// Likewise 65536 is true although its low 16 bits are zero.
unsigned int odbcConv_C_ULONG_to_SQLVELK_BOOLEAN(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint32_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::BOOLEAN);
}

// All eight bytes count, so 4294967296, whose low 32 bits are zero, is true. Narrowing the value
// before the comparison would make it false.
unsigned int odbcConv_C_UBIGINT_to_SQLVELK_BOOLEAN(ODBCCONV_TOHOST_ARGS) {
  return integerToHost<std::uint64_t>(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                      outLength, HName::BOOLEAN);
}
