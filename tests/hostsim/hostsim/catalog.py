"""Host catalog requests (server ID 0xE006) on the database server's port,
answered from the database server's SQLite database in the host's own
reading of the layouts:

Request: header (20), template (20): byte 0 0x8C (reply, data format, result
data), bytes 8-11 the statement's handle twice, parameter count at 18; then
LL/CP parameters. Text parameters: CCSID (u16), length (u16), the text in
that CCSID. Request IDs:
  0x1807 columns: 0x3801 library + 0x3816 flag, 0x3802 table + 0x3817 flag,
         0x382A, 0x380C column + 0x381B flag, 0x3824 bitmap, 0x382E (00 02)
  0x1808 indexes: 0x3801 library, 0x3802 table, 0x382A, 0x380D (00 04 all,
         00 01 unique only), 0x3825 bitmap
  0x180B special columns: 0x3801 library, 0x3802 table, 0x382A, 0x3814
         (F1 nullable columns allowed), 0x3828 bitmap (bit 8: row version)
A flag byte F1 matches its name as a pattern with the host's LIKE: case
sensitive, % and _ wildcards, backslash (the CCSID's backslash byte) as the
escape; F0, or no flag byte, matches the name exactly. A library left out
means every library.

Libraries are the attached schemas of the SQLite database (main and temp
are not libraries); tables, columns and indexes come from SQLite's own
catalog (sqlite_master, PRAGMA table_info, index_list, index_info). Names
never reach SQL text: schemas and tables are found by comparing in Python
and quoted as identifiers for the PRAGMAs.

Declared types read as host types: INTEGER/INT, SMALLINT, BIGINT,
DECIMAL(p,s)/NUMERIC(p,s), FLOAT(n) (type name FLOAT, precision n bits),
DOUBLE, REAL, CHAR(n), VARCHAR(n), BINCHAR(n) (CHAR of CCSID 65535),
BINVARCHAR(n), GRAPHIC(n) and VARGRAPHIC(n) (CCSID 13488, lengths in
characters; VARGRAPHIC's type name is VARG), UGRAPHIC(n) (CCSID 1200),
DATE, TIME, TIMESTAMP(p) (type name TIMESTMP, length 7 + (p + 1) / 2, scale
p; 6 when no p), DECFLOAT(16|34), DECFLOAT4 (a 4-byte DECFLOAT), CLOB(n),
BLOB(n), BOOLEAN; any other name is sent as it stands.

The indexes reply carries names made with quotes delimited ("par", a"b as
"a""b"), as the host's catalog keeps them.

Reply (reply ID 0x2800, class and return code at template 14 and 16): the
basic data format 0x380C (one 64-byte description per field the bitmap
chose, in bit order) and result data 0x380E (formats.py). Every request is
logged as catalog_request (name, codepoints, library, table, column with
their *_hex and *_flag, bitmap, selection, nullable, layout_ok, problems,
rows).

{"cmd": "catalog", "hostile": {"mode": M, "count": N}} breaks the next N
replies: rows_beyond (row count 1000 above the rows sent), indicators_0,
indicators_4 (the indicator size), field_longer (the first field's length
past the row), short_format_ll (the format's LL cut to hide its last
description), sx_format (code point 0x3812 with 48-byte entries),
no_rows, varying_long (a varying length past its field), graphic_fake_long
(the first varying text field described as type 100, varying graphic text
counted in bytes, its first row claiming 0xD200 bytes);
{"cmd": "catalog", "clear": true} ends it. As a program it prints a reply
for a table description: python3 catalog.py '{"request": "columns", "columns":
[["A", "INTEGER", 1, null, 0]], "mode": "rows_beyond"}' (columns: name,
declared type, notnull, default, pk).
"""

import json
import re
import sqlite3
import struct
import sys
import threading

if __package__:
    from . import dbserver
    from . import formats
    from . import framing
    from . import hosttypes
