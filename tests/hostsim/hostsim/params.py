"""Statements run with parameter values, in the host's own reading of the
parameter-marker format (0x381E of create parameter-marker descriptor,
0x1E00) and the parameter value buffer (0x381F of execute, 0x1805).

Marker format: a 16-byte header (0, the parameter count, 0, the row
length; all big-endian), then one 64-byte entry per parameter: entry length
(64), host type (odd: nullable), length in the row, scale, precision,
CCSID, direction byte (0xF0/0xC9 in, 0xF2/0xC2 in-out, 0xF1/0xD6 out).
Each value lies at the running sum of the lengths before it.

Value buffer: 0 (u32), rows (u32), parameters (u16), indicator length
(u16, 2), 0 (u32), row length (u32); then the indicators (i16) row after
row, one per parameter; then the rows. An indicator of 0 carries a value,
-1 NULL, -5 the column's default, -7 no value at all (an INSERT takes the
default, an UPDATE leaves the column as it was).

Values become SQLite values: text in its CCSID (CHAR padded as sent,
VARCHAR by its 2-byte length, VARGRAPHIC and GRAPHIC in 2-byte units, CLOB
by its 4-byte length), binary as bytes, SMALLINT/INTEGER/BIGINT (scaled
values as exact decimal text), FLOAT of 4 or 8 bytes, packed (DECIMAL) and
zoned (NUMERIC) decimals as exact decimal text, date, time and timestamp
text as sent, BOOLEAN as 0/1.

The rows run one by one in one request; the first failing row stops the
request, and the SQLCA's SQLERRD(3) holds the rows done before it.

Column types beyond the engine's own mapping (`column_type`):
VARGRAPHIC(n) and NVARCHAR(n) are VARGRAPHIC of n characters in CCSID
1200, GRAPHIC(n) and NCHAR(n) GRAPHIC, VARBINARY(n) and BINARY(n) their
host types, BLOB and CLOB of 1 MB; DECIMALTEXT(p,s) and NUMERICTEXT(p,s)
are a DECIMAL(p,s) and a NUMERIC(p,s) whose values SQLite keeps as exact
text (a DECIMAL column would round them to 15 digits; hosttypes.py makes
every DECIMAL and NUMERIC of more than 15 digits one of them).
"""
import decimal
import re
import struct

from . import typecols

HOST_NAMES = {384: "DATE", 388: "TIME", 392: "TIMESTAMP", 404: "BLOB", 408: "CLOB", 412: "DBCLOB",
              448: "VARCHAR", 452: "CHAR", 456: "LONG VARCHAR", 464: "VARGRAPHIC", 468: "GRAPHIC",
              472: "LONG VARGRAPHIC", 480: "FLOAT", 484: "DECIMAL", 488: "NUMERIC", 492: "BIGINT",
              496: "INTEGER", 500: "SMALLINT", 904: "ROWID", 908: "VARBINARY", 912: "BINARY",
              996: "DECFLOAT", 2436: "BOOLEAN"}
DIRECTIONS = {0xF0: "in", 0xC9: "in", 0xF2: "inout", 0xC2: "inout", 0xF1: "out", 0xD6: "out"}
DEFAULT, IGNORE = -5, -7
# Host decimals run to 63 digits. Every operation on them names this
# context: the thread's own (28 digits by default) would round them.
CONTEXT = decimal.Context(prec=80)


class Locator(int):
    """The 4-byte locator a LOB marker sends; execute reads what was written
    through it (procs.py)."""


class ParamError(ValueError):
    """A format or value buffer the host cannot read."""


def codec(ccsid):
    if ccsid in (1200, 13488):
        return "utf-16-be"
    if ccsid == 1208:
        return "utf-8"
    if ccsid in (0, 65535):
        return None
    return "cp%03d" % ccsid


