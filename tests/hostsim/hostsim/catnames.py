"""Names in the catalog texts for a job whose CCSID can hold any name.

The host describes a marker by the column it is compared with. The name
columns of the catalog views (library, table, procedure and parameter
names) are graphic text of CCSID 1200 there, so for a job of a Unicode
CCSID (1200, 1208, 13488, set with {"cmd": "database", "ccsid": 1208}) the
markers of a catalog text are described as VARGRAPHIC(130) of CCSID 1200
and the name columns of the procedure views (SYSPROCS, SYSPARMS) and of
the procedure-columns CALL's result are declared VARGRAPHIC(128), so a
Japanese name travels whole both ways. A job
of any other CCSID (37 by default) keeps the single-byte descriptions:
markers as the column they meet in the engine's own tables, else VARCHAR of
the job's CCSID.

The procedure-columns CALL (SYSQEV.SQLProcedureCols) keeps its declared
CHAR and VARCHAR parameters, which a Unicode job describes in CCSID 1208
instead of 37 (logged as catalog_markers too).

A catalog text is one that names QSYS2.SYSTABLES, QSYS2.SYSCATALOGS,
QSYS2.SYSPROCS, QSYS2.SYSPARMS, SYSQEV.SQLTBLPRIV or SYSQEV.SQLCOLPRIV
("." or "/" naming); every marker of such a text stands for a name. The
description of each such statement's markers is logged as
catalog_markers (types, ccsid).
"""
import re

from . import params

UNICODE_JOBS = (1200, 1208, 13488)
CATALOG_TEXT = re.compile(r"(?i)\b(?:QSYS2\s*[./]\s*(?:SYSTABLES|SYSCATALOGS|SYSPROCS|SYSPARMS)|"
                          r"SYSQEV\s*[./]\s*(?:SQLTBLPRIV|SQLCOLPRIV))\b")
PROCEDURE_COLUMNS_CALL = re.compile(r"(?i)^\s*CALL\s+SYSQEV\s*[./]\s*SQLPROCEDURECOLS\b")
NAME_COLUMNS = re.compile(r"\b(SPECIFIC_SCHEMA|SPECIFIC_NAME|PARAMETER_NAME|PROCEDURE_SCHEM|PROCEDURE_NAME|"
                          r"COLUMN_NAME) VARCHAR\(128\)")


class CatalogNames:
    def __init__(self, host):
        self.host = host

    def wide(self):
        """True when the job's CCSID holds every name."""
        return self.host.database.ccsid in UNICODE_JOBS

    def marker_types(self, sql):
        """The declared types of a catalog text's markers under a Unicode
        job, or None (the engine describes them as any other text's)."""
        if not sql or not self.wide() or not CATALOG_TEXT.search(sql):
            return None
        types = ["VARGRAPHIC(130)"] * len(params._markers(sql))
        self.host.log.write("catalog_markers", types=",".join(types), ccsid=1200)
        return types

    def call_markers(self, sql, cols):
        """The procedure-columns CALL's marker descriptions under a Unicode
        job: its text parameters in CCSID 1208; any other CALL unchanged."""
        if not self.wide() or not PROCEDURE_COLUMNS_CALL.match(sql or ""):
            return cols
        for col in cols:
            if col.get("type") in (448, 452) and col.get("ccsid") == 37:
                col["ccsid"] = 1208
        self.host.log.write("catalog_markers", types=",".join(str(c.get("type")) for c in cols), ccsid=1208)
        return cols

    def table_ddl(self, ddl):
        """A procedure view's CREATE TABLE with its name columns graphic
        under a Unicode job, unchanged otherwise."""
        return NAME_COLUMNS.sub(r"\1 VARGRAPHIC(128)", ddl) if self.wide() else ddl


def register(host):
    names = CatalogNames(host)
    host.catnames = names
    host.database.engine.catnames = names
    return names
