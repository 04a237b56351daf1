// Context kinds, status texts and the trap signal.
#include "decContext.h"

#include <signal.h>
#include <string.h>

namespace {

// Sets up decimal contexts, gathers condition bits in them and turns a single condition into text
// and back. The status word is the shared state: conditions are ORed into it, and only building
// the context anew clears it here. Both text directions search one table, so the text of a single
// condition leads back to the same bit. New conditions pass through one function, which may raise
// SIGFPE.
struct StatusText {
  uint32_t bit;
  const char* text;
};

const StatusText kStatusTexts[] = {
    {DEC_CONVERSION_SYNTAX, "Conversion syntax"},
    {DEC_DIVISION_BY_ZERO, "Division by zero"},
    {DEC_DIVISION_IMPOSSIBLE, "Division impossible"},
    {DEC_DIVISION_UNDEFINED, "Division undefined"},
    {DEC_INSUFFICIENT_STORAGE, "Insufficient storage"},
    {DEC_INEXACT, "Inexact"},
    {DEC_INVALID_CONTEXT, "Invalid context"},
    {DEC_INVALID_OPERATION, "Invalid operation"},
    {DEC_OVERFLOW, "Overflow"},
    {DEC_CLAMPED, "Clamped"},
    {DEC_ROUNDED, "Rounded"},
    {DEC_SUBNORMAL, "Subnormal"},
    {DEC_UNDERFLOW, "Underflow"},
};

const char kNoStatus[] = "No status";
const char kMultipleStatus[] = "Multiple status";

}  // namespace

extern "C" {

// Base settings go in first, so a case lists only what differs and an unknown kind still yields a
// complete context.
decContext* decContextDefault(decContext* context, int32_t kind) {
  context->digits = 9;
  context->emax = 999999999;
  context->emin = -999999999;
  context->round = ROUND_HALF_UP;
  context->traps = DEC_ERRORS;
  context->status = 0;
  context->clamp = 0;
  context->decimalPoint = '.';
  switch (kind) {
    case DEC_INIT_BASE:
      break;
    case DEC_INIT_DECIMAL32:
      context->digits = 7;
      context->emax = 96;
      context->emin = -95;
      context->round = ROUND_HALF_EVEN;
      context->traps = 0;
      context->clamp = 1;
      break;
    case DEC_INIT_DECIMAL64:
      context->digits = 16;
      context->emax = 384;
      context->emin = -383;
      context->round = ROUND_HALF_EVEN;
      context->traps = 0;
      context->clamp = 1;
      break;
    case DEC_INIT_DECIMAL128:
      context->digits = 34;
      context->emax = 6144;
      context->emin = -6143;
      context->round = ROUND_HALF_EVEN;
      context->traps = 0;
      context->clamp = 1;
      break;
    default:
      // traps still holds DEC_ERRORS here, so an unknown kind raises SIGFPE if that mask includes
      // the invalid-operation bit.
      decContextSetStatus(context, DEC_INVALID_OPERATION);
      break;
  }
  return context;
}

decContext* decContextSetStatus(decContext* context, uint32_t status) {
  context->status |= status;
  // The bits are stored before the signal, so a handler can read them. Only the new bits are
  // tested; older ones do not signal again.
  if (status & context->traps) raise(SIGFPE);
  return context;
}

const char* decContextStatusToString(const decContext* context) {
  if (context->status == 0) return kNoStatus;
  for (const StatusText& s : kStatusTexts) {
    // Whole-word equality: two bits set together match no entry and fall through to the
    // multiple-status text.
    if (context->status == s.bit) return s.text;
  }
  return kMultipleStatus;
}

decContext* decContextSetStatusFromString(decContext* context, const char* text) {
  if (strcmp(text, kNoStatus) == 0) return context;
  for (const StatusText& s : kStatusTexts) {
    if (strcmp(text, s.text) == 0) return decContextSetStatus(context, s.bit);
  }
  // An unknown text, "Multiple status" included, gives nullptr and leaves the context untouched.
  return nullptr;
}

}  // extern "C"