def column_type(declared):
    """The host description of the extra declared types, or None."""
    extra = typecols.column_type(declared)
    if extra is not None:
        return extra
    m = re.match(r"\s*(\w+)\s*(?:\((\d+)(?:\s*,\s*(\d+))?\))?", (declared or "").upper())
    if not m:
        return None
    name, a, b = m.group(1), m.group(2), m.group(3)
    n = int(a) if a else 1
    if name in ("VARGRAPHIC", "NVARCHAR"):
        return {"type": 464, "length": 2 * n + 2, "ccsid": 1200}
    if name in ("GRAPHIC", "NCHAR"):
        return {"type": 468, "length": 2 * n, "ccsid": 1200}
    if name == "VARBINARY":
        return {"type": 908, "length": n + 2, "ccsid": 65535}
    if name == "BINARY":
        return {"type": 912, "length": n, "ccsid": 65535}
    if name == "BLOB":
        return {"type": 404, "length": (int(a) if a else 1 << 20) + 4, "ccsid": 65535}
    if name == "DBCLOB":
        return {"type": 412, "length": 2 * (int(a) if a else 1 << 20) + 4, "ccsid": 1200}
    if name == "CLOB":
        return {"type": 408, "length": (int(a) if a else 1 << 20) + 4, "ccsid": 37}
    if name == "DECIMALTEXT":
        p, s = int(a or 5), int(b or 0)
        return {"type": 484, "length": p // 2 + 1, "precision": p, "scale": s}
    if name == "NUMERICTEXT":
        p, s = int(a or 5), int(b or 0)
        return {"type": 488, "length": p, "precision": p, "scale": s}
    return None


def marker_column(col):
    """A marker that meets a TIMESTAMP column is described as the host's
    TIMESTAMP(6): its entry carries the precision (26) at offset 8 and the
    fraction digits (6) at offset 10, the reverse of a decimal's order."""
    if col.get("type") == 392 and "precision" not in col and "scale" not in col:
        col["scale"], col["precision"] = 26, 6
    return col


def decode_format(body):
    """The parameters of a marker format: a list of dicts."""
    if len(body) < 16:
        raise ParamError("marker format shorter than its header")
    count, row_length = struct.unpack_from(">I", body, 4)[0], struct.unpack_from(">I", body, 12)[0]
    if len(body) != 16 + 64 * count:
        raise ParamError("marker format of %d bytes for %d parameters" % (len(body), count))
    out, at = [], 0
    for i in range(count):
        e = body[16 + 64 * i:16 + 64 * (i + 1)]
        entry_length, word, length, scale, precision, ccsid = struct.unpack_from(">HHIHHH", e, 0)
        if entry_length != 64:
            raise ParamError("entry %d has length %d" % (i + 1, entry_length))
        if any(e[15:]):
            raise ParamError("entry %d has bytes set past its direction" % (i + 1))
        if e[14] not in DIRECTIONS:
            raise ParamError("entry %d has direction %02X" % (i + 1, e[14]))
        out.append({"type": word & 0xFFFE, "nullable": bool(word & 1), "length": length, "scale": scale,
                    "precision": precision, "ccsid": ccsid, "direction": DIRECTIONS[e[14]],
                    "direction_byte": e[14], "offset": at})
        at += length
    if at != row_length:
        raise ParamError("row length %d, entries add up to %d" % (row_length, at))
    return out, row_length


def _packed(raw, scale):
    digits = "".join("%d%d" % (b >> 4, b & 15) for b in raw[:-1]) + str(raw[-1] >> 4)
    if any(b >> 4 > 9 for b in raw) or any(b & 15 > 9 for b in raw[:-1]):
        raise ParamError("packed decimal with a nibble above 9: %s" % raw.hex())
    sign = raw[-1] & 15
    if sign < 10:
        raise ParamError("packed decimal without a sign nibble: %s" % raw.hex())
    value = decimal.Decimal(int(digits)).scaleb(-scale, context=CONTEXT)
    return CONTEXT.minus(value) if sign in (0xB, 0xD) else value


def _zoned(raw, scale):
    digits = ""
    for b in raw:
        if (b & 15) > 9:
            raise ParamError("zoned decimal with a digit above 9: %s" % raw.hex())
        digits += str(b & 15)
    value = decimal.Decimal(int(digits)).scaleb(-scale, context=CONTEXT)
    return CONTEXT.minus(value) if (raw[-1] >> 4) in (0xB, 0xD) else value


def _decimal_text(value, scale):
    return str(value.quantize(decimal.Decimal(1).scaleb(-scale), context=CONTEXT)) if scale else str(int(value))


def decode_text(raw, ccsid):
    """Text of a CCSID as the host reads it (bytes for binary text)."""
    name = codec(ccsid)
    return bytes(raw) if name is None else bytes(raw).decode(name)


def decode_value(p, raw):
    """One value of a row (raw: the parameter's bytes in the row)."""
    t, n = p["type"], p["length"]
    if len(raw) != n:
        raise ParamError("value of %d bytes where %d belong" % (len(raw), n))
    if t in (448, 456, 908, 396, 904):
        k = struct.unpack_from(">H", raw)[0]
        if 2 + k > n:
            raise ParamError("VARCHAR of %d bytes in a field of %d" % (k, n))
        return decode_text(raw[2:2 + k], 65535 if t == 908 else p["ccsid"])
    if t in (464, 472):
        k = struct.unpack_from(">H", raw)[0]
        if 2 + 2 * k > n:
            raise ParamError("VARGRAPHIC of %d characters in a field of %d bytes" % (k, n))
        return decode_text(raw[2:2 + 2 * k], p["ccsid"])
    if t in (404, 408, 412):
        k = struct.unpack_from(">I", raw)[0] * (2 if t == 412 else 1)
        if 4 + k > n:
            raise ParamError("LOB of %d bytes in a field of %d" % (k, n))
        return decode_text(raw[4:4 + k], 65535 if t == 404 else p["ccsid"])
    if t in (452, 468, 384, 388, 392):
        return decode_text(raw, p["ccsid"])
    if t == 912:
        return bytes(raw)
    if t in (500, 496, 492):
        value = struct.unpack(">" + {2: "h", 4: "i", 8: "q"}[n], raw)[0]
        return value if not p["scale"] else _decimal_text(decimal.Decimal(value).scaleb(-p["scale"], context=CONTEXT),
                                                          p["scale"])
    if t == 480:
        return struct.unpack(">f" if n == 4 else ">d", raw)[0]
    if t == 484:
        return _decimal_text(_packed(raw, p["scale"]), p["scale"])
    if t == 488:
        return _decimal_text(_zoned(raw, p["scale"]), p["scale"])
    if t == 2436:
        return 1 if raw[0] else 0
    if t in (960, 964, 968):
        return Locator(struct.unpack(">I", raw[:4])[0])
    raise ParamError("no reading of host type %d" % t)


def decode_values(fmt, row_length, body):
    """The rows of a value buffer: a list of rows, each a list of
    (indicator, value) per parameter."""
    if len(body) < 20:
        raise ParamError("value buffer shorter than its header")
    rows, count, ind_length, row_len = (struct.unpack_from(">I", body, 4)[0], struct.unpack_from(">H", body, 8)[0],
                                        struct.unpack_from(">H", body, 10)[0], struct.unpack_from(">I", body, 16)[0])
    if count != len(fmt) or ind_length != 2 or row_len != row_length:
        raise ParamError("value buffer header (%d parameters, indicators of %d, rows of %d) does not match the "
                         "format (%d, 2, %d)" % (count, ind_length, row_len, len(fmt), row_length))
    if struct.unpack_from(">I", body, 0)[0] or struct.unpack_from(">I", body, 12)[0]:
        raise ParamError("value buffer header has bytes set where 0 belongs")
    expected = 20 + rows * (2 * count + row_len)
    if len(body) != expected:
        raise ParamError("value buffer of %d bytes, %d expected" % (len(body), expected))
    rows_at = 20 + 2 * count * rows
    out = []
    for r in range(rows):
        row = []
        row_bytes = body[rows_at + r * row_len:rows_at + (r + 1) * row_len]
        for i, p in enumerate(fmt):
            ind = struct.unpack_from(">h", body, 20 + 2 * (r * count + i))[0]
            if ind not in (0, -1, DEFAULT, IGNORE):
                raise ParamError("row %d parameter %d: indicator %d" % (r + 1, i + 1, ind))
            if ind == 0 and p["direction"] != "out":
                row.append((0, decode_value(p, row_bytes[p["offset"]:p["offset"] + p["length"]])))
            else:
                if ind != 0 and any(row_bytes[p["offset"]:p["offset"] + p["length"]]):
                    raise ParamError("row %d parameter %d: indicator %d with value bytes" % (r + 1, i + 1, ind))
                row.append((ind, None))
        out.append(row)
    return out


def keep_format(conn, fields, params):
    """A marker format of create parameter-marker descriptor, kept by the
    descriptor's handle."""
    body = next((b for cp, b in params if cp == 0x381E), None)
    if body is None:
        return
    try:
        fmt, row_length = decode_format(bytes(body))
    except ParamError as e:
        conn.log("param_error", stage="format", reason=str(e))
        conn.state.setdefault("pm", {})[fields["pm_handle"]] = None
        return
    conn.state.setdefault("pm", {})[fields["pm_handle"]] = (fmt, row_length)
    conn.log("param_format", pm_handle=fields["pm_handle"], count=len(fmt), row_length=row_length,
             types=",".join("%d" % (p["type"] | p["nullable"]) for p in fmt),
             lengths=",".join(str(p["length"]) for p in fmt),
             ccsids=",".join(str(p["ccsid"]) for p in fmt),
             precisions=",".join(str(p["precision"]) for p in fmt),
             scales=",".join(str(p["scale"]) for p in fmt),
             directions=",".join("%02X" % p["direction_byte"] for p in fmt))


def _markers(sql):
    """Offsets of the markers in the text (outside string literals)."""
    out, quote = [], None
    for i, c in enumerate(sql):
        if quote:
            if c == quote:
                quote = None
        elif c in "'\"":
            quote = c
        elif c == "?":
            out.append(i)
    return out


def _split_list(text):
    parts, depth, cur = [], 0, ""
    for c in text:
        if c == "," and depth == 0:
            parts.append(cur)
            cur = ""
            continue
        depth += c == "("
        depth -= c == ")"
        cur += c
    parts.append(cur)
    return parts


def shape(engine, sql, specials):
    """The statement for one row whose markers numbered in specials (0-based
    marker number: DEFAULT or IGNORE) carry no value: INSERT drops their
    columns (the default fills them), UPDATE drops an ignored assignment and
    sets a defaulted one to the column's default. Returns (sql, kept marker
    numbers)."""
    count = len(_markers(sql))
    if not specials:
        return sql, list(range(count))
    m = re.match(r"(?is)(\s*INSERT\s+INTO\s+[\w$#@/.]+\s*)\(([^)]*)\)(\s*VALUES\s*)\((.*)\)(\s*)$", sql)
    if m:
        cols, vals = _split_list(m.group(2)), _split_list(m.group(4))
        keep_cols, keep_vals, kept, number = [], [], [], 0
        for c, v in zip(cols, vals):
            markers_here = v.count("?")
            mine = list(range(number, number + markers_here))
            number += markers_here
            if any(k in specials for k in mine):
                continue
            keep_cols.append(c)
            keep_vals.append(v)
            kept += mine
        if not keep_cols:
            table = re.match(r"(?is)\s*INSERT\s+INTO\s+([\w$#@/.]+)", sql).group(1)
            return "INSERT INTO %s DEFAULT VALUES" % table, []
        return "%s(%s)%s(%s)%s" % (m.group(1), ",".join(keep_cols), m.group(3), ",".join(keep_vals),
                                   m.group(5)), kept
    m = re.match(r"(?is)(\s*UPDATE\s+([\w$#@/.]+)\s+SET\s+)(.*?)(\s+WHERE\s+.*)?$", sql)
    if m:
        table = re.sub(r".*[/.]", "", m.group(2))
        defaults = engine.defaults(table)
        parts, kept, number = [], [], 0
        for a in _split_list(m.group(3)):
            markers_here = a.count("?")
            mine = list(range(number, number + markers_here))
            number += markers_here
            special = [specials[k] for k in mine if k in specials]
            if special and special[0] == IGNORE:
                continue
            if special:
                col = a.split("=")[0].strip()
                parts.append("%s = %s" % (col, defaults.get(col.upper(), "NULL")))
                continue
            parts.append(a)
            kept += mine
        where = m.group(4) or ""
        kept += [number + i for i in range(where.count("?"))]
        if not parts:
            return None, []
        return m.group(1) + ",".join(parts) + where, kept
    return sql, [k for k in range(count) if k not in specials]


def execute(engine, conn, sql, fields, want_sqlca, sqlca, error_of):
    """Runs the prepared statement once per row of the value buffer; returns
    (class, return code, reply body)."""
    fmt_entry = conn.state.get("pm", {}).get(fields["pm_handle"])
    body = bytes.fromhex(fields["parameter_data"])
    try:
        if fmt_entry is None:
            raise ParamError("value buffer without a marker format")
        fmt, row_length = fmt_entry
        rows = decode_values(fmt, row_length, body)
    except (ParamError, ArithmeticError, UnicodeDecodeError, struct.error) as e:
        conn.log("param_error", stage="values", reason=str(e))
        return 1, -313, sqlca(-313, "07001", "") if want_sqlca else b""
    conn.log("param_values", rows=len(rows), count=len(fmt),
             first=[[_show(i, v) for i, v in row] for row in rows[:20]])
    if re.match(r"(?is)\s*CALL\b", sql):
        # A procedure has no SQLite form: the call and its values are logged.
        conn.log("sql_run", sql=sql, rows=0, simulated=True)
        return 0, 0, sqlca() if want_sqlca else b""
    done = 0
    limited = set()
    for row in rows:
        specials = {k: ind for k, (ind, _) in enumerate(row) if ind in (DEFAULT, IGNORE)}
        text, kept = shape(engine, sql, specials)
        if text is None:
            done += 1
            continue
        values = [_written(conn, row[k][1]) for k in kept]
        try:
            engine.run_params(text, values, engine.session(conn),
                              commit=conn.state.get("host_autocommit") is None, limited=limited)
        except Exception as exc:  # noqa: BLE001 - every SQLite failure is the host's error
            code, state, token, message_id, first, second = error_of(exc)
            conn.state["error_texts"] = (message_id, first, second)
            conn.log("sql_error", sqlite=str(exc), sqlcode=code, sqlstate=state, row=done + 1)
            return 1, code, sqlca(code, state, token, done) if want_sqlca else b""
        done += 1
    conn.log("sql_run", sql=sql, rows=done, parameter_rows=len(rows))
    changed = engine.last_changes
    if len(rows) == 1 and re.match(r"(?is)\s*(DELETE|UPDATE)\b", sql) and changed == 0:
        return 1, 100, sqlca(100, "02000", "", 0) if want_sqlca else b""
    count = changed if len(rows) == 1 else done
    return 0, 0, sqlca(0, "00000", "", count) if want_sqlca else b""


def _written(conn, value):
    if not isinstance(value, Locator):
        return value
    from . import procs  # procs reads this module: imported when first needed
    return procs.locator_value(conn, int(value))


def _show(indicator, value):
    if indicator:
        return {DEFAULT: "DEFAULT", IGNORE: "IGNORE", -1: None}[indicator]
    if isinstance(value, bytes):
        return "x'" + value.hex() + "'"
    return value
