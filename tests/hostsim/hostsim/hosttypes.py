"""Column types of CREATE TABLE and ALTER TABLE ... ADD [COLUMN], checked as
the host checks them and rewritten into declared types SQLite keeps.

SQLite takes any word as a column type; the host takes only its own SQL
types, so a statement that names another (LONGTEXT, TEXT, VARCHAR(MAX)) is
refused here before SQLite sees it, the way the host refuses it:

  an unknown type name           SQL0204, 42704, token the name
                                 ("LONGTEXT in *LIBL type *SQLUDT not found.")
  a length that is no number     SQL0104, 42601, token what stands there (MAX)
  a type that needs a length     SQL0104, 42601, token what follows the name
  a length, precision or scale   SQL0604, 42611, token the column
    out of the type's range
  a CCSID the type cannot have   SQL0189, 22522, token the CCSID

The host's types and their limits (lengths in characters, graphic ones in
double-byte characters, LOB sizes in bytes with K, M or G suffixes):

  SMALLINT, INTEGER, INT, BIGINT, REAL, DOUBLE [PRECISION], FLOAT[(1..53)]
  DECIMAL, DEC, NUMERIC [(p[, s])]      p 1..63, s 0..p (default 5, 0)
  DECFLOAT[(16 | 34)]
  CHAR, CHARACTER [(1..32765)]          (default 1)
  VARCHAR, CHAR VARYING, CHARACTER VARYING (1..32739)
  LONG VARCHAR
  CLOB, CHAR[ACTER] LARGE OBJECT [(1..2G)]   (default 1M)
  GRAPHIC[(1..16382)], VARGRAPHIC(1..16369), LONG VARGRAPHIC
  DBCLOB[(1..1G)]
  BINARY[(1..32765)], VARBINARY, BINARY VARYING (1..32739)
  BLOB, BINARY LARGE OBJECT [(1..2G)]
  DATE, TIME, TIMESTAMP[(0..12)], BOOLEAN, XML, ROWID

followed, for the character types, by FOR BIT DATA, FOR SBCS DATA, FOR
MIXED DATA or CCSID n, and for the graphic ones by CCSID 1200 or 13488.
The largest size a LOB can have (2G, 1G for DBCLOB) is one byte (one
character) short of the power of two.

What SQLite is given keeps the type's own name and its size in bytes or
characters as a plain number (CLOB(1M) becomes CLOB(1048576)); a multi-word
name becomes its one-word form (DOUBLE PRECISION: DOUBLE); a CCSID other
than the type's default rides in the name (CHAR(10) CCSID 1208:
CHAR_CCSID1208(10); FOR BIT DATA is CCSID 65535), which split_ccsid()
reads back for the descriptions. A DECIMAL or NUMERIC of more than 15
digits is DECIMALTEXT(p,s) or NUMERICTEXT(p,s) with the collation
TQZ_DECIMAL: SQLite keeps its values as exact text and compares them as
numbers (keptvalues.py).

Setup (the tables a test finds on the host) reads the host's types the
same way and leaves any other column as it stands, for SQLite to take or
refuse: it stands for one of the host's distinct types, or for a column the
descriptions know by the simulator's own names (typecols.py, params.py:
CHARUTF8, DECIMALTEXT, ...).
"""
import codecs
import re

from . import keptvalues

MAX_LOB = (1 << 31) - 1

# name: (kind, limit of the length, default length or None when required)
_SINGLE = {
    "SMALLINT": ("plain", None, None), "INTEGER": ("plain", None, None), "INT": ("plain", None, None),
    "BIGINT": ("plain", None, None), "REAL": ("plain", None, None), "DOUBLE": ("plain", None, None),
    "DATE": ("plain", None, None), "TIME": ("plain", None, None), "BOOLEAN": ("plain", None, None),
    "XML": ("plain", None, None), "ROWID": ("plain", None, None),
    "FLOAT": ("float", 53, None), "DECFLOAT": ("decfloat", None, None), "TIMESTAMP": ("timestamp", 12, None),
    "DECIMAL": ("decimal", 63, None), "DEC": ("decimal", 63, None), "NUMERIC": ("decimal", 63, None),
    "CHAR": ("char", 32765, 1), "CHARACTER": ("char", 32765, 1), "VARCHAR": ("char", 32739, None),
    "CLOB": ("charlob", MAX_LOB, 1 << 20),
    "GRAPHIC": ("graphic", 16382, 1), "VARGRAPHIC": ("graphic", 16369, None),
    "DBCLOB": ("graphiclob", MAX_LOB // 2, 1 << 20),
    "BINARY": ("binary", 32765, 1), "VARBINARY": ("binary", 32739, None), "BLOB": ("lob", MAX_LOB, 1 << 20),
}
# Multi-word names: (words, the one-word form SQLite is given).
_MULTI = [
    (("DOUBLE", "PRECISION"), "DOUBLE"),
    (("CHARACTER", "VARYING"), "VARCHAR"), (("CHAR", "VARYING"), "VARCHAR"),
    (("CHARACTER", "LARGE", "OBJECT"), "CLOB"), (("CHAR", "LARGE", "OBJECT"), "CLOB"),
    (("BINARY", "LARGE", "OBJECT"), "BLOB"), (("BINARY", "VARYING"), "VARBINARY"),
    (("LONG", "VARCHAR"), "LONGVARCHAR"), (("LONG", "VARGRAPHIC"), "LONGVARGRAPHIC"),
]
# LONG VARCHAR and LONG VARGRAPHIC take what the row leaves; here the most.
_LONG = {"LONGVARCHAR": ("LONGVARCHAR", 32739), "LONGVARGRAPHIC": ("VARGRAPHIC", 16369)}
_DEFAULT_CCSID = {"char": 37, "charlob": 37, "graphic": 1200, "graphiclob": 1200}
_UNITS = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}

