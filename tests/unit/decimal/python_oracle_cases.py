#!/usr/bin/env python3
"""Prints random decimal cases with the results Python's decimal module gives:
op|precision|rounding|emax|lhs|rhs|result|conditions (one case a line)."""
import decimal
import random
import sys

ROUNDINGS = ["ROUND_CEILING", "ROUND_UP", "ROUND_HALF_UP", "ROUND_HALF_EVEN",
             "ROUND_HALF_DOWN", "ROUND_DOWN", "ROUND_FLOOR"]
SIGNALS = [(decimal.Clamped, "Clamped"), (decimal.DivisionByZero, "Division_by_zero"),
           (decimal.Inexact, "Inexact"), (decimal.Overflow, "Overflow"),
           (decimal.Rounded, "Rounded"), (decimal.Subnormal, "Subnormal"),
           (decimal.Underflow, "Underflow"), (decimal.InvalidOperation, "Invalid_operation")]


def number(rng, digits, exp_range):
    coef = str(rng.randrange(1, 10 ** digits))
    sign = "-" if rng.random() < 0.3 else ""
    return f"{sign}{coef}E{rng.randint(-exp_range, exp_range)}"


def main(seed, count):
    rng = random.Random(seed)
    ops = ["add", "subtract", "multiply", "divide", "squareroot", "exp", "ln", "log10",
           "power", "quantize", "remainder"]
    for _ in range(count):
        op = rng.choice(ops)
        prec, emax = rng.choice([(16, 384), (34, 6144)])
        rounding = rng.choice(ROUNDINGS)
        if op in ("exp", "ln", "log10", "squareroot"):
            rounding = "ROUND_HALF_EVEN"  # these round half-even whatever the context says
        ctx = decimal.Context(prec=prec, rounding=getattr(decimal, rounding), Emin=1 - emax,
                              Emax=emax, clamp=1, traps=[])
        a = number(rng, rng.randint(1, prec + 6), 40)
        b = number(rng, rng.randint(1, prec + 6), 40)
        if op in ("ln", "log10", "squareroot"):
            a = a.lstrip("-")
        if op == "exp":
            a = f"{rng.randrange(1, 10 ** 12)}E{rng.randint(-14, -9)}"
            if rng.random() < 0.5:
                a = "-" + a
        if op == "power":
            b = str(rng.randint(-40, 40))
            a = number(rng, rng.randint(1, 12), 3)
        if op == "quantize":
            b = f"1E{rng.randint(-30, 10)}"
        da, db = decimal.Decimal(a), decimal.Decimal(b)
        if op in ("exp", "ln", "log10", "squareroot"):
            r = getattr(ctx, {"squareroot": "sqrt"}.get(op, op))(da)
            b = ""
        else:
            r = getattr(ctx, op)(da, db)
        if op == "power" and ctx.flags[decimal.Inexact]:
            # Python rounds the steps of an integer power (and takes a power
            # that overflowed before its reciprocal as 0), so its inexact
            # powers are not always correctly rounded; only exact ones are kept.
            continue
        flags = " ".join(name for sig, name in SIGNALS if ctx.flags[sig])
        print(f"{op}|{prec}|{rounding}|{emax}|{a}|{b}|{r}|{flags}")


if __name__ == "__main__":
    main(int(sys.argv[1]), int(sys.argv[2]))
