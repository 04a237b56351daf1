#!/usr/bin/env python3
"""Expected results for the host code-page tests, from Python's codecs, glibc
iconv and ICU (through tests/tools/host_codecs.py), never from our converters.

usage:
  hostcp_oracle.py sbcs CCSID...   per CCSID one line:
      CCSID UNITS TEXT BYTES COUNT FIRST
      UNITS  the 256 bytes as UTF-16BE (hex)
      TEXT   a UTF-16BE text: every character of the code page, then some it
             lacks (an ideograph, a lone high surrogate, a surrogate pair)
      BYTES  TEXT in the code page, unmappable characters as the
             substitution byte (3F, or 7F for an ASCII-based code page)
      COUNT  the characters substituted; FIRST the byte offset of the first
  utf8 CCSID...                    per CCSID: CCSID UTF8, the 256 bytes as UTF-8
      (hex); a byte the codec does not decode to one character is U+001A
  mixed CCSID...                   per CCSID: CCSID CORPUS_UTF16 HOST_BYTES
      the corpus characters on which glibc and ICU agree (both directions),
      converted as one text by glibc (and checked equal to ICU's)
  encode CCSID HEX                 UTF-16BE text (hex) in the code page, by glibc
  plane2 CCSID                     CODE UTF16 for one double-byte code that
      both glibc and ICU decode to a value beyond the BMP
  past CCSID...                    per CCSID: CCSID TEXT_UTF16 HOST_BYTES
      the private-use characters that glibc and ICU agree to write as a
      double-byte code whose lead byte lies outside the CCSID's record (as
      tests/tools/make_conv_tables.py has it), as one text by glibc
  replace CODEC HEX                UTF-16BE text (hex) by Python's codec, one
      '?' for each character it lacks
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import host_codecs as hc  # noqa: E402
import make_conv_tables as mk  # noqa: E402

def sbcs_line(ccsid):
    units = bytearray()
    chars = []
    for b in range(256):
        cps = hc.decode(ccsid, bytes([b]))
        cp = cps[0] if cps and len(cps) == 1 else 0x001A
        units += cp.to_bytes(2, "big")
        if cp not in chars:
            chars.append(cp)
    ascii_based = hc.decode(ccsid, b"\x20") == [0x20]
    sub = 0x7F if ascii_based else 0x3F
    extra = [0x4E00, 0x20AC, 0xD800, 0x41, 0x1F600]
    text = bytearray()
    out = bytearray()
    count, first = 0, None
    for cp in chars + extra:
        offset = len(text)
        if cp == 0xD800:
            text += b"\xd8\x00"
            enc = None
        else:
            text += chr(cp).encode("utf-16-be")
            enc = hc.encode(ccsid, [cp])
        if enc is None or len(enc) != 1:
            out.append(sub)
            count += 1
            first = offset if first is None else first
        else:
            out += enc
    return "%d %s %s %s %d %d" % (ccsid, units.hex(), text.hex(), out.hex(), count, first)


def icu_lines(ccsid, data, to_unicode):
    """ICU over a whole text of lines, unmappable characters substituted;
    the lines as a list (one `uconv` run for all of them)."""
    name = hc.icu_name(ccsid)
    args = ["uconv", "--callback", "substitute"]
    args += ["-f", name, "-t", "UTF-16BE"] if to_unicode else ["-f", "UTF-16BE", "-t", name]
    out = subprocess.run(args, input=data, capture_output=True, check=True).stdout
    if to_unicode:
        return _split_units([out[i:i + 2] for i in range(0, len(out), 2)])
    return out.split(b"\x25")


def _split_units(units):
    lines, cur = [], b""
    for u in units:
        if u == b"\x00\x0a":
            lines.append(cur)
            cur = b""
        else:
            cur += u
    lines.append(cur)
    return lines


def agreed_chars(ccsid, chars):
    """The characters that glibc and ICU encode alike and decode back alike.
    Lines end in LF (0x25 in EBCDIC, a byte no double-byte code contains)."""
    text = "".join(chr(c) + "\n" for c in chars).encode("utf-16-be")
    icu_enc = icu_lines(ccsid, text, False)
    host = b"\x25".join(icu_enc)
    icu_dec = icu_lines(ccsid, host, True)
    keep = []
    for k, cp in enumerate(chars):
        u16 = chr(cp).encode("utf-16-be")
        g = hc.glibc_buffer(ccsid, u16, False)
        if g is None or g != icu_enc[k]:
            continue
        if hc.glibc_buffer(ccsid, g, True) == u16 == icu_dec[k]:
            keep.append(cp)
    return keep


def mixed_line(ccsid):
    chars = agreed_chars(ccsid, [ord(c) for c in mk.CORPUS if c != "\\"])
    text = "".join(map(chr, chars)).encode("utf-16-be")
    g = hc.glibc_buffer(ccsid, text, False)
    if g != hc.icu(ccsid, text, False):
        raise SystemExit("glibc and ICU frame the corpus differently")
    return "%s %s" % (text.hex(), g.hex())


def plane2_line(ccsid):
    rec = mk.record(ccsid)
    for code in rec.codes():
        data = b"\x0e" + bytes([code >> 8, code & 0xFF]) + b"\x0f"
        g = hc.glibc_buffer(ccsid, data, True)
        if g and len(g) == 4 and 0xD8 <= g[0] <= 0xDB and g == hc.icu(ccsid, data, True):
            return "%04x %s" % (code, g.hex())
    raise SystemExit("no such code")


def past_line(ccsid):
    leads = set(mk.record(ccsid).lead_bytes())
    past = []
    for cp in range(0xE000, 0xF900):
        g = hc.glibc_buffer(ccsid, chr(cp).encode("utf-16-be"), False)
        if g and len(g) == 4 and g[0] == 0x0E and g[3] == 0x0F and g[1] not in leads:
            past.append(cp)
    chars = agreed_chars(ccsid, past)
    if len(chars) < 100:
        raise SystemExit("too few characters past the lead bytes of CCSID %d" % ccsid)
    text = "".join(map(chr, chars)).encode("utf-16-be")
    g = hc.glibc_buffer(ccsid, text, False)
    if g != hc.icu(ccsid, text, False):
        raise SystemExit("glibc and ICU write them differently")
    return "%s %s" % (text.hex(), g.hex())


def utf8_line(ccsid):
    out = bytearray()
    for b in range(256):
        cps = hc.decode(ccsid, bytes([b]))
        cp = cps[0] if cps and len(cps) == 1 else 0x001A
        out += chr(cp).encode("utf-8")
    return "%d %s" % (ccsid, out.hex())


def main(argv):
    if argv[0] == "utf8":
        for c in argv[1:]:
            print(utf8_line(int(c)))
    elif argv[0] == "sbcs":
        for c in argv[1:]:
            print(sbcs_line(int(c)))
    elif argv[0] == "mixed":
        for c in argv[1:]:
            print(c, mixed_line(int(c)))
    elif argv[0] == "encode":
        print(hc.glibc_buffer(int(argv[1]), bytes.fromhex(argv[2]), False).hex())
    elif argv[0] == "past":
        for c in argv[1:]:
            print(c, past_line(int(c)))
    elif argv[0] == "replace":
        print(bytes.fromhex(argv[2]).decode("utf-16-be").encode(argv[1], "replace").hex())
    elif argv[0] == "plane2":
        print(plane2_line(int(argv[1])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
