#!/usr/bin/env python3
"""Times Python's decimal module on the operations bench_decimal times for the
library, with operands made the same way: nanoseconds per operation. The
figures include the interpreter's call overhead (printed as 'call overhead')."""
import decimal
import random
import timeit

VALUES = 64


def coefficient(rng, digits):
    return str(rng.randint(1, 9)) + "".join(str(rng.randint(0, 9)) for _ in range(digits - 1))


def operand_texts(digits, seed):
    rng = random.Random(seed)
    return [f"{coefficient(rng, digits)}E{rng.randint(0, 10) - 5 - digits // 2}"
            for _ in range(VALUES)]


def unit_values(digits, seed):
    rng = random.Random(seed)
    return [f"{coefficient(rng, digits)}E-{digits - 1 + rng.randint(0, 1)}" for _ in range(VALUES)]


def per_op(fn, items, repeat=5):
    number = max(1, 200000 // len(items))
    best = min(timeit.repeat(lambda: [fn(*x) for x in items], number=number, repeat=repeat))
    return best / (number * len(items)) * 1e9


def main():
    overhead = per_op(lambda a, b: None, [(1, 2)] * VALUES)
    print(f"call overhead {overhead:.0f} ns")
    for prec, emax in ((16, 384), (34, 6144)):
        ctx = decimal.Context(prec=prec, Emax=emax, Emin=1 - emax, clamp=1,
                              rounding=decimal.ROUND_HALF_EVEN, traps=[])
        decimal.setcontext(ctx)
        a = [decimal.Decimal(t) for t in operand_texts(prec, 1)]
        b = [decimal.Decimal(t) for t in operand_texts(prec, 2)]
        pairs = list(zip(a, b))
        q = decimal.Decimal("0.01")
        for name, fn in (("add", ctx.add), ("multiply", ctx.multiply), ("divide", ctx.divide)):
            print(f"{name}{prec} {per_op(fn, pairs):.0f} ns")
        print(f"quantize{prec} {per_op(lambda x: x.quantize(q, context=ctx), [(x,) for x in a]):.0f} ns")
        texts = [(t,) for t in operand_texts(prec, 3)]
        print(f"fromstring{prec} {per_op(ctx.create_decimal, texts):.0f} ns")
        nums = [(ctx.create_decimal(t[0]),) for t in texts]
        print(f"tostring{prec} {per_op(str, nums):.0f} ns")
        xs = [(decimal.Decimal(t),) for t in unit_values(prec, 4)]
        print(f"exp{prec} {per_op(ctx.exp, xs):.0f} ns")
        print(f"ln{prec} {per_op(ctx.ln, xs):.0f} ns")


if __name__ == "__main__":
    main()
