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


# The tests' own arithmetic carries its context: the host's code runs under
# the default one (28 digits), as it does in the host's threads.
WIDE = decimal.Context(prec=80)


def packed(value, precision, scale):
    digits = str(abs(int(value.scaleb(scale, context=WIDE)))).rjust(precision, "0")
    if len(digits) % 2 == 0:
        digits = "0" + digits
    nibbles = [int(c) for c in digits] + [0xD if value < 0 else 0xC]
    return bytes(nibbles[i] << 4 | nibbles[i + 1] for i in range(0, len(nibbles), 2))


def zoned(value, precision, scale):
    digits = str(abs(int(value.scaleb(scale, context=WIDE)))).rjust(precision, "0")
    out = bytearray(0xF0 | int(c) for c in digits)
    if value < 0:
        out[-1] = 0xD0 | (out[-1] & 15)
    return bytes(out)


class Params(unittest.TestCase):
    def test_packed_and_zoned_decimals_read_as_python_computes_them(self):
        for text, p, s in [("-1234.50", 9, 2), ("12345678901234567890123456.12345", 31, 5), ("0", 5, 0)]:
            v = decimal.Decimal(text)
            raw = packed(v, p, s)
            got = params.decode_value({"type": 484, "length": len(raw), "scale": s, "precision": p, "ccsid": 0}, raw)
            self.assertEqual(decimal.Decimal(got), v)
            got = params.decode_value({"type": 488, "length": p, "scale": s, "precision": p, "ccsid": 0},
                                      zoned(v, p, s))
            self.assertEqual(decimal.Decimal(got), v)

    def test_decimals_of_either_sign_keep_all_their_digits(self):
        # DECIMAL and NUMERIC(31, s): n significant digits, at most s of them
        # after the point; the stored text is the value with s places.
        for n in (15, 16, 28, 29, 30, 31):
            digits = ("1234567890" * 4)[:n]
            for s in (0, 5, 31):
                whole = digits[:n - s] if n > s else "0"
                text = whole + ("." + digits[max(n - s, 0):] if s else "")
                for sign in ("", "-"):
                    v = decimal.Decimal(sign + text)
                    want = str(v.quantize(decimal.Decimal(1).scaleb(-s), context=WIDE))
                    for word, length, encode in ((484, 16, packed), (488, 31, zoned)):
                        entry = {"type": word, "length": length, "scale": s, "precision": 31, "ccsid": 0}
                        self.assertEqual(params.decode_value(entry, encode(v, 31, s)), want, (word, sign + text))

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
