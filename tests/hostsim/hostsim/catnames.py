"""Names in the catalog texts for a job whose CCSID can hold any name.

The host describes a marker by the column it is compared with. The name
columns of the catalog views (library, table, procedure and parameter
names) are graphic text of CCSID 1200 there, so for a job of a Unicode
CCSID (1200, 1208, 13488, set with {"cmd": "database", "ccsid": 1208}) the
markers of a catalog text are described as VARGRAPHIC(130) of CCSID 1200
and the name columns of the procedure views (SYSPROCS, SYSPARMS) are
declared VARGRAPHIC(128), so a Japanese name travels whole both ways. A job
of any other CCSID (37 by default) keeps the single-byte descriptions:
markers as the column they meet in the engine's own tables, else VARCHAR of
the job's CCSID.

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
NAME_COLUMNS = re.compile(r"\b(SPECIFIC_SCHEMA|SPECIFIC_NAME|PARAMETER_NAME) VARCHAR\(128\)")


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

    def table_ddl(self, ddl):
        """A procedure view's CREATE TABLE with its name columns graphic
        under a Unicode job, unchanged otherwise."""
        return NAME_COLUMNS.sub(r"\1 VARGRAPHIC(128)", ddl) if self.wide() else ddl


def register(host):
    names = CatalogNames(host)
    host.catnames = names
    host.database.engine.catnames = names
    return names
