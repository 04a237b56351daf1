"""SQL on the database server, answered from SQLite: prepare and describe
(0x1803), execute immediate (0x1806, 0x1809) and execute (0x1805) of a
prepared statement, with the SQLCA and host message texts of their errors.

The SQL the client sends is the host's dialect; before SQLite sees it, a
few shims turn it into SQLite's: library-qualified table names (LIB/TABLE
and LIB.TABLE after FROM, INTO, UPDATE, JOIN, TABLE) lose their library;
strip(x, t) becomes rtrim(x); timestamp(a) + (n) unit becomes
tqz_tsadd(a, n, unit); timestampdiff(code, char(timestamp(b) -
timestamp(a))) becomes tqz_tsdiff(code, b, a); timestamp(x) reads a host
timestamp text ("2024-02-29-10.11.12.000000") or an ISO one. The functions
work with Python's datetime.

Descriptions: a SELECT's data format (0x380C, basic) comes from the
declared types of a temporary view over the statement (markers as NULL);
the parameter-marker format (0x3813, SX) gives each marker the type of the
column it meets (INSERT ... (c1, c2) VALUES (?, ?), or c op ?; an INSERT's,
UPDATE's or DELETE's columns are those of its own table, a qualified
column's those of the table that qualifies it, quoted names as they
stand), else VARCHAR(254). Literals of more than 15 digits, dates and
years below 1000 are kept as the host keeps them (keptvalues.py).

SQLCA (0x3807, 142 bytes from the LL, when bitmap byte 0 bit 0x02 asks):
"SQLCA   " in CCSID 37, length 136, SQLCODE (i32 at 18), SQLERRML and
SQLERRMC (the error's token), SQLERRP "QSQLITE ", SQLERRD(1..6) at 102
(SQLERRD(3), the rows done, at 110), SQLWARN (11), SQLSTATE (5, at 137).
SQL errors reply class 1 with the SQLCODE as return code (+100 too) and
keep "SQL%04d" with first- and second-level texts for 0x1F00.

Packages (0x180F): the first create of a library and name succeeds, each
later one is class 1 / -601 (it exists), for every connection of the instance.

Setup: {"cmd": "database", "sql": ["CREATE TABLE ...", ...]} runs
statements; every instance has one SQLite database (a file of its own in a
temporary folder, or the file of {"cmd": "sqlite", "db": ...}) shared by its
connections. Each host connection runs everything it asks for -- execute
immediate, execute, and the cursors its opens read (blocks.py, scroll.py) --
on its own sqlite3 connection to that file (sqlsession.py), the one its
commit and rollback act on: while the connection's autocommit is off
(set-server-attributes, connattrs.py) its changes stay in its transaction,
visible to its own statements and cursors and to no other connection; while
nothing has said either way, each statement is committed as it runs.

The file is in write-ahead-log mode, so readers never wait for a writer. A
writer that needs what another connection's open transaction holds waits
for it at most the lock wait ({"cmd": "database", "lock_wait_ms": N},
5000 by default) and then fails as a host's record lock wait does: class 1,
SQL0913 (-913, SQLSTATE 57033).
"""
import datetime
import math
import os
import re
import sqlite3
import struct
import threading
import time

from . import catviews_tables
from . import formats
from . import hosttypes
from . import jobs
from . import keptvalues
from . import lobresults
from . import mixedcodecs
from . import params
from . import sqlprocs
from . import untyped

SQLITE_ERRORS = [  # (pattern in SQLite's message, SQLCODE, SQLSTATE, first-level text)
    ("no such table", -204, "42704", "%s in *LIBL type *FILE not found."),
    ("no such view", -204, "42704", "%s in *LIBL type *FILE not found."),
    ("no such index", -204, "42704", "%s in *LIBL type *FILE not found."),
    ("no such trigger", -204, "42704", "%s in *LIBL type *FILE not found."),
    ("unknown database", -204, "42704", "%s in *LIBL type *LIB not found."),
    ("no such column", -206, "42703", "Column or global variable %s not found."),
    ("no such function", -204, "42704", "%s in *LIBL type *N not found."),
    ("wrong number of arguments to function", -170, "42605", "Number of arguments for function %s not valid."),
    ("ambiguous column name", -203, "42702", "Column or global variable %s ambiguous."),
    ("misuse of aggregate", -120, "42903", "Use of aggregate function %s not valid."),
    ("values were supplied", -117, "42802", "Statement inserts wrong number of values (%s)."),
    ("syntax error", -104, "42601", "Token %s was not valid."),
    ("incomplete input", -104, "42601", "Token %s was not valid."),
    ("unrecognized token", -104, "42601", "Token %s was not valid."),
    # More than one statement in one text: the host reads past the first
    # and finds a token that cannot follow.
    ("one statement at a time", -104, "42601", "Token %s was not valid."),
    ("UNIQUE constraint failed", -803, "23505", "Duplicate key value specified for %s."),
    ("NOT NULL constraint failed", -407, "23502", "Null values not allowed in column or variable %s."),
    ("FOREIGN KEY constraint failed", -530, "23503", "Operation not allowed by referential constraint %s."),
    ("CHECK constraint failed", -545, "23513", "Operation not allowed by check constraint %s."),
    ("already exists", -601, "42710", "%s already exists."),
    # A value a scalar function cannot read (a date that is none, say).
    ("user-defined function raised exception", -802, "22023", "Data conversion or data mapping error (%s)."),
    ("interrupted", -952, "57014", "Processing of the SQL statement ended by a cancel (%s)."),
    # Another connection's open transaction holds what the statement needs and
    # the lock wait ran out, as a host's record lock wait ends.
    ("database is locked", -913, "57033", "Row or object %s in use."),
    ("database table is locked", -913, "57033", "Row or object %s in use."),
]
SECOND_LEVEL = "Cause . . . . . :   The host could not run the statement: %s. Recovery  . . . :   Correct it."

# Statements SQLite has no form of: prepared unchecked, run as successes.
NOT_SQLITE = re.compile(r"(?is)\s*(CALL|CONNECT|DISCONNECT|RELEASE|SET\s+CONNECTION)\b")

