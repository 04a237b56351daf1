"""The host's index statistics procedure, SYSQEV.SQLSTATISTICS (or
SYSQEV/SQLSTATISTICS under system naming), in the host's own reading.

CALL SYSQEV.SQLSTATISTICS(NULL, ?, ?, ?, 0, '') is prepared with three
markers (catalog.procedure_markers: library CHAR(130), table CHAR(128), the
unique switch SMALLINT). Its execute (0x1805) decodes the value buffer with
the format the client created (params.py), logs `param_values` as any
execute does, and `statistics_call` (library, table, unique, rows); the
SQLCA says one result set (SQLERRD(2) = 1). The open (0x1804 or 0x180E)
that follows on the same statement block describes that set and, when the
open asks for rows, sends all of them in one block ending the cursor
(class 2 / return code 701; class 1 / 100 when there are none); else the
first fetch (0x180B) does (`keep_rows`, which the procedures of procs.py
use for their result sets too).

The library '*USRLIBL' means the user's library list: every library (the
attached SQLite schemas). Names match exactly (the procedure takes names,
not patterns), and never reach SQL text: they are compared in Python and
quoted as identifiers for the PRAGMAs. Unique 0 keeps unique indexes
only, 1 every index.

The result set has the thirteen columns an index statistics result has,
one row per column of each index (PRAGMA index_list / index_info), sorted
by NON_UNIQUE, INDEX_NAME and ORDINAL_POSITION; no row for the table
itself: TABLE_CAT the host's relational database name, TABLE_SCHEM the
library, TABLE_NAME, NON_UNIQUE 0 or 1, INDEX_QUALIFIER the library,
INDEX_NAME, TYPE 3, ORDINAL_POSITION from 1, COLUMN_NAME, ASC_OR_DESC 'A',
CARDINALITY, PAGES and FILTER_CONDITION NULL.
"""
import re
import struct

from . import catalog
from . import formats
from . import params
from . import procs
from . import sqlexec

CALL = re.compile(r"(?is)\s*CALL\s+SYSQEV[./]SQLSTATISTICS\s*\(")
USER_LIBRARY_LIST = "*USRLIBL"


def _varchar(name, n):
    return {"name": name, "type": 448, "length": n + 2, "ccsid": 37, "nullable": True}


COLUMNS = [
    _varchar("TABLE_CAT", 128), _varchar("TABLE_SCHEM", 128), dict(_varchar("TABLE_NAME", 256), nullable=False),
    {"name": "NON_UNIQUE", "type": 500, "length": 2, "nullable": True},
    _varchar("INDEX_QUALIFIER", 128), _varchar("INDEX_NAME", 128),
    {"name": "TYPE", "type": 500, "length": 2, "nullable": False},
    {"name": "ORDINAL_POSITION", "type": 500, "length": 2, "nullable": True},
    _varchar("COLUMN_NAME", 256),
    {"name": "ASC_OR_DESC", "type": 452, "length": 1, "ccsid": 37, "nullable": True},
    {"name": "CARDINALITY", "type": 496, "length": 4, "nullable": True},
    {"name": "PAGES", "type": 496, "length": 4, "nullable": True},
    _varchar("FILTER_CONDITION", 128),
]


def rows_of(db, rdb, library, table, unique_only, default="QGPL"):
    """The result rows (Python values) for a library ('*USRLIBL': all) and
    a table, both names as they stand (the default library: the main
    database)."""
    quoted = catalog.Catalog._quoted  # pylint: disable=protected-access
    out = []
    for lib, schema in sorted(catalog.libraries(db, default)):
        if library != USER_LIBRARY_LIST and lib != library:
            continue
        tables = [name for name, _ in catalog.user_tables(db, schema, ("table",))]
        if table not in tables:
            continue
        for _seq, index, unique, _origin, _partial in db.execute(
                "PRAGMA %s.index_list(%s)" % (quoted(schema), quoted(table))):
            if unique_only and not unique:
                continue
            for seqno, _cid, column in db.execute("PRAGMA %s.index_info(%s)" % (quoted(schema), quoted(index))):
                out.append([rdb, lib, table, 0 if unique else 1, lib, index, 3, seqno + 1, column, "A",
                            None, None, None])
    out.sort(key=lambda r: (r[3], r[5], r[7]))
    return out


def _encode(col, value):
    if value is None:
        return None
    return procs.encode_value(dict(col, scale=0, precision=0, ccsid=col.get("ccsid", 37)), value)


def _execute(database, conn, fields, want_sqlca):
    kept = conn.state.get("pm", {}).get(fields["pm_handle"])
    try:
        if kept is None:
            raise params.ParamError("value buffer without a marker format")
        fmt, row_length = kept
        rows = params.decode_values(fmt, row_length, bytes.fromhex(fields.get("parameter_data", "")))
        if len(rows) != 1 or len(rows[0]) != 3:
            raise params.ParamError("one row of three values expected")
    except (params.ParamError, ArithmeticError, UnicodeDecodeError, struct.error, ValueError) as exc:
        conn.log("param_error", stage="values", reason=str(exc))
        return 1, -313, sqlexec.sqlca(-313, "07001", "") if want_sqlca else b""
    conn.log("param_values", rows=1, count=3, first=[[params._show(i, v) for i, v in rows[0]]])  # pylint: disable=protected-access
    (_, library), (_, table), (_, unique) = rows[0]
    library = (library or "").rstrip()
    table = (table or "").rstrip()
    unique_only = int(unique or 0) == 0
    engine = database.engine
    with engine.lock:
        engine.current_schema(engine.db)
        found = rows_of(engine.db, database.rdb, library, table, unique_only,
                        catalog.default_library(engine))
    conn.log("statistics_call", library=library, table=table, unique=int(unique or 0), rows=len(found))
    conn.state.setdefault("statistics_sets", {})[fields["rpb_handle"]] = found
    return 0, 0, sqlexec.sqlca(errd2=1) if want_sqlca else b""


def keep_rows(conn, fields, cols, encoded):
    """Rows of a result set opened without them, for the first fetch."""
    conn.state.setdefault("result_rows", {})[fields["rpb_handle"]] = (cols, encoded)


def _open(conn, fields):
    found = conn.state.get("statistics_sets", {}).pop(fields["rpb_handle"], None)
    if found is None:
        return None
    body = formats.basic_format(COLUMNS)
    encoded = [[_encode(c, v) for c, v in zip(COLUMNS, r)] for r in found]
    if not fields.get("prefetch"):
        keep_rows(conn, fields, COLUMNS, encoded)
        return 0, 0, body
    body += formats.result_data(COLUMNS, encoded)
    return (1, 100, body) if not found else (2, 701, body)


def handle(database, conn, request_id, template, fields):
    """(class, return code, body) of the statistics procedure's execute or
    of the open of its result set, or None."""
    if fields is None or request_id not in (0x1805, 0x1804, 0x180E, 0x180B):
        return None
    if request_id == 0x1805:
        sql = conn.state.get("prepared", {}).get(fields["rpb_handle"])
        if not CALL.match(sql or "") or "parameter_data" not in fields:
            return None
        return _execute(database, conn, fields, bool(template[0] & 0x02))
    if request_id == 0x180B:
        kept = conn.state.get("result_rows", {}).pop(fields["rpb_handle"], None)
        if kept is None:
            return None
        cols, encoded = kept
        return (1, 100, b"") if not encoded else (2, 701, formats.result_data(cols, encoded))
    return _open(conn, fields)
