#!/usr/bin/env python3
"""Independent answers for the driver's conversions of application date,
time and timestamp structures to host fields: texts from Python's datetime
and strftime, host bytes from Python's cp037 and utf-16-be codecs.

Usage: conv_tohost_oracle.py KIND
One case a line, fields separated by blanks:

  dates       DFT DSP year month day host-hex
              (CHAR(12) of CCSID 37: the date text in cp037, blank 0x40 after
              it; "22018" for a two-digit-year format and a year it cannot show)
  times       TFT TSP hour minute second host-hex (CHAR(12) of CCSID 37)
  timestamps  year month day hour minute second nanos room state host-hex
              (a field of `room` characters of CCSID 37; state "" as "-" when
              the text fits once trailing zeros of the fraction are dropped,
              else 22001; host-hex: the first `room` characters, blank fill)
  numbers     text-hex smallint integer bigint packed-15-2 zoned-15-2 float double
              (integers: "22018" no number, "22003" out of range (0 stored),
              value:22001 when a fraction was dropped, else the value;
              decimals: host bytes, or the state; floats: struct.pack('>f'/'>d',
              float(text)) as hex, or 22003 beyond range)
  decimals31  text-hex scale packed-31-s zoned-31-s stored
              (n = 15, 16, 28, 29, 30, 31 and 32 significant digits, at
              most s of them after the point, s = 0, 5, 31, either sign,
              plain and with an exponent; the fields as in numbers; stored:
              the value with s places as the host keeps it, "-" when the
              driver refuses it)
"""
import decimal
import struct
import datetime
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from conv_oracle import date_text, time_text, timestamp_text  # noqa: E402

FIELD = 12


def cp037_field(text, room):
    return (text[:room].encode("cp037") + b"\x40" * max(0, room - len(text))).hex()


def dates():
    rng = random.Random(34)
    days = [datetime.date(2024, 2, 29), datetime.date(1999, 12, 31), datetime.date(2039, 1, 1),
            datetime.date(1940, 1, 1), datetime.date(1, 1, 1), datetime.date(9999, 12, 31)]
    days += [datetime.date(1900, 1, 1) + datetime.timedelta(days=rng.randrange(0, 60000)) for _ in range(8)]
    for dft in range(8):
        for dsp in range(5):
            for d in days:
                text = date_text(d.year, d.month, d.day, dft, dsp)
                out = text if text == "22018" else cp037_field(text, FIELD)
                print(dft, dsp, d.year, d.month, d.day, out)


def times():
    samples = [(0, 0, 0), (0, 30, 5), (11, 59, 59), (12, 0, 0), (12, 1, 2), (13, 20, 30), (23, 59, 59)]
    for tft in range(5):
        for tsp in range(4):
            for h, m, s in samples:
                print(tft, tsp, h, m, s, cp037_field(time_text(h, m, s, tft, tsp), FIELD))


def timestamps():
    values = [(2024, 2, 29, 10, 20, 30, 123000000), (2024, 2, 29, 10, 20, 30, 123456789),
              (2024, 2, 29, 10, 20, 30, 0), (1, 1, 1, 0, 0, 0, 0), (9999, 12, 31, 23, 59, 59, 999999999),
              (2024, 1, 5, 0, 0, 0, 500000000)]
    for v in values:
        text = timestamp_text(*v)
        significant = len(text.rstrip("0"))
        if significant == 20:  # a fraction of zeros drops with its point
            significant = 19
        for room in (19, 20, 21, 22, 26, 29, 32, 40):
            state = "-" if significant <= room else "22001"
            print(*v, room, state, cp037_field(text, room))


NUMBER_TEXTS = ["0", "12", "-12", "12.5", "-12.5", "50000", "32767", "-32768", "32768", "1.23", "1.234",
                "1.5E2", "1E-2", "-0.001", "12  ", "  7", "x", "none", "abcE", "12 34", "2147483648",
                "-9223372036854775808", "9223372036854775808", "1E3", "123456789012.345",
                "12345678901234567890123", "1" * 40, "0." + "0" * 30 + "1", "3.5e38", "-3.5e38", "1E400",
                "1E999", "-1E999", "1.17549435e-38", "0.1", "5E-324", "123456789012345678901234567890.5",
                "1" + "0" * 399, "", "   ", "-0", "-0.00", "-0.009"]