UNITS = {"microseconds": "microseconds", "seconds": "seconds", "minutes": "minutes", "hours": "hours",
         "days": "days", "months": "months", "years": "years"}


def _parse_ts(text):
    if text is None:
        return None
    t = str(text).strip()
    m = re.match(r"(\d{4})-(\d{2})-(\d{2})(?:[- T](\d{2})[.:](\d{2})[.:](\d{2})(?:\.(\d{1,12}))?)?$", t)
    if not m:
        raise ValueError("not a timestamp: %r" % t)
    y, mo, d, h, mi, s, f = m.groups()
    micro = int((f or "0")[:6].ljust(6, "0"))
    return datetime.datetime(int(y), int(mo), int(d), int(h or 0), int(mi or 0), int(s or 0), micro)


def _fmt(ts):
    # strftime's %Y writes year 1 as "1": the host writes all four digits.
    return "%04d-%02d-%02d-%02d.%02d.%02d.%06d" % (ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second,
                                                   ts.microsecond)


def _add_months(ts, n):
    months = ts.year * 12 + ts.month - 1 + n
    year, month = divmod(months, 12)
    day = min(ts.day, [31, 29 if year % 4 == 0 and (year % 100 or year % 400 == 0) else 28, 31, 30, 31, 30,
                       31, 31, 30, 31, 30, 31][month])
    return ts.replace(year=year, month=month + 1, day=day)


def tsadd(ts, n, unit):
    t = _parse_ts(ts)
    n = int(n)
    if unit in ("months", "years"):
        return _fmt(_add_months(t, n * (12 if unit == "years" else 1)))
    return _fmt(t + datetime.timedelta(**{unit: n}))


def tsdiff(code, later, earlier):
    b, a = _parse_ts(later), _parse_ts(earlier)
    delta = b - a
    micro = delta.days * 86400 * 10 ** 6 + delta.seconds * 10 ** 6 + delta.microseconds
    months = (b.year - a.year) * 12 + b.month - a.month - (1 if (b.day, b.time()) < (a.day, a.time()) else 0)
    per = {1: 1, 2: 10 ** 6, 4: 60 * 10 ** 6, 8: 3600 * 10 ** 6, 16: 86400 * 10 ** 6, 32: 7 * 86400 * 10 ** 6}
    code = int(code)
    if code in per:
        return int(micro / per[code])
    return {64: months, 128: int(months / 3), 256: int(months / 12)}.get(code)


def translate(sql):
    """The host's SQL in SQLite's dialect (see the module's docstring); a
    column type the host does not have raises HostError (hosttypes.py)."""
    try:
        sql = hosttypes.host_columns(sql)
    except hosttypes.Refused as refused:
        raise HostError(refused.code, refused.state, refused.token) from None
    sql = keptvalues.exact_literals(sql)
    s = re.sub(r"(?i)\b(FROM|INTO|UPDATE|JOIN|TABLE)\s+[A-Za-z_][\w$#@]*[/.]([A-Za-z_][\w$#@]*|\"(?:[^\"]|\"\")*\")",
               r"\1 \2", sql)
    s = re.sub(r"(?is)\s+FOR\s+FETCH\s+ONLY(\s+WITH\s+NC)?\s*$", " ", s)
    s = re.sub(r"strip\(((?:[^()]|\([^()]*\))*?), t\)", r"rtrim(\1)", s)
    s = re.sub(r"timestampdiff\((-?\d+), char\(timestamp\(((?:[^()]|\([^()]*\))*)\) - "
               r"timestamp\(((?:[^()]|\([^()]*\))*)\)\)\)", r"tqz_tsdiff(\1, \2, \3)", s)
    s = re.sub(r"timestamp\(((?:[^()]|\([^()]*\))*)\) \+ \(((?:[^()]|\([^()]*\))*?)\) "
               r"(microseconds|seconds|minutes|hours|days|months|years)", r"tqz_tsadd(\1, \2, '\3')", s)
    s = re.sub(r"\btimestamp\(", "tqz_timestamp(", s)
    # A date cast keeps the date (SQLite's CAST would read a number), and a
    # typed literal is its text.
    s = re.sub(r"(?is)\bCAST\s*\(((?:[^()]|\([^()]*\))*?)\s+AS\s+DATE\s*\)", r"tqz_date(\1)", s)
    s = re.sub(r"(?i)\b(?:DATE|TIME|TIMESTAMP)\s+('[^']*')", r"\1", s)
    # LEFT and RIGHT are join words to SQLite.
    s = re.sub(r"(?i)\b(LEFT|RIGHT)\s*\(", lambda m: "tqz_%s(" % m.group(1).lower(), s)
    # A read-only clause at the end (with its isolation) has no SQLite form.
    s = re.sub(r"(?is)\s+FOR\s+(?:FETCH|READ)\s+ONLY(?:\s+WITH\s+NC)?\s*$", " ", s)
    return s


def _column_type(declared):
    """Host column description of an SQLite declared type."""
    declared, ccsid = hosttypes.split_ccsid(declared)
    col = _declared_column(declared)
    if ccsid is not None:
        col["ccsid"] = ccsid
    return col