else:  # run as a program
    import os
    sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    from hostsim import dbserver, formats, framing, hosttypes  # noqa: E402

SERVER_ID = 0xE006
REPLY_ID = 0x2800
COLUMNS = 0x1807
INDEXES = 0x1808
SPECIAL = 0x180B
NAMES = {COLUMNS: "columns", INDEXES: "indexes", SPECIAL: "special_columns"}
MODES = {"rows_beyond", "indicators_0", "indicators_4", "field_longer", "short_format_ll", "sx_format",
         "no_rows", "varying_long", "graphic_fake_long"}


def like(pattern, name, escape="\\"):
    """The host's LIKE: case sensitive, % any run, _ one character."""
    out = []
    i = 0
    while i < len(pattern):
        c = pattern[i]
        if c == escape and i + 1 < len(pattern):
            out.append(re.escape(pattern[i + 1]))
            i += 2
            continue
        out.append(".*" if c == "%" else "." if c == "_" else re.escape(c))
        i += 1
    return re.fullmatch("".join(out), name, re.S) is not None


_ORDINARY = re.compile(r"[A-Z$#@][A-Z0-9_$#@]*")


def delimited(name):
    """A name as the host's key and index answers carry it: an ordinary
    identifier (upper-case letters, digits, _ $ # @, not led by a digit or
    _) as it stands; a name that was made with quotes inside quotes, each
    quote of it doubled."""
    if not isinstance(name, str) or _ORDINARY.fullmatch(name):
        return name
    return '"%s"' % name.replace('"', '""')


def delimit_rows(rows, bits):
    """The rows with the name fields of the bits in delimited form."""
    return [{b: delimited(v) if b in bits else v for b, v in r.items()} for r in rows]


def matches(name, wanted):
    """wanted: None (anything), (text, pattern?)."""
    if wanted is None:
        return True
    text, pattern = wanted
    return like(text, name) if pattern else text == name


def host_type(declared):
    """(type name, length, precision, scale, radix, ccsid) of a declared type."""
    declared, ccsid = hosttypes.split_ccsid(declared)
    described = _host_type(declared)
    return described if ccsid is None else described[:5] + (ccsid,)


def _host_type(declared):
    d = (declared or "").strip().upper()
    m = re.match(r"([A-Z0-9_ ]*?)\s*(?:\((\d+)(?:\s*,\s*(\d+))?\))?$", d)
    name = (m.group(1) if m else d).strip()
    a = int(m.group(2)) if m and m.group(2) else None
    b = int(m.group(3)) if m and m.group(3) else None
    if name in ("INTEGER", "INT"):
        return "INTEGER", 4, 10, 0, 10, 0
    if name == "SMALLINT":
        return "SMALLINT", 2, 5, 0, 10, 0
    if name == "BIGINT":
        return "BIGINT", 8, 19, 0, 10, 0
    if name in ("DECIMAL", "NUMERIC", "DEC", "DECIMALTEXT", "NUMERICTEXT"):
        p = a or 5
        return ("NUMERIC" if name.startswith("NUMERIC") else "DECIMAL"), p // 2 + 1, p, b or 0, 10, 0
    if name == "FLOAT":
        p = a or 53
        return "FLOAT", 8 if p > 24 else 4, p, 0, 2, 0
    if name in ("DOUBLE", "DOUBLE PRECISION"):
        return "DOUBLE", 8, 53, 0, 2, 0
    if name == "REAL":
        return "REAL", 4, 24, 0, 2, 0
    if name in ("CHAR", "CHARACTER"):
        return "CHAR", a or 1, a or 1, 0, 0, 37
    if name == "VARCHAR":
        return "VARCHAR", a or 1, a or 1, 0, 0, 37
    if name == "BINCHAR":
        return "CHAR", a or 1, a or 1, 0, 0, 65535
    if name == "BINVARCHAR":
        return "VARCHAR", a or 1, a or 1, 0, 0, 65535
    if name == "GRAPHIC":
        return "GRAPHIC", a or 1, a or 1, 0, 0, 13488
    if name == "VARGRAPHIC":
        return "VARG", a or 1, a or 1, 0, 0, 13488
    if name == "UGRAPHIC":
        return "GRAPHIC", a or 1, a or 1, 0, 0, 1200
    if name == "DATE":
        return "DATE", 4, 10, 0, 0, 0
    if name == "TIME":
        return "TIME", 3, 8, 0, 0, 0
    if name == "TIMESTAMP":
        p = 6 if a is None else a
        return "TIMESTMP", 7 + (p + 1) // 2, 26, p, 0, 0
    if name == "DECFLOAT":
        p = a or 34
        return "DECFLOAT", 8 if p == 16 else 16, p, 0, 10, 0
    if name == "DECFLOAT4":
        return "DECFLOAT", 4, 7, 0, 10, 0
    if name == "CLOB":
        return "CLOB", a or 1048576, a or 1048576, 0, 0, 37
    if name == "BLOB":
        return "BLOB", a or 1048576, a or 1048576, 0, 0, 65535
    if name == "BOOLEAN":
        return "BOOLEAN", 1, 1, 0, 0, 0
    return name or "UNKNOWN", 4, 0, 0, 0, 0


