#!/usr/bin/env python3
"""Generates ../varsel_tables.cpp: the static pair tables behind the three
variation-selector maps (a Unicode base value plus variation selector, or a
value outside the BMP, paired with a double-byte EBCDIC code).

Source of the data: the double-byte EBCDIC converters of ICU (the `uconv` tool
of Debian's icu-devtools, ICU 72: the converters for CCSIDs 1399, 16684 and
1371, found by number in `uconv -l`) and of glibc iconv (CP1399, CP1371), run
over every double-byte code of the CCSID's lead and trail ranges. A code enters a table
only when both converters decode it to the same base character followed by one
of the variation selectors we know, so only data that two independent converter
sets agree on is used.

Checked against the pairs our own documentation gives as examples:
  1399 / 16684: ECC3 <-> U+00E6 U+0300  (both converters agree: tables built;
                1390 shares the table, checked to decode the same codes alike)
  1371:         FDB0 <-> U+2F80E, FDB1 <-> U+2F80F (neither converter maps
                these codes, so no table is built from them)
  1379:         DC4E <-> U+00CA U+0304 (neither ICU nor glibc has 1379)
For 1371 and 1379 the tables hold only those documented pairs.

Run: python3 gen_varsel_tables.py > ../varsel_tables.cpp
"""
import re
import subprocess
import sys

VARSEL = [0, 0xFE00, 0xFE01, 0xFE02, 0x02E5, 0x02E9, 0x0300, 0x0301, 0x0304, 0x030C, 0x309A]

# Lead ranges of CCSID 1399 (trail bytes 40-FE), as in the code-page table.
LEAD_1399 = [(0x40, 0x68), (0x69, 0x89), (0xB3, 0xDA), (0xDC, 0xEC)]
TRAIL = (0x40, 0xFE)

DOCUMENTED_1371 = [(0x2F80E, 0, 0xFDB0), (0x2F80F, 0, 0xFDB1)]
DOCUMENTED_1379 = [(0x00CA, 8, 0xDC4E)]


def icu_converter(ccsid):
    """ICU's converter for a CCSID, from `uconv -l`: the one whose name is a
    prefix, "-", the CCSID and a "_P" version."""
    out = subprocess.run(["uconv", "-l"], capture_output=True, text=True, check=True).stdout
    pattern = re.compile(r"^[a-z]+-%d_P" % ccsid)
    found = [w[0] for w in (line.split() for line in out.splitlines()) if w and pattern.match(w[0])]
    if len(found) != 1:
        sys.exit("ICU has no single converter for CCSID %d" % ccsid)
    return found[0]


def codes(leads):
    for lo, hi in leads:
        for lead in range(lo, hi + 1):
            for trail in range(TRAIL[0], TRAIL[1] + 1):
                yield lead << 8 | trail


def decode_each(cmd, codes_list):
    """Decodes every code on its own (framed by SO/SI), separated by a
    single-byte EBCDIC full stop, and returns one list of code points per code
    (empty when the converter has no mapping). uconv stops at a code it finds
    structurally illegal even with -c, so decoding resumes behind such a code."""
    pieces = []
    rest = list(codes_list)
    while rest:
        data = bytearray()
        for c in rest:
            data += b"\x0e" + bytes([c >> 8, c & 0xFF]) + b"\x0f\x4b"
        # -c drops unmapped codes and makes the tools exit non-zero; that is fine.
        out = subprocess.run(cmd, input=bytes(data), capture_output=True).stdout
        cps = [int.from_bytes(out[i:i + 4], "big") for i in range(0, len(out), 4)]
        done, cur = 0, []
        for cp in cps:
            if cp == 0x2E:
                pieces.append(cur)
                cur = []
                done += 1
            else:
                cur.append(cp)
        if done == len(rest):
            break
        pieces.append([])  # the code the converter stopped at
        rest = rest[done + 1:]
    if len(pieces) != len(codes_list):
        sys.exit("separator count mismatch for %r" % (cmd,))
    return pieces


