#!/usr/bin/env python3
"""Generates ../cp_tables.cpp: the single-byte code-page tables of the
bidirectional engine (code pages 420, 425, 864, 1046, 1089, 1256, 424, 862,
856, 916 and 1255, in the engine's table order), each as 256 Unicode values
indexed by the byte and as a two-level table from Unicode back to bytes.

Sources, each asked for every byte 00-FF on its own:
  ICU      the `uconv` tool of Debian's icu-devtools (ICU 72)
  glibc    `iconv` of Debian's libc-bin
  Python   the codecs of Python 3's standard library
A byte takes the value most sources give it ("unassigned" counts as a value).
When the sources that know the code page split evenly, ICU's table wins: its
table of the CCSID is the registered mapping. The rows that our own
documentation fixes (FIXED below) override all sources. Unassigned bytes decode
to U+001A. Code page 425 is known to none of the sources here; its tables stay
empty, and the engine refuses conversions that would need them.

The table from Unicode back to bytes is the inverse of the decode table (every
assigned byte whose character no earlier byte has round-trips), with one
addition for the Arabic code pages that hold forms of Arabic Presentation
Forms-B (420, 864, 1046, 1256): a form without a byte of its own takes the
byte of a sibling form of the same letter, as the code page draws it (final
and isolated forms share a glyph, as do initial and medial ones), else that of
the nominal letter. The shaped text the engine produces then always has a
byte. The forms and their letters come from Python's unicodedata
decompositions. Every other character takes the code page's substitution
byte.

Run: python3 gen_cp_tables.py > ../cp_tables.cpp
"""
import codecs
import re
import unicodedata
import subprocess
import sys
from collections import Counter

UNASSIGNED = None
SUB = 0x1A

# ICU's converter of a CCSID that has no neutral alias of its own: ICU's
# "cp1255" and "cp1256" open other tables (those of CCSIDs 9447 and 9448),
# while the registered tables of 1255 and 1256 are known to ICU only by their
# canonical name, which `uconv -l` lists as <prefix>-<CCSID>_<variant>-<year>.
BY_CCSID = object()


def icu_converter_of(ccsid):
    listing = subprocess.run(["uconv", "-l"], capture_output=True, text=True, check=True).stdout
    pattern = re.compile(r"[a-z]+-%d_[A-Z]\d+-\d{4}" % ccsid)
    for line in listing.splitlines():
        names = line.split()
        if names and pattern.fullmatch(names[0]):
            return names[0]
    sys.exit("ICU knows no converter of CCSID %d" % ccsid)


# (code page, ICU converter, glibc name, Python codec, substitution byte)
PAGES = [
    (420, "cp420", "CP420", None, 0x3F),
    (425, None, None, None, 0x3F),
    (864, "cp864", "CP864", "cp864", 0x7F),
    (1046, None, "CP1046", None, 0x1A),
    (1089, "cp1089", "CP1089", "iso8859_6", 0x1A),
    (1256, BY_CCSID, "CP1256", "cp1256", 0x1A),
    (424, "cp424", "CP424", "cp424", 0x3F),
    (862, "cp862", "CP862", "cp862", 0x7F),
    (856, "cp856", "CP856", "cp856", 0x7F),
    (916, "cp916", "CP916", None, 0x1A),
    (1255, BY_CCSID, "CP1255", "cp1255", 0x1A),
]

# Rows our documentation states for these code pages (byte: Unicode, or
# UNASSIGNED). They decide wherever the sources disagree with them.
FIXED = {
    864: {0x1A: 0x1C, 0x1C: 0x7F, 0x7F: 0x1A, 0x25: 0x25, 0xA7: 0x20AC, 0x9F: 0x200B, 0xF1: 0xFE7C},
    862: {0x1A: 0x1C, 0x1C: 0x7F, 0x7F: 0x1A, 0x14: 0xB6, 0x15: 0xA7, 0xE6: 0x3BC},
    420: {0x43: 0xFE7D, 0x59: 0xFE91, 0xB2: 0xFEF5, 0xB3: 0xFEF6, 0xB4: 0xFEF7, 0xB5: 0xFEF8, 0xB8: 0xFEFB,
          0xFA: 0x20AC},
    424: {0x9C: 0x20AC, 0x9E: 0x20AA, 0xB3: 0x2022, 0xBC: 0x203E, 0xDB: 0x202D, 0xDC: 0x202E, 0xDD: 0x202C,
          0xFB: 0x202A, 0xFC: 0x202B, 0xFD: 0x200E, 0xFE: 0x200F},
    916: {0xAF: 0x203E, 0xB7: 0x2022, 0xFD: UNASSIGNED, 0xFE: UNASSIGNED},
    1256: dict([(b, b) for b in (0x8A, 0x8F, 0x98, 0x9A, 0x9F)] +
               [(b, UNASSIGNED) for b in (0xAA, 0xC0, 0xFF)]),
    1255: dict([(b, b) for b in (0x81, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x9A, 0x9C, 0x9D, 0x9E, 0x9F)] +
               [(b, UNASSIGNED) for b in (0xA1, 0xAA, 0xB8, 0xBA, 0xBF, 0xCA, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB,
                                         0xDC, 0xDD, 0xDE, 0xDF, 0xFB, 0xFC, 0xFF)]),
}


def one_char(text):
    return ord(text) if len(text) == 1 and ord(text) <= 0xFFFF else UNASSIGNED


