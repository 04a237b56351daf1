"""Declared types of result columns SQLite leaves untyped.

SQLite gives an expression column of a SELECT no declared type. The host
types what it computes, and so does this module for the forms a client
meets, found in the SELECT's own list by the column's alias or, without
one, by the expression's text (the name SQLite gives it):

- a count: INTEGER;
- an integer literal: INTEGER (BIGINT beyond 32 bits); a decimal literal:
  DECIMAL of its digits; a literal with an exponent: DOUBLE; a string
  literal: VARCHAR of its length;
- MAX and MIN of a column: the column's type;
- SUM of a column: INTEGER of SMALLINT and INTEGER, BIGINT of BIGINT,
  DECIMAL(31, s) of DECIMAL and NUMERIC (p, s), DOUBLE of floating point;
  AVG the same but DECIMAL(31, 31 - p + s);
- a column named alone (in parentheses, say): its type.
Anything else stays untyped (None)."""
import re

_COUNT = re.compile(r'(?is)\s*COUNT\s*\((?:[^()]|\([^()]*\))*\)\s*')
_AGGREGATE = re.compile(r'(?is)\s*(MAX|MIN|SUM|AVG)\s*\(\s*(?:ALL\s+|DISTINCT\s+)?(.*?)\s*\)\s*')
_COLUMN = re.compile(r'(?is)\s*\(*\s*(?:([\w$#@]+)\s*\.\s*)?("[^"]+"|[A-Za-z_$#@][\w$#@]*)\s*\)*\s*')
_ALIAS = re.compile(r'(?is)^(.*?)\s+AS\s+("[^"]+"|[\w$#@]+)\s*$')
_NUMBER = re.compile(r'(?i)\s*([+-]?)(\d*)(?:\.(\d*))?(e[+-]?\d+)?\s*')


def _select_list(sql):
    """The items of the first SELECT's list, split at top-level commas."""
    m = re.search(r"(?is)\bSELECT\s+(?:DISTINCT\s+|ALL\s+)?", sql)
    if not m:
        return []
    items, depth, cur, quote = [], 0, "", None
    i = m.end()
    while i < len(sql):
        c = sql[i]
        if quote:
            cur += c
            if c == quote:
                quote = None
        elif c in "'\"":
            quote = c
            cur += c
        elif c == "(":
            depth += 1
            cur += c
        elif c == ")":
            if depth == 0:
                break
            depth -= 1
            cur += c
        elif c == "," and depth == 0:
            items.append(cur)
            cur = ""
        elif depth == 0 and re.match(r"(?is)FROM\b", sql[i:]) and re.match(r"\s", sql[i - 1]):
            break
        else:
            cur += c
        i += 1
    items.append(cur)
    return [item.strip() for item in items if item.strip()]


def _column(expr, columns):
    m = _COLUMN.fullmatch(expr)
    if not m or expr.strip().startswith("'"):
        return None
    name = m.group(2).strip('"').upper()
    if m.group(1):
        return columns.get(m.group(1).upper() + "." + name) or columns.get(name)
    return columns.get(name)


def _numeric(declared):
    m = re.match(r"\s*(\w+)\s*(?:\((\d+)(?:\s*,\s*(\d+))?\))?", (declared or "").upper())
    if not m:
        return None, 0, 0
    return m.group(1), int(m.group(2) or 5), int(m.group(3) or 0)


def _literal(expr):
    e = expr.strip()
    if re.fullmatch(r"'(?:[^']|'')*'", e):
        return "VARCHAR(%d)" % max(1, len(e[1:-1].replace("''", "'")))
    m = _NUMBER.fullmatch(e)
    if not m or not (m.group(2) or m.group(3)):
        return None
    if m.group(4):
        return "DOUBLE"
    whole, fraction = m.group(2) or "", m.group(3)
    if fraction is None:
        return "INTEGER" if abs(int(whole)) < 1 << 31 else "BIGINT"
    digits = len(whole.lstrip("0")) + len(fraction)
    return "DECIMAL(%d,%d)" % (max(digits, len(fraction), 1), len(fraction))


def type_of(expr, columns):
    """The declared type the host gives an expression of the select list
    (columns: declared types by 'NAME' and 'TABLE.NAME'), or None."""
    if _COUNT.fullmatch(expr):
        return "INTEGER"
    literal = _literal(expr)
    if literal is not None:
        return literal
    m = _AGGREGATE.fullmatch(expr)
    if m:
        inner = type_of(m.group(2), columns)
        if inner is None:
            return None
        function = m.group(1).upper()
        if function in ("MAX", "MIN"):
            return inner
        name, p, s = _numeric(inner)
        if name in ("SMALLINT", "INTEGER", "INT"):
            return "INTEGER"
        if name == "BIGINT":
            return "BIGINT"
        if name in ("DECIMAL", "DEC", "NUMERIC", "DECIMALTEXT", "NUMERICTEXT"):
            return "DECIMAL(31,%d)" % (s if function == "SUM" else 31 - p + s)
        if name in ("DOUBLE", "FLOAT", "REAL"):
            return "DOUBLE"
        return None
    return _column(expr, columns)


def declared_type(sql, name, columns=None):
    """The declared type of the result column called name (as SQLite names
    it) when the SELECT's list computes it in one of the forms above, else
    None."""
    columns = columns or {}
    for item in _select_list(sql):
        m = _ALIAS.match(item)
        expr, alias = (m.group(1), m.group(2).strip('"')) if m else (item, None)
        if (alias is not None and alias.upper() == name.upper()) or (alias is None and item == name.strip()):
            return type_of(expr, columns)
    whole = _COUNT.fullmatch(name)
    return "INTEGER" if whole is not None else None
