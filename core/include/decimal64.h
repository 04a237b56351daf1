/*
 * Converts between 8-byte decimal64 images, Nurvak numbers and text, and declares the declet
 * packing that decimal128.h gets by including this header.
 */
#pragma once
/* IEEE 754-2008 decimal64 interchange format (densely packed decimal),
   most significant byte first. */
#include <stdint.h>

#include "Nurvak.h"

#define DECIMAL64_BYTES 8
#define DECIMAL64_PMAX 16
#define DECIMAL64_EMAX 384
#define DECIMAL64_EMIN (-383)
/* EMAX + PMAX - 2, so the least exponent of a last digit, -383 - 15 = -398, is stored as 0. */
#define DECIMAL64_BIAS 398
#define DECIMAL64_STRING 25

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
  uint8_t bytes[DECIMAL64_BYTES];
} decimal64;

TQZ_API decimal64* decimal64FromNumber(decimal64* image, const Nurvak* number,
                                          decContext* set);
TQZ_API Nurvak* decimal64ToNumber(const decimal64* image, Nurvak* number);
TQZ_API char* decimal64ToString(const decimal64* image, char* text, const decContext* set);
TQZ_API char* decimal64ToEngString(const decimal64* image, char* text, const decContext* set);
TQZ_API decimal64* decimal64FromString(decimal64* image, const char* text, decContext* set);

/* Declet packing shared by both formats. */
TQZ_API void decDigitsToDPD(const Nurvak* number, uint32_t* words, int32_t shift);
/* A declet holds three digits in ten bits: the 15 digits after decimal64's leading one take five,
   the 33 of decimal128 eleven. */
TQZ_API void decDigitsFromDPD(Nurvak* number, const uint32_t* words, int32_t declets);

#ifdef __cplusplus
}
#endif
