#!/usr/bin/env python3
"""Independent answers for the driver's conversions of application integers,
SQL_NUMERIC_STRUCT values and IEEE floats to host fields: values from
Python's int, decimal and struct, host text from the cp037 and utf-16-be
codecs, packed and zoned fields from a small encoder of their own.

Usage: conv_tohost_numbers_oracle.py KIND   (KIND: integers, numerics, floats;
       rounded and equal for DECFLOAT values, see their functions)
One case a line, fields separated by blanks:

  cType source-hex hostType precision scale room ccsid dec state field out

  cType     the ODBC C type code; source-hex the application's bytes
  hostType  the host type code (with scale > 0 the SMALLINT and INTEGER
            codes mean their with-scale rows); precision and scale of the
            host column; room the data area's bytes (behind any prefix);
            ccsid the host column's; dec the connection's DEC option
  state     the SQLSTATEs the statement holds afterwards ("-" for none)
  field     the slot (prefix and data area) as hex, "=" when untouched
  out       the output length after the post-step, "-" when not checked
"""
import decimal
import struct
import sys

D = decimal.Decimal

CHAR, VARCHAR, GRAPHIC, VARGRAPHIC, CLOB, DBCLOB = 452, 448, 468, 464, 408, 412
SMALLINT, INTEGER, BIGINT, FLOAT, PACKED, ZONED, BOOLEAN = 500, 496, 492, 480, 484, 488, 2436
PREFIX = {VARCHAR: 2, VARGRAPHIC: 2, CLOB: 4, DBCLOB: 4}

# (C type code, width, signed); the ODBC 2 codes -6, 5, 4 are signed.
INTEGER_TYPES = [(-26, 1, True), (-28, 1, False), (-6, 1, True), (-15, 2, True), (-17, 2, False), (5, 2, True),
                 (-16, 4, True), (-18, 4, False), (4, 4, True), (-25, 8, True), (-27, 8, False)]


def line(ctype, source, host, precision, scale, room, ccsid, dec, state, field, out):
    print(ctype, source.hex(), host, precision, scale, room, ccsid, dec, state or "-", field or "=", out)


def fits(v, bits):
    return -(1 << (bits - 1)) <= v < (1 << (bits - 1))


def be(v, width):
    return v.to_bytes(width, "big", signed=True).hex()


def packed(v, precision, negative=None):
    negative = v < 0 if negative is None else negative
    digits = str(abs(v)).rjust(precision, "0")
    nibbles = digits + ("d" if negative else "f")
    if len(nibbles) % 2:
        nibbles = "0" + nibbles
    return nibbles


def zoned(v, precision, negative=None):
    negative = v < 0 if negative is None else negative
    digits = str(abs(v)).rjust(precision, "0")
    out = "".join("f" + c for c in digits[:-1])
    return out + ("d" if negative else "f") + digits[-1]


def decimal_field(d, host, precision, scale, rounding):
    """Host packed/zoned bytes of d at the scale, the state, the length."""
    unit = D(1).scaleb(-scale)
    q = d.quantize(unit, rounding=rounding)
    digits = int(q.scaleb(scale))
    width = precision // 2 + 1 if host == PACKED else precision
    if abs(digits) >= 10 ** precision:
        return "22003", "=", width
    state = "22001" if q != d else ""
    # A negative value that comes to zero keeps its negative sign.
    return state, (packed if host == PACKED else zoned)(digits, precision, q.is_signed()), width


def single_of_integer(v):
    """The nearest IEEE single of an integer, rounded once (half to even)."""
    m = abs(v)
    if m.bit_length() > 24:
        shift = m.bit_length() - 24
        q, r = divmod(m, 1 << shift)
        half = 1 << (shift - 1)
        if r > half or (r == half and q & 1):
            q += 1
        m = q << shift
    return struct.pack(">f", float(-m if v < 0 else m)).hex()


