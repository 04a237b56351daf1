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


def math_cases(seed, count):
    """exp, ln, log10 and powers with fractional exponents at precisions 1 to
    120: Python computes 60 digits beyond the precision and rounds once, which
    gives the correctly rounded result the library must match."""
    rng = random.Random(seed)
    printed = 0
    while printed < count:
        prec = rng.choice([1, 3, 9, 16, 34, 50, 120])
        rounding = rng.choice(ROUNDINGS)
        nd = rng.randint(1, prec + 5)
        x = decimal.Decimal(f"{rng.randint(1, 10 ** nd - 1)}E{rng.randint(-nd - 3, 3)}")
        y = decimal.Decimal(f"{'-' if rng.random() < 0.5 else ''}{rng.randint(1, 10 ** 6)}"
                            f"E{rng.randint(-7, -1)}")
        op = rng.choice(["power", "exp", "ln", "log10"])
        if op != "power":
            rounding = "ROUND_HALF_EVEN"
        hi = decimal.Context(prec=prec + 60, Emax=10 ** 8, Emin=-10 ** 8, traps=[])
        ctx = decimal.Context(prec=prec, rounding=getattr(decimal, rounding), Emax=999999,
                              Emin=1 - 999999, traps=[])
        a, b = (x, y) if op == "power" else ((y, "") if op == "exp" else (x, ""))
        if (op != "exp" and x == 1) or (op == "power" and y == y.to_integral_value()):
            continue  # exact results: the integer-power tests cover those
        exact = hi.power(x, y) if op == "power" else getattr(hi, op)(a)
        if exact == 1 or (op == "log10" and exact == exact.to_integral()):
            continue
        r = ctx.plus(exact)
        flags = {name for sig, name in SIGNALS if ctx.flags[sig]} | {"Inexact", "Rounded"}
        if "Subnormal" in flags:
            flags.add("Underflow")
        names = " ".join(name for _, name in SIGNALS if name in flags)
        print(f"{op}|{prec}|{rounding}|999999|{a}|{b}|{r}|{names}")
        printed += 1


def edge_number(rng, prec, emax):
    """Coefficients that sit on rounding edges: runs of nines that carry into a
    new digit, exact halves, powers of ten, up to 34 digits and a little past
    the precision; exponents near the limits of the range now and then."""
    n = rng.randint(1, min(34, prec + 3) if rng.random() < 0.7 else 34)
    kind = rng.randrange(5)
    if kind == 0:
        coef = "9" * n
    elif kind == 1:
        coef = str(rng.randrange(1, 10 ** max(1, n - 1))) + "5" + "0" * rng.randint(0, 3)
    elif kind == 2:
        coef = "1" + "0" * (n - 1)
    elif kind == 3:
        coef = "9" * rng.randint(1, n) + str(rng.randrange(10 ** n))
    else:
        coef = str(rng.randrange(1, 10 ** n))
    coef = coef[:34]
    where = rng.random()
    if where < 0.1:
        exp = emax - len(coef) + 1 - rng.randint(-2, 3)
    elif where < 0.2:
        exp = 1 - emax - rng.randint(0, 4)
    else:
        exp = rng.randint(-25, 25)
    sign = "-" if rng.random() < 0.4 else ""
    return f"{sign}{coef}E{exp}"


def edge_cases(seed, count):
    """add, subtract, multiply and divide at and around 16 and 34 digits in
    every rounding mode, with operands on rounding and range edges."""
    rng = random.Random(seed)
    for _ in range(count):
        op = rng.choice(["add", "subtract", "multiply", "divide"])
        prec = rng.choice([1, 2, 7, 15, 16, 17, 19, 20, 33, 34])
        emax = rng.choice([384, 6144, 999999])
        rounding = rng.choice(ROUNDINGS)
        ctx = decimal.Context(prec=prec, rounding=getattr(decimal, rounding), Emin=1 - emax,
                              Emax=emax, clamp=1, traps=[])
        a, b = edge_number(rng, prec, emax), edge_number(rng, prec, emax)
        if op == "divide" and rng.random() < 0.3:
            b = str(rng.choice([2, 3, 4, 5, 7, 8, 16, 25, 125, 3125]))
        r = getattr(ctx, op)(decimal.Decimal(a), decimal.Decimal(b))
        flags = " ".join(name for sig, name in SIGNALS if ctx.flags[sig])
        print(f"{op}|{prec}|{rounding}|{emax}|{a}|{b}|{r}|{flags}")


if __name__ == "__main__":
    if len(sys.argv) > 3 and sys.argv[3] == "math":
        math_cases(int(sys.argv[1]), int(sys.argv[2]))
    elif len(sys.argv) > 3 and sys.argv[3] == "edges":
        edge_cases(int(sys.argv[1]), int(sys.argv[2]))
    else:
        main(int(sys.argv[1]), int(sys.argv[2]))
