#!/usr/bin/env python3
"""What each character written into a mixed host code set reads back as,
through the tables the host serves (tests/tools/make_conv_tables.py builds
them a character or a code at a time from glibc's iconv, and the simulated
host sends them as built; a mixed code set's tables are asked for by its
double-byte part, so 939 gets those of 930) and the rules the driver writes
by (docs/code-sets.md), never from our converters:

  - U+000E and U+000F (the shift bytes) are refused;
  - a character the table from Unicode gives a double-byte code goes as that
    code, unless the code lies past the lead bytes of the code set's record
    (930, 933, 939) and the table gives it to more than one character: then
    each of them is refused;
  - into 1371, 1388, 1390 and 1399 (whose tables from Unicode hold the single
    bytes too) a character the table gives a single byte goes as that byte,
    unless the byte is the substitution (0x3F in 1371, else 0x6F), which
    only SUB and '?' go as; into the others a character without a
    double-byte code goes as the first byte the table of the single bytes
    reads as it, else it is refused;
  - the backslash goes as the code set's backslash byte (0x5B in 930, 0xE0 in
    933, 937 and 1364, 0xB2 in the others) unless the table gives it a
    double-byte code;
  - a character beyond U+FFFF goes as the code the host's table into Unicode
    reads as it (1390 and 1399), else it is refused;
  - a code is read back through the host's table into Unicode, the single
    bytes through that of the code set's single-byte part, and a code past
    the record's lead bytes through the table that writes it (when only one
    character is written there).

The driver's own variation tables are left out: they pair codes with a base
character and a variation selector (1399, 1390), and two codes of 1371 that
the host's tables lack (FDB0, FDB1) with U+2F80E and U+2F80F, each read back
as written.

usage:
  readback_oracle.py changed CCSID...
      per CCSID, lines "changed CCSID WRITTEN READ HOST": every character
      stored that reads back as another (WRITTEN and READ as U+XXXX, HOST
      the bytes written, hex), in the order of WRITTEN.
  readback_oracle.py rows CCSID...
      per CCSID, lines "row CCSID TEXT" (UTF-8, hex): every character the
      tables store, in rows of at most ROW characters; a mark a character
      before it could join (a variation selector, a combining mark the code
      set pairs) comes behind an ideographic space. Left out, in lines
      "unkept CCSID WRITTEN HOST": those whose bytes the simulated host does
      not keep as they came (it keeps text: glibc reads the bytes and writes
      the text back, and writes some characters with other bytes, or cannot
      read the bytes at all).
  readback_oracle.py icu CCSID...
      per CCSID, lines "icu CCSID WRITTEN AGREES": for each character of
      `changed`, whether ICU (`uconv` with its fallback mappings) writes it
      with the same bytes and reads them back as the same character ("yes",
      else what ICU writes or reads, its substitute where it has none).
"""
import functools
import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import host_codecs as hc  # noqa: E402
import make_conv_tables as mk  # noqa: E402

MIXED = (930, 933, 935, 937, 939, 1364, 1371, 1388, 1390, 1399)
BACKSLASH = {930: 0x5B, 933: 0xE0, 937: 0xE0, 1364: 0xE0}
# The code sets whose records' lead bytes stop short of codes their tables
# write.
PAST_RECORD = (930, 933, 939)
DBCS_SUB = 0xFEFE
ROW = 2000


def _body(item):
    length, cp = struct.unpack(">IH", item[:6])
    if length != len(item) or cp != mk.ITEM_CODE_POINT:
        raise SystemExit("a table item that is no table item")
    return item[6:]


@functools.lru_cache(maxsize=None)
def _wire(source, target):
    """A table the host serves (930 and 939 share their double-byte ones)."""
    return _body(mk.wire_item(source, target))


def _served_record(ccsid):
    """The record whose tables the host sends for the code set: it is asked
    by the double-byte part, and the first record with that part answers."""
    dbcs = mk.record(ccsid).dbcs
    return next(r for r in mk.RECORDS.values() if r.dbcs == dbcs)


