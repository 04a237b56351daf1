#!/usr/bin/env python3
"""Values and host bytes for the mixed-repertoire round trips, from glibc's
iconv and ICU's `uconv` (through tests/tools/host_codecs.py) wherever the two
agree, never from our converters.

usage:
  mixed_repertoire_oracle.py sweep CCSID...
      per CCSID, lines "row CCSID TEXT HOST": the double-byte repertoire of
      CCSID 1399 (every code of its lead and trail ranges that both
      converters decode to the same text and encode back to the same code)
      in rows of at most ROW characters, then the CCSID's own single-byte
      characters but the backslash (see below); TEXT as UTF-8 (hex), HOST
      the host's bytes (hex). The codes whose text is two characters (a base
      character and a combining mark) come in the last row but one, with the
      codes of a mark alone, each of those behind an ideographic space
      (beside another character a mark could join it).
  latin CCSID...
      per CCSID one line "latin CCSID HELD HOST LACKING": the characters of
      Latin-1 (U+0020-U+007E, U+00A0-U+00FF) that both converters put into
      the CCSID alike and read back (HELD, UTF-8 hex, HOST its bytes) and
      those that both refuse (LACKING, UTF-8 hex of each, joined by ',';
      '-' for none). Characters the two converters disagree on are left out,
      and so is the backslash: into the Japanese and Korean sets the driver
      writes the host's backslash byte, where these converters have the yen
      or won sign.
  private CCSID...
      per CCSID, lines "row CCSID TEXT HOST" as for sweep: every private-use
      character (U+E000-U+F8FF, where the code sets keep their user-defined
      characters) that both converters write into the CCSID as one
      double-byte code and read back from it, in rows of at most ROW
      characters.
"""
import os
import subprocess
import sys
import unicodedata

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import host_codecs as hc  # noqa: E402
import make_conv_tables as mk  # noqa: E402

ROW = 2000
# Texts go to the converters in one run each way, each behind a line end: LF,
# 0x25 in EBCDIC, a byte no double-byte code and no character here holds.
LF = 0x25


def uconv(ccsid, data, to_unicode, callback="stop"):
    name = hc.icu_name(ccsid)
    if name is None:
        raise SystemExit("ICU has no converter for CCSID %d" % ccsid)
    args = ["uconv", "--from-callback" if to_unicode else "--to-callback", callback]
    args += ["-f", name, "-t", "UTF-32BE"] if to_unicode else ["-f", "UTF-32BE", "-t", name]
    r = subprocess.run(args, input=data, capture_output=True)
    return r.stdout if r.returncode == 0 else None


def utf32(text):
    return text.encode("utf-32-be")


def glibc(ccsid, data, to_unicode):
    if to_unicode:
        out = hc.decode(ccsid, data, "glibc")
        return None if out is None else "".join(map(chr, out))
    return hc.encode(ccsid, [ord(c) for c in data], "glibc")


def icu_pieces(ccsid, framed):
    """ICU's text of each framed code (codes it cannot read give nothing)."""
    data = b"".join(f + bytes([LF]) for f in framed)
    out = uconv(ccsid, data, True, "skip")
    cps = [int.from_bytes(out[i:i + 4], "big") for i in range(0, len(out), 4)]
    pieces, cur = [], []
    for cp in cps:
        if cp == 0x0A:
            pieces.append("".join(map(chr, cur)))
            cur = []
        else:
            cur.append(cp)
    if len(pieces) != len(framed):
        raise SystemExit("ICU's separators do not match the codes")
    return pieces


def icu_encoded(ccsid, texts):
    """ICU's bytes of each text (empty when it lacks a character), one
    `uconv` run for all."""
    out = uconv(ccsid, utf32("".join(t + "\n" for t in texts)), False, "skip")
    pieces = out.split(bytes([LF]))
    if len(pieces) != len(texts) + 1:
        raise SystemExit("ICU's line ends do not match the texts")
    return pieces[:-1]