def _int(v):
    return struct.pack(">i", v)


def _short(v):
    return struct.pack(">h", v)


class Field:
    """One field of a reply row: its description and how a value is encoded."""

    def __init__(self, kind, length, ccsid=37, nullable=False):
        self.kind = kind          # "varchar", "char", "int", "short"
        self.length = length      # characters for text, bytes for numbers
        self.ccsid = ccsid
        self.nullable = nullable

    def column(self):
        types = {"varchar": 448, "char": 452, "int": 496, "short": 500}
        width = {"varchar": self.length + 2, "char": self.length, "int": 4, "short": 2}[self.kind]
        return {"type": types[self.kind], "length": width, "ccsid": self.ccsid if self.kind in ("varchar", "char")
                else 0, "nullable": self.nullable}

    def encode(self, value, cc):
        if value is None:
            return None
        if self.kind == "int":
            return _int(value)
        if self.kind == "short":
            return _short(value)
        data = value.encode(cc) if isinstance(value, str) else bytes(value)
        if self.kind == "char":
            return data[:self.length].ljust(self.length, " ".encode(cc))
        data = data[:self.length]
        return struct.pack(">H", len(data)) + data


def name_field():
    return Field("varchar", 128)


COLUMN_FIELDS = {0: name_field, 1: lambda: Field("varchar", 254, nullable=True), 2: name_field,
                 4: name_field, 5: lambda: Field("varchar", 50, nullable=True), 6: lambda: Field("char", 18),
                 7: lambda: Field("int", 4), 8: lambda: Field("char", 1), 9: lambda: Field("int", 4),
                 10: lambda: Field("int", 4), 11: lambda: Field("int", 4), 13: lambda: Field("int", 4),
                 14: lambda: Field("int", 4), 15: lambda: Field("varchar", 2000, nullable=True)}
SPECIAL_FIELDS = {3: name_field, 4: lambda: Field("char", 18), 5: lambda: Field("int", 4),
                  6: lambda: Field("int", 4), 7: lambda: Field("short", 2), 8: lambda: Field("int", 4)}
INDEX_FIELDS = {0: name_field, 2: name_field, 3: lambda: Field("char", 1), 4: name_field, 5: name_field,
                7: name_field, 8: lambda: Field("int", 4), 9: lambda: Field("char", 1)}


INDEX_NAMES = {0, 2, 4, 5, 7}  # library, table, index library, index, column


def bits_of(bitmap):
    return [b for b in range(32) if bitmap & (0x80000000 >> b)]


