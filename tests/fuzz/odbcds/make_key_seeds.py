"""Seeds of fuzz_key_reply: key replies of the simulated host's encoder
(well-formed and each of its hostile modes), and blocks of raw procedure
parameter rows in the layout the simulated host describes, with the choice
byte in front. Writes into corpus/key_reply."""
import json
import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ENCODER = os.path.join(HERE, "..", "..", "hostsim", "hostsim", "catkeys.py")
MODES = [None, "rows_beyond", "indicators_0", "indicators_4", "field_longer", "short_format_ll", "sx_format",
         "no_rows", "varying_long"]
FIXTURES = [
    (0x00, {"kind": "primary", "rows": [["LIB1", "T1", "ID", 1], ["LIB1", "T1", "k2", 2]]}),
    (0x05, {"kind": "foreign", "rows": [["LIB1", "P", "B", "LIB1", "MyTab", "X", 1, 3, 0]]}),
]


def main():
    out = os.path.join(HERE, "corpus", "key_reply")
    os.makedirs(out, exist_ok=True)
    n = 0
    env = dict(os.environ, PYTHONPATH=os.path.join(HERE, "..", "..", "hostsim"))
    for choice, fixture in FIXTURES:
        for mode in MODES:
            s = dict(fixture)
            if mode:
                s["mode"] = mode
            params = bytes.fromhex(subprocess.check_output([sys.executable, "-m", "hostsim.catkeys", json.dumps(s)],
                                                           env=env).decode().strip())
            header = bytearray(40)
            struct.pack_into(">IHH", header, 0, 40 + len(params), 0, 0xE006)
            with open(os.path.join(out, "seed%02d" % n), "wb") as f:
                f.write(bytes([choice]) + bytes(header) + params)
            n += 1
    sys.path.insert(0, os.path.join(HERE, "..", "..", "hostsim"))
    from hostsim import blocks  # noqa: E402  (the host's own row encoder)
    cols = [{"type": t, "length": n_ + (2 if t == 448 else 0), "ccsid": 37}
            for t, n_ in [(448, 18), (448, 128), (448, 128), (448, 128), (448, 5), (496, 4), (448, 128), (496, 4),
                          (496, 4), (496, 4), (496, 4), (448, 3), (448, 254), (496, 4), (496, 4)]]
    rows = [["HOSTDB", "LIB1", "P1", "A", "IN", 0, "INTEGER", 10, None, 0, 10, "YES", None, 1, None],
            ["HOSTDB", "LIB1", "P1", "B", "INOUT", 0, "DECIMAL", 10, None, 2, 10, "YES", "note", 2, None],
            ["HOSTDB", "LIB1", "P1", "C", "OUT", 65535, "CHARACTER", None, 8, None, None, "NO", None, 3, 8],
            ["HOSTDB", "LIB1", "P1", "D", "IN", None, "DATE", None, None, None, None, "YES", None, 4, None],
            ["HOSTDB", "LIB1", "P1", "E", "IN", 13488, "GRAPHIC", None, 5, None, None, "YES", None, 5, 10],
            ["HOSTDB", "LIB1", "P1", "F", "IN", None, "DECFLOAT", 16, None, None, 10, "YES", None, 6, None]]
    for choice in (0x02, 0x0A, 0x32, 0xF2):
        encoded = [[blocks.encode(c, v) for c, v in zip(cols, r)] for r in rows]
        params = blocks.result_data(cols, encoded)
        header = bytearray(40)
        struct.pack_into(">IHH", header, 0, 40 + len(params), 0, 0xE004)
        with open(os.path.join(out, "seed%02d" % n), "wb") as f:
            f.write(bytes([choice]) + bytes(header) + params)
        n += 1


if __name__ == "__main__":
    main()