class Tables:
    """The three tables of a mixed code set as the host serves them."""

    def __init__(self, ccsid):
        self.ccsid = ccsid
        self.rec = mk.record(ccsid)
        served = _served_record(ccsid)
        self.version2 = self.rec.sosi == 1
        self.write = self._from_unicode(_wire(13488, served.ccsid))
        self.read, self.beyond = self._to_unicode(served, _wire(served.ccsid, 13488))
        single = _wire(self.rec.sbcs, 13488)
        self.single = [single[2 * b] << 8 | single[2 * b + 1] for b in range(256)]
        self.first_byte = {}
        for b, u in enumerate(self.single):
            if not 0xD800 <= u <= 0xDFFF:
                self.first_byte.setdefault(u, b)
        self.past = self._past_record()

    def _from_unicode(self, data):
        """Unicode code -> ('s', byte) or ('d', code) or None."""
        codes = mk.record(13488).codes()
        out = {}
        if not self.version2:
            for i, u in enumerate(codes):
                v = data[2 * i] << 8 | data[2 * i + 1]
                out[u] = None if v == DBCS_SUB else ("d", v)
            return out
        at, shifted, i = 0, False, 0
        while i < len(codes):
            if not shifted:
                b = data[at]
                at += 1
                if b == 0x0E and codes[i] != 0x0E:
                    shifted = True
                    continue
                out[codes[i]] = ("s", b)
            else:
                if data[at] == 0x0F:
                    at += 1
                    shifted = False
                    continue
                v = data[at] << 8 | data[at + 1]
                at += 2
                out[codes[i]] = None if v == DBCS_SUB else ("d", v)
            i += 1
        return out

    def _to_unicode(self, served, data):
        """Code -> Unicode value, and code -> a value beyond U+FFFF."""
        read, beyond, at = {}, {}, 0
        for code in self.rec.codes():
            u = data[at] << 8 | data[at + 1]
            if 0xD800 <= u <= 0xDBFF and served.ccsid in mk.VARIATION_DBCS:
                low = data[at + 2] << 8 | data[at + 3]
                beyond[code] = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00)
                at += 4
            else:
                read[code] = u
                at += 2
        return read, beyond

    def _past_record(self):
        """Code past the record's lead bytes -> the one character written
        there, or None when several are."""
        past = {}
        if self.ccsid not in PAST_RECORD:
            return past
        leads, trails = set(self.rec.lead_bytes()), set(self.rec.trail_bytes())
        for u, w in self.write.items():
            if w is None or w[0] != "d":
                continue
            hi, lo = w[1] >> 8, w[1] & 0xFF
            if not (0x40 <= hi <= 0xFE and 0x40 <= lo <= 0xFE) or (hi in leads and lo in trails):
                continue
            past[w[1]] = None if w[1] in past else u
        return past

    def written(self, c):
        """('s', byte) or ('d', code) for a character, None when refused."""
        if c in (0x0E, 0x0F) or 0xD800 <= c <= 0xDFFF:
            return None
        if c > 0xFFFF:
            codes = [code for code, v in self.beyond.items() if v == c]
            return ("d", max(codes)) if codes else None
        w = self.write.get(c)
        if w is not None and w[0] == "s":
            b = BACKSLASH.get(self.ccsid, 0xB2) if c == 0x5C else w[1]
            sub = 0x3F if self.ccsid == 1371 else 0x6F
            return None if b == sub and c not in (0x1A, 0x3F, 0x5C) else ("s", b)
        if w is not None and not (w[1] in self.past and self.past[w[1]] is None):
            return w
        if c == 0x5C:
            return ("s", BACKSLASH.get(self.ccsid, 0xB2))
        if not self.version2 and c in self.first_byte:
            return ("s", self.first_byte[c])
        return None

    def read_back(self, w):
        kind, v = w
        if kind == "s":
            return self.single[v]
        u = self.read.get(v)
        if u is not None and u != 0xFFFD and not 0xD800 <= u <= 0xDFFF:
            return u
        if v in self.beyond:
            return self.beyond[v]
        if self.past.get(v) is not None:
            return self.past[v]
        return 0xFFFD

    def stored(self):
        """(character, bytes written) of every character stored, in order."""
        out = []
        for c in list(range(0x10000)) + sorted(set(self.beyond.values())):
            w = self.written(c)
            if w is not None:
                out.append((c, framed(w)))
        return out


