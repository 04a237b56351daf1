"""The host's catalog of procedures: the views QSYS2.SYSPROCS and
QSYS2.SYSPARMS as tables of the database server's SQLite database, and the
procedure-columns procedure SYSQEV.SQLProcedureCols answered in Python.

{"cmd": "proccatalog", "procedures": [{"schema": "LIB1", "name": "P1",
"remarks": "...", "result_sets": 0, "params": [{"name": "A", "mode": "IN",
"type": "INTEGER", "ccsid": 0, "precision": 10, "scale": 0, "length": null,
"octets": null, "radix": 10, "nullable": "YES", "comment": "..."}]}]}
(re)builds both tables (the library names of the SQL roads are the
SPECIFIC_SCHEMA values, no attached database is needed). Each table carries
the current server (the database's RDB name) as the column CURRENT_SERVER,
which stands in for the host's special register of that name. Types are the
host's catalog spellings ('CHARACTER', 'CHARACTER VARYING', 'DATE', 'FLOAT'
with NUMERIC_PRECISION 4 or 8 ...).

The CALL SYSQEV.SQLProcedureCols(NULL, schema, procedure, column, options)
(markers CHAR(130), CHAR(128), CHAR(128), VARCHAR(4000)) matches the three
names with the host's LIKE (case sensitive, backslash escape, trailing
blanks of the fixed-length markers dropped) and answers one result set of
the 19 ODBC columns, computed here from the fixture: COLUMN_TYPE IN 1,
INOUT 2, OUT 4; DATA_TYPE and TYPE_NAME by this module's own table (ODBC 3
types). The call is logged as proccols_call (schema, procedure, column,
options, rows).
"""
from . import catalog
from . import procs

SYSPROCS = ("CREATE TABLE SYSPROCS (CURRENT_SERVER VARCHAR(18), SPECIFIC_SCHEMA VARCHAR(128), "
            "SPECIFIC_NAME VARCHAR(128), IN_PARMS SMALLINT, OUT_PARMS SMALLINT, RESULT_SETS SMALLINT, "
            "REMARKS VARCHAR(2000))")
SYSPARMS = ("CREATE TABLE SYSPARMS (CURRENT_SERVER VARCHAR(18), SPECIFIC_SCHEMA VARCHAR(128), "
            "SPECIFIC_NAME VARCHAR(128), PARAMETER_NAME VARCHAR(128), PARAMETER_MODE VARCHAR(5), "
            "\"CCSID\" INTEGER, DATA_TYPE VARCHAR(128), NUMERIC_PRECISION INTEGER, "
            "CHARACTER_MAXIMUM_LENGTH INTEGER, NUMERIC_SCALE INTEGER, NUMERIC_PRECISION_RADIX INTEGER, "
            "IS_NULLABLE VARCHAR(3), LONG_COMMENT VARCHAR(2000), ORDINAL_POSITION INTEGER, "
            "CHARACTER_OCTET_LENGTH INTEGER)")
RESULT = "QTQZ_PROCCOLS"
RESULT_COLUMNS = [("PROCEDURE_CAT", "VARCHAR(128)"), ("PROCEDURE_SCHEM", "VARCHAR(128)"),
                  ("PROCEDURE_NAME", "VARCHAR(128)"), ("COLUMN_NAME", "VARCHAR(128)"), ("COLUMN_TYPE", "SMALLINT"),
                  ("DATA_TYPE", "SMALLINT"), ("TYPE_NAME", "VARCHAR(128)"), ("COLUMN_SIZE", "INTEGER"),
                  ("BUFFER_LENGTH", "INTEGER"), ("DECIMAL_DIGITS", "SMALLINT"), ("NUM_PREC_RADIX", "SMALLINT"),
                  ("NULLABLE", "SMALLINT"), ("REMARKS", "VARCHAR(254)"), ("COLUMN_DEF", "VARCHAR(254)"),
                  ("SQL_DATA_TYPE", "SMALLINT"), ("SQL_DATETIME_SUB", "SMALLINT"),
                  ("CHAR_OCTET_LENGTH", "INTEGER"), ("ORDINAL_POSITION", "INTEGER"), ("IS_NULLABLE", "VARCHAR(3)")]
# host catalog type: (DATA_TYPE, TYPE_NAME, SQL_DATA_TYPE, SQL_DATETIME_SUB)
TYPES = {"INTEGER": (4, "INTEGER", 4, None), "SMALLINT": (5, "SMALLINT", 5, None),
         "BIGINT": (-5, "BIGINT", -5, None), "DECIMAL": (3, "DECIMAL", 3, None), "NUMERIC": (2, "NUMERIC", 2, None),
         "CHARACTER": (1, "CHAR", 1, None), "CHARACTER VARYING": (12, "VARCHAR", 12, None),
         "DATE": (91, "DATE", 9, 1), "TIME": (92, "TIME", 9, 2), "TIMESTAMP": (93, "TIMESTAMP", 9, 3),
         "DOUBLE PRECISION": (8, "DOUBLE", 8, None), "REAL": (7, "REAL", 7, None)}


def _type_of(p):
    dt, name, sql_type, sub = TYPES.get(p["type"], (1, p["type"], 1, None))
    if p["type"] in ("CHARACTER", "CHARACTER VARYING") and p.get("ccsid") == 65535:
        dt = sql_type = -2 if p["type"] == "CHARACTER" else -3
        name += "() FOR BIT DATA"
    return dt, name, sql_type, sub


