"""Tables and libraries of the host's catalog: the library-list (0x1800) and
tables (0x1804) catalog requests on server ID 0xE006, and the catalog views
the driver's SQL reads (QSYS2.SYSTABLES, QSYS2.SYSCATALOGS,
SYSQEV.SQLTBLPRIV, SYSQEV.SQLCOLPRIV, under "." or "/" naming), all over
SQLite: every attached database is a library, its tables are tables (type
'T') and its views views ('V').

Requests (the host's own reading; template as catalog.py reads it):
  0x1800 libraries: 0x3801 text "*USRLIBL" (the user's library list) or a
         name or pattern, 0x3816 flag (F1: pattern), 0x381D bitmap
  0x1804 tables: 0x3801 library + 0x3816 flag, 0x3802 table + 0x3817 flag
         (each pair may be left out: every library, every table), 0x382A,
         0x3809 selection (u16), 0x3821 bitmap, 0x382D (00 02)
Field bits (bit 0 is the first byte's top bit; the reply lists the chosen
fields in bit order):
  0x1800: 0 library name (CHAR 10; a name that is not an ordinary upper-case
          identifier goes between 0x7F quotes), 1 library text (VARCHAR 50)
  0x1804: 0 library (VARCHAR 128), 1 long comment (VARCHAR 2000, nullable),
          2 table (VARCHAR 128), 3 type code (CHAR 1: T table, V view,
          A alias, M materialized), 5 table text (VARCHAR 50, nullable)
Selections (0x3809): 1 every type; 4 T/P; 5 L/V; 6 libraries QSYS*; 7
T/P/L/V; 8 T/P or QSYS*; 9 L/V or QSYS*; 10 A; 11 T/P/M; 12 L/V/M; 13 M or
QSYS*; 14 T/P/L/V/M; 15 T/P/M or QSYS*; 16 L/V/M or QSYS*; 17 M.

Each request is logged as catalog_request (name "libraries" or "tables",
library, table and their *_flag and *_hex, selection, bitmap, problems,
layout_ok, rows).

Views: before a statement that names one is described or opened, the
connection it runs on gets the libraries attached and the views as
temporary views (catalog_views logged with the libraries); LIKE is then
case sensitive, as the host's. Marker values of an open (0x381F) are bound
to the cursor's statement.

Control: {"cmd": "catviews", "usrlibl": ["QGPL", "LIB1"]} sets the user's
library list (default: the attached libraries in attach order), "texts":
{"LIB1.T1": "text"} and "comments": {...} the table texts and long
comments, "library_texts": {"LIB1": "text"}, "clear": true resets them.
"""
import re
import struct
import threading

if __package__:
    from . import catalog
    from . import dbserver
    from . import framing
    from . import params
else:  # run as a program
    import os
    import sys
    sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    from hostsim import catalog, dbserver, framing, params  # noqa: E402

SERVER_ID = 0xE006
LIBRARIES = 0x1800
TABLES = 0x1804
TYPE_CODES = {"table": "T", "view": "V"}
SELECTIONS = {1: None, 4: ("TP", False), 5: ("LV", False), 6: ("", True), 7: ("TPLV", False), 8: ("TP", True),
              9: ("LV", True), 10: ("A", False), 11: ("TPM", False), 12: ("LVM", False), 13: ("M", True),
              14: ("TPLVM", False), 15: ("TPM", True), 16: ("LVM", True), 17: ("M", False)}
VIEW_NAMES = re.compile(r"(?i)\b(QSYS2|SYSQEV)\s*[./]\s*(SYSTABLES|SYSCATALOGS|SQLTBLPRIV|SQLCOLPRIV)\b")
ORDINARY = re.compile(r"[A-Z$#@][A-Z0-9_$#@]*$")


def selected(selection, code, library):
    rule = SELECTIONS.get(selection)
    if rule is None:
        return True
    codes, system = rule
    return code in codes or (system and library.startswith("QSYS"))


