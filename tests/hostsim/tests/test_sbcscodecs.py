"""Columns of every single-byte CCSID the driver converts, the bidi code
sets 420 and 803 among them: taken by CREATE TABLE, described with their
CCSID, and storing and sending text as the code page's bytes, checked
against Python's codecs and glibc's iconv (through the tests' own reader,
tests/tools/host_codecs.py; never the host's tables). 12708, which neither
has, is refused."""

import os
import struct
import sys
import unittest

from hostsim import blocks, params, sqlexec
from tests.test_blocks import FakeConn
from tests.test_procs import pm_format, value_buffer

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import host_codecs  # noqa: E402  the tests' own reader of glibc's converters

EXECUTE_IMMEDIATE, EXECUTE = 0x1806, 0x1805
WITH_SQLCA = bytes([0x82]) + bytes(19)
VARCHAR, WIDTH = 448, 300

# The oracle of each CCSID: ("python", codec), ("glibc", name of the code page) or
# ("component", the mixed CCSID whose single-byte part it is).
ORACLES = {813: ("python", "iso8859_7"), 878: ("python", "koi8_r"), 912: ("python", "iso8859_2"),
           913: ("python", "iso8859_3"), 914: ("python", "iso8859_4"), 915: ("python", "iso8859_5"),
           916: ("python", "iso8859_8"), 919: ("python", "iso8859_10"), 920: ("python", "iso8859_9"),
           921: ("python", "iso8859_13"), 923: ("python", "iso8859_15"), 1089: ("python", "iso8859_6"),
           1275: ("python", "mac_roman"), 277: ("glibc", "EBCDIC-CP-DK"), 256: ("glibc", "EBCDIC-INT1"),
           286: ("glibc", "EBCDIC-AT-DE-A"), 895: ("glibc", "JIS_C6220-1969-RO"), 1011: ("glibc", "DIN_66003"),
           1012: ("glibc", "IT"), 1014: ("glibc", "ES"), 1015: ("glibc", "PT"), 1016: ("glibc", "NS_4551-1"),
           1018: ("glibc", "NATS-SEFI"), 1101: ("glibc", "BS_4730"), 1104: ("glibc", "NF_Z_62-010"),
           1105: ("glibc", "NATS-DANO"), 1106: ("glibc", "SEN_850200_B")}
ORACLES.update({c: ("glibc", "CP%03d" % c) for c in (
    38, 274, 275, 278, 280, 281, 282, 284, 285, 290, 297, 420, 423, 803, 851, 868, 870, 871, 880, 891, 903, 904,
    905, 918, 922, 1004, 1025, 1046, 1047, 1070, 1079, 1081, 1084, 1124, 1129, 1141, 1142, 1143, 1144, 1145,
    1146, 1147, 1148, 1149, 1160, 1161, 10007)})
ORACLES.update({c: ("component", c) for c in (833, 836, 1027, 5123, 28709)})


def _decode(ccsid, raw):
    """The oracle's text of the bytes, or None where it refuses them."""
    kind, name = ORACLES[ccsid]
    if kind == "python":
        try:
            return raw.decode(name)
        except UnicodeDecodeError:
            return None
    if kind == "component":
        cps = host_codecs.decode(ccsid, raw)
        return None if cps is None or cps == [0x1A] else "".join(map(chr, cps))
    out = host_codecs._glibc("UTF-32BE", name).convert(raw)  # pylint: disable=W0212
    return None if out is None else out.decode("utf-32-be")


def _encode(ccsid, text):
    """The oracle's bytes of the text, or None where it refuses it."""
    kind, name = ORACLES[ccsid]
    if kind == "python":
        try:
            return text.encode(name)
        except UnicodeEncodeError:
            return None
    if kind == "component":  # the mixed code page writes its single-byte characters alone
        return host_codecs.encode(host_codecs.COMPONENT_OF[ccsid], [ord(c) for c in text])
    return host_codecs._glibc(name, "UTF-32BE").convert(text.encode("utf-32-be"))  # pylint: disable=W0212


def sample(ccsid):
    """(text, its bytes in the CCSID): every printable character of the
    code page that the oracle writes back as the byte it read it from."""
    chars, raw = [], bytearray()
    for b in range(0x20, 0x100):
        c = _decode(ccsid, bytes([b]))
        if c is not None and len(c) == 1 and c.isprintable() and _encode(ccsid, c) == bytes([b]):
            chars.append(c)
            raw.append(b)
    return "".join(chars), bytes(raw)


class SingleByteColumnsTest(unittest.TestCase):
    def setUp(self):
        self.e = sqlexec.SqlEngine()
        self.conn = FakeConn()
        self.e.session(self.conn).execute("PRAGMA synchronous=OFF")  # a throwaway file: no waits for the disk

    def immediate(self, sql):
        return sqlexec.handle(self.e, self.conn, EXECUTE_IMMEDIATE, WITH_SQLCA, {"rpb_handle": 1, "sql": sql})[:2]

    def insert_bytes(self, table, ccsid, raw):
        """An INSERT whose marker value is the code page's bytes, as a client sends it."""
        entry = (VARCHAR, 2 + WIDTH, 0, 0, ccsid, 0xF0)
        self.conn.state["prepared"] = {1: "INSERT INTO %s (V) VALUES (?)" % table}
        params.keep_format(self.conn, {"pm_handle": 1}, [(0x381E, pm_format([entry]))])
        field = (struct.pack(">H", len(raw)) + raw).ljust(2 + WIDTH, b"\0")
        data = value_buffer([entry], [0], [field])
        return sqlexec.handle(self.e, self.conn, EXECUTE, WITH_SQLCA,
                              {"rpb_handle": 1, "pm_handle": 1, "parameter_data": data.hex()})[:2]

    def test_a_column_of_each_single_byte_ccsid_stores_and_sends_its_code_pages_bytes(self):
        for ccsid in sorted(ORACLES):
            with self.subTest(ccsid=ccsid):
                text, raw = sample(ccsid)
                self.assertGreater(len(text), 60, "the test text of %d" % ccsid)
                self.assertEqual(_encode(ccsid, text), raw)
                blank = _encode(ccsid, " ")
                table = "S%d" % ccsid
                self.assertEqual(self.immediate("CREATE TABLE %s (K INTEGER, V VARCHAR(%d) CCSID %d, "
                                                "C CHAR(3) CCSID %d)" % (table, WIDTH, ccsid, ccsid)), (0, 0))
                self.assertEqual(self.immediate("INSERT INTO %s VALUES (1, '%s', '%s')" % (
                    table, text.replace("'", "''"), text[-1].replace("'", "''"))), (0, 0))
                self.assertEqual(self.insert_bytes(table, ccsid, raw), (0, 0))
                cols = self.e.describe("SELECT V, C FROM %s" % table)
                self.assertEqual([(c["type"], c["ccsid"]) for c in cols], [(448, ccsid), (452, ccsid)])
                rows = self.e.query("SELECT V, C FROM %s ORDER BY COALESCE(K, 2)" % table)
                self.assertEqual([r[0] for r in rows], [text, text])
                self.assertEqual(blocks.encode(cols[0], rows[0][0]), struct.pack(">H", len(raw)) + raw)
                self.assertEqual(blocks.encode(cols[1], rows[0][1]), raw[-1:] + 2 * blank)
        # Neither Python nor glibc has 12708: the README says it is not taken.
        self.assertEqual(self.immediate("CREATE TABLE B (V VARCHAR(10) CCSID 12708)"), (1, -189))


if __name__ == "__main__":
    unittest.main()
