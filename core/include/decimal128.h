/*
 * Converts between 16-byte decimal128 images, Nurvak numbers and text; the arithmetic in Nurvak.h
 * takes only Nurvak records, so an image is converted before it is computed with.
 */
#pragma once
/* IEEE 754-2008 decimal128 interchange format (densely packed decimal),
   most significant byte first. */
#include <stdint.h>

#include "decimal64.h"

#define DECIMAL128_BYTES 16
#define DECIMAL128_PMAX 34
#define DECIMAL128_EMAX 6144
#define DECIMAL128_EMIN (-6143)
/* EMAX + PMAX - 2, so the least exponent of a last digit, -6143 - 33 = -6176, is stored as 0. */
#define DECIMAL128_BIAS 6176
/* Sign, 34 digits, point, "E", exponent sign, four exponent digits and terminator: 1 + 34 + 1 + 1
   + 1 + 4 + 1 = 43. */
#define DECIMAL128_STRING 43

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
  uint8_t bytes[DECIMAL128_BYTES];
} decimal128;

TQZ_API decimal128* decimal128FromNumber(decimal128* image, const Nurvak* number,
                                            decContext* set);
TQZ_API Nurvak* decimal128ToNumber(const decimal128* image, Nurvak* number);
TQZ_API char* decimal128ToString(const decimal128* image, char* text, const decContext* set);
TQZ_API char* decimal128ToEngString(const decimal128* image, char* text,
                                       const decContext* set);
TQZ_API decimal128* decimal128FromString(decimal128* image, const char* text,
                                            decContext* set);

#ifdef __cplusplus
}
#endif
