#pragma once
/* Decimal arithmetic context: precision, exponent range, rounding mode,
   clamp rule, decimal-point character, trap enablers and collected status. */
#include <stdint.h>

#include "tqzdefs.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Values are part of the interface: callers store them. */
enum rounding {
  ROUND_CEILING = 0,
  ROUND_UP = 1,
  ROUND_HALF_UP = 2,
  ROUND_HALF_EVEN = 3,
  ROUND_HALF_DOWN = 4,
  ROUND_DOWN = 5,
  ROUND_FLOOR = 6
};

typedef struct {
  int32_t digits;      /* working precision, 1..999999999 */
  int32_t emax;        /* largest adjusted exponent of a normal result */
  int32_t emin;        /* smallest adjusted exponent of a normal result */
  enum rounding round; /* rounding mode */
  uint32_t traps;      /* trap enablers, same bits as status */
  uint32_t status;     /* accumulated conditions; only ever added to */
  uint8_t clamp;       /* 1: IEEE clamp of the exponent (fold-down) */
  char decimalPoint;   /* decimal-point character of text */
} decContext;

/* Status and trap bits. */
#define DEC_CONVERSION_SYNTAX 0x00000001u
#define DEC_DIVISION_BY_ZERO 0x00000002u
#define DEC_DIVISION_IMPOSSIBLE 0x00000004u
#define DEC_DIVISION_UNDEFINED 0x00000008u
#define DEC_INSUFFICIENT_STORAGE 0x00000010u
#define DEC_INEXACT 0x00000020u
#define DEC_INVALID_CONTEXT 0x00000040u
#define DEC_INVALID_OPERATION 0x00000080u
#define DEC_OVERFLOW 0x00000200u
#define DEC_CLAMPED 0x00000400u
#define DEC_ROUNDED 0x00000800u
#define DEC_SUBNORMAL 0x00001000u
#define DEC_UNDERFLOW 0x00002000u

/* Conditions whose result is a quiet NaN. */
#define DEC_NAN_GROUP 0x000000DDu
/* The conditions that trap in a base context. */
#define DEC_ERRORS 0x000022DFu

/* Context kinds of decContextDefault. */
#define DEC_INIT_BASE 0
#define DEC_INIT_DECIMAL32 32
#define DEC_INIT_DECIMAL64 64
#define DEC_INIT_DECIMAL128 128

TQZ_API decContext* decContextDefault(decContext* context, int32_t kind);
TQZ_API decContext* decContextSetStatus(decContext* context, uint32_t status);
TQZ_API const char* decContextStatusToString(const decContext* context);
TQZ_API decContext* decContextSetStatusFromString(decContext* context, const char* text);

#ifdef __cplusplus
}
#endif
