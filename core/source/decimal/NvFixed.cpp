// Fixed-point helpers and the series beneath exp and ln.
#include <math.h>
#include <stdio.h>

#include "decimal/NvMath.hpp"

namespace tqz::dec {

// The coefficient moves from scale 10^x.exp to 10^-f by shifting x.exp + f places: 1.25 (125, exp
// -2) with f = 4 shifts by 2 and gives 12500. A negative shift loses what lies past place f.
void fxFromWork(Fx& r, const Work& x, int64_t f) {
  r.neg = x.neg();
  toLimbs(r.m, x);
  int64_t shift = x.exp + f;
  if (shift >= 0)
    bigMulPow10(r.m, static_cast<uint64_t>(shift));
  else
    bigDivPow10(r.m, static_cast<uint64_t>(-shift));
}

// Goes through decimal text of 18 significant digits and then fxFromWork. v must be finite,
// because every character before the e, apart from sign and point, is read as a digit.
void fxFromDouble(Fx& r, double v, int64_t f) {
  char buf[64];
  snprintf(buf, sizeof buf, "%.17e", v);
  // d.dddddddddddddddde[+-]xx
  Work w;
  w.d.clear();
  const char* p = buf;
  bool neg = false;
  if (*p == '-') {
    neg = true;
    ++p;
  }
  Digits rev;
  int64_t frac = 0;
  bool afterPoint = false;
  for (; *p && *p != 'e'; ++p) {
    if (*p == '.') {
      afterPoint = true;
      continue;
    }
    rev.push_back(static_cast<uint8_t>(*p - '0'));
    if (afterPoint) ++frac;
  }
  int64_t ex = *p == 'e' ? atoi(p + 1) : 0;
  for (size_t i = rev.size(); i-- > 0;) w.d.push_back(rev[i]);
  digitsTrimLeading(w.d);
  // 2.5 prints with 17 digits after the point, so ex = 0 and frac = 17 give 250000000000000000 x
  // 10^-17.
  w.exp = ex - frac;
  w.bits = neg ? NURVAK_NEG : 0;
  fxFromWork(r, w, f);
}

void fxAdd(Fx& r, const Fx& a, const Fx& b) {
  if (a.neg == b.neg) {
    bigAdd(r.m, a.m, b.m);
    r.neg = a.neg;
    return;
  }
  // Limbs carry no sign, so the smaller magnitude is taken from the larger, whose sign wins: -300
  // + 500 gives +200.
  int c = bigCmp(a.m, b.m);
  if (c >= 0) {
    bool neg = a.neg;
    bigSub(r.m, a.m, b.m);
    r.neg = neg;
  } else {
    bool neg = b.neg;
    bigSub(r.m, b.m, a.m);
    r.neg = neg;
  }
  if (bigIsZero(r.m)) r.neg = false;
}

void fxMul(Fx& r, const Fx& a, const Fx& b, int64_t f) {
  bool neg = a.neg != b.neg;
  bigMul(r.m, a.m, b.m);
  // The raw product has scale 10^2f; this brings it back to 10^f. With f = 2, 150 x 200 = 30000
  // becomes 300.
  bigDivPow10(r.m, static_cast<uint64_t>(f));
  r.neg = neg && !bigIsZero(r.m);
}

void fxDiv(Fx& r, const Fx& a, const Fx& b, int64_t f) {
  bool neg = a.neg != b.neg;
  Limbs x = a.m, rem;
  bigMulPow10(x, static_cast<uint64_t>(f));
  bigDivMod(r.m, rem, x, b.m);
  r.neg = neg && !bigIsZero(r.m);
}

namespace {

// exp(x) * 10^f for a small |x| (below about 3), by halving, the series and
// squaring back.
void expSmall(Limbs& out, const Fx& x, int64_t f) {
  int s = static_cast<int>(6 + f / 5);
  if (s > 40) s = 40;
  // Squaring doubles the relative error, so s squarings cost about 0.3 s digits. The guard covers
  // these and a reserve: f = 50 gives s = 16 and guard = 10 + 4 + 1 = 15.
  const int64_t guard = 10 + (s * 31) / 100 + 1;
  const int64_t fw = f + guard;
  Fx r = x;
  bigMulPow10(r.m, static_cast<uint64_t>(guard));
  for (int left = s; left > 0;) {
    int k = left > 30 ? 30 : left;
    bigDivSmall(r.m, 1u << k);
    left -= k;
  }
  Limbs one, sum, term, t;
  bigPow10(one, static_cast<uint64_t>(fw));
  sum = one;
  term = one;
  Limbs negSum;  // the alternating terms of a negative argument
  // Term k is the previous term times r / k. The loop ends when a term vanishes at fw places, at
  // once for x = 0, which leaves the sum at 1.
  for (uint32_t k = 1;; ++k) {
    bigMul(t, term, r.m);
    bigDivPow10(t, static_cast<uint64_t>(fw));
    bigDivSmall(t, k);
    if (bigIsZero(t)) break;
    term = t;
    if (r.neg && (k & 1))
      bigAdd(negSum, negSum, term);
    else
      bigAdd(sum, sum, term);
  }
  bigSub(sum, sum, negSum);
  for (int i = 0; i < s; ++i) {
    bigMul(t, sum, sum);
    bigDivPow10(t, static_cast<uint64_t>(fw));
    sum = t;
  }
  bigDivPow10(sum, static_cast<uint64_t>(guard));
  out = std::move(sum);
}

}  // namespace

void lnFixed(Fx& r, const Fx& m, int64_t f) {
  const int64_t fw = f + 6;
  Fx mw = m;
  bigMulPow10(mw.m, 6);
  // Start from the double logarithm and refine with Halley's step
  // y += 2 (m - e^y) / (m + e^y), which triples the correct digits.
  double md = 0;
  {
    Limbs top = m.m;
    uint64_t nd = bigDigitCount(top);
    // The leading 17 digits are enough for a double; dropped digits and scale return as multiples
    // of ln 10. For 2 with f = 30, 14 of 31 digits go, leaving log(2e16) - 16 ln 10.
    int64_t drop = nd > 17 ? static_cast<int64_t>(nd) - 17 : 0;
    bigDivPow10(top, static_cast<uint64_t>(drop));
    for (size_t i = top.size(); i-- > 0;) md = md * 1e9 + top[i];
    md = log(md) + (static_cast<double>(drop) - static_cast<double>(f)) * log(10.0);
  }
  Fx y;
  fxFromDouble(y, md, fw);
  int rounds = 0;
  // Counts the triplings needed from about 14 good digits: f = 50 needs 58, and 14, 42, 126 makes
  // two rounds.
  for (int64_t good = 14; good < fw + 2; good *= 3) ++rounds;
  Fx e, num, den, c, two;
  bigFromU64(two.m, 2);
  bigMulPow10(two.m, static_cast<uint64_t>(fw));
  for (int i = 0; i < rounds; ++i) {
    expSmall(e.m, y, fw);
    e.neg = false;
    Fx negE = e;
    negE.neg = true;
    fxAdd(num, mw, negE);
    fxAdd(den, mw, e);
    fxDiv(c, num, den, fw);
    fxMul(c, c, two, fw);
    fxAdd(y, y, c);
  }
  bigDivPow10(y.m, 6);
  r = std::move(y);
  if (bigIsZero(r.m)) r.neg = false;
}

namespace {
// ln 10 to 125 places (truncated), enough for working precisions up to 120.
const char kLn10[] =
    "2302585092994045684017991454684364207601101488628772976033327900967572609677352480235997205"
    "0895982983419677840422862";
// The size includes the closing null, and the leading 2 is the integer part, so neither counts as
// a place.
constexpr int64_t kLn10Places = sizeof(kLn10) - 2;
}  // namespace

void ln10Fixed(Fx& r, int64_t f) {
  if (f > kLn10Places - 5) {
    Fx ten;
    bigFromU64(ten.m, 10);
    bigMulPow10(ten.m, static_cast<uint64_t>(f));
    lnFixed(r, ten, f);
    return;
  }
  Digits d;
  for (int64_t i = f + 1; i-- > 0;) d.push_back(static_cast<uint8_t>(kLn10[i] - '0'));
  bigFromDigits(r.m, d.data(), d.size());
  r.neg = false;
}

void expApprox(const Fx& x, int64_t f, Limbs& c, int64_t& e) {
  // |x| < 2: the series directly. Otherwise x = n ln 10 + r with r in [0, ln 10).
  Limbs two;
  bigFromU64(two, 2);
  bigMulPow10(two, static_cast<uint64_t>(f));
  if (bigCmp(x.m, two) < 0) {
    expSmall(c, x, f);
    e = -f;
    return;
  }
  Fx ln10;
  ln10Fixed(ln10, f);
  Limbs q, rem;
  bigDivMod(q, rem, x.m, ln10.m);
  uint64_t n = 0;
  for (size_t i = q.size(); i-- > 0;) n = n * kLimbBase + q[i];
  int64_t sn = static_cast<int64_t>(n);
  // A negative x takes one more multiple of ln 10 so that r does not go negative: for x = -5, q =
  // 2 becomes sn = -3 and r = -5 + 6.908 = 1.908.
  if (x.neg) sn = -sn - 1;
  Fx nl, r;
  bigFromU64(nl.m, static_cast<uint64_t>(sn < 0 ? -sn : sn));
  bigMul(nl.m, nl.m, ln10.m);
  nl.neg = sn >= 0;  // subtract n ln 10
  fxAdd(r, x, nl);
  expSmall(c, r, f);
  e = sn - f;
}

double approxLog10(const Work& x) {
  double mant = 0;
  int64_t n = 0;
  // Reads from the most significant digit down; digits left unread are made up by len - n in the
  // exponent. x must not be zero.
  for (int64_t i = x.len(); i-- > 0 && n < 17; ++n) mant = mant * 10 + x.d[i];
  return log10(mant) + static_cast<double>(x.exp + x.len() - n);
}

bool decideRounding(Work& w, int& residue, const Limbs& c, int64_t e, int64_t p, int64_t slack,
                    bool force, bool& forcedExact) {
  forcedExact = false;
  const int64_t nd = static_cast<int64_t>(bigDigitCount(c));
  const int64_t k = nd - p;
  if (k <= slack + 1) {
    if (!force || k <= 0) return false;
  }
  Limbs pk, kept, d, margin, half, topMargin;
  bigPow10(pk, static_cast<uint64_t>(k));
  bigDivMod(kept, d, c, pk);
  bigPow10(margin, static_cast<uint64_t>(slack < k ? slack : k - 1));
  bigPow10(half, static_cast<uint64_t>(k - 1));
  bigMulSmall(half, 5);
  bigSub(topMargin, pk, margin);
  Limbs dist;
  if (bigCmp(d, half) >= 0)
    bigSub(dist, d, half);
  else
    bigSub(dist, half, d);
  const bool nearZero = bigCmp(d, margin) < 0;
  const bool nearTop = bigCmp(d, topMargin) > 0;
  const bool nearHalf = bigCmp(dist, margin) < 0;
  // The true value may lie across a rounding boundary here. With p = 3 and slack = 1, 1235003
  // leaves d = 5003, 3 from half and within the margin of 10, so more digits are requested;
  // 1234567 leaves 4567 and is decided below half, residue 3.
  if (nearZero || nearTop || nearHalf) {
    if (!force) return false;
    if (nearTop) bigAddSmall(kept, 1);
    residue = nearHalf ? 5 : 0;
    forcedExact = !nearHalf;
  } else {
    residue = bigCmp(d, half) < 0 ? 3 : 7;
  }
  setLimbs(w, kept);
  w.exp = e + k;
  digitsTrimLeading(w.d);
  return true;
}

bool mathLimits(const decContext* set, const Work* a, const Work* b, uint32_t& status) {
  const int32_t kMax = 999999;
  if (set->digits > kMax || set->emax > kMax || -set->emin > kMax) {
    status |= DEC_INVALID_CONTEXT;
    return false;
  }
  for (const Work* x : {a, b}) {
    if (!x || x->special() || x->zero()) continue;
    const int64_t de = x->len() + x->exp;
    if (x->len() > kMax || de < -1999996 || de > 1000000) {
      status |= DEC_INVALID_OPERATION;
      return false;
    }
  }
  return true;
}

void setBeyondRange(Work& r, bool huge, bool neg, const decContext* set, uint32_t& status) {
  setU64(r, 1);
  r.bits = neg ? NURVAK_NEG : 0;
  // A coefficient of 1 is placed just above emax, or two places below the least subnormal
  // exponent, and residue 1 marks it inexact, so finish settles the result by the context's
  // rounding.
  if (huge)
    r.exp = static_cast<int64_t>(set->emax) + 1;
  else
    r.exp = static_cast<int64_t>(set->emin) - set->digits - 1;
  finish(r, set, 1, status);
}

}  // namespace tqz::dec