def text_rows(ctype, source, text, state_if_long=""):
    """The decimal text into the character and graphic rows."""
    n = len(text)
    for ccsid, room in ((37, 25), (1208, 25), (37, 3), (37, 0)):
        blank = " " if ccsid == 1208 else "\x40"
        body = text[:room].encode("cp037" if ccsid == 37 else "ascii") + blank.encode("latin-1") * max(0, room - n)
        line(ctype, source, CHAR, 0, 0, room, ccsid, 0, "22001" if n > room else "", body.hex(), n)
    # VARCHAR: the prefix counts the characters written.
    for room in (30, 2):
        body = text[:room].encode("ascii") + b" " * max(0, room - n)
        line(ctype, source, VARCHAR, 0, 0, room, 1208, 0, "22001" if n > room else "",
             min(n, room).to_bytes(2, "big").hex() + body.hex(), n)
    body = text[:30].encode("cp037") + b"\x40" * max(0, 30 - n)
    line(ctype, source, CLOB, 0, 0, 30, 37, 0, "", min(n, 30).to_bytes(4, "big").hex() + body.hex(), n + 4)
    # Graphic rows: UTF-16 units, blank units after them.
    for host, room in ((GRAPHIC, 50), (VARGRAPHIC, 8), (DBCLOB, 6)):
        units = room // 2
        body = text[:units].encode("utf-16-be") + "\x20".encode("utf-16-be") * max(0, units - n)
        prefix = PREFIX.get(host, 0)
        written = min(n, units)
        head = written.to_bytes(prefix, "big").hex() if prefix else ""
        out = n if host == GRAPHIC else 2 * n + (4 if host == DBCLOB else 0)
        line(ctype, source, host, 0, 0, room, 13488, 0, "22001" if n > units else "", head + body.hex(), out)
    line(ctype, source, GRAPHIC, 0, 0, 8, 61952, 0, "07006", "=", "-")


def integers():
    for ctype, width, signed in INTEGER_TYPES:
        low = -(1 << (8 * width - 1)) if signed else 0
        high = (1 << (8 * width - (1 if signed else 0))) - 1
        values = {low, high, 0, 1, 7}
        if signed:
            values.add(-1)
        for bits in (16, 32, 64):
            for b in (-(1 << (bits - 1)), (1 << (bits - 1)) - 1):
                values.update({b - 1, b, b + 1})
        for s in range(1, 5):  # the bounds of the with-scale rows
            for bits in (16, 32):
                edge = ((1 << (bits - 1)) - 1) // 10 ** s
                values.update({edge, edge + 1, -edge, -edge - 1})
        for v in sorted(x for x in values if low <= x <= high):
            source = v.to_bytes(width, "little", signed=signed)
            for host, bits in ((SMALLINT, 16), (INTEGER, 32), (BIGINT, 64)):
                w = bits // 8
                if fits(v, bits):
                    line(ctype, source, host, 0, 0, w, 0, 0, "", be(v, w), w)
                else:
                    line(ctype, source, host, 0, 0, w, 0, 0, "22003", "=", w)
                if host == BIGINT:
                    continue
                for s in range(1, 5):
                    scaled = v * 10 ** s
                    if fits(scaled, bits):
                        line(ctype, source, host, 0, s, w, 0, 0, "", be(scaled, w), w)
                    else:
                        line(ctype, source, host, 0, s, w, 0, 0, "22003", "=", w)
            for host in (PACKED, ZONED):
                state, field, width_ = decimal_field(D(v), host, 21, 2, decimal.ROUND_HALF_EVEN)
                line(ctype, source, host, 21, 2, width_, 0, 0, state, field, width_)
                state, field, width_ = decimal_field(D(v), host, 7, 2, decimal.ROUND_HALF_EVEN)
                line(ctype, source, host, 7, 2, width_, 0, 0, state, field, width_)
            line(ctype, source, FLOAT, 0, 0, 4, 0, 0, "", single_of_integer(v), 4)
            line(ctype, source, FLOAT, 0, 0, 8, 0, 0, "", struct.pack(">d", float(v)).hex(), 8)
            line(ctype, source, BOOLEAN, 0, 0, 1, 0, 0, "", "f1" if v else "f0", 1)
            text_rows(ctype, source, str(v))