def _declared_column(declared):
    extra = params.column_type(declared)
    if extra is not None:
        return extra
    d = (declared or "").upper()
    m = re.match(r"(\w+)\s*(?:\((\d+)(?:\s*,\s*(\d+))?\))?", d)
    name, a, b = (m.group(1), m.group(2), m.group(3)) if m else ("", None, None)
    if name in ("INTEGER", "INT"):
        return {"type": 496, "length": 4}
    if name == "SMALLINT":
        return {"type": 500, "length": 2}
    if name == "BIGINT":
        return {"type": 492, "length": 8}
    if name == "DOUBLE" or name == "FLOAT" and int(a or 53) > 24:
        return {"type": 480, "length": 8}
    if name == "FLOAT":
        return {"type": 480, "length": 4}
    if name == "REAL":
        return {"type": 480, "length": 4}
    if name in ("DECIMAL", "DEC"):
        p, s = int(a or 5), int(b or 0)
        return {"type": 484, "length": p // 2 + 1, "precision": p, "scale": s}
    if name == "NUMERIC":
        p, s = int(a or 5), int(b or 0)
        return {"type": 488, "length": p, "precision": p, "scale": s}
    if name == "CHAR" or name == "CHARACTER":
        return {"type": 452, "length": int(a or 1), "ccsid": 37}
    if name == "DATE":
        return {"type": 384, "length": 10, "ccsid": 37}
    if name == "TIME":
        return {"type": 388, "length": 8, "ccsid": 37}
    if name == "TIMESTAMP":
        return {"type": 392, "length": 26, "ccsid": 37}
    if name == "CLOB":  # served by locator (lob.py)
        return {"type": 964, "length": 4, "ccsid": 37, "lob_max": int(a or 1048576)}
    # A type the host has no name for (TEXT(n), say) keeps its length.
    n = int(a) if a else 254
    return {"type": 448, "length": n + 2, "ccsid": 37}


def _nulls(function):
    """The function of a scalar: NULL in any argument gives NULL."""
    def run(*args):
        return None if any(a is None for a in args) else function(*args)
    return run


def _date_part(part):
    def run(value):
        t = _parse_ts(value)
        return {"year": t.year, "month": t.month, "day": t.day, "hour": t.hour, "minute": t.minute,
                "second": t.second, "dayofweek": t.isoweekday() % 7 + 1, "dayofyear": t.timetuple().tm_yday,
                "quarter": (t.month - 1) // 3 + 1, "week": int(t.strftime("%U")) + 1,
                "monthname": t.strftime("%B"), "dayname": t.strftime("%A")}[part]
    return _nulls(run)


def _date_text(value):
    """A date value as the host shows it (CAST(x AS DATE), DATE(x))."""
    return _fmt(_parse_ts(value))[:10]


def _locate(needle, haystack, start=1):
    return str(haystack).find(str(needle), max(int(start), 1) - 1) + 1


# The host's scalar functions a {fn} escape leaves as written (and a few
# more of its own), with the host's meaning; SQLite knows the rest.
SCALARS = {
    ("ucase", 1): lambda v: str(v).upper(), ("lcase", 1): lambda v: str(v).lower(),
    ("tqz_left", 2): lambda v, n: str(v)[:max(int(n), 0)],
    ("tqz_right", 2): lambda v, n: str(v)[len(str(v)) - max(int(n), 0):] if int(n) > 0 else "",
    ("locate", 2): _locate, ("locate", 3): _locate,
    ("repeat", 2): lambda v, n: str(v) * max(int(n), 0), ("space", 1): lambda n: " " * max(int(n), 0),
    ("mod", 2): lambda a, b: int(a) % int(b) if int(a) >= 0 else -(-int(a) % int(b)),
    ("ceiling", 1): lambda v: math.ceil(v), ("floor", 1): lambda v: math.floor(v),
    ("power", 2): lambda a, b: a ** b, ("sqrt", 1): math.sqrt, ("exp", 1): math.exp,
    ("log10", 1): math.log10, ("sign", 1): lambda v: (v > 0) - (v < 0),
    ("truncate", 2): lambda v, n: math.trunc(v * 10 ** int(n)) / 10 ** int(n),
    ("date", 1): _date_text, ("tqz_date", 1): _date_text,
    ("ln", 1): math.log,
}
for _part in ("year", "month", "day", "hour", "minute", "second", "dayofweek", "dayofyear", "quarter", "week",
              "monthname", "dayname"):
    SCALARS[(_part, 1)] = _date_part(_part)
SCALARS[("dayofmonth", 1)] = _date_part("day")


def _sleep(milliseconds):
    """TQZ_SLEEP(ms): sleeps (at most a second a call) and answers 0. A test
    makes a statement run as long as it needs with one call a row; a cancel
    ends it between two calls."""
    time.sleep(min(max(float(milliseconds), 0.0), 1000.0) / 1000.0)
    return 0


def add_functions(db, rdb=lambda: "HOSTDB", user=lambda: "QUSER"):
    """The shims' functions on one sqlite3 connection (rdb and user: what
    DATABASE() and USER() answer, asked when called)."""
    db.create_function("tqz_tsadd", 3, tsadd)
    db.create_function("tqz_tsdiff", 3, tsdiff)
    db.create_function("tqz_timestamp", 1, lambda t: None if t is None else _fmt(_parse_ts(t)))
    db.create_function("char", 1, lambda v: None if v is None else str(v))
    db.create_function("varchar", 2, lambda v, n: None if v is None else str(v)[:int(n)])
    db.create_function("tqz_mixed_length", 2,
                       lambda v, ccsid: None if v is None else len(str(v).encode("cp%d" % ccsid, "replace")),
                       deterministic=True)
    for (name, count), function in SCALARS.items():
        db.create_function(name, count, _nulls(function), deterministic=True)
    db.create_function("concat", 2, lambda a, b: None if a is None or b is None else str(a) + str(b))
    db.create_function("curdate", 0, lambda: datetime.date.today().isoformat())
    db.create_function("curtime", 0, lambda: datetime.datetime.now().strftime("%H.%M.%S"))
    db.create_function("now", 0, lambda: _fmt(datetime.datetime.now()))
    db.create_function("database", 0, rdb)
    db.create_function("user", 0, user)
    db.create_function("tqz_sleep", 1, _sleep)
    keptvalues.add_to(db)


class SqlEngine:
    def __init__(self, path=None):
        self.lock = threading.Lock()
        self._folder = None
        if path is None:
            import tempfile
            import weakref
            self._folder = tempfile.TemporaryDirectory(prefix="hostsim-db-")
            weakref.finalize(self, self._folder.cleanup)
            path = os.path.join(self._folder.name, "host.sqlite3")
        self.path = path
        self.lock_wait = 5.0  # seconds a writer waits for another connection's transaction
        self.db = self._open(path)
        self._sessions = []  # each host connection's sqlite3 connection, for the progress handler
        self.packages = set()
        self.default_library = "QGPL"  # the library of the main database (catalog.py)
        self.rdb = "HOSTDB"  # the database's name (DATABASE()), as the server attributes give it
        self.last_changes = 0
        self.progress_handler = None  # (function, instructions): set on every connection (cancel.py)
        self.package_statements = {}  # (library, name): [(statement name, text, SQLDA)]

    def _open(self, path, isolation_level=None):
        db = sqlite3.connect(path, check_same_thread=False, isolation_level=isolation_level,
                             timeout=self.lock_wait)
        if path != ":memory:" and isolation_level is None:
            # Kept in the file: every later connection to it reads without
            # waiting for a writer (and a writer for no reader).
            db.execute("PRAGMA journal_mode=WAL")
        add_functions(db, lambda: self.rdb)
        return db

    def set_lock_wait(self, milliseconds):
        with self.lock:
            self.lock_wait = max(0, int(milliseconds)) / 1000.0

    def set_progress_handler(self, handler, instructions):
        """A handler every connection runs, the engine's own and each host
        connection's, present and future (a cancel ends whichever runs)."""
        with self.lock:
            self.progress_handler = (handler, instructions)
            self.db.set_progress_handler(handler, instructions)
            for db in self._sessions:
                try:
                    db.set_progress_handler(handler, instructions)
                except sqlite3.ProgrammingError:  # closed with its host connection
                    pass

    def use_file(self, path):
        """Every connection opened from now on, and the set-up statements,
        use this file."""
        with self.lock:
            old = self.db
            self.path = path
            self.db = self._open(path)
            if self.progress_handler is not None:
                self.db.set_progress_handler(*self.progress_handler)
        old.close()

    def open_session(self):
        """A host connection's own sqlite3 connection to the database;
        Python's sqlite3 opens a transaction before its first change."""
        with self.lock:
            path = self.path
            handler = self.progress_handler
        db = self._open(path, isolation_level="")
        if handler is not None:
            db.set_progress_handler(*handler)
        with self.lock:
            self._sessions.append(db)
        return db

    def session(self, conn):
        """The host connection's sqlite3 connection, opened on first use, in
        the autocommit mode its set-server-attributes asked for
        (conn.state["host_autocommit"]: True, False, or None when not said:
        transactions as Python's sqlite3 opens them). Turning autocommit on
        commits what was pending, as the host does."""
        db = conn.state.get("sqlite")
        if db is None:
            db = self.open_session()
            db.create_function("user", 0, lambda: conn.state.get("user") or "QUSER")
            conn.state["sqlite"] = db
        wanted = None if conn.state.get("host_autocommit") else ""
        if db.isolation_level != wanted:
            db.isolation_level = wanted
        return db

    def setup(self, statements):
        """Runs a test's statements; column types are read as the host's
        (CLOB(1M), CCSID 1208), and other names left for SQLite."""
        with self.lock:
            for sql in statements:
                self.db.execute(keptvalues.exact_literals(hosttypes.host_columns(sql, setup=True)))

    # ---- descriptions

    @staticmethod
    def current_schema(db):
        current_schema(db)

    def _on(self, db):
        """The connection a call runs on and the lock it takes: a host
        connection's own (used by its thread alone) or the engine's."""
        return (db, _NoLock()) if db is not None else (self.db, self.lock)

    def describe(self, sql, db=None):
        """Result columns of a SELECT as host column descriptions."""
        view_sql = re.sub(r"\?", "NULL", translate(sql))
        db, lock = self._on(db)
        with lock:
            current_schema(db)
            db.execute("DROP VIEW IF EXISTS temp._tqz_describe")
            db.execute("CREATE TEMP VIEW _tqz_describe AS " + view_sql)
            try:
                info = db.execute("PRAGMA temp.table_info(_tqz_describe)").fetchall()
            finally:
                db.execute("DROP VIEW IF EXISTS temp._tqz_describe")
        # An expression column has no declared type in SQLite: a CAST names it.
        casts = {m.group(2).upper(): m.group(1) for m in re.finditer(
            r"(?is)\bAS\s+(\w+(?:\s*\(\d+(?:\s*,\s*\d+)?\))?)\s*\)\s+AS\s+([\w$#@]+)", sql)}
        cols = []
        computed = None
        for _, name, declared, _, _, _ in info:
            if not declared and not casts.get(name.upper()) and computed is None:
                computed = self._column_types(db)
            declared = declared or casts.get(name.upper()) or untyped.declared_type(sql, name, computed)
            col = lobresults.result_column(_column_type(declared))
            col["name"] = name.upper()
            col["nullable"] = True
            cols.append(col)
        return cols

    def _column_types(self, db=None):
        out = {}
        db, lock = self._on(db)
        with lock:
            for _, schema, _ in db.execute("PRAGMA database_list").fetchall():
                if schema == "temp":
                    continue
                tables = [r[0] for r in db.execute("SELECT name FROM %s.sqlite_master WHERE type = 'table'"
                                                   % _quoted(schema))]
                for t in tables:
                    for _, name, declared, _, _, _ in db.execute("PRAGMA %s.table_info(%s)" % (_quoted(schema),
                                                                                               _quoted(t))):
                        out.setdefault(name.upper(), declared)
                        out.setdefault(t.upper() + "." + name.upper(), declared)
        return out

    def _table_columns(self, table, db=None):
        """(name, declared type) of each column of the table, from the first
        library that has it."""
        db, lock = self._on(db)
        with lock:
            for _, schema, _ in db.execute("PRAGMA database_list").fetchall():
                info = db.execute("PRAGMA %s.table_info(%s)" % (_quoted(schema), _quoted(table))).fetchall()
                if info:
                    return [(r[1], r[2]) for r in info]
        return []

    def markers(self, sql, db=None):
        """Each marker's description: the column it meets (met_columns),
        else VARCHAR."""
        from . import catalog  # the catalog procedures describe their own parameters
        described = catalog.procedure_markers(sql)
        if described is None and getattr(self, "catnames", None) is not None:
            described = self.catnames.marker_types(sql)  # catnames.py: names under a Unicode job
        if described is not None:
            return [dict(_column_type(t), direction="I", nullable=True) for t in described]
        cols = []
        for _, declared in self.met_columns(sql, db):
            col = params.marker_column(_column_type(declared or "VARCHAR(254)"))
            col["direction"] = "I"
            col["nullable"] = True
            cols.append(col)
        return cols

    def met_columns(self, sql, db=None):
        """(name, declared type) of the column each marker meets, (None,
        None) for a marker that meets none: an INSERT's column list, or
        without one the table's columns in order; else the column a marker
        is assigned to or compared with. A name is that of the table that
        qualifies it or that the statement names (INSERT, UPDATE, DELETE),
        before any other table's with the same name; a quoted name keeps
        its case, another is read in upper case."""
        named = _NAMED.match(sql)
        own = self._table_columns(_host_name(named.group(1)), db) if named else []
        others = []

        def declared(name, columns):
            for exact in (True, False):
                for column, column_type in columns:
                    if column == name if exact else column.upper() == name.upper():
                        return column_type
            if not others:
                others.append(self._column_types(db))
            return others[0].get(name.upper())

        m = re.search(r'(?is)INSERT\s+INTO\s+(?:(?:%s)\s*[/.]\s*)?(?:%s)\s*\(((?:[^)"]|"(?:[^"]|"")*")*)\)\s*'
                      r"VALUES\s*\(([^)]*)\)" % (_NAME, _NAME), sql)
        bare = re.search(r"(?is)INSERT\s+INTO\s+(?:(?:%s)\s*[/.]\s*)?(?:%s)\s*VALUES\s*\(([^)]*)\)" % (_NAME, _NAME),
                         sql)
        if m:
            names = [_host_name(c) for c in re.findall(_NAME, m.group(1))]
            values = [v.strip() for v in m.group(2).split(",")]
            met = [names[i] if i < len(names) else None for i, v in enumerate(values) if v == "?"]
            return [(name, declared(name, own) if name else None) for name in met]
        if bare:
            # Without a column list the values meet the table's columns in order.
            values = [v.strip() for v in bare.group(1).split(",")]
            return [own[i] if i < len(own) else (None, None) for i, v in enumerate(values) if v == "?"]
        out = []
        for q in re.finditer(r"\?", sql):
            before = re.search(r"(?:(%s)\s*\.\s*)?(%s)\s*(?:=|<>|<=|>=|<|>|LIKE)\s*$" % (_NAME, _NAME),
                               sql[:q.start()], re.I)
            if before is None:
                out.append((None, None))
                continue
            name = _host_name(before.group(2))
            qualified = self._table_columns(_host_name(before.group(1)), db) if before.group(1) else []
            out.append((name, declared(name, qualified or own)))
        return out

    def query(self, sql):
        """Rows of a query for a test; bytes as hexadecimal text."""
        with self.lock:
            return [[v.hex() if isinstance(v, bytes) else v for v in row] for row in self.db.execute(sql)]

    def run_params(self, sql, values, db=None, commit=False, limited=None):
        """Runs a statement with marker values (params.py: one row). limited:
        the texts whose limits this connection already checks (a set the
        caller keeps for the rows of one execute), so that a block of rows
        sets the triggers up once."""
        db, lock = self._on(db)
        with lock:
            # A failing statement undoes only itself: what the rows before it
            # did is committed all the same when the connection commits each.
            try:
                if limited is None or sql not in limited:
                    with jobs.holding():  # the host's own set-up: a cancel waits for the statement
                        limits(db, translate(sql))
                    if limited is not None:
                        limited.add(sql)

                def execute():
                    try:
                        db.execute(translate(sql), values)
                    except sqlite3.Error as exc:
                        m = _LIMIT.search(str(exc))
                        if m is None:
                            raise
                        # A marker's value: the host names it a parameter's conversion
                        # error, but for a date string that is none.
                        code = int(m.group(1))
                        code = code if code in (keptvalues.DATE_SYNTAX, keptvalues.DATE_VALUE) else -302
                        raise HostError(code, m.group(2), m.group(3)) from None
                    with jobs.holding():
                        return db.execute("SELECT changes()").fetchone()[0]

                self.last_changes = one_statement(db, sql, execute)
            finally:
                with jobs.holding():
                    if commit and db.in_transaction:
                        db.commit()

    def defaults(self, table, db=None):
        """The declared defaults of a table's columns, by upper-case name."""
        db, lock = self._on(db)
        with lock:
            return {name.upper(): default for _, name, _, _, default, _ in
                    db.execute("PRAGMA table_info(%s)" % table) if default is not None}

    def run(self, sql, db=None, commit=False):
        """Runs a statement; (rows done, the first row of a SELECT or None).
        With commit, the connection's change is committed at once."""
        db, lock = self._on(db)
        with lock:
            try:
                with jobs.holding():  # the host's own set-up: a cancel waits for the statement
                    limits(db, translate(sql))

                def execute():
                    cur = db.execute(translate(sql))
                    first = cur.fetchone() if cur.description else None
                    return (cur.rowcount if cur.rowcount >= 0 else 0), first

                return one_statement(db, sql, execute)
            finally:
                with jobs.holding():
                    if commit and db.in_transaction:
                        db.commit()


_LEADING = re.compile(r"(?:\s+|--[^\n]*(?:\n|$)|/\*.*?(?:\*/|$))*", re.S)


def _verb(sql):
    """A statement's first word in upper case, after blanks and comments."""
    m = re.match(r"[A-Za-z]+", sql[_LEADING.match(sql).end():])
    return m.group(0).upper() if m else ""


def one_statement(db, sql, execute):
    """execute()'s result, its statement run as one: a cancel or an error
    that ends it leaves nothing it did, and the transaction's earlier work
    stays, as a host rolls back the statement alone. SQLite can answer
    "interrupted" for a change it has made, so a change runs inside a
    savepoint of its own (in a transaction opened for it, which ends as
    the connection's mode would have ended it); and since SQLite undoes the
    whole transaction when a cancel stops a change, a change in a
    transaction that holds earlier work takes the cancel without stopping
    and is undone by its savepoint. The steps around the statement take
    no cancel: one that comes then is too late for it."""
    verb = _verb(sql)
    if verb in ("SELECT", "VALUES", "BEGIN", "COMMIT", "END", "ROLLBACK", "SAVEPOINT", "RELEASE"):
        return execute()
    opened = not db.in_transaction
    with jobs.holding():
        if opened:
            db.execute("BEGIN")
        db.execute("SAVEPOINT tqz_statement")
    try:
        with jobs.deferring(not opened) as cancelled:
            result = execute()
        if cancelled:
            raise sqlite3.OperationalError("interrupted")
    except BaseException:
        with jobs.holding():
            if db.in_transaction:  # not when SQLite has undone it all
                db.execute("ROLLBACK TO tqz_statement")
                db.execute("RELEASE tqz_statement")
                if opened:
                    db.rollback()
        raise
    with jobs.holding():
        if db.in_transaction:
            db.execute("RELEASE tqz_statement")
            # Python's sqlite3 keeps only a change of rows in a transaction
            # it opens, and none in autocommit.
            if opened and not (verb in ("INSERT", "UPDATE", "DELETE", "REPLACE") and db.isolation_level is not None):
                db.commit()
    return result


def current_schema(db):
    """Makes the connection read the schema as it is now. A temporary view
    and the table_info pragma over it are resolved from the schema the
    connection last loaded, which another connection's DROP and CREATE make
    stale: a statement that reads each database's catalog reloads it."""
    for _, name, _ in db.execute("PRAGMA database_list").fetchall():
        if name != "temp":
            db.execute('SELECT 1 FROM "%s".sqlite_master LIMIT 1' % name.replace('"', '""')).fetchall()


_NAME = r'"(?:[^"]|"")*"|[\w$#@]+'
# An optionally library-qualified table name after a statement's verb.
_TABLE = r"\s+(?:[A-Za-z_][\w$#@]*[/.])?(\"[^\"]+\"|[A-Za-z_][\w$#@]*)"
_TARGET = re.compile(r"(?is)\s*(?:INSERT(?:\s+OR\s+\w+)?\s+INTO|REPLACE\s+INTO|UPDATE)" + _TABLE)
# The table a statement names, whose columns its markers meet first.
_NAMED = re.compile(r"(?is)\s*(?:INSERT(?:\s+OR\s+\w+)?\s+INTO|REPLACE\s+INTO|UPDATE|DELETE\s+FROM)" + _TABLE)


def _host_name(name):
    """A name as the host reads it: a quoted one as it stands, another in
    upper case."""
    name = name.strip()
    if len(name) > 1 and name.startswith('"') and name.endswith('"'):
        return name[1:-1].replace('""', '"')
    return name.upper()
_INTEGER_RANGES = {"SMALLINT": 1 << 15, "INTEGER": 1 << 31, "INT": 1 << 31, "BIGINT": 1 << 63}


def _limit_checks(declared):
    """(condition on the value v, SQLCODE, SQLSTATE) for what a column of
    this declared type can hold, as the host refuses a value that does not
    fit: a string longer than its length (trailing blanks aside), a number
    with more integer digits than its precision, a number out of its
    integer's range, text in a number column, text in a DATE column that
    is no date (keptvalues.py)."""
    declared, ccsid = hosttypes.split_ccsid(declared)
    m = re.match(r"\s*(\w+)\s*(?:\((\d+)(?:\s*,\s*(\d+))?\))?", (declared or "").upper())
    if not m:
        return []
    name, a, b = m.group(1), m.group(2), m.group(3)
    text_number = "(typeof(v) NOT IN ('integer', 'real', 'null'))"
    if name in ("CHAR", "CHARACTER", "VARCHAR", "LONGVARCHAR", "CLOB") and ccsid in (1208, 65535) and a:
        return [("length(CAST(v AS BLOB)) > %d" % int(a), -404, "22001")]
    if name in ("CHAR", "CHARACTER", "VARCHAR", "LONGVARCHAR", "CLOB") and ccsid in mixedcodecs.CCSIDS and a:
        # Mixed text: its bytes, with the shifts around its double-byte runs.
        return [("typeof(v) = 'text' AND tqz_mixed_length(rtrim(v, ' '), %d) > %d OR typeof(v) = 'blob' AND "
                 "length(v) > %d" % (ccsid, int(a), int(a)), -404, "22001")]
    if name in ("CHAR", "CHARACTER", "VARCHAR", "LONGVARCHAR", "VARGRAPHIC", "GRAPHIC", "NCHAR", "NVARCHAR",
                "CLOB", "DBCLOB") and a:
        return [("typeof(v) = 'text' AND length(rtrim(v, ' ')) > %d OR typeof(v) = 'blob' AND length(v) > %d"
                 % (int(a), int(a)), -404, "22001")]
    if name in ("CHARUTF8", "VARCHARBITS", "BINARY", "VARBINARY", "BLOB", "CLOBBITS") and a:
        return [("length(CAST(v AS BLOB)) > %d" % int(a), -404, "22001")]
    if name in _INTEGER_RANGES:
        limit = _INTEGER_RANGES[name]
        return [(text_number, -420, "22018"),
                ("v < -%d OR v > %d" % (limit, limit - 1), -406, "22003")]
    if name in ("DECIMAL", "DEC", "NUMERIC", "DECIMALTEXT", "NUMERICTEXT"):
        fault = "tqz_decimal_fault(v, %d, %d) = " % (int(a or 5), int(b or 0))
        return [(fault + "-420", -420, "22018"), (fault + "-406", -406, "22003")]
    if name == "DATE":
        return [("tqz_date_fault(v) = %d" % code, code, "22007") for code in (keptvalues.DATE_SYNTAX,
                                                                              keptvalues.DATE_VALUE)]
    return []


def _quoted(name):
    return '"%s"' % name.replace('"', '""')


def limits(db, sql):
    """Gives the table an INSERT or UPDATE writes triggers (temporary, on
    this connection) that refuse a value its columns cannot hold, before it
    is stored: a host never stores a value and cuts it on the way out."""
    m = _TARGET.match(sql)
    if not m:
        return
    table = m.group(1).strip('"') if m.group(1).startswith('"') else m.group(1)
    current_schema(db)
    for _, schema, _ in db.execute("PRAGMA database_list").fetchall():
        if schema == "temp":
            continue
        info = db.execute("PRAGMA %s.table_info(%s)" % (_quoted(schema), _quoted(table))).fetchall()
        if info:
            break
    else:
        return
    checks = []
    for _, column, declared, _, _, _ in info:
        for condition, code, state in _limit_checks(declared):
            checks.append("SELECT RAISE(ABORT, 'tqz_limit:%d:%s:%s') WHERE %s;" % (
                code, state, column.upper().replace("'", "''"),
                re.sub(r"\bv\b", "NEW.%s" % _quoted(column).replace("%", "%%"), condition)))
    for event in ("INSERT", "UPDATE"):
        trigger = "_tqz_limit_%s_%s_%s" % (event.lower(), schema, table)
        body = ("CREATE TEMP TRIGGER %s BEFORE %s ON %s.%s BEGIN %s END" % (
            _quoted(trigger), event, _quoted(schema), _quoted(table), " ".join(checks))) if checks else None
        kept = db.execute("SELECT sql FROM temp.sqlite_master WHERE type = 'trigger' AND name = ?",
                          (trigger,)).fetchone()
        if (kept[0] if kept else None) == body:
            continue
        db.execute("DROP TRIGGER IF EXISTS temp.%s" % _quoted(trigger))
        if body:
            db.execute(body)


class _NoLock:
    def __enter__(self):
        return self

    def __exit__(self, *exc):
        return False


def cursor_rows(engine, sql, values=(), db=None):
    """(columns, every row) of a cursor's SELECT, read at open on the host
    connection's own sqlite3 connection (db), or on the engine's without one.
    Nothing stays active on the connection between requests, so an open
    cursor holds up neither its own commit and rollback nor other writers."""
    if db is None:
        cols = engine.describe(sql)
        with engine.lock:
            return cols, engine.db.execute(translate(sql), list(values)).fetchall()
    return engine.describe(sql, db), db.execute(translate(sql), list(values)).fetchall()


class HostError(Exception):
    """An error the host itself finds (a value that does not fit its column,
    a value it cannot convert): its SQLCODE, SQLSTATE and token."""

    FIRST = {-180: "Syntax of date, time, or timestamp value not valid (%s).",
             -181: "Value in date, time, or timestamp string not valid (%s).",
             -302: "Conversion error on host variable or parameter %s.",
             -404: "Value for column or variable %s too long.",
             -406: "Conversion error on assignment to column %s.",
             -420: "Character in CAST argument not valid for column %s.",
             -802: "Data conversion or data mapping error (%s).",
             -104: "Token %s was not valid.",
             -189: "Coded character set identifier %s not valid.",
             -204: "%s in *LIBL type *SQLUDT not found.",
             -604: "Length, precision, or scale attribute for column %s not valid."}

    def __init__(self, code, state, token):
        super().__init__("%d %s %s" % (code, state, token))
        self.code, self.state, self.token = code, state, token


# A trigger's refusal of a value that does not fit its column (see limits).
_LIMIT = re.compile(r"tqz_limit:(-?\d+):(\w{5}):([^\s]*)")


def error_of(exc):
    """(SQLCODE, SQLSTATE, token, message ID, first-level, second-level) of an SQLite error."""
    text = str(exc)
    m = _LIMIT.search(text)
    if m:
        exc = HostError(int(m.group(1)), m.group(2), m.group(3))
    if isinstance(exc, HostError):
        first = HostError.FIRST.get(exc.code, "SQL error %s.") % exc.token
        return exc.code, exc.state, exc.token, "SQL%04d" % abs(exc.code), first, SECOND_LEVEL % text
    for pattern, code, state, first in SQLITE_ERRORS:
        if pattern in text:
            near = re.match(r'near "(.*)": syntax error', text, re.S)
            token = text.split(":", 1)[1].strip() if ":" in text else text
            token = token.replace("near ", "").strip('"')
            if near:
                token = near.group(1)  # the statement's own token, not SQLite's words
            elif pattern == "incomplete input":
                token = "<END-OF-STATEMENT>"
            elif pattern == "one statement at a time":
                token = ";"
            return code, state, token.upper(), "SQL%04d" % abs(code), first % token.upper(), SECOND_LEVEL % text
    return -901, "58004", text, "SQL0901", "SQL system error.", SECOND_LEVEL % text


def sqlca(code=0, state="00000", token="", rows=0, errd2=0):
    body = bytearray(136)
    body[0:8] = "SQLCA   ".encode("cp037")
    struct.pack_into(">ii", body, 8, 136, code)
    tok = token.encode("cp037")[:70]
    struct.pack_into(">H", body, 16, len(tok))
    body[18:18 + len(tok)] = tok
    body[88:96] = "QSQLITE ".encode("cp037")
    struct.pack_into(">iiiiii", body, 96, 0, errd2, rows, 0, 0, 0)
    body[120:131] = b"\x40" * 11
    body[131:136] = state.encode("cp037")
    return formats.param(0x3807, bytes(body))


def handle(engine, conn, request_id, template, fields):
    """(class, return code, reply body) of a statement request the engine
    answers, or None for one it leaves to the generic reply."""
    # A request without SQL text is no statement (the data-stream tests
    # exchange such plain requests): the generic reply answers it.
    if engine is None or fields is None or (request_id not in (0x1805, 0x180F, 0x1815) and "sql" not in fields):
        if engine is not None and fields is not None and request_id in (0x1804, 0x180E):
            return sqlprocs.open_reply(engine, conn, fields["rpb_handle"], template)
        return None
    want_sqlca = bool(template[0] & 0x02)
    handle_no = fields["rpb_handle"]
    db = engine.session(conn)
    prepared = conn.state.setdefault("prepared", {})
    if request_id == 0x1815:
        key = (fields.get("package_library"), fields.get("package_name"))
        with engine.lock:
            kept = list(engine.package_statements.get(key, []))
        conn.log("package_info", library=key[0], name=key[1], statements=len(kept))
        return 0, 0, package_info(kept)
    if request_id == 0x180F:
        key = (fields.get("package_library"), fields.get("package_name"))
        with engine.lock:
            exists = key in engine.packages
            engine.packages.add(key)
        conn.log("package_create", library=key[0], name=key[1], exists=exists)
        return (1, -601, b"") if exists else (0, 0, b"")
    try:
        if request_id == 0x1803:
            sql = fields.get("sql") or ""
            prepared[handle_no] = sql
            catviews_tables.ensure(engine, db, sql)
            body = b""
            if fields["data_format"]:
                body += formats.basic_format(engine.describe(sql, db))
            if fields["pm_format"]:
                body += formats.sx_format(engine.markers(sql, db), cp=0x3813)
            if not fields["data_format"] and not NOT_SQLITE.match(sql):
                # Names and tables are checked without a data format too.
                _explain(engine, sql, db)
            _keep_in_package(engine, conn, handle_no, sql, fields)
            return 0, 0, body + (sqlca() if want_sqlca else b"")
        if request_id in (0x1806, 0x1809, 0x1805):
            sql = fields.get("sql") if request_id != 0x1805 else prepared.get(handle_no)
            if sql is None and request_id == 0x1805:
                sql = package_statement(engine, conn, handle_no)
            if sql is None:
                return None
            if request_id == 0x1805 and "parameter_data" in fields:
                return params.execute(engine, conn, sql, fields, want_sqlca, sqlca, error_of)
            if NOT_SQLITE.match(sql):
                conn.log("sql_run", sql=sql, rows=0, simulated=True)
                sets = sqlprocs.result_sets(engine, conn, handle_no, sql) if hasattr(engine, "procedures") else 0
                return 0, 0, sqlca(errd2=sets) if want_sqlca else b""
            # Until the connection's autocommit is known, each statement is
            # committed as it runs.
            rows, _ = engine.run(sql, db, commit=conn.state.get("host_autocommit") is None)
            conn.log("sql_run", sql=sql, rows=rows)
            if rows == 0 and re.match(r"(?is)\s*(DELETE|UPDATE)\b", sql):
                return 1, 100, sqlca(100, "02000", "", 0) if want_sqlca else b""
            return 0, 0, sqlca(0, "00000", "", rows) if want_sqlca else b""
    except (sqlite3.Error, ValueError, HostError) as exc:
        return failed(conn, exc, want_sqlca)
    return None


def failed(conn, exc, want_sqlca):
    """(class, return code, body) of a statement request the database's
    error ended (a cancel's interrupt: -952), its texts kept for 0x1F00."""
    code, state, token, message_id, first, second = error_of(exc)
    conn.state["error_texts"] = (message_id, first, second)
    conn.log("sql_error", sqlite=str(exc), sqlcode=code, sqlstate=state)
    return 1, code, sqlca(code, state, token) if want_sqlca else b""


def interrupted(exc):
    """Whether SQLite stopped because a cancel met the statement."""
    return isinstance(exc, sqlite3.OperationalError) and "interrupted" in str(exc)


def _explain(engine, sql, db=None):
    db, lock = engine._on(db)
    with lock:
        db.execute("EXPLAIN " + re.sub(r"\?", "NULL", translate(sql)))
    return True



def _keep_in_package(engine, conn, handle_no, sql, fields):
    """A statement prepared under a block that names a package goes into it,
    with the SQLDA of its result columns (a SELECT) or of its markers."""
    block = conn.state.get("rpb", {}).get(handle_no, {})
    if block.get("package_use") != 1 or NOT_SQLITE.match(sql):
        return
    key = (block.get("package_library"), block.get("package_name"))
    select = re.match(r"(?is)\s*(SELECT|WITH|VALUES)\b", sql) is not None
    cols = engine.describe(sql) if select else engine.markers(sql)
    for c in cols:
        c["sqlda_length"] = c["length"] - 2 if c["type"] == 448 else c["length"]
    with engine.lock:
        kept = engine.package_statements.setdefault(key, [])
        if all(text != sql for _, text, _ in kept):
            kept.append((block.get("statement_name") or "", sql, formats.sqlda(cols)))


def package_statement(engine, conn, handle_no):
    """The text of the package statement a block names: a client that took
    the statement from the package's cached statements executes it without
    preparing it on this connection. None when the block names no package
    or the package holds no statement of that name."""
    block = conn.state.get("rpb", {}).get(handle_no, {})
    if block.get("package_use") != 1:
        return None
    key = (block.get("package_library"), block.get("package_name"))
    name = (block.get("statement_name") or "").rstrip()
    with engine.lock:
        for kept_name, text, _ in engine.package_statements.get(key, []):
            if kept_name.rstrip() == name:
                conn.log("package_statement", rpb_handle=handle_no, statement_name=name, sql=text)
                return text
    return None


def package_info(statements, ccsid=37):
    """The 0x380B parameter: CCSID at 10, count at 30, 64-byte entries from
    44 (name at 0, text offset and length at 20 and 24, SQLDA offset and
    length at 28 and 32; offsets from the LL), then texts and SQLDAs."""
    head = 44 + 64 * len(statements)
    entries = bytearray()
    data = bytearray()
    for name, text, sqlda in statements:
        e = bytearray(64)
        e[0:18] = name.encode("cp037")[:18].ljust(18, b"\x40")
        raw = text.encode("utf-16-be" if ccsid in (1200, 13488) else "cp037")
        struct.pack_into(">II", e, 20, head + len(data), len(raw))
        data += raw
        struct.pack_into(">II", e, 28, head + len(data), len(sqlda))
        data += sqlda
        entries += e
    p = bytearray(44)
    struct.pack_into(">H", p, 10, ccsid)
    struct.pack_into(">H", p, 30, len(statements))
    p += entries + data
    struct.pack_into(">IH", p, 0, len(p), 0x380B)
    return bytes(p)