def agreed(ccsid, framed):
    """(text, host bytes) of each framed code both converters read and write
    alike."""
    read = []
    for f, icu_text in zip(framed, icu_pieces(ccsid, framed)):
        text = glibc(ccsid, f, True)
        if text and text == icu_text and "\ufffd" not in text and "\x1a" not in text and "\n" not in text:
            read.append((text, f))
    return [(t, f) for (t, f), i in zip(read, icu_encoded(ccsid, [t for t, _ in read]))
            if glibc(ccsid, t, False) == f and i == f]


def is_mark(text):
    return unicodedata.combining(text[0]) != 0 or ord(text[0]) in mk.VARSEL


def checked_rows(ccsid, rows):
    """The lines of the rows, each as a whole read and written as its
    characters are, by both converters."""
    hosts = [glibc(ccsid, text, False) for text in rows]
    icu_read = uconv(ccsid, bytes([LF]).join(h or b"" for h in hosts), True)
    if None in hosts or icu_encoded(ccsid, rows) != hosts or icu_read != utf32("\n".join(rows)) or \
            any(glibc(ccsid, h, True) != text for h, text in zip(hosts, rows)):
        raise SystemExit("CCSID %d: a row converts otherwise than its characters" % ccsid)
    return ["row %d %s %s" % (ccsid, text.encode("utf-8").hex(), host.hex()) for text, host in zip(rows, hosts)]


def private_of(ccsid):
    framed = [glibc(ccsid, chr(cp), False) for cp in range(0xE000, 0xF900)]
    held = [t for t, _ in agreed(ccsid, [f for f in framed if f and len(f) == 4 and f[0] == 0x0E and f[3] == 0x0F])]
    if len(held) < 1000:
        raise SystemExit("too few private-use characters agreed for CCSID %d" % ccsid)
    return checked_rows(ccsid, ["".join(held[i:i + ROW]) for i in range(0, len(held), ROW)])


def rows_of(ccsid):
    rec = mk.record(1399)
    double = agreed(ccsid, [b"\x0e" + bytes([c >> 8, c & 0xFF]) + b"\x0f" for c in rec.codes()])
    if len(double) < 20000:
        raise SystemExit("too few double-byte codes agreed for CCSID %d" % ccsid)
    single = [(t, f) for t, f in agreed(ccsid, [bytes([b]) for b in range(0x40, 0xFF)]) if t != "\\"]
    plain = [t for t, _ in double if len(t) == 1 and not is_mark(t)]
    company = [("\u3000" if is_mark(t) else "") + t for t, _ in double if len(t) > 1 or is_mark(t)]
    rows = ["".join(plain[i:i + ROW]) for i in range(0, len(plain), ROW)]
    rows.append("".join(company))
    rows.append("".join(t for t, _ in single))
    return checked_rows(ccsid, rows)


def latin_of(ccsid):
    held, lacking = [], []
    latin = [chr(cp) for cp in list(range(0x20, 0x7F)) + list(range(0xA0, 0x100)) if cp != 0x5C]
    for c, i in zip(latin, icu_encoded(ccsid, latin)):
        g = glibc(ccsid, c, False)
        # glibc's mixed converters write SUB for a character they lack.
        if g == b"\x3f" and c != "?":
            g = None
        if g is not None and g == i and glibc(ccsid, g, True) == c:
            held.append(c)
        elif g is None and not i:
            lacking.append(c)
    text = "".join(held)
    host = glibc(ccsid, text, False)
    if host is None or host != uconv(ccsid, utf32(text), False):
        raise SystemExit("CCSID %d: the held characters convert otherwise together" % ccsid)
    return "latin %d %s %s %s" % (ccsid, text.encode("utf-8").hex(), host.hex(),
                                  ",".join(c.encode("utf-8").hex() for c in lacking) or "-")


def main(argv):
    lines = []
    for c in argv[1:]:
        lines += {"sweep": rows_of, "private": private_of}[argv[0]](int(c)) if argv[0] != "latin" \
            else [latin_of(int(c))]
    print("\n".join(lines))


if __name__ == "__main__":
    main(sys.argv[1:])
