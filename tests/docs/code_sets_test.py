#!/usr/bin/env python3
"""docs/code-sets.md against the host's tables: the characters it names as
read back as another in each mixed code set (the backslash, U+F86F and the
lists of ordinary characters) are exactly those that
tests/unit/odbc_roundtrip/readback_oracle.py finds through the tables the
host serves, each with the character it reads back as (which reads back as
itself, the backslash's signs aside), and the backslash bytes it names are
those written. ICU writes every one but the backslash with the same code
through its fallback mappings (without them U+F86F only) and reads the
codes alike, and reads the backslash bytes as the same signs, but 0xB2 of
1371, which neither it nor glibc has: as the guide says. The unit test
MixedRepertoire.TheCharactersThatReadBackAsAnotherAreThoseTheGuideNames
holds the driver to the same lists."""
import os
import re
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get("TQZ_SOURCE_DIR") or os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tests", "unit", "odbc_roundtrip"))
import docs_facts  # noqa: E402
import readback_oracle as oracle  # noqa: E402


def guide():
    with open(os.path.join(SOURCE, "docs", "code-sets.md"), encoding="utf-8") as f:
        return f.read()


class ReadBackAsAnother(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.text = guide()
        cls.named = docs_facts.read_back_as_another(cls.text)
        cls.found = {c: oracle.changed(c) for c in oracle.MIXED}

    def test_the_guide_names_every_character_that_reads_back_as_another_and_no_other(self):
        self.assertEqual(sorted(self.named), sorted(oracle.MIXED))
        for ccsid in oracle.MIXED:
            with self.subTest(ccsid=ccsid):
                found = {c: back for c, back, _ in self.found[ccsid]}
                self.assertEqual({oracle.u(c): oracle.u(b) for c, b in self.named[ccsid].items()},
                                 {oracle.u(c): oracle.u(b) for c, b in found.items()})

    def test_the_characters_they_read_back_as_read_back_as_themselves(self):
        for ccsid in oracle.MIXED:
            tables = oracle.tables(ccsid)
            for c, back in self.named[ccsid].items():
                if c == 0x5C:
                    continue
                with self.subTest(ccsid=ccsid, character=oracle.u(back)):
                    written = tables.written(back)
                    self.assertIsNotNone(written)
                    self.assertEqual(tables.read_back(written), back)

    def test_the_backslash_bytes_named_are_those_written(self):
        body = docs_facts.section(self.text, "## Mixed host text and single-byte clients")
        item = " ".join(body[body.index("- The backslash goes by a rule of its own"):].split())
        said = re.search(r"backslash byte \((0x[0-9A-F]{2}) in (\d+), (0x[0-9A-F]{2}) in ([0-9, and]+), "
                         r"(0x[0-9A-F]{2}) in the others\)", item)
        self.assertIsNotNone(said)
        byte = {int(said.group(1), 16): [int(said.group(2))],
                int(said.group(3), 16): [int(n) for n in re.findall(r"\d+", said.group(4))]}
        for ccsid in oracle.MIXED:
            with self.subTest(ccsid=ccsid):
                want = next((b for b, sets in byte.items() if ccsid in sets), int(said.group(5), 16))
                self.assertEqual(oracle.tables(ccsid).written(0x5C), ("s", want))

    def test_icu_writes_and_reads_the_ordinary_ones_alike_and_the_backslash_bytes_but_in_1371(self):
        for ccsid in oracle.MIXED:
            items = [(c, host) for c, _, host in self.found[ccsid]]
            views = oracle.icu_views(ccsid, items)
            alone = oracle.icu_views(ccsid, items, fallback=False)
            for (c, back, host), (wrote, read), (plain, _) in zip(self.found[ccsid], views, alone):
                with self.subTest(ccsid=ccsid, character=oracle.u(c)):
                    if c != 0x5C:
                        self.assertEqual(wrote, host)
                        # Only through a fallback mapping, but U+F86F.
                        self.assertEqual(plain == host, c == 0xF86F)
                    if ccsid == 1371 and c == 0x5C:
                        self.assertEqual(read, "\x1a")
                        self.assertIsNone(oracle.hc.decode(ccsid, host, "glibc"))
                    else:
                        self.assertEqual(read, chr(back))


if __name__ == "__main__":
    unittest.main(verbosity=2)
