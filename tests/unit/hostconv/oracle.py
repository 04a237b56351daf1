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
  hostdates    every day 1940-2039 and days of the years 1 and 9999: y m d and its
               host text in date codes 0-7 ('|' for the separator, '-' refused)
  numeric      ODBC numeric values (0, 10**37, 10**38, 2**128 - 1, both signs)
               at scales -2 to 38: magnitude negative scale text, then for
               PACKED_DEC(31,5) and (63,20) the field and its code
  decfloat N   fixed and N random texts read into decimal64 and decimal128
               (clamp 1) under rounding options 0-6: digits option text str code
"""
import datetime
import random
import struct
import sys
from decimal import (Clamped, Context, Decimal, Inexact, InvalidOperation, Overflow, Rounded, ROUND_CEILING,
                     ROUND_DOWN, ROUND_FLOOR, ROUND_HALF_DOWN, ROUND_HALF_EVEN, ROUND_HALF_UP, ROUND_UP, Subnormal,
                     Underflow, getcontext)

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


def hostdates():
    """Host date text built from datetime's calendar, not from the library's tables."""
    one = datetime.timedelta(days=1)
    days = []
    day = datetime.date(1940, 1, 1)
    while day <= datetime.date(2039, 12, 31):
        days.append(day)
        day += one
    days += [datetime.date(1, 1, 1), datetime.date(1, 2, 28), datetime.date(1, 12, 31),
             datetime.date(9999, 2, 28), datetime.date(9999, 12, 31)]
    for d in days:
        yy, yyyy = f"{d.year % 100:02d}", f"{d.year:04d}"
        mm, dd = f"{d.month:02d}", f"{d.day:02d}"
        two_digit_ok = 1940 <= d.year <= 2039
        texts = [
            f"{yy}|{d.timetuple().tm_yday:03d}" if two_digit_ok else "-",
            f"{mm}|{dd}|{yy}" if two_digit_ok else "-",
            f"{dd}|{mm}|{yy}" if two_digit_ok else "-",
            f"{yy}|{mm}|{dd}" if two_digit_ok else "-",
            f"{mm}|{dd}|{yyyy}",
            f"{yyyy}|{mm}|{dd}",
            f"{dd}|{mm}|{yyyy}",
            f"{yyyy}|{mm}|{dd}",
        ]
        print(d.year, d.month, d.day, *texts)


def number_text(value):
    """The library's normal form: no leading zero before the point, no trailing
    fraction zeros, '0' for zero (of either sign)."""
    if value == 0:
        return "0"
    text = f"{abs(value):f}"
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    if text.startswith("0."):
        text = text[1:]
    return ("-" if value < 0 else "") + text


def packed_field(value, negative, precision, scale):
    unscaled = (abs(value) * (Decimal(10) ** scale))
    whole = int(unscaled.to_integral_value(rounding=ROUND_DOWN))
    nbytes = precision // 2 + 1
    if len(str(whole)) > precision and whole != 0:
        return "00" * nbytes, 31012
    digits = str(whole).rjust(2 * nbytes - 1, "0")
    nibbles = [int(c) for c in digits] + [0xD if negative else 0xF]
    field = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, len(nibbles), 2))
    return field.hex().upper(), (31011 if whole != unscaled else 0)


def numeric():
    for magnitude in (0, 10**37, 10**38, 2**128 - 1):
        for negative in (0, 1):
            for scale in range(-2, 39):
                value = Decimal(magnitude).scaleb(-scale)
                if negative:
                    value = -value
                fields = []
                for precision, target_scale in ((31, 5), (63, 20)):
                    # A zero magnitude is plain zero whatever the sign byte says.
                    fields += packed_field(value, negative == 1 and magnitude != 0, precision, target_scale)
                print(magnitude, negative, scale, number_text(value), *fields)


ROUNDINGS = [ROUND_HALF_EVEN, ROUND_HALF_UP, ROUND_DOWN, ROUND_CEILING, ROUND_FLOOR, ROUND_HALF_DOWN, ROUND_UP]


def status_code(flags):
    for signal, code in ((InvalidOperation, 31002), (Overflow, 31018), (Underflow, 31017), (Inexact, 31020),
                         (Rounded, 31001), (Clamped, 31014), (Subnormal, 31021)):
        if flags[signal]:
            return code
    return 0


def decfloat(n):
    texts = ["12.50", "-7.50E+3", "12345678901234567", "1234567890123456", "10000000000000000000",
             "1.2345678901234565", "-1.2345678901234565", "1.2345678901234575", "abc", "1E+385", "1E-400",
             "9.999999999999999E+384", "9.9999999999999999E+384", "1E-398", "1E-399", "-0", "0.000", "0E+500",
             "Infinity", "-inf", "NaN", "1e5", "0.1", "-0.5", "2.5", "-2.5", "1.5", "+42", "1,5", "",
             "123456789012345678901234567890123456789", "1.000000000000000000000000000000000005",
             "9999999999999999999999999999999999.5", "1E+6145", "1E-6177", "1E-6176", "12345678901234567E-400"]
    rnd = random.Random(996)
    for _ in range(n):
        digits = "".join(rnd.choice("0123456789") for _ in range(rnd.randint(1, 40)))
        point = rnd.randint(0, len(digits))
        mantissa = digits[:point] + ("." + digits[point:] if point < len(digits) and rnd.random() < 0.5 else digits[point:])
        exponent = "" if rnd.random() < 0.3 else f"E{rnd.randint(-6200, 6200) if rnd.random() < 0.3 else rnd.randint(-420, 420)}"
        texts.append(("-" if rnd.random() < 0.3 else "") + mantissa + exponent)
    for digits, emax in ((16, 384), (34, 6144)):
        for option, rounding in enumerate(ROUNDINGS):
            for text in texts:
                ctx = Context(prec=digits, rounding=rounding, Emax=emax, Emin=1 - emax, clamp=1, traps=[])
                value = ctx.create_decimal(text)
                print(digits, option, text if text else "''", value, status_code(ctx.flags))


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
    elif cmd == "hostdates":
        hostdates()
    elif cmd == "numeric":
        numeric()
    elif cmd == "decfloat":
        decfloat(int(argv[1]))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
