#!/usr/bin/env python3
"""Independent expectations for the host data conversion tests, from Python's
int, decimal, datetime and struct. Output is one case a line, fields split by
blanks. Subcommands:

  int128 N     N values up to 2**128 - 1 (edges first): high64 low64 decimal
  dates        every day 1940-2039: y m d and its text in date codes 0-7
  decimals     packed and zoned fields of precision 1-31 at every scale, signs
               A-F, negative zero: kind hexfield scale text
  decint       decimal values at the integer targets' range edges:
               kind hexfield scale ctype code value
  floats N     IEEE images (4- and 8-byte, big-endian) of edge and random values
"""
import datetime
import random
import struct
import sys
from decimal import Decimal, ROUND_DOWN, getcontext

getcontext().prec = 200


def int128(n):
    edges = [0, 1, 9, 10, 2**64 - 1, 2**64, 10**37 - 1, 10**37, 10**38 - 1, 10**38, 2**127, 2**128 - 1]
    rnd = random.Random(128)
    values = edges + [rnd.randrange(2**rnd.randrange(1, 129)) for _ in range(max(0, n - len(edges)))]
    for v in values:
        print(v >> 64, v & (2**64 - 1), v)


def dates():
    day = datetime.date(1940, 1, 1)
    end = datetime.date(2039, 12, 31)
    one = datetime.timedelta(days=1)
    while day <= end:
        texts = [
            day.strftime("%y.%j"),
            day.strftime("%m/%d/%y"),
            day.strftime("%d/%m/%y"),
            day.strftime("%y/%m/%d"),
            day.strftime("%m/%d/%Y"),
            day.strftime("%Y-%m-%d"),
            day.strftime("%d.%m.%Y"),
            day.strftime("%Y-%m-%d"),
        ]
        print(day.year, day.month, day.day, *texts)
        day += one


def digits_of(value, precision, scale):
    """The precision digits of |value| at the scale, as a string."""
    unscaled = int((abs(value) * (Decimal(10) ** scale)).to_integral_value(rounding=ROUND_DOWN))
    text = str(unscaled)
    assert len(text) <= precision
    return text.rjust(precision, "0")


def packed(value, precision, scale, sign):
    digits = digits_of(value, precision, scale)
    if precision % 2 == 0:
        digits = "0" + digits  # an even precision has a filler nibble in front
    nibbles = [int(c) for c in digits] + [sign]
    return bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, len(nibbles), 2))


def zoned(value, precision, scale, zone):
    digits = digits_of(value, precision, scale)
    out = bytearray(0xF0 | int(c) for c in digits)
    out[-1] = (zone << 4) | (out[-1] & 0x0F)
    return bytes(out)


def decimal_text(value, negative, scale):
    """The text form: no leading zero before the point, except for zero."""
    magnitude = abs(value).quantize(Decimal(1).scaleb(-scale)) if scale else abs(value)
    integer, _, fraction = f"{magnitude:f}".partition(".")
    if scale and integer == "0" and magnitude != 0:
        integer = ""
    text = integer + ("." + fraction if scale else "")
    return ("-" if negative else "") + text


def decimals():
    rnd = random.Random(31)
    for precision in range(1, 32):
        for scale in range(0, precision + 1):
            limit = 10**precision - 1
            picks = {0, 1, limit, rnd.randrange(limit + 1), rnd.randrange(limit + 1)}
            for unscaled in sorted(picks):
                value = Decimal(unscaled).scaleb(-scale)
                for sign in range(0xA, 0x10):
                    negative = sign in (0xB, 0xD)
                    text = decimal_text(value, negative, scale)
                    print("P", packed(value, precision, scale, sign).hex().upper(), scale, text)
                    print("Z", zoned(value, precision, scale, sign).hex().upper(), scale, text)


INT_TARGETS = {  # C type number: (low, high)
    5: (0, 2**8 - 1), 6: (-2**7, 2**7 - 1), 7: (0, 2**16 - 1), 8: (-2**15, 2**15 - 1),
    9: (0, 2**32 - 1), 10: (-2**31, 2**31 - 1), 11: (-2**63, 2**63 - 1), 12: (0, 2**64 - 1),
}


def decint():
    values = set()
    for low, high in INT_TARGETS.values():
        for edge in (low, high):
            for delta in (-1, 0, 1):
                values.add(Decimal(edge + delta))
            values.add(Decimal(edge) + Decimal("0.5") * (1 if edge <= 0 else -1))
    values |= {Decimal("12.7"), Decimal("-12.7"), Decimal("-0.5"), Decimal("0.5"), Decimal(0)}
    for value in sorted(values):
        scale = max(0, -value.as_tuple().exponent)
        precision = max(len(str(abs(int(value * 10**scale)))), scale + 1)
        negative = value < 0
        for kind, field in (("P", packed(value, precision, scale, 0xD if negative else 0xC)),
                            ("Z", zoned(value, precision, scale, 0xD if negative else 0xF))):
            for ctype, (low, high) in INT_TARGETS.items():
                whole = int(value)  # truncates toward zero
                if value == 0:
                    code, stored = 0, 0
                elif negative and low == 0:
                    code, stored = 31012, None
                elif not low <= whole <= high:
                    code, stored = 31012, None
                else:
                    code, stored = (31007 if whole != value else 0), whole
                print(kind, field.hex().upper(), scale, ctype, code, "-" if stored is None else stored)


def floats(n):
    rnd = random.Random(754)
    values = [0.0, -0.0, 0.1, 1.5, 1234567.0, 1e300, -1e-300, 5e-324, 2.0**-1074, 1.7976931348623157e308,
              2.0**63, 2.0**64, 127.9, -128.9, 3.4028234663852886e38, 1.1754943508222875e-38, 2.5, 1e16, 123456789012345678.0]
    values += [rnd.uniform(-1e6, 1e6) for _ in range(n)]
    values += [struct.unpack(">d", rnd.getrandbits(64).to_bytes(8, "big"))[0] for _ in range(n)]
    for v in values:
        if v != v or v in (float("inf"), float("-inf")):
            continue
        print("8", struct.pack(">d", v).hex().upper())
        try:
            print("4", struct.pack(">f", v).hex().upper())
        except OverflowError:
            pass


def main(argv):
    cmd = argv[0]
    if cmd == "int128":
        int128(int(argv[1]))
    elif cmd == "dates":
        dates()
    elif cmd == "decimals":
        decimals()
    elif cmd == "decint":
        decint()
    elif cmd == "floats":
        floats(int(argv[1]))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