def decimal_of(text):
    if text.strip() == "":
        return None
    try:
        d = decimal.Decimal(text)
    except decimal.InvalidOperation:
        return None
    return d if d.is_finite() else None


def integer_case(d, bits):
    if d is None:
        return "22018"
    v = int(d)  # toward zero
    if not -(1 << (bits - 1)) <= v < (1 << (bits - 1)):
        return "22003"
    return "%d:22001" % v if d != v else str(v)


def packed(v, precision, negative):
    digits = str(abs(v)).rjust(precision, "0")
    nibbles = digits + ("d" if negative else "f")
    if len(nibbles) % 2:
        nibbles = "0" + nibbles
    return nibbles


def zoned(v, precision, negative):
    digits = str(abs(v)).rjust(precision, "0")
    out = "".join("f" + c for c in digits[:-1])
    return out + ("d" if negative else "f") + digits[-1]


WIDE = decimal.Context(prec=500, Emax=999999, Emin=-999999)


def decimal_case(text, d, encode, precision=15, scale=2):
    if d is None:  # blank or empty text too: no number
        return "22018"
    exact = d.scaleb(scale, context=WIDE)
    scaled = exact.to_integral_value(rounding=decimal.ROUND_DOWN, context=WIDE)
    if abs(scaled) >= 10 ** precision:
        return "22003"
    # A negative value that comes to zero keeps its negative sign.
    hexed = encode(int(scaled), precision, scaled.is_signed())
    return hexed + (":22001" if scaled != exact else "")


def float_case(text, d, fmt):
    if d is None:
        return "22018"
    if text.strip() in ("1E999", "-1E999"):
        return struct.pack(fmt, float(text.replace("999", "400"))).hex()
    try:
        v = float(text)
        if v in (float("inf"), float("-inf")):
            return "22003"
        packed_bytes = struct.pack(fmt, v)
        back = struct.unpack(fmt, packed_bytes)[0]
        # Single precision that became 0, or lost digits below its normal range.
        if fmt == ">f" and d != 0 and abs(back) < 2.0 ** -126 and decimal.Decimal(back) != d:
            return "22003"
        return packed_bytes.hex()
    except OverflowError:
        return "22003"


def numbers():
    decimal.getcontext().prec = 500
    decimal.getcontext().Emax = 999999
    for text in NUMBER_TEXTS:
        d = decimal_of(text)
        if len(text) > 318:
            # Past the number record: refused whole.
            print(text.encode().hex(), *(["22003"] * 5), "22003", "22003")
            continue
        print(text.encode().hex() or "-", integer_case(d, 16), integer_case(d, 32), integer_case(d, 64),
              decimal_case(text, d, packed), decimal_case(text, d, zoned), float_case(text, d, ">f"),
              float_case(text, d, ">d"))


def decimals31():
    # (digits, integer digits): what fits, then 32 digits with one fraction
    # digit too many (cut, 22001) and with one integer digit too many (22003).
    shapes = [(n, lambda s, n=n: max(n - s, 0)) for n in (15, 16, 28, 29, 30, 31)]
    shapes += [(32, lambda s: 31 - s), (32, lambda s: 32 - s)]
    for n, integer_digits in shapes:
        digits = ("1234567890" * 4)[:n]
        for s in (0, 5, 31):
            k = integer_digits(s)
            plain = (digits[:k] or "0") + ("." + digits[k:] if k < n else "")
            for sign in ("", "-"):
                d = decimal.Decimal(sign + plain)
                for text in (sign + plain, "{:E}".format(d)):
                    packed_field = decimal_case(text, d, packed, 31, s)
                    stored = "-"
                    if ":" not in packed_field and not packed_field.startswith("22"):
                        kept = d.quantize(decimal.Decimal(1).scaleb(-s), rounding=decimal.ROUND_DOWN, context=WIDE)
                        stored = str(kept) if s else str(int(kept))
                    print(text.encode().hex(), s, packed_field, decimal_case(text, d, zoned, 31, s), stored)


def main():
    {"dates": dates, "times": times, "timestamps": timestamps, "numbers": numbers,
     "decimals31": decimals31}[sys.argv[1]]()


if __name__ == "__main__":
    main()
