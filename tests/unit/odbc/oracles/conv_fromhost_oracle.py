#!/usr/bin/env python3
"""Independent answers for the driver's host-to-C conversions of numbers,
floating point, BLOBs, dates and times: host fields encoded from Python's
decimal, struct and codecs, expectations from decimal, repr and strftime.

Usage: conv_fromhost_oracle.py KIND
One case a line, fields separated by blanks:

  decimals  precision scale packed-hex zoned-hex text integer
            (random values, every precision 1-63, every scale 0..p, sign nibbles
            A-F, negative zeros; text: '-', integer digits without leading
            zeros, '.', exactly `scale` digits, zero as "0"; integer: the value
            cut toward zero)
  floats    name single-hex double-hex single-digits double-digits numerics
            (hex big-endian; digits: the shortest significant digits that read
            back to the value; numerics: scale:integer of the shortest text
            times 10^scale cut toward zero, for scales 0 2 5; "-" for NaN and
            infinities)
  blobs     bytes-hex HEX (bytes.hex().upper())
  dates     DFT DSP host-hex(cp037) yyyy-mm-dd
  times     TFT TSP host-hex(cp037) hh:mm:ss
"""
import datetime
import decimal
import os
import random
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from conv_oracle import date_text, time_text  # noqa: E402

decimal.getcontext().prec = 200


def field_text(value, scale):
    if value == 0:
        return "0"
    digits = str(abs(value)).rjust(scale + 1, "0") if scale > 0 else str(abs(value))
    whole, frac = (digits[:-scale], digits[-scale:]) if scale > 0 else (digits, "")
    out = ("-" if value < 0 else "") + whole.lstrip("0")
    return out + ("." + frac if scale > 0 else "")


def encode(value, precision, sign_nibble):
    digits = str(abs(value)).rjust(precision, "0")
    nibbles = ([0] if precision % 2 == 0 else []) + [int(c) for c in digits] + [sign_nibble]
    packed = bytes(nibbles[k] << 4 | nibbles[k + 1] for k in range(0, len(nibbles), 2))
    zoned = bytearray(0xF0 | int(c) for c in digits)
    zoned[-1] = (sign_nibble << 4) | int(digits[-1])
    return packed.hex(), bytes(zoned).hex()


def decimals():
    rnd = random.Random(20261213)
    for precision in range(1, 64):
        for scale in range(precision + 1):
            for sign_nibble in (0xA, 0xB, 0xC, 0xD, 0xE, 0xF):
                negative = sign_nibble in (0xB, 0xD)
                length = rnd.randint(1, precision)
                magnitude = rnd.randrange(10 ** (length - 1), 10 ** length)
                # Zero with the usual signs, negative zero included.
                for m in (magnitude, 0) if sign_nibble in (0xC, 0xD, 0xF) else (magnitude,):
                    value = -m if negative else m
                    packed, zoned = encode(value, precision, sign_nibble)
                    whole = int(decimal.Decimal(value).scaleb(-scale))  # cut toward zero
                    print(precision, scale, packed, zoned, field_text(value, scale), whole)


def shortest_single(x):
    for p in range(1, 10):
        t = "%.*g" % (p, x)
        try:
            if struct.unpack(">f", struct.pack(">f", float(t)))[0] == x:
                return t
        except OverflowError:  # rounded up past the largest single
            continue
    return repr(x)


def significant(text):
    mantissa = text.lower().split("e")[0].lstrip("-").replace(".", "")
    return mantissa.strip("0") or "0"


FLOATS = [
    ("0.1f", struct.unpack(">f", struct.pack(">f", 0.1))[0]),
    ("1234567.0", 1234567.0),
    ("0.30000000000000004", 0.30000000000000004),
    ("1e-50", 1e-50),
    ("inf", float("inf")),
    ("-inf", float("-inf")),
    ("nan", float("nan")),
    ("-2.5", -2.5),
    ("1.255", 1.255),
    ("1.25", 1.25),
    ("123456789.125", 123456789.125),
    ("1e22", 1e22),
    ("-0.0001", -0.0001),
    ("3.4028235e38", 3.4028234663852886e38),
]


def floats():
    for name, x in FLOATS:
        single = struct.pack(">f", x)
        double = struct.pack(">d", x)
        xs = struct.unpack(">f", single)[0]
        if x != x or x in (float("inf"), float("-inf")):
            print(name, single.hex(), double.hex(), "-", "-", "-")
            continue
        single_digits = significant(shortest_single(xs)) if abs(x) < 3.5e38 else "-"
        numerics = []
        for scale in (0, 2, 5):
            numerics.append("%d:%d" % (scale, int(decimal.Decimal(repr(x)).scaleb(scale))))
        print(name, single.hex(), double.hex(), single_digits, significant(repr(x)), ",".join(numerics))


def blobs():
    rnd = random.Random(7)
    for n in (3, 10):
        b = bytes(rnd.randrange(256) for _ in range(n))
        print(b.hex(), b.hex().upper())
    print(bytes(range(0xF0, 0xFA)).hex(), bytes(range(0xF0, 0xFA)).hex().upper())


DATES = [(2024, 2, 29), (2023, 3, 1), (1999, 12, 31), (2000, 1, 1), (1951, 7, 4), (2039, 12, 31), (1940, 1, 1),
         (9999, 12, 31), (1, 1, 1)]


def dates():
    for y, m, d in DATES:
        for dft in range(8):
            for dsp in range(5):
                text = date_text(y, m, d, dft, dsp)
                if text == "22018":
                    continue
                print(dft, dsp, text.encode("cp037").hex(), datetime.date(y, m, d).isoformat())


TIMES = [(0, 0, 0), (0, 30, 0), (12, 0, 0), (13, 5, 0), (23, 59, 59), (11, 59, 0), (1, 2, 3)]


def times():
    for h, m, s in TIMES:
        for tft in range(5):
            for tsp in range(4):
                text = time_text(h, m, s, tft, tsp)
                second = 0 if tft == 1 else s  # the 12-hour form has no seconds
                print(tft, tsp, text.encode("cp037").hex(), datetime.time(h, m, second).strftime("%H:%M:%S"))


def main():
    kinds = {"decimals": decimals, "floats": floats, "blobs": blobs, "dates": dates, "times": times}
    if len(sys.argv) != 2 or sys.argv[1] not in kinds:
        sys.exit(__doc__)
    kinds[sys.argv[1]]()


if __name__ == "__main__":
    main()
