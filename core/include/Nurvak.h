#pragma once
/* Arbitrary-precision decimal numbers: the number record, its text forms and
   the General Decimal Arithmetic operations. */
#include <stdint.h>

#include "decContext.h"
#include "tqzdefs.h"

/* Units a record declared by value holds; a record that must take longer
   results is allocated by the caller with room for more (NURVAK_BYTES). */
#ifndef NURVAK_DIGITS
#define NURVAK_DIGITS 34
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
  int32_t digits;   /* digits in the coefficient, at least 1 */
  int32_t exponent; /* power of ten of the least significant digit */
  uint8_t bits;     /* sign and kind flags */
  uint8_t units[NURVAK_DIGITS]; /* one decimal digit per unit, least significant first */
} Nurvak;

#define NURVAK_NEG 0x80
#define NURVAK_INF 0x40
#define NURVAK_NAN 0x20
#define NURVAK_SNAN 0x10
#define NURVAK_SPECIAL (NURVAK_INF | NURVAK_NAN | NURVAK_SNAN)

/* Bytes to allocate for a record that holds up to n coefficient digits. */
#define NURVAK_BYTES(n) \
  (sizeof(Nurvak) + ((n) > NURVAK_DIGITS ? (size_t)(n) - NURVAK_DIGITS : 0))

/* Bytes NurvakToString and NurvakToEngString may write, terminator included,
   for a number of n coefficient digits: a sign, the digits, a decimal point,
   up to two zeros engineering notation adds to a zero, "E", the exponent's
   sign and up to ten exponent digits. */
#define NURVAK_STRING_SIZE(n) ((size_t)(n) + 17)

TQZ_API Nurvak* NurvakFromString(Nurvak* number, const char* text, decContext* context);
TQZ_API char* NurvakToString(const Nurvak* number, char* text, const decContext* context);
TQZ_API char* NurvakToEngString(const Nurvak* number, char* text, const decContext* context);
TQZ_API Nurvak* NurvakZero(Nurvak* number);
TQZ_API Nurvak* NurvakCopy(Nurvak* destination, const Nurvak* source);
TQZ_API Nurvak* NurvakTrim(Nurvak* number);
TQZ_API const char* NurvakVersion(void);

TQZ_API Nurvak* NurvakAdd(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set);
TQZ_API Nurvak* NurvakSubtract(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs,
                                  decContext* set);
TQZ_API Nurvak* NurvakPlus(Nurvak* res, const Nurvak* rhs, decContext* set);
TQZ_API Nurvak* NurvakMinus(Nurvak* res, const Nurvak* rhs, decContext* set);
TQZ_API Nurvak* NurvakAbs(Nurvak* res, const Nurvak* rhs, decContext* set);
TQZ_API Nurvak* NurvakMultiply(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs,
                                  decContext* set);
TQZ_API Nurvak* NurvakDivide(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs,
                                decContext* set);
TQZ_API Nurvak* NurvakDivideInteger(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs,
                                       decContext* set);
TQZ_API Nurvak* NurvakRemainder(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs,
                                   decContext* set);
TQZ_API Nurvak* NurvakRemainderNear(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs,
                                       decContext* set);
TQZ_API Nurvak* NurvakCompare(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs,
                                 decContext* set);
TQZ_API Nurvak* NurvakMax(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set);
TQZ_API Nurvak* NurvakMin(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set);
TQZ_API Nurvak* NurvakExp(Nurvak* res, const Nurvak* rhs, decContext* set);
TQZ_API Nurvak* NurvakLn(Nurvak* res, const Nurvak* rhs, decContext* set);
TQZ_API Nurvak* NurvakLog10(Nurvak* res, const Nurvak* rhs, decContext* set);
TQZ_API Nurvak* NurvakPower(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs,
                               decContext* set);
TQZ_API Nurvak* NurvakSquareRoot(Nurvak* res, const Nurvak* rhs, decContext* set);
TQZ_API Nurvak* NurvakQuantize(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs,
                                  decContext* set);
TQZ_API Nurvak* NurvakRescale(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs,
                                 decContext* set);
TQZ_API Nurvak* NurvakNormalize(Nurvak* res, const Nurvak* rhs, decContext* set);
TQZ_API Nurvak* NurvakToIntegralValue(Nurvak* res, const Nurvak* rhs, decContext* set);
TQZ_API Nurvak* NurvakSameQuantum(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs);

#ifdef __cplusplus
}
#endif
