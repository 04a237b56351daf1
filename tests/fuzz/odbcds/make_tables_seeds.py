"""Seeds of fuzz_tables_reply: library-list and tables replies of the
simulated host's encoder (well-formed and each of its hostile modes), with
the choice byte in front. Writes into corpus/tables_reply."""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "hostsim"))
from hostsim import catalog  # noqa: E402

MODES = [None, "rows_beyond", "indicators_0", "indicators_4", "field_longer", "short_format_ll", "sx_format",
         "no_rows", "varying_long"]
LIBRARIES = ({0: lambda: catalog.Field("char", 10), 1: lambda: catalog.Field("varchar", 50)},
             [{0: b"QGPL", 1: "General"}, {0: b"\x7f\x81\x7d\x82\x7f", 1: ""}, {0: b"\x7f\x7f", 1: None}])
TEXT_FIELDS = {0: catalog.name_field, 2: catalog.name_field, 3: lambda: catalog.Field("char", 1),
               5: lambda: catalog.Field("varchar", 50, nullable=True)}
REMARK_FIELDS = {0: catalog.name_field, 1: lambda: catalog.Field("varchar", 2000, nullable=True),
                 2: catalog.name_field, 3: lambda: catalog.Field("char", 1)}
TABLE_ROWS = [{0: "LIB1", 1: "long", 2: "T1", 3: "A", 5: "text"}, {0: "LIB1", 2: "MyTab", 3: "V"},
              {0: "LIB2", 2: "M1", 3: "M", 5: None}, {0: "LIB2", 2: "L1", 3: "L"}]
FIXTURES = [(0x00, LIBRARIES), (0x04, LIBRARIES), (0x02, LIBRARIES), (0x01, (TEXT_FIELDS, TABLE_ROWS)),
         (0x15, (TEXT_FIELDS, TABLE_ROWS)), (0x0D, (REMARK_FIELDS, TABLE_ROWS)), (0x41, (TEXT_FIELDS, TABLE_ROWS))]


def main():
    out = os.path.join(HERE, "corpus", "tables_reply")
    os.makedirs(out, exist_ok=True)
    n = 0
    for choice, (fields, rows) in FIXTURES:
        for mode in MODES:
            params = catalog.build_reply_params({b: f() for b, f in fields.items()}, rows, "cp037", mode)
            header = bytearray(40)
            struct.pack_into(">IHH", header, 0, 40 + len(params), 0, 0xE006)
            with open(os.path.join(out, "seed%02d" % n), "wb") as f:
                f.write(bytes([choice]) + bytes(header) + params)
            n += 1


if __name__ == "__main__":
    main()
