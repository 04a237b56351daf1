#!/usr/bin/env python3
"""The user's guide against the code that holds the facts: every option of
the driver's keyword table is one row of docs/driver.md's keyword table (with
its odbc.ini key, range and default) and nothing else is; every switch a
tool's parser accepts is documented in that tool's section of docs/tools.md,
and no switch is documented that the parser refuses."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import docs_facts  # noqa: E402

SOURCE = os.environ.get("TQZ_SOURCE_DIR") or os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def read(*parts):
    with open(os.path.join(SOURCE, *parts), encoding="utf-8") as f:
        return f.read()


def unticked(cell):
    """A cell's name without its backticks; "—" (no name) as the empty name."""
    cell = cell.strip()
    return "" if cell in ("—", "-", "") else cell.strip("`")


class KeywordTable(unittest.TestCase):
    def setUp(self):
        self.code = docs_facts.keyword_rows(os.path.join(SOURCE, "odbc/source/connection/odbckwd_table.cpp"))
        self.doc = docs_facts.markdown_table_after(read("docs", "driver.md"), "## Connection keywords")

    def test_the_parser_reads_the_whole_table(self):
        # The header names the count; a row the pattern missed would let a
        # keyword go undocumented unnoticed.
        count = re.search(r"KW_COUNT\s*//\s*(\d+)", read("odbc/source/connection/odbckwd.hpp"))
        self.assertIsNotNone(count)
        self.assertEqual(len(self.code), int(count.group(1)))

    def test_every_option_is_one_row_and_no_other_row_is_there(self):
        code = [(kw, ini) for kw, ini, *_ in self.code]
        doc = [(unticked(r[0]), unticked(r[1])) for r in self.doc]
        self.assertEqual(sorted(set(code) - set(doc)), [], "options of the keyword table missing from driver.md")
        self.assertEqual(sorted(set(doc) - set(code)), [], "rows of driver.md the keyword table does not have")
        repeated = sorted({d for d in doc if doc.count(d) > 1})
        self.assertEqual(repeated, [], "rows documented twice")

    def test_ranges_and_defaults_of_numeric_options_are_the_tables(self):
        doc = {(unticked(r[0]), unticked(r[1])): r for r in self.doc}
        for kw, ini, low, high, default, kind in self.code:
            with self.subTest(keyword=kw or ini):
                row = doc.get((kw, ini))
                self.assertIsNotNone(row)
                if kind == "KWK_TEXT":
                    self.assertIn("%d" % high, row[2], "text options give their maximum length")
                    continue
                self.assertIn("%d–%d" % (low, high), row[2].replace(" ", ""))
                self.assertEqual(row[3].split(" ")[0].strip("`"), "%d" % default)


class ToolSwitches(unittest.TestCase):
    TOOLS = [("tqztrc", "tools/tqztrc/TrcCommandLine.cpp"),
             ("tqzping", "tools/tqzping/PingCommandLine.cpp"),
             ("tqzcopwr", "tools/tqzcopwr/PowerCommandLine.cpp")]

    def test_every_switch_a_tool_parses_is_in_its_section_and_no_other(self):
        doc = read("docs", "tools.md")
        for tool, parser in self.TOOLS:
            with self.subTest(tool=tool):
                accepted = docs_facts.tool_switches(os.path.join(SOURCE, parser))
                self.assertGreater(len(accepted), 3)
                text = docs_facts.section(doc, "## `%s`" % tool)
                # A switch is named as `/NAME`, `/NAME:…` or `/NAME[…`; a path (`/usr/…`) is none.
                documented = set(re.findall(r"`/([A-Za-z?]+)(?=[`:\[ ])", text))
                missing = [s for s in accepted if s not in documented]
                self.assertEqual(missing, [], "switches %s parses that docs/tools.md does not name" % tool)
                unknown = sorted(documented - set(accepted))
                self.assertEqual(unknown, [], "switches docs/tools.md names that %s refuses" % tool)


if __name__ == "__main__":
    unittest.main(verbosity=2)