def tool_decode(cmd, byte):
    r = subprocess.run(cmd, input=bytes([byte]), capture_output=True)
    if r.returncode != 0 or len(r.stdout) != 2:
        return UNASSIGNED
    return one_char(r.stdout.decode("utf-16-be"))


def decode_table(cp, icu, glibc, py):
    table, disputes = [], []
    for b in range(256):
        votes = {}
        if icu:
            votes["icu"] = tool_decode(["uconv", "-f", icu, "-t", "UTF-16BE", "--callback", "stop"], b)
        if glibc:
            votes["glibc"] = tool_decode(["iconv", "-f", glibc, "-t", "UTF-16BE"], b)
        if py:
            try:
                votes["python"] = one_char(bytes([b]).decode(py))
            except UnicodeDecodeError:
                votes["python"] = UNASSIGNED
        if not votes:
            table.append(UNASSIGNED)
            continue
        counts = Counter(votes.values()).most_common()
        value = counts[0][0]
        if len(counts) > 1 and counts[0][1] == counts[1][1] and "icu" in votes:
            value = votes["icu"]
        if len(counts) > 1:
            disputes.append((b, votes, value))
        table.append(value)
    for b, v in FIXED.get(cp, {}).items():
        table[b] = v
    return table, disputes


FORM_FALLBACK_PAGES = (420, 864, 1046, 1256)
PREFERENCE = {"isolated": ("final", None), "final": ("isolated", None), "initial": ("medial", None),
              "medial": ("initial", None)}


def presentation_forms():
    """form -> (kind, key), key naming the letter (or ligature, or mark)."""
    out = {}
    for f in range(0xFE70, 0xFEFD):
        d = unicodedata.decomposition(chr(f)).split()
        if d:
            out[f] = (d[0].strip("<>"), tuple(d[1:]))
    return out


def form_fallbacks(rev):
    forms = presentation_forms()
    by_key = {}
    for f, (kind, key) in forms.items():
        by_key.setdefault(key, {})[kind] = f
    added = {}
    for f, (kind, key) in forms.items():
        if f in rev:
            continue
        siblings = by_key[key]
        sibling = siblings.get(PREFERENCE[kind][0])
        if sibling is not None and sibling in rev:
            added[f] = rev[sibling]
            continue
        # The nominal letter (or mark); lam-alef ligatures and tatweel forms have none.
        chars = [int(x, 16) for x in key if int(x, 16) not in (0x20, 0x640)]
        if len(chars) == 1 and chars[0] in rev:
            added[f] = rev[chars[0]]
        elif kind in ("medial", "final") and "isolated" in siblings and siblings["isolated"] in rev:
            added[f] = rev[siblings["isolated"]]
    return added


def main():
    out = sys.stdout
    out.write("// Generated by gen/gen_cp_tables.py from ICU, glibc iconv and Python's codecs;\n"
              "// do not edit. See the script for how disagreements are settled.\n"
              "#include \"bidi/cp_tables.hpp\"\n\nnamespace tqz::bidi {\n\n")
    names = []
    for index, (cp, icu, glibc, py, sub) in enumerate(PAGES):
        if icu is BY_CCSID:
            icu = icu_converter_of(cp)
        table, disputes = decode_table(cp, icu, glibc, py)
        for b, votes, value in disputes:
            fixed = " (fixed row)" if b in FIXED.get(cp, {}) else ""
            sys.stderr.write("%d %02X %s -> %s%s\n" % (cp, b, votes, value, fixed))
        dec = [SUB if v is UNASSIGNED else v for v in table]
        known = any(v is not UNASSIGNED for v in table)
        # Inverse: first byte that decodes to a character wins.
        rev = {}
        for b, v in enumerate(table):
            if v is not UNASSIGNED and v not in rev:
                rev[v] = b
        if cp in FORM_FALLBACK_PAGES:
            rev.update(form_fallbacks(rev))
        pages = sorted({u >> 8 for u in rev})
        index_bytes = [0] * 256
        body = []
        for n, hi in enumerate(pages, start=1):
            index_bytes[hi] = n
            page = [sub] * 256
            for u, b in rev.items():
                if u >> 8 == hi:
                    page[u & 0xFF] = b
            body.append(page)
        out.write("// Code page %d%s\n" % (cp, "" if known else ": no source knows it; no mappings"))
        out.write("const std::uint16_t kFrom%dToUCS2[256] = {\n" % cp)
        for row in range(0, 256, 8):
            out.write("    " + ", ".join("0x%04X" % v for v in dec[row:row + 8]) + ",\n")
        out.write("};\n")
        out.write("const std::uint8_t kFromUCS2To%d[%d] = {\n" % (cp, 256 * (1 + len(body))))
        for block in [index_bytes] + body:
            for row in range(0, 256, 16):
                out.write("    " + ", ".join("0x%02X" % v for v in block[row:row + 16]) + ",\n")
        out.write("};\n\n")
        names.append((cp, sub, known))
    out.write("const CodePageTable kCodePageTables[kSingleByteTableCount] = {\n")
    for cp, sub, known in names:
        out.write("    {%d, kFrom%dToUCS2, kFromUCS2To%d, 0x%02X, %s},\n" %
                  (cp, cp, cp, sub, "true" if known else "false"))
    out.write("};\n\n}  // namespace tqz::bidi\n")


if __name__ == "__main__":
    main()