@functools.lru_cache(maxsize=None)
def tables(ccsid):
    return Tables(ccsid)


def framed(w):
    kind, v = w
    return bytes([v]) if kind == "s" else bytes([0x0E, v >> 8, v & 0xFF, 0x0F])


def changed(ccsid):
    """(written, read back, bytes) of every character stored that reads back
    as another."""
    t = tables(ccsid)
    out = []
    for c, host in t.stored():
        back = t.read_back(t.written(c))
        if back != c:
            out.append((c, back, host))
    return out


def u(cp):
    return "U+%04X" % cp


# Marks a character before them may join into one code of a variation
# table.
MARKS = set(mk.VARSEL[1:])


def _host_keeps(ccsid, host):
    """Whether the simulated host sends back the bytes it was sent: it reads
    them with glibc's converter and writes the text again."""
    text = hc.glibc_buffer(ccsid, host, True)
    return text is not None and hc.glibc_buffer(ccsid, text, False) == host


def rows(ccsid):
    t = tables(ccsid)
    plain, marks, unkept = [], [], []
    for c, host in t.stored():
        if not _host_keeps(ccsid, host):
            unkept.append("unkept %d %s %s" % (ccsid, u(c), host.hex()))
        elif c in MARKS:
            marks.append("\u3000" + chr(c))
        else:
            plain.append(chr(c))
    texts = ["".join(plain[i:i + ROW]) for i in range(0, len(plain), ROW)]
    if marks:
        texts.append("".join(marks))
    return ["row %d %s" % (ccsid, text.encode("utf-8").hex()) for text in texts] + unkept


def icu_views(ccsid, items, fallback=True):
    """ICU's bytes for each character of (character, bytes) pairs and its
    reading of each bytes, through `uconv` with its fallback mappings or
    without, in one run each way (a line end after each, 0x25 in EBCDIC);
    a character ICU lacks comes out as its substitute, bytes it cannot read
    as U+001A."""
    name = hc.icu_name(ccsid)
    if name is None:
        raise SystemExit("ICU has no converter for CCSID %d" % ccsid)
    args = ["uconv", "--fallback" if fallback else "--no-fallback", "--callback", "substitute"]
    text = "".join(chr(c) + "\n" for c, _ in items).encode("utf-32-be")
    wrote = subprocess.run(args + ["-f", "UTF-32BE", "-t", name], input=text, capture_output=True, check=True)
    hosts = b"".join(host + b"\x25" for _, host in items)
    read = subprocess.run(args + ["-f", name, "-t", "UTF-32BE"], input=hosts, capture_output=True, check=True)
    written = wrote.stdout.split(b"\x25")[:-1]
    readings = read.stdout.decode("utf-32-be").split("\n")[:-1]
    if len(written) != len(items) or len(readings) != len(items):
        raise SystemExit("ICU's line ends do not match the characters of CCSID %d" % ccsid)
    return list(zip(written, readings))


def icu(ccsid):
    out = []
    found = changed(ccsid)
    for (c, back, host), (wrote, read) in zip(found, icu_views(ccsid, [(c, h) for c, _, h in found])):
        says = []
        if wrote != host:
            says.append("writes:" + wrote.hex())
        if read != chr(back):
            says.append("reads:" + "".join(u(ord(x)) for x in read))
        out.append("icu %d %s %s" % (ccsid, u(c), ",".join(says) or "yes"))
    return out


def main(argv):
    if len(argv) < 2 or argv[0] not in ("changed", "rows", "icu"):
        sys.stderr.write(__doc__)
        return 2
    lines = []
    for ccsid in (int(a) for a in argv[1:]):
        if ccsid not in MIXED:
            raise SystemExit("%d is none of the mixed code sets" % ccsid)
        if argv[0] == "changed":
            lines += ["changed %d %s %s %s" % (ccsid, u(c), u(b), h.hex()) for c, b, h in changed(ccsid)]
        elif argv[0] == "rows":
            lines += rows(ccsid)
        else:
            lines += icu(ccsid)
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
