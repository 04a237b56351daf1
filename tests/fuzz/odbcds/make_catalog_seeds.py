"""Seeds of fuzz_catalog_reply: replies of the simulated host's catalog
encoder (well-formed and each of its hostile modes), with the choice byte
in front. Writes into corpus/catalog_reply."""
import json
import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ENCODER = os.path.join(HERE, "..", "..", "hostsim", "hostsim", "catalog.py")
MODES = [None, "rows_beyond", "indicators_0", "indicators_4", "field_longer", "short_format_ll", "sx_format",
         "no_rows", "varying_long"]
# Modes added later, written under their own names so the seeds above keep
# theirs: replies every rebuild must refuse.
NAMED_MODES = ["graphic_fake_long"]
FIXTURES = [
    (0x00, {"request": "columns", "columns": [["ID", "INTEGER", 1, None, 1], ["NAME", "VARCHAR(20)", 0, "x", 0],
                                              ["P", "DECIMAL(9,2)", 0, None, 0], ["T", "TIMESTAMP(0)", 0, None, 0],
                                              ["G", "GRAPHIC(4)", 0, None, 0], ["D", "DECFLOAT(16)", 0, None, 0]]}),
    (0x04, {"request": "columns", "columns": [["MyCol", "FLOAT(24)", 0, None, 0]]}),
    (0x01, {"request": "indexes", "indexes": [["IX", "U", "A", 1], ["ix2", "D", "B", 1]]}),
    (0x02, {"request": "special", "names": ["ID", "k2"]}),
]


def main():
    out = os.path.join(HERE, "corpus", "catalog_reply")
    os.makedirs(out, exist_ok=True)
    def write(name, choice, fixture, mode):
        s = dict(fixture)
        if mode:
            s["mode"] = mode
        params = bytes.fromhex(subprocess.check_output([sys.executable, ENCODER, json.dumps(s)]).decode().strip())
        header = bytearray(40)
        struct.pack_into(">IHH", header, 0, 40 + len(params), 0, 0xE006)
        with open(os.path.join(out, name), "wb") as f:
            f.write(bytes([choice]) + bytes(header) + params)

    n = 0
    for choice, fixture in FIXTURES:
        for mode in MODES:
            write("seed%02d" % n, choice, fixture, mode)
            n += 1
    for i, (choice, fixture) in enumerate(FIXTURES):
        for mode in NAMED_MODES:
            write("%s%d" % (mode, i), choice, fixture, mode)


if __name__ == "__main__":
    main()
