"""Independent readings for the communications tests.

  services              the simulated host's service table, a line per service:
                        index name tls_name port tls_port server_id ("-" for none)
  header HEX            the 20-byte header at the start of HEX, then the rest:
                        length header_id server_id instance correlation template_length request_id rest_length
  perf-record PATH SECTION NAME
                        the performance record stored as value NAME in the
                        section of the settings file PATH whose name ends in
                        SECTION, as its 15 words in decimal
"""

import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "hostsim"))

from hostsim import framing, services  # noqa: E402


def main(argv):
    what = argv[1]
    if what == "services":
        for s in services.SERVICES:
            print(s.index, s.name or "-", s.tls_name or "-", s.port or 0, s.tls_port or 0, s.server_id)
    elif what == "header":
        raw = bytes.fromhex(argv[2])
        h = framing.Header.parse(raw)
        print(h.length, h.header_id, h.server_id, h.instance, h.correlation.hex(), h.template_length,
              h.request_id, len(raw) - framing.HEADER_LENGTH)
    elif what == "perf-record":
        path, section, name = argv[2], argv[3], argv[4]
        # "[section]" lines, then "name=attr_bin:<two hex digits a byte>".
        current = None
        with open(path, encoding="latin-1") as f:
            for line in f:
                line = line.rstrip("\n")
                if line.startswith("[") and line.endswith("]"):
                    current = line[1:-1]
                    continue
                key, sep, value = line.partition("=")
                if current is not None and current.lower().endswith(section.lower()) and sep and key == name \
                        and value.startswith("attr_bin:"):
                    data = bytes.fromhex(value[len("attr_bin:"):])
                    if len(data) != 60:
                        print("size", len(data))
                        return
                    print(*struct.unpack("<15I", data))
                    return
        print("missing")
    else:
        raise SystemExit("unknown request " + what)


if __name__ == "__main__":
    main(sys.argv)