_CCSID_NAME = re.compile(r"(?i)^\s*(\w+?)_CCSID(\d+)\b(.*)$", re.S)


class Refused(Exception):
    """The host's refusal of a column type: SQLCODE, SQLSTATE, token."""

    def __init__(self, code, state, token):
        super().__init__("%d %s %s" % (code, state, token))
        self.code, self.state, self.token = code, state, token


def split_ccsid(declared):
    """(declared type without its CCSID, the CCSID or None)."""
    m = _CCSID_NAME.match(declared or "")
    if not m:
        return declared, None
    return m.group(1) + m.group(3), int(m.group(2))


_TOKEN = re.compile(r'\s*("(?:[^"]|"")*"|\'(?:[^\']|\'\')*\'|[A-Za-z_$#@][\w$#@]*|\d+[A-Za-z]?|\S)')


def _tokens(text):
    """(token, start, end) of a column definition's text."""
    out, at = [], 0
    while True:
        m = _TOKEN.match(text, at)
        if not m:
            return out
        out.append((m.group(1), m.start(1), m.end(1)))
        at = m.end()


def _group(text, start):
    """The end (index after it) of the parenthesised group opening at start."""
    depth, i, quote = 0, start, None
    while i < len(text):
        c = text[i]
        if quote:
            if c == quote:
                quote = None
        elif c in "'\"":
            quote = c
        elif c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return -1


def _split(body):
    """The elements of a column list at its top-level commas."""
    parts, depth, quote, begin = [], 0, None, 0
    for i, c in enumerate(body):
        if quote:
            if c == quote:
                quote = None
        elif c in "'\"":
            quote = c
        elif c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        elif c == "," and depth == 0:
            parts.append(body[begin:i])
            begin = i + 1
    parts.append(body[begin:])
    return parts


def _size(text, column, limit, lob):
    """A length written as the host writes it (digits, K/M/G for a LOB)."""
    m = re.fullmatch(r"\s*(\d+)\s*([KMGkmg])?\s*", text)
    if not m or (m.group(2) and not lob):
        bad = re.search(r"[^\s\d]\w*|\S+", text) if text.strip() else None
        raise Refused(-104, "42601", (bad.group(0) if bad else ")").upper())
    n = int(m.group(1)) * (_UNITS[m.group(2).upper()] if m.group(2) else 1)
    if lob and m.group(2) and n == limit + 1:
        n = limit  # 2G (1G for DBCLOB) is the largest size, one short of the power of two
    if n < 1 or n > limit:
        raise Refused(-604, "42611", column)
    return n


def _ccsid_ok(kind, ccsid):
    if kind in ("graphic", "graphiclob"):
        return ccsid in (1200, 13488)
    if ccsid in (65535, 1208, 819, 37):
        return True
    try:
        codecs.lookup("cp%03d" % ccsid)
        return True
    except LookupError:
        return False


def column(definition, setup=False, follows=")"):
    """A column definition (name, type, the rest) with its type in SQLite's
    form; raises Refused for a type the host does not take, or in setup
    leaves such a definition as it stands."""
    try:
        return _column(definition, follows)
    except Refused:
        if setup:
            return definition  # a distinct type of the host's, or one of the simulator's names
        raise


