"""Declared types of result columns SQLite leaves untyped.

SQLite gives an expression column of a SELECT no declared type. The host
types what it computes: a count is an INTEGER, whether the column is named
by its expression or by an alias."""
import re

# COUNT of anything (one level of parentheses inside), and the
# alias that names it, if any.
_COUNT = re.compile(r'(?is)\b(COUNT)\s*\((?:[^()]|\([^()]*\))*\)(?:\s+AS\s+("[^"]+"|[\w$#@]+))?')


def declared_type(sql, name):
    """The declared type of the result column called name (as SQLite names
    it) when the SELECT text computes it as a count, else None."""
    whole = _COUNT.fullmatch(name.strip())
    if whole is not None and whole.group(2) is None:
        return "INTEGER"
    for m in _COUNT.finditer(sql):
        if m.group(2) is not None and m.group(2).strip('"').upper() == name.upper():
            return "INTEGER"
    return None
