"""Result rows of open cursors, block by block, in the host's own layout.

Open and describe (0x1804) runs the statement prepared under the request
parameter block (sqlexec keeps it in conn.state["prepared"]) on SQLite and
keeps the cursor; open, describe and fetch (0x180E) also answers its first
block. Fetch (0x180B, asking for result data: bitmap byte 0 bit 0x04) answers
the next block; close (0x180A) drops the cursor.

A block holds the rows the request asks for: CP 0x380C rows, or CP 0x3834
bytes divided by the row length (at least one row). The reply of the block
that holds the last row is class 2 / return code 701 (the host closed the
cursor after it); a fetch with nothing left is class 1 / 100 with no result
data.

Result data (0x380E), offsets from its LL: row count u32 at 10, indicator
size u16 at 14 (2), column count u16 at 16, indicators (i16, -1 NULL) row
by row from 26, then the rows. Fixed rows: every field at its width.
Variable rows (reply template byte 1 bit 0x01): 8 bytes, then each value
as long as its type makes it (a varying value its prefix and bytes, a NULL
a zero prefix or a zeroed field).

Values, big-endian: INTEGER, SMALLINT, BIGINT; FLOAT/DOUBLE (IEEE); DECIMAL
packed (sign nibble C or D); NUMERIC zoned (last zone D when negative);
CHAR blank-padded and VARCHAR (u16 length) in the column's CCSID (text FOR
BIT DATA, CCSID 65535, as the bytes stored, a CHAR padded with 0x40); DATE
"YYYY-MM-DD", TIME "HH.MM.SS", TIMESTAMP "YYYY-MM-DD-HH.MM.SS.ffffff" in
CCSID 37, with all four digits of a year below 1000 (keptvalues.py); the
binary, graphic and inline LOB types as rowvalues.py lays them out.

Settings ({"cmd": "database", "blocks": {...}}): "max_rows" caps the rows
of every block (a host that sends short blocks), "variable" sends variable
rows, "no_701" ends with an empty class 1 / 100 reply instead of the 701
block, "canned_rows" N answers every fetch with the one block built first
(the same rows again) until N rows were sent, "corrupt" names a field of
every block to break ("rows": a row count past the data, "indicator_size",
"columns", "varchar_length": every VARCHAR and VARGRAPHIC value claims one
character more than its field holds).

A block whose rows SQLite cannot read (a cancel interrupts it) is the host's
error, as an open's would be: class 1 and the SQLCODE (-952 for a cancel),
and the cursor is gone.
"""
import decimal
import sqlite3
import struct

from . import catviews_tables
from . import formats
from . import jobs
from . import keptvalues
from . import lob
from . import openparams
from . import rowvalues
from . import scroll
from . import sqlexec

OPEN = 0x1804
OPEN_FETCH = 0x180E
FETCH = 0x180B
CLOSE = 0x180A


# Room for the host's 63 digits: the default context would round at 28.
_DIGITS = decimal.Context(prec=80)


def _packed(value, precision, scale, length):
    d = decimal.Decimal(str(value)).scaleb(scale, _DIGITS).to_integral_value(rounding=decimal.ROUND_DOWN)
    digits = str(abs(int(d))).zfill(2 * length - 1)[-(2 * length - 1):]
    nibbles = [int(c) for c in digits] + [0xD if d < 0 else 0xC]
    return bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, len(nibbles), 2))


def _zoned(value, precision, scale, length):
    d = decimal.Decimal(str(value)).scaleb(scale, _DIGITS).to_integral_value(rounding=decimal.ROUND_DOWN)
    digits = str(abs(int(d))).zfill(length)[-length:]
    out = bytearray(0xF0 | int(c) for c in digits)
    if d < 0:
        out[-1] = 0xD0 | (out[-1] & 0x0F)
    return bytes(out)


def _text(value, col):
    return formats.text_bytes(value, col.get("ccsid") or 37)