def build_reply_params(fields, rows, cc, mode=None):
    """Data format and result data for rows of {bit: value}."""
    bits = sorted(fields)
    cols = [fields[b].column() for b in bits]
    encoded = [[fields[b].encode(row.get(b), cc) for b in bits] for row in rows]
    if mode == "no_rows":
        encoded = []
    if mode == "varying_long" and encoded:
        for i, b in enumerate(bits):
            if fields[b].kind == "varchar" and encoded[0][i] is not None:
                v = bytearray(encoded[0][i])
                struct.pack_into(">H", v, 0, cols[i]["length"] + 5)
                encoded[0][i] = bytes(v)
                break
    if mode == "graphic_fake_long" and encoded:
        for i, b in enumerate(bits):
            if fields[b].kind == "varchar" and encoded[0][i] is not None:
                cols[i] = dict(cols[i], type=100)
                v = bytearray(encoded[0][i])
                struct.pack_into(">H", v, 0, 0xD200)
                encoded[0][i] = bytes(v)
                break
    fmt = bytearray(formats.basic_format(cols))
    data = bytearray(formats.result_data(cols, encoded))
    if mode == "rows_beyond":
        struct.pack_into(">I", data, 10, len(encoded) + 1000)
    elif mode == "indicators_0":
        # Claims no indicators while they stand in front of the rows.
        struct.pack_into(">H", data, 14, 0)
    elif mode == "indicators_4":
        struct.pack_into(">H", data, 14, 4)
    elif mode == "field_longer":
        struct.pack_into(">I", fmt, 22 + 4, struct.unpack_from(">I", fmt, 18)[0] + 100)
    elif mode == "short_format_ll":
        fmt = fmt[:-64]
        struct.pack_into(">I", fmt, 0, len(fmt))
    elif mode == "sx_format":
        fmt = bytearray(formats.sx_format(cols))
    return bytes(fmt) + bytes(data)


def read_rows(read):
    """(rows, 0) of a catalog request's reading of SQLite, or ([], the
    SQLCODE) of the database's error that ended it: a cancel interrupts
    SQLite (-952), a view whose table was dropped names an object that is
    not there. The host answers it and the job goes on."""
    try:
        return read(), 0
    except sqlite3.Error as exc:
        from . import sqlexec  # the statement engine imports this module
        return [], sqlexec.error_of(exc)[0]


def ended_reply(conn, stream, name, code, fields):
    """The class 1 reply of a catalog request the database's error ended,
    logged as the request with `ended`."""
    conn.log("catalog_request", request_id=stream.header.request_id, name=name, layout_ok=True, problems="",
             ended=code, **fields)
    return Catalog._reply(stream, 1, code, b"")  # pylint: disable=protected-access


