"""Checks of the result-row values of the binary, graphic and inline LOB
types and of packed decimals of the host's full precision, each against
struct and Python's codecs."""

import struct
import unittest

from hostsim import blocks


def u16(text):
    return text.encode("utf-16-be")


class RowValuesTest(unittest.TestCase):
    def test_binary_graphic_and_lob_values_in_the_hosts_forms(self):
        face = "\u4e2d\U0001F600"
        cases = [  # (column, SQLite value, bytes in the row)
            ({"type": 912, "length": 4}, b"\x01\x02", b"\x01\x02\x00\x00"),
            ({"type": 908, "length": 6}, b"\x00\xff\x10", b"\x00\x03\x00\xff\x10"),
            ({"type": 908, "length": 6}, b"", b"\x00\x00"),
            ({"type": 404, "length": 4100}, bytes(range(256)), struct.pack(">I", 256) + bytes(range(256))),
            ({"type": 408, "length": 4100, "ccsid": 37}, "caf\u00e9",
             b"\x00\x00\x00\x04" + "caf\u00e9".encode("cp037")),
            ({"type": 468, "length": 8, "ccsid": 1200}, face, u16(face) + u16(" ")),
            ({"type": 464, "length": 82, "ccsid": 1200}, face, struct.pack(">H", 3) + u16(face)),
            ({"type": 464, "length": 82, "ccsid": 1200}, "", b"\x00\x00"),
            ({"type": 412, "length": 104, "ccsid": 1200}, "\u00e9", struct.pack(">I", 1) + u16("\u00e9")),
            # A value longer than its field is cut on a whole character.
            ({"type": 468, "length": 6, "ccsid": 1200}, "a" + face, u16("a\u4e2d") + u16(" ")),
        ]
        for col, value, want in cases:
            self.assertEqual(blocks.encode(col, value), want, (col, value))

    def test_packed_decimals_keep_all_31_digits(self):
        col = {"type": 484, "length": 16, "precision": 31, "scale": 5}
        for text, digits, sign in (("12345678901234567890123456.12345", "1234567890123456789012345612345", 0xC),
                                   ("-0.5", "50000".rjust(31, "0"), 0xD)):
            nibbles = [int(c) for c in digits] + [sign]
            want = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, 32, 2))
            self.assertEqual(blocks.encode(col, text), want, text)


if __name__ == "__main__":
    unittest.main()
