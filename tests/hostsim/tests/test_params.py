"""Checks of the host's reading of parameter-marker formats and value
buffers (hostsim/params.py): packed and zoned decimals against Python's
decimal module, and buffers that break their layout refused."""

import decimal
import struct
import unittest

from hostsim import params


def fmt(entries, row_length=None):
    body = bytearray(16 + 64 * len(entries))
    struct.pack_into(">I", body, 4, len(entries))
    at = 0
    for i, (word, length, scale, precision, ccsid) in enumerate(entries):
        struct.pack_into(">HHIHHH", body, 16 + 64 * i, 64, word, length, scale, precision, ccsid)
        body[16 + 64 * i + 14] = 0xF0
        at += length
    struct.pack_into(">I", body, 12, at if row_length is None else row_length)
    return bytes(body)


def packed(value, precision, scale):
    digits = str(abs(int(value.scaleb(scale)))).rjust(precision, "0")
    if len(digits) % 2 == 0:
        digits = "0" + digits
    nibbles = [int(c) for c in digits] + [0xD if value < 0 else 0xC]
    return bytes(nibbles[i] << 4 | nibbles[i + 1] for i in range(0, len(nibbles), 2))


class Params(unittest.TestCase):
    def setUp(self):
        # 31-digit values need more than the default 28 digits.
        self.context = decimal.localcontext(decimal.Context(prec=80))
        self.context.__enter__()
        self.addCleanup(self.context.__exit__, None, None, None)

    def test_packed_and_zoned_decimals_read_as_python_computes_them(self):
        for text, p, s in [("-1234.50", 9, 2), ("12345678901234567890123456.12345", 31, 5), ("0", 5, 0)]:
            v = decimal.Decimal(text)
            raw = packed(v, p, s)
            got = params.decode_value({"type": 484, "length": len(raw), "scale": s, "precision": p, "ccsid": 0}, raw)
            self.assertEqual(decimal.Decimal(got), v)
            zoned = bytes(0xF0 | int(c) for c in str(abs(int(v.scaleb(s)))).rjust(p, "0"))
            if v < 0:
                zoned = zoned[:-1] + bytes([0xD0 | (zoned[-1] & 15)])
            got = params.decode_value({"type": 488, "length": p, "scale": s, "precision": p, "ccsid": 0}, zoned)
            self.assertEqual(decimal.Decimal(got), v)

    def test_a_buffer_of_two_rows_reads_values_nulls_and_defaults(self):
        f, row_length = params.decode_format(fmt([(497, 4, 0, 0, 0), (449, 12, 0, 0, 37)]))
        body = bytearray(20 + 2 * (4 + row_length))
        struct.pack_into(">IIHHII", body, 0, 0, 2, 2, 2, 0, row_length)
        struct.pack_into(">hhhh", body, 20, 0, 0, -5, -7)
        rows_at = 28
        struct.pack_into(">iH", body, rows_at, 7, 2)
        body[rows_at + 6:rows_at + 8] = "h\u00e9".encode("cp037")
        self.assertEqual(params.decode_values(f, row_length, bytes(body)),
                         [[(0, 7), (0, "h\u00e9")], [(-5, None), (-7, None)]])

    def test_layouts_that_do_not_add_up_are_refused(self):
        with self.assertRaises(params.ParamError):
            params.decode_format(fmt([(497, 4, 0, 0, 0)], row_length=5))
        f, row_length = params.decode_format(fmt([(449, 6, 0, 0, 37)]))
        body = bytearray(20 + 2 + row_length)
        struct.pack_into(">IIHHII", body, 0, 0, 1, 1, 2, 0, row_length)
        struct.pack_into(">H", body, 22, 5)  # 5 bytes in a field of 4
        with self.assertRaises(params.ParamError):
            params.decode_values(f, row_length, bytes(body))
        struct.pack_into(">H", body, 22, 0)
        struct.pack_into(">h", body, 20, -3)  # not an indicator the host knows
        with self.assertRaises(params.ParamError):
            params.decode_values(f, row_length, bytes(body))
        with self.assertRaises(params.ParamError):
            params.decode_values(f, row_length, bytes(body[:-1]))


if __name__ == "__main__":
    unittest.main()
