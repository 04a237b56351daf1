#!/usr/bin/env python3
"""Independent answers for the driver's conversion helpers, from Python's
decimal, int.to_bytes and datetime.strftime.

Usage: conv_oracle.py KIND INPUT_FILE
Each input line holds tab-separated fields; one output line per input line.

  numeric   text, precision, scale   -> "sign|val as 16 little-endian bytes in hex|fraction dropped"
                                        or "22003"
  packed    text, precision, scale   -> "packed hex|zoned hex|text read back|fraction dropped" or "22003"
  date      year, month, day, DFT, DSP -> the date text, or "22018" for a two-digit-year format
                                          outside 1940-2039
  time      hour, minute, second, TFT, TSP -> the time text
  timestamp year, month, day, hour, minute, second, nanoseconds -> the host timestamp text
"""
import datetime
import decimal
import sys

decimal.getcontext().prec = 2000
decimal.getcontext().Emax = 999999
decimal.getcontext().Emin = -999999


def scaled_integer(text, scale):
    """The value times 10^scale cut toward zero, and whether a fraction went."""
    d = decimal.Decimal(text.strip())
    v = d.scaleb(scale)
    i = int(v)
    return i, v != i


def numeric(text, precision, scale):
    i, dropped = scaled_integer(text, scale)
    digits = len(str(abs(i))) if i else 0
    if digits > precision or abs(i) >= 2 ** 128:
        return "22003"
    sign = 0 if i < 0 else 1
    return "%d|%s|%d" % (sign, abs(i).to_bytes(16, "little").hex(), 1 if dropped else 0)


def decimal_text(i, scale):
    """The text a packed or zoned field reads back as."""
    if i == 0:
        return "0"
    s = str(abs(i)).rjust(scale + 1, "0") if scale > 0 else str(abs(i))
    whole, frac = (s[:-scale], s[-scale:]) if scale > 0 else (s, "")
    whole = whole.lstrip("0")
    out = ("-" if i < 0 else "") + whole
    if scale > 0:
        out += "." + frac
    return out


def packed(text, precision, scale):
    i, dropped = scaled_integer(text, scale)
    digits = str(abs(i)).rjust(precision, "0")
    if len(digits) > precision:
        return "22003"
    # A negative value that comes to zero keeps its negative sign.
    negative = decimal.Decimal(text.strip()).is_signed()
    nibbles = ([0] if precision % 2 == 0 else []) + [int(c) for c in digits] + [0xD if negative else 0xF]
    packed_bytes = bytes(nibbles[k] << 4 | nibbles[k + 1] for k in range(0, len(nibbles), 2))
    zoned = bytearray(0xF0 | int(c) for c in digits)
    if negative:
        zoned[-1] &= 0xDF
    return "%s|%s|%s|%d" % (packed_bytes.hex(), bytes(zoned).hex(), decimal_text(i, scale), 1 if dropped else 0)


DATE_SEPARATORS = {1: "-", 2: ".", 3: ",", 4: " "}
TIME_SEPARATORS = {1: ".", 2: ",", 3: " "}


def date_text(year, month, day, dft, dsp):
    s = DATE_SEPARATORS.get(dsp, "/")
    d = datetime.date(year, month, day)
    if dft <= 3 and not 1940 <= year <= 2039:
        return "22018"
    layouts = {0: "%y{s}%j", 1: "%m{s}%d{s}%y", 2: "%d{s}%m{s}%y", 3: "%y{s}%m{s}%d",
               4: "%m{s}%d{s}%Y", 5: "%Y{s}%m{s}%d", 6: "%d{s}%m{s}%Y", 7: "%Y{s}%m{s}%d"}
    # %Y is not zero-padded below 1000 by every C library: pad it here.
    return d.strftime(layouts[dft].format(s=s).replace("%Y", "%04d" % year))


def time_text(hour, minute, second, tft, tsp):
    t = TIME_SEPARATORS.get(tsp, ":")
    v = datetime.time(hour, minute, second)
    if tft == 1:
        return v.strftime("%I{t}%M %p".format(t=t))
    return v.strftime("%H{t}%M{t}%S".format(t=t))


def timestamp_text(year, month, day, hour, minute, second, nanos):
    v = datetime.datetime(year, month, day, hour, minute, second)
    return v.strftime("%04d-%%m-%%d-%%H.%%M.%%S." % year) + "%09d000" % nanos


def main():
    kind, path = sys.argv[1], sys.argv[2]
    with open(path, encoding="ascii") as f:
        lines = [l.rstrip("\n") for l in f if l.strip()]
    for line in lines:
        fields = line.split("\t")
        if kind == "numeric":
            print(numeric(fields[0], int(fields[1]), int(fields[2])))
        elif kind == "packed":
            print(packed(fields[0], int(fields[1]), int(fields[2])))
        elif kind == "date":
            print(date_text(*map(int, fields)))
        elif kind == "time":
            print(time_text(*map(int, fields)))
        elif kind == "timestamp":
            print(timestamp_text(*map(int, fields)))
        else:
            sys.exit("unknown kind " + kind)


if __name__ == "__main__":
    main()