def numeric_text(d):
    """The number record's text: no leading integer zeros, no trailing
    fraction zeros, no bare point; zero is "0"."""
    if d == 0:
        return "0"
    t = format(abs(d), "f")
    if "." in t:
        t = t.rstrip("0").rstrip(".")
    t = t.lstrip("0")
    return ("-" if d < 0 else "") + t


def numerics():
    decimal.getcontext().prec = 200
    magnitudes = [0, 5, 12345, 10 ** 37, 10 ** 38, (1 << 128) - 1]
    for sign in (0, 1):
        for scale in range(-2, 39):
            for m in magnitudes:
                source = bytes([38, scale & 0xFF, sign]) + m.to_bytes(16, "little")
                d = D(m).scaleb(-scale) * (-1 if sign == 0 else 1)
                text = numeric_text(d)
                n = len(text)
                room = 45
                for ccsid, dec in ((1208, 0), (37, 0), (1208, 1)):
                    shown = text.replace(".", ",") if dec else text
                    body = shown.encode("cp037" if ccsid == 37 else "ascii")
                    body += (b"\x40" if ccsid == 37 else b" ") * (room - n)
                    line(2, source, CHAR, 0, 0, room, ccsid, dec, "", body.hex(), n)
                # SMALLINT, and INTEGER of scale 2 (value x 100): the integer
                # part; 0 stored when out of range; 22001 for a dropped fraction.
                for host, bits, hscale in ((SMALLINT, 16, 0), (INTEGER, 32, 2)):
                    v = d.scaleb(hscale)
                    whole = int(v)
                    w = bits // 8
                    if not fits(whole, bits):
                        line(2, source, host, 0, hscale, w, 0, 0, "22003", "00" * w, w)
                    else:
                        line(2, source, host, 0, hscale, w, 0, 0, "22001" if whole != v else "", be(whole, w), w)
                for host in (PACKED, ZONED):
                    for precision, hscale in ((31, 5), (63, 20)):
                        # A structure of magnitude 0 is zero whatever its sign byte.
                        state, field, width = decimal_field(d if m else D(0), host, precision, hscale,
                                                            decimal.ROUND_DOWN)
                        line(2, source, host, precision, hscale, width, 0, 0, state, field, width)


FLOAT_VALUES = [0.1, 1.5, 0.57, 12.5, 12.7, 59.97000000000001, -12.7, -0.001, 0.125, 1234567.0, 50000.0, 2.0 ** 63, -2.0 ** 63, 1e300, 1e-50,
                float("inf"), float("-inf"), float("nan"), -0.0, 2.5, -32768.0, 32767.0, 32767.5, -32768.5,
                2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0, 3.4028235677973366e38, 1e-40, 123.455]


def shortest_single(f):
    """The shortest text that reads back as the same single; of two equally
    short forms the plain one, which shows an integer's exact digits."""
    if f != f or f in (float("inf"), float("-inf")):
        return None
    if f == int(f) and abs(f) >= 1e7:
        exact = str(int(f))
        for p in range(1, 10):
            s = "%.*e" % (p - 1, f)
            try:
                if struct.unpack("<f", struct.pack("<f", float(s)))[0] == f:
                    return exact if len(exact) <= len(s) else s
            except OverflowError:
                continue
    for p in range(1, 10):
        s = "%.*g" % (p, f)
        if struct.unpack("<f", struct.pack("<f", float(s)))[0] == f:
            return s
    return repr(f)