class Catalog:
    def __init__(self, host):
        self.host = host
        self.lock = threading.Lock()
        self.hostile = []  # [mode, count]

    def configure(self, request):
        with self.lock:
            if request.get("clear"):
                self.hostile = []
            if "hostile" in request:
                h = request["hostile"]
                if h.get("mode") not in MODES:
                    raise ValueError("unknown hostile mode %r" % h.get("mode"))
                self.hostile = [h["mode"], int(h.get("count", 1))]

    def _take_mode(self):
        with self.lock:
            if not self.hostile or self.hostile[1] == 0:
                return None
            if self.hostile[1] > 0:
                self.hostile[1] -= 1
            return self.hostile[0]

    # ---- reading the request

    def handle(self, conn, stream):
        template = bytes(stream.template)
        request_id = stream.header.request_id
        problems = []
        if len(template) != 20:
            conn.log("catalog_request", request_id=request_id, layout_ok=False, problems="template length")
            return None
        try:
            params = dbserver.items(bytes(stream.data))
        except framing.FrameError as e:
            conn.log("catalog_request", request_id=request_id, layout_ok=False, problems=str(e))
            return None
        if template[0] != 0x8C:
            problems.append("template byte 0 is %02X" % template[0])
        if template[8:10] != template[10:12]:
            problems.append("handles differ")
        count = struct.unpack_from(">H", template, 18)[0]
        if count != len(params):
            problems.append("parameter count %d, %d sent" % (count, len(params)))
        cc_default = dbserver.codec(self.host.database.ccsid)
        fields = {"codepoints": " ".join("%04X" % cp for cp, _ in params)}
        texts = {}
        values = {}
        for cp, body in params:
            if cp in (0x3801, 0x3802, 0x380C):
                if len(body) < 4 or struct.unpack_from(">H", body, 2)[0] != len(body) - 4:
                    problems.append("text %04X breaks its length" % cp)
                    continue
                ccsid = struct.unpack_from(">H", body)[0]
                raw = body[4:]
                key = {0x3801: "library", 0x3802: "table", 0x380C: "column"}[cp]
                texts[key] = raw.decode(dbserver.codec(ccsid) if ccsid in dbserver.CODECS else "cp037",
                                        errors="replace")
                fields[key] = texts[key]
                fields[key + "_hex"] = raw.hex()
                fields[key + "_ccsid"] = ccsid
            elif cp in (0x3816, 0x3817, 0x381B, 0x382A, 0x3814):
                if len(body) != 1:
                    problems.append("byte %04X has %d bytes" % (cp, len(body)))
                    continue
                key = {0x3816: "library_flag", 0x3817: "table_flag", 0x381B: "column_flag", 0x382A: "flag_382A",
                       0x3814: "nullable"}[cp]
                values[key] = body[0]
                fields[key] = "%02X" % body[0]
            elif cp in (0x3824, 0x3825, 0x3828):
                if len(body) != 4:
                    problems.append("bitmap %04X has %d bytes" % (cp, len(body)))
                    continue
                values["bitmap"] = struct.unpack(">I", body)[0]
                fields["bitmap"] = body.hex().upper()
            elif cp in (0x382E, 0x380D):
                if len(body) != 2:
                    problems.append("short %04X has %d bytes" % (cp, len(body)))
                    continue
                key = "selection" if cp == 0x380D else "short_382E"
                values[key] = struct.unpack(">H", body)[0]
                fields[key] = body.hex().upper()
            else:
                problems.append("unknown code point %04X" % cp)
        if "bitmap" not in values:
            problems.append("no bitmap")
        for key, flag in (("library", "library_flag"), ("table", "table_flag"), ("column", "column_flag")):
            if request_id == COLUMNS and (key in texts) != (flag in values):
                problems.append("%s without its flag byte or the other way" % key)

        def wanted(key, flag):
            if key not in texts:
                return None
            pattern = values.get(flag) == 0xF1 if request_id == COLUMNS else False
            return texts[key], pattern

        rows, ended = read_rows(lambda: self._rows(request_id, problems, values, wanted))
        if ended:
            return ended_reply(conn, stream, NAMES.get(request_id, "unknown"), ended, fields)
        conn.log("catalog_request", request_id=request_id, name=NAMES.get(request_id, "unknown"),
                 layout_ok=not problems, problems="; ".join(problems), rows=len(rows), **fields)
        cls, rc, body = (1, -104, b"") if problems else (0, 0, b"")
        if not problems:
            table = {COLUMNS: COLUMN_FIELDS, INDEXES: INDEX_FIELDS, SPECIAL: SPECIAL_FIELDS}.get(request_id)
            if table is None:
                cls, rc = 1, -104
            else:
                chosen = {}
                for b in bits_of(values["bitmap"]):
                    chosen[b] = table[b]() if b in table else Field("int", 4)
                body = build_reply_params(chosen, rows, cc_default, self._take_mode())
        return self._reply(stream, cls, rc, body)

    @staticmethod
    def _reply(stream, cls, rc, body):
        reply_template = bytearray(20)
        struct.pack_into(">Hi", reply_template, 14, cls & 0xFFFF, rc)
        return framing.build(SERVER_ID, REPLY_ID, bytes(reply_template), body, correlation=stream.header.correlation)

    def _rows(self, request_id, problems, values, wanted):
        rows = []
        if not problems:
            if request_id == COLUMNS:
                rows = self._columns(wanted("library", "library_flag"), wanted("table", "table_flag"),
                                     wanted("column", "column_flag"))
            elif request_id == INDEXES:
                rows = delimit_rows(self._indexes(wanted("library", None), wanted("table", None),
                                                  values.get("selection") == 1), INDEX_NAMES)
            elif request_id == SPECIAL:
                rowver = bool(values.get("bitmap", 0) & (0x80000000 >> 8))
                rows = [] if rowver else self._special(wanted("library", None), wanted("table", None),
                                                       values.get("nullable") == 0xF1)
        return rows

    # ---- the answers, from SQLite's catalog

    def _db(self):
        return self.host.database.engine

    def _libraries(self, db):
        return [name for name, _ in libraries(db, default_library(self._db()))]

    def _tables(self, db, library):
        return [name for name, _ in user_tables(db, schema_of(db, library, default_library(self._db())))]

    def _each_table(self, library, table):
        engine = self._db()
        with engine.lock:
            db = engine.db
            engine.current_schema(db)
            for lib in sorted(self._libraries(db)):
                if not matches(lib, library):
                    continue
                for t in self._tables(db, lib):
                    if matches(t, table):
                        yield db, lib, t

    @staticmethod
    def _quoted(name):
        return '"%s"' % name.replace('"', '""')

    def _schema(self, library):
        """A library's SQLite schema, quoted (the default library is the
        main database); called under the engine's lock."""
        return self._quoted(schema_of(self._db().db, library, default_library(self._db())))

    def _columns(self, library, table, column):
        rows = []
        for db, lib, t in self._each_table(library, table):
            for cid, name, declared, notnull, default, _pk in db.execute(
                    "PRAGMA %s.table_info(%s)" % (self._schema(lib), self._quoted(t))):
                if not matches(name, column):
                    continue
                tname, length, precision, scale, radix, ccsid = host_type(declared)
                rows.append({0: lib, 2: t, 4: name, 6: tname, 7: length, 8: "N" if notnull else "Y", 9: radix,
                             10: precision, 11: scale, 13: ccsid, 14: cid + 1,
                             15: "" if default is None else str(default)})
        return rows

    def _special(self, library, table, nullable_ok):
        rows = []
        for db, lib, t in self._each_table(library, table):
            info = list(db.execute("PRAGMA %s.table_info(%s)" % (self._schema(lib), self._quoted(t))))
            for _cid, name, declared, notnull, _default, pk in sorted((r for r in info if r[5]),
                                                                      key=lambda r: r[5]):
                if not notnull and not nullable_ok and pk == 0:
                    continue
                tname, length, precision, scale, _radix, _ccsid = host_type(declared)
                if tname == "TIMESTMP":
                    length = 19 if scale == 0 else 20 + scale
                rows.append({3: name, 4: tname, 5: precision, 6: length, 7: scale, 8: 0})
        return rows

    def _indexes(self, library, table, unique_only):
        rows = []
        for db, lib, t in self._each_table(library, table):
            ql = self._schema(lib)
            for _seq, index, unique, _origin, _partial in sorted(
                    db.execute("PRAGMA %s.index_list(%s)" % (ql, self._quoted(t))), key=lambda r: r[1]):
                if unique_only and not unique:
                    continue
                for seqno, _cid, name in db.execute("PRAGMA %s.index_info(%s)" % (ql, self._quoted(index))):
                    rows.append({0: lib, 2: t, 3: "U" if unique else "D", 4: lib, 5: index, 7: name,
                                 8: seqno + 1, 9: "A"})
        return rows