def _column(definition, follows):
    toks = _tokens(definition)
    if not toks:
        return definition
    first = toks[0][0].upper()
    if first in ("CONSTRAINT", "PRIMARY", "UNIQUE", "FOREIGN", "CHECK"):
        return definition
    name = toks[0][0].strip('"') if toks[0][0].startswith('"') else first
    if len(toks) < 2 or not re.match(r"[A-Za-z_]", toks[1][0]):
        raise Refused(-104, "42601", toks[1][0].upper() if len(toks) > 1 else name)
    words = [t[0].upper() for t in toks[1:5]]
    type_name, used = words[0], 1
    for multi, one in _MULTI:
        if tuple(words[:len(multi)]) == multi:
            type_name, used = one, len(multi)
            break
    start = toks[1][1]
    at = toks[used][2]
    if type_name in _LONG and used > 1:
        sqlite_name, n = _LONG[type_name]
        kind, args = ("char" if sqlite_name == "LONGVARCHAR" else "graphic"), str(n)
    elif type_name in _SINGLE:
        sqlite_name, args = type_name, None
        kind = _SINGLE[type_name][0]
    else:
        raise Refused(-204, "42704", type_name)
    rest = definition[at:]
    if type_name not in _LONG or used == 1:
        paren = re.match(r"\s*\(", rest)
        if paren:
            end = _group(rest, paren.end() - 1)
            if end < 0:
                raise Refused(-104, "42601", "(")
            args = _args(kind, type_name, rest[paren.end():end - 1], name)
            rest = rest[end:]
        else:
            args = _args(kind, type_name, None, name, follows=(_tokens(rest) or [(follows,)])[0][0])
    ccsid = None
    while True:
        m = re.match(r"(?is)\s*FOR\s+(BIT|SBCS|MIXED)\s+DATA\b", rest)
        c = re.match(r"(?is)\s*CCSID\s+(\d+)\b", rest)
        if m and kind in ("char", "charlob") and ccsid is None:
            ccsid = 65535 if m.group(1).upper() == "BIT" else None
            rest = rest[m.end():]
        elif c and kind in ("char", "charlob", "graphic", "graphiclob") and ccsid is None:
            ccsid = int(c.group(1))
            if not _ccsid_ok(kind, ccsid):
                raise Refused(-189, "22522", str(ccsid))
            rest = rest[c.end():]
        else:
            break
    if ccsid is not None and ccsid != _DEFAULT_CCSID.get(kind):
        sqlite_name += "_CCSID%d" % ccsid
    collate = ""
    if kind == "decimal" and args is not None and int(args.split(",")[0]) > keptvalues.EXACT_DIGITS:
        # A REAL would keep 15 of its digits: exact text, compared as a number.
        sqlite_name = ("NUMERIC" if type_name == "NUMERIC" else "DECIMAL") + "TEXT"
        collate = " COLLATE " + keptvalues.DECIMAL_COLLATION
    declared = sqlite_name + ("(%s)" % args if args is not None else "") + collate
    return definition[:start] + declared + rest


def _args(kind, type_name, text, column_name, follows=None):
    """The size text SQLite is given (None: none), checked against the limits."""
    if kind == "plain":
        if text is not None:
            raise Refused(-104, "42601", "(")
        return None
    limit = _SINGLE[type_name][1]
    if text is None:
        default = _SINGLE[type_name][2]
        if kind in ("char", "graphic", "binary") and default is None:
            raise Refused(-104, "42601", follows.upper())  # VARCHAR needs its length
        return None
    if kind == "decimal":
        m = re.fullmatch(r"\s*(\d+)\s*(?:,\s*(\d+)\s*)?", text)
        if not m:
            bad = re.search(r"[^\s\d,]\w*", text)
            raise Refused(-104, "42601", (bad.group(0) if bad else ")").upper())
        p, s = int(m.group(1)), int(m.group(2) or 0)
        if not 1 <= p <= limit or s > p:
            raise Refused(-604, "42611", column_name)
        return text.strip()
    if kind == "decfloat":
        n = _size(text, column_name, 34, False)
        if n not in (16, 34):
            raise Refused(-604, "42611", column_name)
        return str(n)
    if kind == "timestamp":
        m = re.fullmatch(r"\s*(\d+)\s*", text)
        if not m:
            raise Refused(-104, "42601", text.strip().upper() or ")")
        if int(m.group(1)) > limit:
            raise Refused(-604, "42611", column_name)
        return m.group(1)
    return str(_size(text, column_name, limit, kind in ("charlob", "lob", "graphiclob")))


_CREATE = re.compile(r"(?is)^\s*CREATE\s+(?:OR\s+REPLACE\s+)?TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?"
                     r"(?:\"(?:[^\"]|\"\")*\"|[\w$#@]+)(?:\s*[/.]\s*(?:\"(?:[^\"]|\"\")*\"|[\w$#@]+))?\s*\(")
_ALTER = re.compile(r"(?is)^(\s*ALTER\s+TABLE\s+\S+\s+ADD\s+(?:COLUMN\s+)?)(?!CONSTRAINT\b|PRIMARY\b|UNIQUE\b|"
                    r"FOREIGN\b|CHECK\b)(.*?)(\s*;?\s*)$")


def host_columns(sql, setup=False):
    """The statement with each column type in SQLite's form, or as it is
    when it defines no columns; raises Refused as the host refuses a type."""
    m = _CREATE.match(sql)
    if m:
        open_at = m.end() - 1
        end = _group(sql, open_at)
        if end < 0:
            return sql  # SQLite names what is missing
        body = sql[open_at + 1:end - 1]
        parts = _split(body)
        return sql[:open_at + 1] + ",".join(column(p, setup, "," if i + 1 < len(parts) else ")")
                                            for i, p in enumerate(parts)) + sql[end - 1:]
    a = _ALTER.match(sql)
    if a:
        return a.group(1) + column(a.group(2), setup, ";") + a.group(3)
    return sql
