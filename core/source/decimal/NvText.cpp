// Numbers to and from text (scientific and engineering forms), with the
// context's decimal-point character, and the record utilities.
#include <ctype.h>

#include "decimal/NvWork.hpp"

using namespace tqz::dec;

namespace {

// word must be lower case. The terminator of p differs from every letter of word, so a shorter p
// ends the loop without reading past its end.
bool equalsNoCase(const char* p, const char* word) {
  for (; *word; ++p, ++word) {
    if (tolower(static_cast<unsigned char>(*p)) != *word) return false;
  }
  return *p == '\0';
}

// rest is written only on a match and then points just after the prefix.
bool startsNoCase(const char* p, const char* word, const char** rest) {
  for (; *word; ++p, ++word) {
    if (tolower(static_cast<unsigned char>(*p)) != *word) return false;
  }
  *rest = p;
  return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Special values: "Inf", "Infinity", "NaN" and "sNaN" with an optional payload.
bool parseSpecial(Work& r, const char* p, bool neg, const decContext* set) {
  const uint8_t sign = neg ? NURVAK_NEG : 0;
  if (equalsNoCase(p, "inf") || equalsNoCase(p, "infinity")) {
    setInfinity(r, neg);
    return true;
  }
  const char* rest = nullptr;
  uint8_t kind = 0;
  if (startsNoCase(p, "snan", &rest))
    kind = NURVAK_SNAN;
  else if (startsNoCase(p, "nan", &rest))
    kind = NURVAK_NAN;
  else
    return false;
  while (*rest == '0') ++rest;
  // Leading zeros are already skipped, so NaN000 has an empty payload and counts as a plain NaN.
  const char* payload = rest;
  while (isDigit(*rest)) ++rest;
  if (*rest != '\0') return false;
  size_t n = static_cast<size_t>(rest - payload);
  // Under the clamp rule a payload keeps one digit fewer than the precision.
  if (static_cast<int64_t>(n) > static_cast<int64_t>(set->digits) - (set->clamp ? 1 : 0)) return false;
  setZeroWork(r);
  if (n > 0) {
    r.d.resize(n);
    // The text runs from the highest digit down and the coefficient from the lowest up, so the
    // payload is read backwards from its end: 123 is stored as 3, 2, 1.
    for (size_t i = 0; i < n; ++i) r.d[i] = static_cast<uint8_t>(rest[-1 - static_cast<ptrdiff_t>(i)] - '0');
  }
  r.bits = static_cast<uint8_t>(kind | sign);
  return true;
}

// Scans the text once to find the coefficient, point and exponent, and builds the number only
// after the whole text has proved valid. Rounding to the context is left to finish().
void parse(Work& r, const char* text, const decContext* set, uint32_t& status) {
  const char* p = text;
  bool neg = false;
  if (*p == '+' || *p == '-') {
    neg = *p == '-';
    ++p;
  }
  const char point = set->decimalPoint;
  const char* start = p;
  const char* dot = nullptr;
  size_t ndigits = 0;
  // Only the first point is accepted; a second one ends the scan and is then rejected as trailing
  // text.
  for (;; ++p) {
    if (isDigit(*p))
      ++ndigits;
    else if (*p == point && !dot)
      dot = p;
    else
      break;
  }
  const char* coefEnd = p;
  // With no digits the text must be a special value; a point seen on the way already rules that
  // out.
  if (ndigits == 0) {
    if (dot || !parseSpecial(r, start, neg, set)) status |= DEC_CONVERSION_SYNTAX;
    return;
  }
  int64_t exponent = 0;
  if (*p == 'e' || *p == 'E') {
    ++p;
    bool eneg = false;
    if (*p == '+' || *p == '-') {
      eneg = *p == '-';
      ++p;
    }
    if (!isDigit(*p)) {
      status |= DEC_CONVERSION_SYNTAX;
      return;
    }
    while (*p == '0') ++p;
    const char* first = p;
    while (isDigit(*p)) ++p;
    size_t sig = static_cast<size_t>(p - first);
    // Leading zeros are skipped, so sig counts real digits. Ten digits starting with 1 reach at
    // most 1999999999; anything longer or larger is replaced by a fixed huge exponent, which keeps
    // the accumulation from overflowing on a long digit string.
    if (sig > 10 || (sig == 10 && *first >= '2')) {
      exponent = 1999999998;
    } else {
      for (const char* q = first; q < p; ++q) exponent = exponent * 10 + (*q - '0');
    }
    if (eneg) exponent = -exponent;
  }
  if (*p != '\0') {
    status |= DEC_CONVERSION_SYNTAX;
    return;
  }
  // Digits after the point lower the exponent: 12.34E5 has two of them and becomes 1234 with
  // exponent 3.
  if (dot) exponent -= coefEnd - dot - 1;
  // Coefficient digits, least significant first, leading zeros dropped.
  r.bits = neg ? NURVAK_NEG : 0;
  r.exp = exponent;
  r.d.clear();
  r.d.reserve(ndigits);
  // Walking back from the end yields the lowest digit first. When there is no point, dot is null
  // and matches no position.
  for (const char* q = coefEnd; q-- > start;) {
    if (q != dot) r.d.push_back(static_cast<uint8_t>(*q - '0'));
  }
  digitsTrimLeading(r.d);
  finish(r, set, 0, status);
}

// out carries no length, so the caller must leave room for the digits plus sign, point, leading
// zeros, exponent and terminator. The context supplies only the point character.
char* toText(const Nurvak* n, char* out, const decContext* set, bool eng) {
  // A long number's units run past the declared array (NURVAK_BYTES), so
  // they are read through a pointer.
  const uint8_t* const units = n->units;
  char* c = out;
  if (n->bits & NURVAK_NEG) *c++ = '-';
  if (n->bits & NURVAK_INF) {
    strcpy(c, "Infinity");
    return out;
  }
  const int32_t nd = n->digits;
  if (n->bits & (NURVAK_NAN | NURVAK_SNAN)) {
    if (n->bits & NURVAK_SNAN) *c++ = 's';
    memcpy(c, "NaN", 3);
    c += 3;
    // A zero payload is not printed, so it reads back as a plain NaN.
    if (!(nd == 1 && units[0] == 0)) {
      for (int32_t i = nd; i-- > 0;) *c++ = static_cast<char>('0' + units[i]);
    }
    *c = '\0';
    return out;
  }
  const int64_t exp = n->exponent;
  if (exp == 0) {
    for (int32_t i = nd; i-- > 0;) *c++ = static_cast<char>('0' + units[i]);
    *c = '\0';
    return out;
  }
  // pre is the number of digits before the point; zero or less means zeros after "0.". For 123
  // with exponent -2 it is 1, giving 1.23.
  int64_t pre = nd + exp;
  int64_t e = 0;
  const bool isZero = nd == 1 && units[0] == 0;
  // Plain notation is kept down to five zeros after the point: 5 with exponent -6 prints as
  // 0.000005, but exponent -7 prints as 5E-7.
  if (exp > 0 || pre < -5) {
    e = exp + nd - 1;
    pre = 1;
    if (eng && e != 0) {
      // The exponent is lowered to a multiple of three and the point moves right to make up for
      // it. The remainder of a negative number is negative in C++, hence the correction: for -7 it
      // becomes 2, so 1E-7 prints as 100E-9.
      int64_t adj = e % 3;
      if (adj < 0) adj += 3;
      e -= adj;
      if (!isZero) {
        pre = 1 + adj;
      } else if (adj != 0) {
        // A zero cannot show its exponent through extra leading digits, so the exponent is raised
        // to the next multiple of three and zeros follow the point: 0E-7 prints as 0.0E-6 and 0E+1
        // as 0.00E+3.
        e += 3;
        pre = adj - 2;
      }
    }
  }
  int32_t i = nd;  // next digit to write, counted from the top
  if (pre > 0) {
    // Engineering form may want more digits before the point than the number has; the missing ones
    // are written as zeros.
    for (int64_t k = 0; k < pre; ++k) *c++ = i > 0 ? static_cast<char>('0' + units[--i]) : '0';
    if (i > 0) {
      *c++ = set->decimalPoint;
      while (i > 0) *c++ = static_cast<char>('0' + units[--i]);
    }
  } else {
    *c++ = '0';
    *c++ = set->decimalPoint;
    for (int64_t k = 0; k < -pre; ++k) *c++ = '0';
    while (i > 0) *c++ = static_cast<char>('0' + units[--i]);
  }
  // An engineering exponent can come down to zero, in which case it is left out: 1E+1 prints as
  // 10.
  if (e != 0) {
    *c++ = 'E';
    *c++ = e < 0 ? '-' : '+';
    uint64_t m = static_cast<uint64_t>(e < 0 ? -e : e);
    char buf[24];
    int k = 0;
    do {
      buf[k++] = static_cast<char>('0' + m % 10);
      m /= 10;
    } while (m);
    while (k > 0) *c++ = buf[--k];
  }
  *c = '\0';
  return out;
}

}  // namespace

extern "C" {

Nurvak* NurvakFromString(Nurvak* number, const char* text, decContext* set) {
  return runOperation(number, set, [&](Work& r, uint32_t& status) { parse(r, text, set, status); });
}

char* NurvakToString(const Nurvak* number, char* text, const decContext* set) {
  return toText(number, text, set, false);
}

char* NurvakToEngString(const Nurvak* number, char* text, const decContext* set) {
  return toText(number, text, set, true);
}

Nurvak* NurvakZero(Nurvak* number) {
  number->digits = 1;
  number->exponent = 0;
  number->bits = 0;
  number->units[0] = 0;
  return number;
}

// Copies only the digits in use, so destination needs room for source->digits units, not for a
// whole precision. The same-object test also keeps memcpy from being given overlapping memory.
Nurvak* NurvakCopy(Nurvak* destination, const Nurvak* source) {
  if (destination == source) return destination;
  destination->digits = source->digits;
  destination->exponent = source->exponent;
  destination->bits = source->bits;
  memcpy(destination->units, source->units, static_cast<size_t>(source->digits));
  return destination;
}

// Works in place without a context, so it neither rounds nor reports anything.
Nurvak* NurvakTrim(Nurvak* number) {
  if (number->bits & NURVAK_SPECIAL) return number;
  // An odd lowest digit cannot be zero, so there is nothing to remove.
  if (number->units[0] & 1) return number;
  if (number->digits == 1 && number->units[0] == 0) {
    number->exponent = 0;
    return number;
  }
  int32_t n = 0;
  int32_t exp = number->exponent;
  const uint8_t* const units = number->units;  // past the declared array when long
  while (n + 1 < number->digits && units[n] == 0) {
    // A number with a fraction, or an integer with exponent 0, is trimmed no further than exponent
    // 0: 120.00 becomes 120, not 12E+1. With a positive exponent all trailing zeros go, so 120E+1
    // becomes 12E+2.
    if (exp <= 0 && exp + n >= 0) break;
    ++n;
  }
  if (n == 0) return number;
  memmove(number->units, number->units + n, static_cast<size_t>(number->digits - n));
  number->digits -= n;
  number->exponent += n;
  return number;
}

const char* NurvakVersion(void) { return "Nurvak 3.32"; }

}  // extern "C"