# Tables of the main database that stand for the host's own catalog, not a
# user's: never listed as the default library's.
HOST_TABLES = re.compile(r"(?i)^(SYSPROCS|SYSPARMS|QTQZ_\w*|sqlite_\w*)$")
DEFAULT_LIBRARY = "QGPL"


def default_library(engine):
    """The library an unqualified CREATE TABLE lands in (SQLite's main
    database): {"cmd": "catviews", "default_library": "NAME"}."""
    return getattr(engine, "default_library", None) or DEFAULT_LIBRARY


def user_tables(db, schema, kinds=("table", "view")):
    """(name, kind) of a database's tables and views, the host's own left out."""
    q = '"%s"' % schema.replace('"', '""')
    return [(name, kind) for name, kind in db.execute(
        "SELECT name, type FROM %s.sqlite_master WHERE type IN (%s) ORDER BY name" % (
            q, ", ".join("'%s'" % k for k in kinds)))
            if schema != "main" or not HOST_TABLES.match(name)]


def libraries(db, default):
    """(library, SQLite schema) of every library: each attached database,
    and the main database as the default library while it holds tables of
    its own (an attached database of the same name wins)."""
    out = [(r[1], r[1]) for r in db.execute("PRAGMA database_list") if r[1] not in ("main", "temp")]
    if all(name != default for name, _ in out) and user_tables(db, "main"):
        out.append((default, "main"))
    return out