def selector_pairs(pieces, codes_list):
    found = {}
    for code, cps in zip(codes_list, pieces):
        if len(cps) == 2 and cps[1] in VARSEL[1:]:
            found[code] = (cps[0], VARSEL.index(cps[1]))
    return found


def build_1399():
    cl = list(codes(LEAD_1399))
    gnu = selector_pairs(decode_each(["iconv", "-c", "-f", "CP1399", "-t", "UTF-32BE"], cl), cl)
    # Only the codes glibc pairs with a selector can be agreed on; ICU decodes those.
    cand = sorted(gnu)
    icu = selector_pairs(decode_each(["uconv", "-c", "-f", icu_converter(1399), "-t", "UTF-32BE"], cand), cand)
    agreed = {c: v for c, v in icu.items() if gnu.get(c) == v}
    # The pure double-byte sibling must decode the selector codes the same way.
    sel = sorted(agreed)
    out = subprocess.run(["uconv", "-f", icu_converter(16684), "-t", "UTF-32BE"],
                         input=bytes(b for c in sel for b in (c >> 8, c & 0xFF)),
                         capture_output=True, check=True).stdout
    cps = [int.from_bytes(out[i:i + 4], "big") for i in range(0, len(out), 4)]
    expect = [x for c in sel for x in (agreed[c][0], VARSEL[agreed[c][1]])]
    if cps != expect:
        sys.exit("ICU's 16684 disagrees with its 1399 on the selector codes")
    # 1390 shares the table: its double-byte codes are those of 1399 (only
    # the single-byte parts differ), so both converters must decode the
    # selector codes of 1390 as they decode those of 1399.
    framed = bytes(b for c in sel for b in (0x0E, c >> 8, c & 0xFF, 0x0F))
    for cmd in (["uconv", "-f", icu_converter(1390), "-t", "UTF-32BE"], ["iconv", "-f", "CP1390", "-t", "UTF-32BE"]):
        out = subprocess.run(cmd, input=framed, capture_output=True, check=True).stdout
        if [int.from_bytes(out[i:i + 4], "big") for i in range(0, len(out), 4)] != expect:
            sys.exit("%s decodes the selector codes of 1390 otherwise than those of 1399" % cmd[0])
    if agreed.get(0xECC3) != (0x00E6, 6):
        sys.exit("ECC3 is not U+00E6 U+0300: the converters no longer match our example")
    return [(base, vs, code) for code, (base, vs) in sorted(agreed.items())]


def check_unmapped_1371():
    """Both converters must still lack the documented 1371 codes; if they gain
    them, this generator should build the 1371 table from them instead."""
    for cmd in (["uconv", "-f", icu_converter(1371), "-t", "UTF-32BE"], ["iconv", "-f", "CP1371", "-t", "UTF-32BE"]):
        r = subprocess.run(cmd, input=b"\x0e\xfd\xb0\x0f", capture_output=True)
        if r.returncode == 0 and r.stdout == (0x2F80E).to_bytes(4, "big"):
            sys.exit("%s now maps FDB0; build the 1371 table from the converters" % cmd[0])


def emit(name, pairs):
    lines = ["const VarselPair %s[] = {" % name]
    for base, vs, code in pairs:
        lines.append("    {0x%06X, %d, 0x%04X}," % (base, vs, code))
    lines.append("};")
    lines.append("const std::size_t %sCount = sizeof %s / sizeof %s[0];" % (name, name, name))
    return "\n".join(lines)


def main():
    t1399 = build_1399()
    check_unmapped_1371()
    print("// Generated by gen/gen_varsel_tables.py; do not edit by hand.")
    print("// Variation-selector pairs: (base value, selector index, double-byte code).")
    print('#include "nls/varsel.hpp"')
    print()
    print("namespace tqz::nls {")
    print()
    print(emit("kVarsel1371", DOCUMENTED_1371))
    print()
    print(emit("kVarsel1399", t1399))
    print()
    print(emit("kVarsel1379", DOCUMENTED_1379))
    print()
    print("}  // namespace tqz::nls")


if __name__ == "__main__":
    main()
