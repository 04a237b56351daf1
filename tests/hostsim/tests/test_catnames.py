"""The catalog texts' markers and procedure views under a Unicode job and
under the default single-byte one."""
import unittest

from hostsim import catnames, catprocs


class _Log:
    def __init__(self):
        self.lines = []

    def write(self, event, **members):
        self.lines.append(dict(members, event=event))


class _Database:
    def __init__(self, ccsid):
        self.ccsid = ccsid
        self.engine = object()


class _Host:
    def __init__(self, ccsid):
        self.database = _Database(ccsid)
        self.log = _Log()


TABLES = "SELECT * FROM QSYS2.SYSTABLES WHERE DBNAME = ? AND NAME LIKE ? ESCAPE '\\' AND TYPE IN ('T', '?')"
PROCS = "SELECT SPECIFIC_NAME FROM QSYS2/SYSPROCS WHERE SPECIFIC_SCHEMA IN (?, ?) AND SPECIFIC_NAME = ?"


class CatalogNames(unittest.TestCase):
    def test_a_unicode_job_describes_every_name_marker_as_graphic(self):
        for ccsid in catnames.UNICODE_JOBS:
            names = catnames.CatalogNames(_Host(ccsid))
            self.assertEqual(names.marker_types(TABLES), ["VARGRAPHIC(130)"] * 2)  # '?' in a literal is none
            self.assertEqual(names.marker_types(PROCS), ["VARGRAPHIC(130)"] * 3)
            self.assertIn("SPECIFIC_NAME VARGRAPHIC(128)", names.table_ddl(catprocs.SYSPROCS))
            self.assertIn("PARAMETER_NAME VARGRAPHIC(128)", names.table_ddl(catprocs.SYSPARMS))
            self.assertIn("PARAMETER_MODE VARCHAR(5)", names.table_ddl(catprocs.SYSPARMS))

    def test_the_procedure_columns_call_takes_its_text_in_utf8_under_a_unicode_job(self):
        call = "CALL SYSQEV.SQLProcedureCols(NULL,?,?,?,?)"
        def cols():
            return [{"type": 452, "length": 130, "ccsid": 37}, {"type": 448, "length": 4002, "ccsid": 37},
                    {"type": 496, "length": 4}]
        described = catnames.CatalogNames(_Host(1208)).call_markers(call, cols())
        self.assertEqual([c.get("ccsid") for c in described], [1208, 1208, None])
        self.assertEqual(catnames.CatalogNames(_Host(37)).call_markers(call, cols()), cols())
        self.assertEqual(catnames.CatalogNames(_Host(1208)).call_markers("CALL LIB1.P1(?)", cols()), cols())

    def test_a_single_byte_job_and_other_texts_keep_the_engines_descriptions(self):
        names = catnames.CatalogNames(_Host(37))
        self.assertIsNone(names.marker_types(TABLES))
        self.assertEqual(names.table_ddl(catprocs.SYSPROCS), catprocs.SYSPROCS)
        unicode_job = catnames.CatalogNames(_Host(1208))
        self.assertIsNone(unicode_job.marker_types("SELECT * FROM LIB1.SYSTABLESX WHERE A = ?"))
        self.assertIsNone(unicode_job.marker_types(None))


if __name__ == "__main__":
    unittest.main()