def schema_of(db, library, default):
    """The SQLite schema of a library name."""
    for name, schema in libraries(db, default):
        if name == library:
            return schema
    return library


_STATISTICS_CALL = re.compile(r"(?is)\s*CALL\s+SYSQEV[./]SQLSTATISTICS\s*\(")


def procedure_markers(sql):
    """Declared types of the markers of a catalog procedure's CALL (library
    name, table name, the unique switch), or None for any other text."""
    if _STATISTICS_CALL.match(sql or ""):
        return ["CHAR(130)", "CHAR(128)", "SMALLINT"]
    return None


def register(host):
    catalog = Catalog(host)
    host.catalog = catalog
    host.register(SERVER_ID, catalog.handle)
    controls = getattr(host, "controls", None)
    if controls is None:
        controls = host.controls = {}
    controls["catalog"] = catalog.configure
    return catalog


def main(argv):
    """Prints the parameters of a canned reply in hexadecimal."""
    req = json.loads(argv[1])
    kind = req.get("request", "columns")
    mode = req.get("mode")
    if kind == "columns":
        bitmap = int(req.get("bitmap", "AFF70000"), 16)
        table = COLUMN_FIELDS
        rows = []
        for i, (name, declared, notnull, default, _pk) in enumerate(req.get("columns", [])):
            tname, length, precision, scale, radix, ccsid = host_type(declared)
            rows.append({0: req.get("library", "LIB1"), 2: req.get("table", "T1"), 4: name, 6: tname, 7: length,
                         8: "N" if notnull else "Y", 9: radix, 10: precision, 11: scale, 13: ccsid, 14: i + 1,
                         15: "" if default is None else str(default)})
        rows = rows * int(req.get("repeat", 1))
    elif kind == "indexes":
        bitmap = 0xBDC00000
        table = INDEX_FIELDS
        rows = [{0: "LIB1", 2: "T1", 3: u, 4: "LIB1", 5: ix, 7: c, 8: n, 9: "A"}
                for ix, u, c, n in req.get("indexes", [])] * int(req.get("repeat", 1))
    else:
        bitmap = 0x1F000000
        table = SPECIAL_FIELDS
        rows = [{3: c, 4: "INTEGER", 5: 10, 6: 4, 7: 0} for c in req.get("names", [])]
    chosen = {b: (table[b]() if b in table else Field("int", 4)) for b in bits_of(bitmap)}
    print(build_reply_params(chosen, rows, "cp037", mode).hex())


if __name__ == "__main__":
    main(sys.argv)