class CatViews:
    def __init__(self, host):
        self.host = host
        self.lock = threading.Lock()
        self.usrlibl = None
        self.texts = {}
        self.comments = {}
        self.library_texts = {}

    def configure(self, request):
        with self.lock:
            if request.get("clear"):
                self.usrlibl, self.texts, self.comments, self.library_texts = None, {}, {}, {}
            if "usrlibl" in request:
                self.usrlibl = list(request["usrlibl"])
            if "default_library" in request:
                self._engine().default_library = request["default_library"] or catalog.DEFAULT_LIBRARY
            self.texts.update(request.get("texts", {}))
            self.comments.update(request.get("comments", {}))
            self.library_texts.update(request.get("library_texts", {}))

    # ---- the libraries and tables of SQLite

    def _engine(self):
        return self.host.database.engine

    @staticmethod
    def _attached(db):
        return [(r[1], r[2]) for r in db.execute("PRAGMA database_list") if r[1] not in ("main", "temp")]

    def _libraries(self):
        """(library, SQLite schema) of every library (catalog.libraries)."""
        engine = self._engine()
        with engine.lock:
            engine.current_schema(engine.db)
            return catalog.libraries(engine.db, catalog.default_library(engine))

    def _tables(self, schema):
        engine = self._engine()
        with engine.lock:
            return [(name, TYPE_CODES[kind]) for name, kind in catalog.user_tables(engine.db, schema)]

    # ---- requests

    def handle(self, conn, stream):
        template = bytes(stream.template)
        request_id = stream.header.request_id
        name = "libraries" if request_id == LIBRARIES else "tables"
        problems = []
        try:
            items = dbserver.items(bytes(stream.data)) if len(template) == 20 else None
        except framing.FrameError as e:
            items, problems = None, [str(e)]
        if items is None:
            conn.log("catalog_request", request_id=request_id, name=name, layout_ok=False,
                     problems="; ".join(problems) or "template length")
            return None
        if template[0] != 0x8C:
            problems.append("template byte 0 is %02X" % template[0])
        if struct.unpack_from(">H", template, 18)[0] != len(items):
            problems.append("parameter count differs")
        fields, texts, values = {"codepoints": " ".join("%04X" % cp for cp, _ in items)}, {}, {}
        expected = {LIBRARIES: {0x3801, 0x3816, 0x381D},
                    TABLES: {0x3801, 0x3816, 0x3802, 0x3817, 0x382A, 0x3809, 0x3821, 0x382D}}[request_id]
        for cp, body in items:
            body = bytes(body)
            if cp not in expected:
                problems.append("unknown code point %04X" % cp)
            elif cp in (0x3801, 0x3802):
                if len(body) < 4 or struct.unpack_from(">H", body, 2)[0] != len(body) - 4:
                    problems.append("text %04X breaks its length" % cp)
                    continue
                ccsid = struct.unpack_from(">H", body)[0]
                key = "library" if cp == 0x3801 else "table"
                texts[key] = body[4:].decode(dbserver.codec(ccsid), errors="replace")
                fields.update({key: texts[key], key + "_hex": body[4:].hex(), key + "_ccsid": ccsid})
            elif cp in (0x3816, 0x3817, 0x382A):
                if len(body) != 1:
                    problems.append("byte %04X has %d bytes" % (cp, len(body)))
                    continue
                key = {0x3816: "library_flag", 0x3817: "table_flag", 0x382A: "flag_382A"}[cp]
                values[key] = body[0]
                fields[key] = "%02X" % body[0]
            elif cp in (0x381D, 0x3821):
                if len(body) != 4:
                    problems.append("bitmap %04X has %d bytes" % (cp, len(body)))
                    continue
                values["bitmap"] = struct.unpack(">I", body)[0]
                fields["bitmap"] = body.hex().upper()
            else:  # 0x3809, 0x382D
                if len(body) != 2:
                    problems.append("short %04X has %d bytes" % (cp, len(body)))
                    continue
                key = "selection" if cp == 0x3809 else "short_382D"
                values[key] = struct.unpack(">H", body)[0]
                fields[key] = values[key] if cp == 0x3809 else body.hex().upper()
        for key in ("library", "table"):
            if (key in texts) != (key + "_flag" in values):
                problems.append("%s without its flag byte or the other way" % key)
        if "bitmap" not in values:
            problems.append("no bitmap")
        if request_id == TABLES and "selection" not in values:
            problems.append("no selection")
        rows, chosen, ended = [], {}, 0
        if not problems:
            job = self.host.database.ccsid
            if request_id == LIBRARIES:
                rows, ended = catalog.read_rows(lambda: self._library_rows(texts.get("library"),
                                                                           values.get("library_flag") == 0xF1))
                table = {0: lambda: catalog.Field("char", 10, job), 1: lambda: catalog.Field("varchar", 50, job)}
            else:
                rows, ended = catalog.read_rows(lambda: self._table_rows(self._wanted(texts, values, "library"),
                                                                         self._wanted(texts, values, "table"),
                                                                         values["selection"]))
                table = {0: lambda: catalog.Field("varchar", 128, job),
                         1: lambda: catalog.Field("varchar", 2000, job, nullable=True),
                         2: lambda: catalog.Field("varchar", 128, job), 3: lambda: catalog.Field("char", 1, job),
                         5: lambda: catalog.Field("varchar", 50, job, nullable=True)}
            chosen = {b: (table[b]() if b in table else catalog.Field("int", 4))
                      for b in catalog.bits_of(values["bitmap"])}
        if ended:
            return catalog.ended_reply(conn, stream, name, ended, fields)
        conn.log("catalog_request", request_id=request_id, name=name, layout_ok=not problems,
                 problems="; ".join(problems), rows=len(rows), **fields)
        cls, rc, body = (1, -104, b"") if problems else (0, 0, b"")
        if not problems:
            cc = dbserver.codec(self.host.database.ccsid)
            body = catalog.build_reply_params(chosen, rows, cc, self.host.catalog._take_mode())
        reply_template = bytearray(20)
        struct.pack_into(">Hi", reply_template, 14, cls & 0xFFFF, rc)
        return framing.build(SERVER_ID, 0x2800, bytes(reply_template), body, correlation=stream.header.correlation)

    @staticmethod
    def _wanted(texts, values, key):
        if key not in texts:
            return None
        return texts[key], values.get(key + "_flag") == 0xF1

    def _library_name(self, name):
        cc = dbserver.codec(self.host.database.ccsid)
        if ORDINARY.match(name):
            return name.encode(cc)
        return b"\x7f" + name.encode(cc) + b"\x7f"

    def _library_rows(self, library, pattern):
        attached = [n for n, _ in self._libraries()]
        with self.lock:
            usrlibl = self.usrlibl
            texts = dict(self.library_texts)
        if library == "*USRLIBL":
            names = list(usrlibl) if usrlibl is not None else attached
        else:
            names = [n for n in attached if catalog.matches(n, (library or "%", pattern))]
        return [{0: self._library_name(n), 1: texts.get(n, "")} for n in names]

    def _table_rows(self, library, table, selection):
        with self.lock:
            texts, comments = dict(self.texts), dict(self.comments)
        rows = []
        for lib, schema in sorted(self._libraries()):
            if not catalog.matches(lib, library):
                continue
            for name, code in self._tables(schema):
                if catalog.matches(name, table) and selected(selection, code, lib):
                    key = "%s.%s" % (lib, name)
                    rows.append({0: lib, 1: comments.get(key), 2: name, 3: code, 5: texts.get(key)})
        return rows

    # ---- the catalog views

    def ensure_views(self, db, sql):
        """Gives the SQLite connection db the libraries and the catalog
        views when the statement names one of them."""
        if not sql or not VIEW_NAMES.search(sql):
            return
        engine = self._engine()
        with engine.lock:
            libraries = self._attached(engine.db)
            rdb = self.host.database.rdb
            if db is not engine.db:
                have = {n for n, _ in self._attached(db)}
                for name, path in libraries:
                    if name not in have and path:
                        db.execute("ATTACH DATABASE ? AS %s" % _ident(name), (path,))
            with self.lock:
                texts, comments = dict(self.texts), dict(self.comments)
            # A table, not a view: the names keep their declared type
            # (VARGRAPHIC, CCSID 1200), so any name travels whole.
            rows = []
            libraries = catalog.libraries(db, catalog.default_library(engine))
            for n, schema in libraries:
                for name, kind in catalog.user_tables(db, schema):
                    key = "%s.%s" % (n, name)
                    rows.append((n, name, TYPE_CODES[kind], texts.get(key), comments.get(key), rdb))
            for view in ("SQLTBLPRIV", "SQLCOLPRIV", "SYSCATALOGS"):
                db.execute("DROP VIEW IF EXISTS temp.%s" % view)
            db.execute("DROP TABLE IF EXISTS temp.SYSTABLES")
            db.execute("CREATE TEMP TABLE SYSTABLES (DBNAME VARGRAPHIC(128), NAME VARGRAPHIC(128), \"TYPE\" CHAR(1), "
                       "TABLE_TEXT VARCHAR(50), LONG_COMMENT VARCHAR(2000), CURRENT_SERVER VARCHAR(18))")
            db.executemany("INSERT INTO temp.SYSTABLES VALUES (?, ?, ?, ?, ?, ?)", rows)
            privileges = " UNION ALL ".join("SELECT '%s' AS PRIVILEGE" % p for p in ("DELETE", "INSERT", "SELECT",
                                                                                      "UPDATE"))
            views = {
                "SYSCATALOGS": "SELECT CAST(%s AS VARCHAR(18)) AS LOCATION, CAST('Local database' AS VARCHAR(254)) "
                               "AS RDBTEXT, 'LOCAL' AS RDBTYPE, 'AVAILABLE' AS RDBASPSTAT" % _literal(rdb),
                "SQLTBLPRIV": "SELECT CAST(t.CURRENT_SERVER AS VARCHAR(128)) AS TABLE_CAT, t.DBNAME AS TABLE_SCHEM, "
                              "t.NAME AS TABLE_NAME, CAST('QSYS' AS VARCHAR(128)) AS GRANTOR, "
                              "CAST('PUBLIC' AS VARCHAR(128)) AS GRANTEE, CAST(p.PRIVILEGE AS VARCHAR(128)) AS "
                              "PRIVILEGE, CAST('NO' AS VARCHAR(3)) AS IS_GRANTABLE FROM temp.SYSTABLES t, (%s) p"
                              % privileges,
                "SQLCOLPRIV": "SELECT CAST(t.CURRENT_SERVER AS VARCHAR(128)) AS TABLE_CAT, t.DBNAME AS TABLE_SCHEM, "
                              "t.NAME AS TABLE_NAME, CAST(c.name AS VARCHAR(128)) AS COLUMN_NAME, "
                              "CAST('QSYS' AS VARCHAR(128)) AS GRANTOR, CAST('PUBLIC' AS VARCHAR(128)) AS GRANTEE, "
                              "CAST(p.PRIVILEGE AS VARCHAR(128)) AS PRIVILEGE, CAST('NO' AS VARCHAR(3)) AS "
                              "IS_GRANTABLE FROM temp.SYSTABLES t, pragma_table_info(t.NAME, t.DBNAME) c, (%s) p"
                              % privileges.replace("'DELETE'", "'REFERENCES'"),
            }
            for view, body in views.items():
                db.execute("DROP VIEW IF EXISTS temp.%s" % view)
                db.execute("CREATE TEMP VIEW %s AS %s" % (view, body))
            db.execute("PRAGMA case_sensitive_like = ON")
        return [n for n, _ in libraries]