def floats():
    decimal.getcontext().prec = 400
    for single in (True, False):
        for x in FLOAT_VALUES:
            if single:
                try:
                    source = struct.pack("<f", x)
                except OverflowError:
                    continue
                x = struct.unpack("<f", source)[0]
                ctype = 7
            else:
                source = struct.pack("<d", x)
                ctype = 8
            nan = x != x
            finite = not nan and x not in (float("inf"), float("-inf"))
            # Binary integers: in range compared as doubles; a fraction is
            # 22001 over the whole part (ODBC's fractional truncation).
            for host, bits in ((SMALLINT, 16), (INTEGER, 32), (BIGINT, 64)):
                w = bits // 8
                low, high = -(2.0 ** (bits - 1)), 2.0 ** (bits - 1)
                ok = finite and (low <= x < high if bits == 64 else low <= x <= high - 1)
                state = ("22001" if int(x) != x else "") if ok else "22003"
                line(ctype, source, host, 0, 0, w, 0, 0, state, be(int(x), w) if ok else "=", w)
            text = (shortest_single(x) if single else repr(x)) if finite else None
            # With scale 2: the shortest text x 100; a fraction left is 22001.
            for host, bits in ((SMALLINT, 16), (INTEGER, 32)):
                w = bits // 8
                if not finite:
                    line(ctype, source, host, 0, 2, w, 0, 0, "22003", "=", w)
                    continue
                exact = D(text).scaleb(2)
                v = int(exact)
                state = ("22001" if v != exact else "") if fits(v, bits) else "22003"
                line(ctype, source, host, 0, 2, w, 0, 0, state, be(v, w) if fits(v, bits) else "=", w)
            # Packed and zoned: at scale 2 the exact binary value rounded
            # half-even at the scale; at scale 0 the shortest text, a
            # fraction dropped with 22001.
            for host in (PACKED, ZONED):
                for precision, hscale in ((15, 2), (15, 0)):
                    width = precision // 2 + 1 if host == PACKED else precision
                    if not finite or abs(D(x)) >= 10 ** (precision - hscale):
                        line(ctype, source, host, precision, hscale, width, 0, 0, "22003", "=", width)
                        continue
                    if hscale:
                        _, field, width = decimal_field(D(x), host, precision, hscale, decimal.ROUND_HALF_EVEN)
                        line(ctype, source, host, precision, hscale, width, 0, 0, "", field, width)
                    else:
                        state, field, width = decimal_field(D(text), host, precision, hscale, decimal.ROUND_DOWN)
                        line(ctype, source, host, precision, hscale, width, 0, 0, state, field, width)
            # Host FLOAT of 4 and 8 bytes.
            if nan:
                line(ctype, source, FLOAT, 0, 0, 4, 0, 0, "22003", "=", 4)
                line(ctype, source, FLOAT, 0, 0, 8, 0, 0, "22003", "=", 8)
            else:
                line(ctype, source, FLOAT, 0, 0, 8, 0, 0, "", struct.pack(">d", x).hex(), 8)
                try:
                    y = struct.unpack(">f", struct.pack(">f", x))[0]
                    lost = x != 0 and abs(y) < 2.0 ** -126 and y != x
                    line(ctype, source, FLOAT, 0, 0, 4, 0, 0, "22003" if lost else "",
                         "=" if lost else struct.pack(">f", x).hex(), 4)
                except OverflowError:
                    line(ctype, source, FLOAT, 0, 0, 4, 0, 0, "22003", "=", 4)
            line(ctype, source, BOOLEAN, 0, 0, 1, 0, 0, "", "f1" if (nan or x != 0) else "f0", 1)


def rounded():
    """rounded VALUE PREC [double|exact [MODE]]: VALUE (read as a binary
    double for "double") rounded to PREC digits, half-even or by the decimal
    module's MODE (ROUND_DOWN, ...)."""
    value = D(float(sys.argv[2])) if sys.argv[4:5] == ["double"] else D(sys.argv[2])
    mode = getattr(decimal, sys.argv[5]) if len(sys.argv) > 5 else decimal.ROUND_HALF_EVEN
    print(decimal.Context(prec=int(sys.argv[3]), rounding=mode).create_decimal(value))


def equal():
    """equal A B: 1 when the two decimal texts have the same value."""
    print(1 if D(sys.argv[2]) == D(sys.argv[3]) else 0)


def main():
    {"integers": integers, "numerics": numerics, "floats": floats, "rounded": rounded,
     "equal": equal}[sys.argv[1]]()


if __name__ == "__main__":
    main()
