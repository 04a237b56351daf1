"""The host's mixed code pages (930, 1399, ...): Python's codecs of them
against glibc's iconv program, and columns of such a CCSID taken, described,
limited by their bytes and served as the host's bytes."""

import subprocess
import unittest

from hostsim import blocks, lob, sqlexec

DAY, BOOK, EURO = "\u65e5", "\u672c", "\u20ac"  # 930 has no euro sign


def iconv(data, source, target):
    """glibc's iconv program over the whole text: what it writes, or None."""
    r = subprocess.run(["iconv", "-f", source, "-t", target], input=data, capture_output=True)
    return r.stdout if r.returncode == 0 else None


class MixedCodecsTest(unittest.TestCase):
    def test_text_of_both_runs_encodes_and_decodes_as_iconv_does(self):
        # Long texts too: they are encoded a character at a time.
        texts = ["AB" + DAY + BOOK + "CD\uff71", DAY + "A" + BOOK, "X" + DAY, "",
                 ("AB" + DAY + BOOK + "CD\uff71") * 1000, DAY * 5000 + "A", "A" * 5000 + DAY]
        for ccsid in (930, 939, 1399):
            for text in texts:
                with self.subTest(ccsid=ccsid, text=text):
                    want = iconv(text.encode("utf-8"), "UTF-8", "CP%d" % ccsid)
                    got = text.encode("cp%d" % ccsid)
                    self.assertEqual(got, want)
                    self.assertEqual(got.decode("cp%d" % ccsid), text)
        # A double-byte run at the end is closed by its shift-in.
        self.assertEqual(("A" + DAY).encode("cp930")[-1:], b"\x0f")

    def test_a_character_the_code_page_lacks_is_refused_or_replaced_in_its_run(self):
        with self.assertRaises(UnicodeEncodeError) as ctx:
            (DAY + EURO + BOOK).encode("cp930")
        self.assertEqual((ctx.exception.start, ctx.exception.end), (1, 2))
        # The double-byte run is closed before the single-byte "?".
        self.assertEqual((DAY + EURO + BOOK).encode("cp930", "replace"),
                         iconv((DAY + "?" + BOOK).encode("utf-8"), "UTF-8", "CP930"))
        self.assertEqual((DAY + EURO).encode("cp930", "ignore"), DAY.encode("cp930"))
        long = (DAY + "A") * 3000
        self.assertEqual((long + EURO + BOOK).encode("cp930", "replace"),
                         iconv((long + "?" + BOOK).encode("utf-8"), "UTF-8", "CP930"))
        with self.assertRaises(UnicodeEncodeError) as ctx:
            (long + EURO).encode("cp930")
        self.assertEqual(ctx.exception.start, len(long))

    def test_a_double_byte_run_cut_short_is_refused_or_replaced(self):
        broken = b"\xc1\x0e\x45"
        with self.assertRaises(UnicodeDecodeError):
            broken.decode("cp930")
        self.assertEqual(broken.decode("cp930", "replace"), "A\ufffd")


class MixedColumnsTest(unittest.TestCase):
    def setUp(self):
        lob.CURRENT = lob.Lobs(None)
        self.addCleanup(setattr, lob, "CURRENT", None)
        self.engine = sqlexec.SqlEngine()
        self.engine.setup(["CREATE TABLE M (V VARCHAR(12) CCSID 930, H CHAR(8) CCSID 1399, "
                           "C CLOB(1M) CCSID 930)"])

    def test_columns_of_a_mixed_ccsid_are_taken_and_described_with_it(self):
        cols = self.engine.describe("SELECT V, H, C FROM M")
        self.assertEqual([(c["type"], c["length"], c["ccsid"]) for c in cols],
                         [(448, 14, 930), (452, 8, 1399), (964, 4, 930)])

    def test_values_go_out_as_the_code_pages_bytes(self):
        text = "A" + DAY + BOOK
        self.engine.run("INSERT INTO M VALUES ('%s', 'x%s', '%s')" % (text, DAY, text * 3))
        cols = self.engine.describe("SELECT V, H, C FROM M")
        row = self.engine.query("SELECT V, H, C FROM M")[0]
        mixed = iconv(text.encode("utf-8"), "UTF-8", "CP930")
        self.assertEqual(blocks.encode(cols[0], row[0]), len(mixed).to_bytes(2, "big") + mixed)
        # CHAR(8): padded with single-byte blanks behind the shift-in.
        self.assertEqual(blocks.encode(cols[1], row[1]),
                         iconv(("x" + DAY).encode("utf-8"), "UTF-8", "CP1399").ljust(8, b"\x40"))
        locator = int.from_bytes(blocks.encode(cols[2], row[2]), "big")
        self.assertEqual(lob.CURRENT.values[locator], (iconv((text * 3).encode("utf-8"), "UTF-8", "CP930"), 930,
                                                       False))

    def test_a_value_is_limited_by_its_bytes_with_their_shifts(self):
        # Five double-byte characters take 12 bytes with their shifts: they
        # fit a VARCHAR(12); six do not, though they are six characters.
        self.engine.run("INSERT INTO M (V) VALUES ('%s')" % (DAY * 5))
        try:
            self.engine.run("INSERT INTO M (V) VALUES ('%s')" % (DAY * 6))
        except Exception as exc:  # noqa: BLE001 - the trigger's refusal, as the wire sees it
            self.assertEqual(sqlexec.error_of(exc)[:2], (-404, "22001"))
        else:
            self.fail("six double-byte characters were stored in 12 bytes")


if __name__ == "__main__":
    unittest.main()
