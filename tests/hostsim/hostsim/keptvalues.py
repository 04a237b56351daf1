"""Values as a host keeps them, where SQLite on its own would not.

Decimals of more than 15 digits. SQLite keeps a number as a 64-bit integer
or a REAL of 15 significant digits, so a DECIMAL or NUMERIC column of more
than 15 digits is given to SQLite as DECIMALTEXT(p,s) or NUMERICTEXT(p,s)
(hosttypes.py) with the collation TQZ_DECIMAL: SQLite keeps its values as
the exact text they came as (a marker's packed or zoned value is decimal
text already, params.py), and the collation compares them as numbers, so
=, <, BETWEEN, ORDER BY, MAX and MIN mean what they mean on the host;
arithmetic and SUM read the text as a number, as before. A literal of more
than 15 significant digits (not an integer SQLite holds) would be a REAL
before anything sees it: in INSERT, UPDATE and DELETE, and after a
comparison in any statement, it is given to SQLite as a string
(exact_literals). decimal_fault is the check of what such a column takes:
a number within its precision.

Dates. A DATE column takes text in one of the host's date forms: ISO
yyyy-mm-dd (month and day may lose their leading zero), USA mm/dd/yyyy,
EUR dd.mm.yyyy, and the two-digit-year forms of a job's date format (MDY,
DMY, YMD, JUL yy/ddd, each with the separator /, -, ., comma or blank),
blanks around, a time after an ISO date. Text in none of them is SQL0180
(-180), text in one whose date does not exist SQL0181 (-181), both 22007
(date_fault).

Years below 1000 go out with four digits: date_text and time_text give a
stored ISO date or a time in the form the host sends."""
import datetime
import decimal
import re

DECIMAL_COLLATION = "TQZ_DECIMAL"
EXACT_DIGITS = 15  # what a REAL holds
DATE_SYNTAX, DATE_VALUE = -180, -181

_CONTEXT = decimal.Context(prec=80)
_INT64 = 1 << 63


def decimal_number(value):
    """The finite number a stored value is, or None."""
    if value is None or isinstance(value, (bytes, bytearray, memoryview)):
        return None
    try:
        number = decimal.Decimal(value.strip() if isinstance(value, str) else str(value))
    except decimal.InvalidOperation:
        return None
    return number if number.is_finite() else None


def decimal_fault(value, precision, scale):
    """The SQLCODE of a value a DECIMAL(precision, scale) column cannot take
    (-420 no number, -406 more integer digits than it has), else 0."""
    if value is None:
        return 0
    number = decimal_number(value)
    if number is None:
        return -420
    whole = number.copy_abs().to_integral_value(rounding=decimal.ROUND_DOWN, context=_CONTEXT)
    return -406 if whole >= decimal.Decimal(10) ** (int(precision) - int(scale)) else 0


def compare_decimals(a, b):
    """TQZ_DECIMAL: numbers by their value, before any text that is none."""
    x, y = decimal_number(a), decimal_number(b)
    if x is not None and y is not None:
        return (x > y) - (x < y)
    if x is None and y is None:
        return (a > b) - (a < b)
    return -1 if x is not None else 1


# Strings and quoted names, unrolled: a megabyte's string is one run of the
# inner class, not a choice per character.
_QUOTED = re.compile(r"'[^']*(?:''[^']*)*'|\"[^\"]*(?:\"\"[^\"]*)*\"")
_LITERAL = re.compile(r"(?<![\w$#@.])([+-]?)(\d+\.?\d*|\.\d+)(?![\w$#@.])")
_COMPARISON = re.compile(r"[=<>]$")
_STORING = re.compile(r"(?is)\s*(?:INSERT|UPDATE|DELETE)\b")


def _beyond_sqlite(digits):
    """Whether SQLite would take this unsigned literal as an inexact REAL."""
    if "." not in digits and int(digits) < _INT64:
        return False
    return len(digits.replace(".", "").lstrip("0")) > EXACT_DIGITS