def _ident(name):
    return '"%s"' % name.replace('"', '""')


def _literal(text):
    return "'%s'" % str(text).replace("'", "''")


def marker_types(sql):
    """The declared types of a catalog text's markers (names, compared as
    VARGRAPHIC of CCSID 1200), or None for any other text."""
    if not sql or not VIEW_NAMES.search(sql):
        return None
    return ["VARGRAPHIC(130)"] * len(params._markers(sql))


def open_values(conn, fields):
    """The marker values an open carries (0x381F), in marker order, or ()."""
    if not fields or "parameter_data" not in fields:
        return ()
    entry = conn.state.get("pm", {}).get(fields.get("pm_handle"))
    if entry is None:
        return ()
    fmt, row_length = entry
    rows = params.decode_values(fmt, row_length, bytes.fromhex(fields["parameter_data"]))
    if not rows:
        return ()
    values = [None if indicator else value for indicator, value in rows[0]]
    conn.log("open_values", values=[v if not isinstance(v, bytes) else v.hex() for v in values])
    return values


def ensure(engine, db, sql):
    """The views for a statement run on db, and on the engine's own
    connection, which describes statements kept in packages (sqlexec.py and
    blocks.py call it)."""
    from . import catprocs  # imports the statement engine's modules
    catprocs.ensure(engine, sql)
    views = getattr(engine, "catviews", None)
    if views is not None:
        views.ensure_views(db, sql)
        if db is not engine.db:
            views.ensure_views(engine.db, sql)


