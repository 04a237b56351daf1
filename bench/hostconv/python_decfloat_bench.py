#!/usr/bin/env python3
"""Times Python's decimal on the DECFLOAT steps bench_hostconv times for the
library: str() of a decimal64 value and reading text into one (a context of 16
digits, clamp 1). Nanoseconds per value; the figures include the interpreter's
call overhead (printed as 'call overhead')."""
import decimal
import timeit

TEXT = "1234567890123.45"


def per_op(stmt, setup_globals, number=200000, repeat=5):
    best = min(timeit.repeat(stmt, globals=setup_globals, number=number, repeat=repeat))
    return best / number * 1e9


def main():
    ctx = decimal.Context(prec=16, Emax=384, Emin=-383, clamp=1)
    value = ctx.create_decimal(TEXT)
    names = {"ctx": ctx, "value": value, "TEXT": TEXT, "noop": lambda x: x}
    print(f"str(Decimal) of a decimal64 value      {per_op('str(value)', names):8.1f} ns")
    print(f"Decimal text read at 16 digits         {per_op('ctx.create_decimal(TEXT)', names):8.1f} ns")
    print(f"call overhead                          {per_op('noop(TEXT)', names):8.1f} ns")


if __name__ == "__main__":
    main()