def exact_literals(sql):
    """The statement with its numeric literals of more than 15 significant
    digits written as strings, where they are stored or compared."""
    storing = _STORING.match(sql) is not None
    out, at = [], 0
    for quoted in list(_QUOTED.finditer(sql)) + [None]:
        end = quoted.start() if quoted else len(sql)
        plain = sql[at:end]
        pieces, last = [], 0
        for m in _LITERAL.finditer(plain):
            sign, digits = m.group(1), m.group(2)
            if not _beyond_sqlite(digits):
                continue
            before = plain[max(0, m.start() - 80):m.start()].rstrip()
            if not storing and not _COMPARISON.search(before):
                continue
            if sign and before and before[-1] not in "(,=<>":
                sign, start = "", m.start(2)  # a subtraction, not a negative literal
            else:
                start = m.start()
            pieces.append(plain[last:start] + "'%s%s'" % (sign if sign == "-" else "", digits))
            last = m.end()
        out.append("".join(pieces) + plain[last:])
        if quoted:
            out.append(quoted.group(0))
            at = quoted.end()
    return "".join(out)


# ---- dates

_ISO = re.compile(r"(\d{4})-(\d{1,2})-(\d{1,2})(?:[- T]\d{1,2}[.:]\d{2}[.:]\d{2}(?:\.\d{1,12})?)?")
_USA = re.compile(r"(\d{1,2})/(\d{1,2})/(\d{4})")
_EUR = re.compile(r"(\d{1,2})\.(\d{1,2})\.(\d{4})")
_TWO = re.compile(r"(\d{2})([/\-., ])(\d{2})\2(\d{2})")
_JUL = re.compile(r"(\d{2})[/\-., ](\d{3})")


def _full_year(yy):
    return 2000 + yy if yy < 40 else 1900 + yy


def _exists(year, month, day):
    try:
        datetime.date(year, month, day)
    except ValueError:
        return False
    return True


def _readings(text):
    """(year, month, day) of each date form the text is written in."""
    m = _ISO.fullmatch(text)
    if m:
        yield int(m.group(1)), int(m.group(2)), int(m.group(3))
    m = _USA.fullmatch(text)
    if m:
        yield int(m.group(3)), int(m.group(1)), int(m.group(2))
    m = _EUR.fullmatch(text)
    if m:
        yield int(m.group(3)), int(m.group(2)), int(m.group(1))
    m = _TWO.fullmatch(text)
    if m:
        a, b, c = int(m.group(1)), int(m.group(3)), int(m.group(4))
        yield _full_year(c), a, b  # MDY
        yield _full_year(c), b, a  # DMY
        yield _full_year(a), b, c  # YMD
    m = _JUL.fullmatch(text)
    if m:
        year, day = _full_year(int(m.group(1))), int(m.group(2))
        date = datetime.date(year, 1, 1) + datetime.timedelta(days=day - 1)
        yield (year, date.month, date.day) if day >= 1 and date.year == year else (year, 0, 0)


def date_fault(value):
    """The SQLCODE of text a DATE column cannot take, else 0 (NULL and
    values that are no text are the column's other checks)."""
    if not isinstance(value, str):
        return 0
    readings = list(_readings(value.strip(" ")))
    if not readings:
        return DATE_SYNTAX
    return 0 if any(_exists(*r) for r in readings) else DATE_VALUE


_SHORT_ISO = re.compile(r"\s*(\d{1,4})-(\d{1,2})-(\d{1,2})\s*")
_TIME = re.compile(r"\s*(\d{1,2})[:.](\d{2})[:.](\d{2})\s*")


def date_text(value):
    """A stored date as the host sends it: an ISO date with all its digits
    (a year of one, three or four digits; two are another form's)."""
    text = str(value)
    m = _SHORT_ISO.fullmatch(text)
    if m and len(m.group(1)) != 2:
        return "%04d-%02d-%02d" % tuple(int(g) for g in m.groups())
    return text[:10]


def time_text(value):
    """A stored time as the host sends it: hh.mm.ss."""
    text = str(value)
    m = _TIME.fullmatch(text)
    if m:
        return "%02d.%02d.%02d" % tuple(int(g) for g in m.groups())
    return text.replace(":", ".")[:8]


def add_to(db):
    """The functions and the collation on one sqlite3 connection."""
    db.create_function("tqz_decimal_fault", 3, decimal_fault, deterministic=True)
    db.create_function("tqz_date_fault", 1, date_fault, deterministic=True)
    db.create_collation(DECIMAL_COLLATION, compare_decimals)