def encode(col, value):
    """The value's bytes as the host puts them in a row (varying values
    without padding), or None for NULL."""
    if value is None:
        return None
    t, width = col["type"], col["length"]
    if t in rowvalues.HANDLED:
        return rowvalues.encode(col, value)
    if t in formats.LOCATORS:
        binary = isinstance(value, (bytes, bytearray, memoryview))
        if t == 960 and not binary:
            raise ValueError("text in a BLOB column")  # no host's BLOB holds one
        data = bytes(value) if binary else _text(value, col)
        return struct.pack(">I", lob.keep(data, col.get("ccsid") or 37, t == 968))
    if t == 496:
        return struct.pack(">i", int(value))
    if t == 500:
        return struct.pack(">h", int(value))
    if t == 492:
        return struct.pack(">q", int(value))
    if t == 480:
        return struct.pack(">d" if width == 8 else ">f", float(value))
    if t == 484:
        return _packed(value, col["precision"], col["scale"], width)
    if t == 488:
        return _zoned(value, col["precision"], col["scale"], width)
    if t == 452:
        return _text(value, col)[:width].ljust(width, _text(" ", col))
    if t == 384:
        return keptvalues.date_text(value).encode("cp037")
    if t == 388:
        return keptvalues.time_text(value).encode("cp037")
    if t == 392:
        return sqlexec._fmt(sqlexec._parse_ts(value)).encode("cp037")
    raw = _text(value, col)[:width - 2]
    if t == 464:  # a VARGRAPHIC length counts 2-byte units
        return struct.pack(">H", len(raw) // 2) + raw
    return struct.pack(">H", len(raw)) + raw


def encode_rows(cols, rows):
    """Each row's values encoded, or the host's data mapping error (-802)
    for a value its column cannot hold (text in a number column, a text in
    a binary column read by its CCSID): a host answers it, the connection
    goes on."""
    out = []
    for row in rows:
        encoded = []
        for col, value in zip(cols, row):
            try:
                encoded.append(encode(col, value))
            except (ValueError, TypeError, LookupError, ArithmeticError, struct.error, OverflowError) as exc:
                raise sqlexec.HostError(-802, "22023", col.get("name") or "") from exc
        out.append(encoded)
    return out


def result_data(cols, rows, variable=False, corrupt=None):
    """The 0x380E parameter of encoded rows (lists of bytes or None)."""
    ind = bytearray()
    data = bytearray(8) if variable else bytearray()
    for row in rows:
        for col, value in zip(cols, row):
            ind += struct.pack(">h", -1 if value is None else 0)
            width = formats.row_field(col)
            if value is None:
                value = b"\0\0" if variable and col["type"] == 448 else bytes(width)
            if corrupt == "varchar_length" and col["type"] & ~1 in (448, 464) and not variable:
                unit = 2 if col["type"] & ~1 == 464 else 1
                value = struct.pack(">H", (width - 2) // unit + 1) + value[2:]
            data += value if variable else value[:width].ljust(width, b"\0")
    body = bytearray(20)
    count, size, columns = len(rows), 2, len(cols)
    if corrupt == "rows":
        count += 1000
    elif corrupt == "indicator_size":
        size = 4
    elif corrupt == "columns":
        columns += 3
    struct.pack_into(">IHH", body, 4, count, size, columns)
    return formats.param(0x380E, bytes(body) + bytes(ind) + bytes(data))


class Cursor:
    """A cursor of one host connection, read on that connection's own sqlite3
    connection (db): it sees the connection's uncommitted rows and nobody
    else's (sqlexec.cursor_rows)."""

    def __init__(self, engine, sql, values=(), db=None):
        self.cols, self.rows = sqlexec.cursor_rows(engine, sql, values, db)
        self.at = 0
        self.sent = 0
        self.canned = None

    def take(self, n):
        """Up to n rows and whether more follow."""
        got = self.rows[self.at:self.at + n]
        self.at += len(got)
        return got, self.at < len(self.rows)


def _rows_wanted(fields, cols, settings):
    n = fields.get("block_rows")
    if not n:
        n = max(1, (fields.get("block_bytes") or 0) // max(1, formats.row_length(cols)))
    if settings.get("max_rows"):
        n = min(n, int(settings["max_rows"]))
    return max(1, n)


def _block(db, conn, cursor, fields, want_sqlca):
    settings = db.block_settings
    n = _rows_wanted(fields, cursor.cols, settings)
    variable = bool(settings.get("variable"))
    canned_total = settings.get("canned_rows")
    if canned_total:
        if cursor.canned is None:
            rows, _ = cursor.take(n)
            encoded = encode_rows(cursor.cols, rows)
            cursor.canned = (encoded, result_data(cursor.cols, encoded, variable))
        encoded, body = cursor.canned
        left = int(canned_total) - cursor.sent
        if left <= 0 or not encoded:
            return _end(conn, want_sqlca)
        if left < len(encoded):
            encoded = encoded[:left]
            body = result_data(cursor.cols, encoded, variable)
        more = cursor.sent + len(encoded) < int(canned_total)
    else:
        rows, more = cursor.take(n)
        if not rows:
            return _end(conn, want_sqlca)
        encoded = encode_rows(cursor.cols, rows)
        body = result_data(cursor.cols, encoded, variable, settings.get("corrupt"))
    cursor.sent += len(encoded)
    if variable:
        conn.state["reply_flags"] = 0x01
    last = not more and not settings.get("no_701")
    conn.log("block", rows=len(encoded), last=last, sent=cursor.sent)
    return (2, 701, body) if last else (0, 0, body)


def _end(conn, want_sqlca):
    conn.log("block", rows=0, last=True, end=True)
    return 1, 100, sqlexec.sqlca(100, "02000") if want_sqlca else b""


def handle(db, conn, request_id, template, fields):
    """(class, return code, body) of an open, fetch or close this module
    serves, else None."""
    if fields is None or request_id not in (OPEN, OPEN_FETCH, FETCH, CLOSE):
        return None
    cursors = conn.state.setdefault("cursors", {})
    handle_no = fields["rpb_handle"]
    want_sqlca = bool(template[0] & 0x02)
    if request_id == CLOSE:
        if cursors.pop(handle_no, None) is None:
            return None
        conn.log("cursor_closed", rpb_handle=handle_no)
        return 0, 0, b""
    if request_id in (OPEN, OPEN_FETCH):
        sql = conn.state.get("prepared", {}).get(handle_no)
        if sql is None:
            return None
        try:
            scrollable = scroll.wanted(fields)
            session = db.engine.session(conn)
            catviews_tables.ensure(db.engine, session, sql)
            # Fixed-length text compares without its trailing blanks, as the host's does.
            bound = [v.rstrip(" ") if isinstance(v, str) else v for v in openparams.values(conn, fields)]
            cursors[handle_no] = (scroll.ScrollCursor(db.engine, sql, bound, session) if scrollable
                                  else Cursor(db.engine, sql, bound, session))
        except Exception as exc:  # sqlite3.Error, ValueError: the host's own error
            code, state, token, message_id, first, second = sqlexec.error_of(exc)
            conn.state["error_texts"] = (message_id, first, second)
            return 1, code, sqlexec.sqlca(code, state, token) if want_sqlca else b""
        conn.log("cursor_opened", rpb_handle=handle_no, sql=sql)
        if scrollable:
            return cursors[handle_no].open_reply(want_sqlca)
        if request_id == OPEN:
            return 0, 0, sqlexec.sqlca() if want_sqlca else b""
        return _guarded_block(db, conn, cursors, handle_no, fields, want_sqlca)
    cursor = cursors.get(handle_no)
    if cursor is not None and jobs.take_cancel(conn):
        # A cancel of this job met its cursor between fetches: the query it
        # stood for is ended, as one the cancel meets running.
        return _failed(conn, cursors, handle_no, sqlite3.OperationalError("interrupted"), want_sqlca)
    if isinstance(cursor, scroll.ScrollCursor):
        try:
            return scroll.handle(db, conn, cursor, fields, template)
        except sqlexec.HostError as exc:
            return _failed(conn, cursors, handle_no, exc, want_sqlca)
    if not template[0] & 0x04:
        return None  # a positioning request asks for no rows
    if cursor is None:
        return 1, -501, sqlexec.sqlca(-501, "24501") if want_sqlca else b""
    return _guarded_block(db, conn, cursors, handle_no, fields, want_sqlca)


def _guarded_block(db, conn, cursors, handle_no, fields, want_sqlca):
    try:
        return _block(db, conn, cursors[handle_no], fields, want_sqlca)
    except (sqlite3.Error, sqlexec.HostError) as exc:
        return _failed(conn, cursors, handle_no, exc, want_sqlca)


def _failed(conn, cursors, handle_no, exc, want_sqlca):
    """The host's error for a block it could not build; the cursor is gone."""
    cursors.pop(handle_no, None)
    code, state, token, message_id, first, second = sqlexec.error_of(exc)
    conn.state["error_texts"] = (message_id, first, second)
    conn.log("block_failed", rpb_handle=handle_no, code=code)
    return 1, code, sqlexec.sqlca(code, state, token) if want_sqlca else b""
