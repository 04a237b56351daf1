"""Scrollable cursors: an open whose cursor type (code point 0x380D) is 1, 2
or 3 keeps every row of its result in a list, and the cursor stands before
the first row (0), on a row (1..N) or after the last (N + 1).

The open's reply carries the cursor attributes (0x3814, four bytes, the
second 0xF1: scrollable) and, when the bitmap asks for it, an SQLCA whose
SQLERRD(2) is the row count.

Fetch (0x180B) with result data asked (bitmap byte 0 bit 0x04) returns the
rows after the cursor, as many as CP 0x380C asks (or 0x3834 bytes allow),
and leaves the cursor on the last one; with 0x380E orientation 8 and a row
number it returns the rows from that row on. Nothing there: class 1 / 100,
no result data, the cursor after the last row (or before the first for a
row number below 1). The block that holds the last row is class 0: a
scrollable cursor stays open.

Positioning (a fetch without result data) by 0x380E orientation: 3 onto
the last row, 4 before the first, 5 after the last, 7 relative by the u32
that follows (signed). A move that lands on no row (before the first or
after the last, or beyond) answers class 1 / 100 and leaves the cursor
before the first or after the last row.

Each request is logged as `scroll` (`kind`: fetch or position, `orientation`,
`offset`, `rows`, `position` after it, `first` row returned).
"""
from . import blocks
from . import formats
from . import sqlexec

SCROLLABLE_TYPES = (1, 2, 3)


def wanted(fields):
    return fields.get("cursor_type") in SCROLLABLE_TYPES


class ScrollCursor:
    def __init__(self, engine, sql, values=(), db=None):
        self.cols, self.rows = sqlexec.cursor_rows(engine, sql, values, db)
        self.at = 0

    def open_reply(self, want_sqlca):
        body = formats.param(0x3814, b"\x00\xF1\x00\x00")
        if want_sqlca:
            body += sqlexec.sqlca(errd2=len(self.rows))
        return 0, 0, body


def _end(conn, cursor, kind, fields, at):
    cursor.at = at
    conn.log("scroll", kind=kind, orientation=fields.get("orientation", 0), offset=fields.get("offset", 0),
             rows=0, position=cursor.at, first=0)
    return 1, 100, b""


def handle(db, conn, cursor, fields, template):
    """(class, return code, body) of a fetch or a positioning request."""
    n = len(cursor.rows)
    orientation = fields.get("orientation", 0)
    offset = fields.get("offset", 0)
    if template[0] & 0x04:
        want = blocks._rows_wanted(fields, cursor.cols, db.block_settings)
        start = offset if orientation == 8 else cursor.at + 1
        if start < 1:
            return _end(conn, cursor, "fetch", fields, 0)
        if start > n:
            return _end(conn, cursor, "fetch", fields, n + 1)
        rows = cursor.rows[start - 1:start - 1 + want]
        cursor.at = start - 1 + len(rows)
        encoded = blocks.encode_rows(cursor.cols, rows)
        conn.log("scroll", kind="fetch", orientation=orientation, offset=offset, rows=len(rows),
                 position=cursor.at, first=start)
        return 0, 0, blocks.result_data(cursor.cols, encoded)
    if orientation == 3:
        target = n if n else 1  # an empty result has no last row
    elif orientation == 4:
        cursor.at = 0
        conn.log("scroll", kind="position", orientation=4, offset=0, rows=0, position=0, first=0)
        return 0, 0, b""
    elif orientation == 5:
        return _end(conn, cursor, "position", fields, n + 1)
    elif orientation == 7:
        target = cursor.at + offset
    else:
        return 2, -1, b""
    if target < 1:
        return _end(conn, cursor, "position", fields, 0)
    if target > n:
        return _end(conn, cursor, "position", fields, n + 1)
    cursor.at = target
    conn.log("scroll", kind="position", orientation=orientation, offset=offset, rows=0, position=cursor.at,
             first=0)
    return 0, 0, b""