class ProcCatalog:
    def __init__(self, host):
        self.host = host
        self.engine = host.database.engine

    def configure(self, request):
        rdb = self.host.database.rdb
        with self.engine.lock:
            db = self.engine.db
            db.execute("DROP TABLE IF EXISTS SYSPROCS")
            db.execute("DROP TABLE IF EXISTS SYSPARMS")
            names = getattr(self.host, "catnames", None)  # graphic names under a Unicode job
            db.execute(names.table_ddl(SYSPROCS) if names else SYSPROCS)
            db.execute(names.table_ddl(SYSPARMS) if names else SYSPARMS)
            for proc in request.get("procedures", []):
                params = proc.get("params", [])
                ins = sum(1 for p in params if p["mode"] in ("IN", "INOUT"))
                outs = sum(1 for p in params if p["mode"] in ("OUT", "INOUT"))
                db.execute("INSERT INTO SYSPROCS VALUES (?, ?, ?, ?, ?, ?, ?)",
                           (rdb, proc["schema"], proc["name"], ins, outs, proc.get("result_sets", 0),
                            proc.get("remarks")))
                for n, p in enumerate(params):
                    db.execute("INSERT INTO SYSPARMS VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                               (rdb, proc["schema"], proc["name"], p["name"], p["mode"], p.get("ccsid"), p["type"],
                                p.get("precision"), p.get("length"), p.get("scale"), p.get("radix"),
                                p.get("nullable", "YES"), p.get("comment"), n + 1, p.get("octets")))
            db.commit()

    def body(self, proc, args, outputs):
        """The procedure-columns CALL: its result set as a table of rows."""
        del proc, outputs
        names = [None if a is None else str(a).rstrip(" ") for a in args[1:4]]
        with self.engine.lock:
            db = self.engine.db
            found = db.execute("SELECT CURRENT_SERVER, SPECIFIC_SCHEMA, SPECIFIC_NAME, PARAMETER_NAME, PARAMETER_MODE, "
                               "\"CCSID\", DATA_TYPE, NUMERIC_PRECISION, CHARACTER_MAXIMUM_LENGTH, NUMERIC_SCALE, "
                               "NUMERIC_PRECISION_RADIX, IS_NULLABLE, LONG_COMMENT, ORDINAL_POSITION, "
                               "CHARACTER_OCTET_LENGTH FROM SYSPARMS ORDER BY 2, 3, 14").fetchall()
            rows = []
            for r in found:
                if not all(w is None or catalog.like(w, v) for w, v in zip(names, r[1:4])):
                    continue
                p = {"type": r[6], "ccsid": r[5]}
                dt, type_name, sql_type, sub = _type_of(p)
                mode = {"IN": 1, "INOUT": 2, "OUT": 4}.get(r[4], 0)
                size = r[7] if r[7] is not None and r[8] is None else r[8]
                rows.append((r[0], r[1], r[2], r[3], mode, dt, type_name, size, r[14], r[9], r[10],
                             1 if r[11] == "YES" else 0, (r[12] or None) and r[12][:254], None, sql_type, sub,
                             r[14], r[13], r[11]))
            db.execute("DROP TABLE IF EXISTS %s" % RESULT)
            ddl = "CREATE TABLE %s (%s)" % (RESULT, ", ".join("%s %s" % c for c in RESULT_COLUMNS))
            wide = getattr(self.host, "catnames", None)  # graphic names under a Unicode job
            db.execute(wide.table_ddl(ddl) if wide else ddl)
            db.executemany("INSERT INTO %s VALUES (%s)" % (RESULT, ", ".join("?" * len(RESULT_COLUMNS))), rows)
            db.commit()
        self.host.log.write("proccols_call", schema=names[0], procedure=names[1], column=names[2],
                            options=args[4], rows=len(rows))
        return {"return": 0, "result_sets": ["SELECT * FROM %s" % RESULT]}


_VIEWS = __import__("re").compile(r"(?i)\bSYS(PROCS|PARMS)\b")


def ensure(engine, sql):
    """The procedure views exist from the start, as on a host: a statement
    that names one on a database without them (a new file) finds them
    empty."""
    cat = getattr(engine, "proccatalog", None)
    if cat is None or not sql or not _VIEWS.search(sql):
        return
    with engine.lock:
        have = {r[0].upper() for r in engine.db.execute(
            "SELECT name FROM main.sqlite_master WHERE type = 'table' AND name IN ('SYSPROCS', 'SYSPARMS')")}
    if len(have) < 2:
        cat.configure({})


def register(host):
    cat = ProcCatalog(host)
    host.database.engine.proccatalog = cat
    procs.BODIES["procedure_columns"] = cat.body
    host.database.engine.call_procedures.configure({
        "name": "SQLPROCEDURECOLS", "body": "procedure_columns",
        "params": [["IN", "VARCHAR(18)"], ["IN", "CHAR(130)"], ["IN", "CHAR(128)"], ["IN", "CHAR(128)"],
                   ["IN", "VARCHAR(4000)"]]})
    controls = getattr(host, "controls", None)
    if controls is None:
        controls = host.controls = {}
    controls["proccatalog"] = cat.configure
    return cat