def register(host):
    views = CatViews(host)
    host.catviews = views
    host.database.engine.catviews = views
    host.register(SERVER_ID, views.handle, LIBRARIES)
    host.register(SERVER_ID, views.handle, TABLES)
    controls = getattr(host, "controls", None)
    if controls is None:
        controls = host.controls = {}
    controls["catviews"] = views.configure
    return views


def main(argv):
    """Prints the parameters of a canned reply in hexadecimal: {"request":
    "libraries", "names": [...]} or {"request": "tables", "bitmap": "B4000000",
    "rows": [[library, table, type code, text], ...]}, with "mode" one of
    catalog.py's hostile modes."""
    import json
    req = json.loads(argv[1])
    if req.get("request") == "libraries":
        fields = {0: catalog.Field("char", 10), 1: catalog.Field("varchar", 50)}
        rows = [{0: (n.encode("cp037") if ORDINARY.match(n) else b"\x7f" + n.encode("cp037") + b"\x7f"), 1: ""}
                for n in req.get("names", [])]
    else:
        bitmap = int(req.get("bitmap", "B4000000"), 16)
        table = {0: catalog.name_field, 1: lambda: catalog.Field("varchar", 2000, nullable=True),
                 2: catalog.name_field, 3: lambda: catalog.Field("char", 1),
                 5: lambda: catalog.Field("varchar", 50, nullable=True)}
        fields = {b: table[b]() for b in catalog.bits_of(bitmap)}
        rows = [{0: lib, 1: text, 2: name, 3: code, 5: text} for lib, name, code, text in req.get("rows", [])]
    print(catalog.build_reply_params(fields, rows, "cp037", req.get("mode")).hex())


if __name__ == "__main__":
    main(sys.argv)
