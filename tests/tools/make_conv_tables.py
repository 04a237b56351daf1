#!/usr/bin/env python3
"""Builds conversion tables as the host's central server sends them and as the
client keeps them in its "conv_tables" folder, from independent codecs (Python
codecs, glibc iconv; see host_codecs.py), never from our own converters.

Two forms of one table:
  wire item  what the central server sends: size word (big-endian, counts the
             whole item), code point, table data
  file       "%04x%04x.tbl" below conv_tables: a single-byte source keeps the
             item (size word little-endian); any other source gets the
             1280-byte double-byte header in front, and a variation map behind

Usage:
  make_conv_tables.py DIR SRC:TGT [SRC:TGT ...]   table files into DIR
  make_conv_tables.py DIR --standard              every pair the tests use
  make_conv_tables.py --wire SRC TGT              the wire item on stdout

The simulated host imports this module and calls wire_item(src, tgt).
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import host_codecs as hc  # noqa: E402

ITEM_CODE_POINT = 0x0004
HEADER_SIZE = 1280


class Record:
    """The facts of one double-byte or Unicode code page that the table
    layout needs (single-byte code pages have none)."""

    def __init__(self, ccsid, family, subtype, sbcs, dbcs, leads, trails, space, sub, sosi):
        self.ccsid, self.family, self.subtype = ccsid, family, subtype
        self.sbcs, self.dbcs = sbcs, dbcs
        self.leads, self.trails = _ranges(leads), _ranges(trails)
        self.space, self.sub, self.sosi = space, sub, sosi

    def lead_bytes(self):
        return [b for lo, hi in self.leads for b in range(lo, hi + 1)]

    def trail_bytes(self):
        return [b for lo, hi in self.trails for b in range(lo, hi + 1)]

    def codes(self):
        """Every double-byte code in the order of the default character list."""
        trails = self.trail_bytes()
        return [lead << 8 | t for lead in self.lead_bytes() for t in trails]

    def fill_map(self, which):
        m = bytearray([0xFF] * 256)
        for k, b in enumerate(self.lead_bytes() if which == 1 else self.trail_bytes()):
            m[b] = k
        return bytes(m)


def _ranges(text):
    out = []
    for part in text.split(","):
        lo, _, hi = part.strip().partition("-")
        out.append((int(lo, 16), int(hi or lo, 16)))
    return out


_UNI_LEADS = "00-06, 09-11, 18, 1E-27, 29, 2E-A4, AC-D7, E0-FF"
RECORDS = {r.ccsid: r for r in [
    Record(930, 1, 1, 290, 300, "40-72", "40-FE", 0x4040, 0xFEFE, 0),
    Record(933, 1, 1, 833, 834, "40-4B, 50-6C, 84-DA", "40-FE", 0x4040, 0xFEFE, 0),
    Record(935, 1, 1, 836, 837, "40-FE", "40-FE", 0x4040, 0xFEFE, 0),
    Record(937, 1, 1, 28709, 835, "40-91, C2-E2", "40-FE", 0x4040, 0xFEFE, 0),
    Record(939, 1, 1, 1027, 300, "40-72", "40-FE", 0x4040, 0xFEFE, 0),
    Record(1399, 1, 1, 5123, 1399, "40-68, 69-89, B3-DA, DC-EC", "40-FE", 0x4040, 0xFEFE, 1),
    Record(1364, 1, 1, 13121, 4930, "40-4E, 50-6C, 84-DD", "40-FE", 0x4040, 0xFEFE, 0),
    Record(1371, 1, 1, 1140, 1371, "40-FE", "40-FE", 0x4040, 0xFEFE, 1),
    Record(1388, 1, 1, 836, 1388, "40-FE", "40-FE", 0x4040, 0xFEFE, 1),
    Record(1390, 1, 1, 8482, 1390, "40-68, 69-89, B3-DA, DC-EC", "40-FE", 0x4040, 0xFEFE, 1),
    Record(943, 1, 0, 897, 941, "81-9F, E0-FC", "40-7E, 80-FC", 0x8140, 0xFCFC, 0),
    Record(1200, 3, 3, 1200, 1200, _UNI_LEADS, "00-FF", 0x3000, 0xFFFD, 0),
    Record(13488, 3, 2, 13488, 13488, _UNI_LEADS, "00-FF", 0x3000, 0xFFFD, 0),
    Record(61952, 3, 2, 61952, 61952, "00-04, 20-27, 30-44, 4E-9F, E0-FA, FE-FF", "00-FF",
           0x3000, 0xFFFD, 0),
]}

# The variation selectors a double-byte code may carry, by index.
VARSEL = [0, 0xFE00, 0xFE01, 0xFE02, 0x02E5, 0x02E9, 0x0300, 0x0301, 0x0304, 0x030C, 0x309A]
VARIATION_DBCS = (1371, 1377, 1379, 1388, 1390, 1399, 16684)

# Test text for the host code pages: kana, kanji and hanzi, hangul, Latin
# text, digits and the backslash that some code pages move.
CORPUS = (
    "あいうえおかきくけこがぎぐげごぁっゃ"          # hiragana
    "アイウエオカキクケコガギグゲゴァッャヴ"        # katakana
    "ｱｲｳｴｵｶｷｸｹｺｯｬ"                                # half-width katakana
    "日本語漢字東京大阪中文繁體字简体字"             # kanji, hanzi
    "한국어서울"                                    # hangul
    "Hello, World! The quick brown fox jumps over the lazy dog."
    "0123456789"
    "\\"
)

SINGLE_BYTE_EBCDIC = (37, 273, 277, 278, 280, 284, 285, 297, 500, 871, 1047) + tuple(range(1140, 1150))
MIXED_EBCDIC = (930, 939, 1399, 937, 935, 933, 1364, 1371, 1388, 1390)


def is_unicode(ccsid):
    return ccsid in hc.UNICODE_CCSIDS


def record(ccsid):
    return RECORDS.get(ccsid)


# ---------------------------------------------------------------- codecs

def _decode_byte(ccsid, b):
    """One single-byte character, or None."""
    if hc.is_mixed(ccsid) and b in (0x0E, 0x0F):
        return b
    cps = hc.decode(ccsid, bytes([b]))
    return cps[0] if cps and len(cps) == 1 else None


_reverse = {}


def _encode_single(ccsid, cp):
    """The byte of a single-byte code page for one character, or None."""
    if ccsid in hc.COMPONENT_OF:
        if ccsid not in _reverse:
            rev = {}
            for b in range(256):
                c = _decode_byte(ccsid, b)
                if c is not None:
                    rev.setdefault(c, b)
            _reverse[ccsid] = rev
        return _reverse[ccsid].get(cp)
    out = hc.encode(ccsid, [cp])
    return out[0] if out is not None and len(out) == 1 else None


def _is_ascii_based(ccsid):
    return _decode_byte(ccsid, 0x20) == 0x20


def _decode_code(rec, code):
    """Code points of one double-byte code of a mixed or pure set, or None."""
    pair = bytes([code >> 8, code & 0xFF])
    data = b"\x0e" + pair + b"\x0f" if rec.subtype == 1 else pair
    return hc.decode(rec.ccsid, data, "glibc")


def _encode_char(rec, cp):
    """('s', byte) or ('d', code) for one character in a double-byte code
    page, or None."""
    out = hc.encode(rec.ccsid, [cp], "glibc")
    if out is None:
        return None
    # glibc's mixed converters write SUB for a character they lack (the
    # controls keep what they map to: the table's stream frames its runs of
    # double-byte values with two of them).
    if rec.subtype == 1 and out == b"\x3f" and cp >= 0x80:
        return None
    if rec.subtype == 1:
        if len(out) == 1:
            return ("s", out[0])
        if len(out) == 4 and out[0] == 0x0E and out[3] == 0x0F:
            return ("d", out[1] << 8 | out[2])
        return None
    if len(out) == 1:
        return ("s", out[0])
    if len(out) == 2:
        return ("d", out[0] << 8 | out[1])
    return None


# ---------------------------------------------------------------- tables

def sbcs_map(src, tgt):
    """Single-byte source: one target value per byte 00-FF (bytes, or
    big-endian UTF-16 units for a Unicode target)."""
    out = bytearray()
    if is_unicode(tgt):
        for b in range(256):
            cp = _decode_byte(src, b)
            if cp is None or cp > 0xFFFF:
                cp = 0x001A
            out += cp.to_bytes(2, "big")
        return bytes(out)
    sub = 0x1A if _is_ascii_based(tgt) else 0x3F
    for b in range(256):
        cp = _decode_byte(src, b)
        t = _encode_single(tgt, cp) if cp is not None else None
        out.append(sub if t is None else t)
    return bytes(out)


def _dbcs_to_unicode(rec):
    """Flat units (one per code), the variation map and the wire data."""
    flat, wire, vmap = bytearray(), bytearray(), {}
    for code in rec.codes():
        cps = _decode_code(rec, code)
        unit = 0xFFFD
        if cps and len(cps) == 1 and cps[0] <= 0xFFFF and not 0xD800 <= cps[0] <= 0xDFFF:
            unit = cps[0]
            wire += unit.to_bytes(2, "big")
        elif cps and len(cps) == 1 and cps[0] > 0xFFFF:
            vmap[code] = cps[0]
            wire += chr(cps[0]).encode("utf-16-be")
        elif cps and len(cps) == 2 and cps[1] in VARSEL[1:] and rec.ccsid in VARIATION_DBCS:
            vmap[code] = cps[0] | VARSEL.index(cps[1]) << 24
            wire += b"\xff\xfd"
        else:
            wire += b"\xff\xfd"
        flat += unit.to_bytes(2, "big")
    if rec.ccsid not in VARIATION_DBCS:
        wire = flat
    return bytes(flat), vmap, bytes(wire)


def _unicode_to_dbcs(src_rec, rec):
    """Flat values (one per Unicode code of the source's list), the 512-byte
    single-byte block of a variation target, and the wire data."""
    version2 = rec.sosi == 1
    sub = rec.sub.to_bytes(2, "big")
    flat, wire = bytearray(), bytearray()
    block = bytearray(b"\x00\x6f" * 256) if version2 else None
    dbcs_mode = not version2
    for code in src_rec.codes():
        enc = None if 0xD800 <= code <= 0xDFFF else _encode_char(rec, code)
        if enc is not None and enc[0] == "d":
            flat += enc[1].to_bytes(2, "big")
            if not dbcs_mode:
                wire.append(0x0E)
                dbcs_mode = True
            wire += enc[1].to_bytes(2, "big")
        elif enc is not None and not version2 and rec.subtype == 0:
            # An ASCII-based mixed target keeps its single-byte characters in
            # the double-byte map: the byte high, 00 low.
            flat += bytes([enc[1], 0])
        elif enc is not None and version2:
            flat += bytes([0, enc[1]])
            if code < 256:
                block[2 * code + 1] = enc[1]
            if dbcs_mode:
                wire.append(0x0F)
                dbcs_mode = False
            wire.append(enc[1])
        else:
            flat += sub
            if not dbcs_mode:
                wire.append(0x0E)
                dbcs_mode = True
            wire += sub
    if not version2:
        wire = flat
    return bytes(flat), block, bytes(wire)


def _dbcs_to_dbcs(src_rec, rec):
    out = bytearray()
    for code in src_rec.codes():
        cps = _decode_code(src_rec, code)
        enc = _encode_char(rec, cps[0]) if cps and len(cps) == 1 else None
        out += (enc[1] if enc is not None and enc[0] == "d" else rec.sub).to_bytes(2, "big")
    return bytes(out)


def _item(data, size_order):
    return struct.pack(">I" if size_order == "big" else "<I", len(data) + 6) + \
        struct.pack(">H", ITEM_CODE_POINT) + data


def wire_item(src, tgt):
    """The table item as the central server sends it for the pair."""
    return _build(src, tgt)["wire"]


def _build(src, tgt):
    srec, trec = record(src), record(tgt)
    if srec is None:
        data = sbcs_map(src, tgt)
        return {"wire": _item(data, "big"), "file": _item(data, "little")}
    block, vmap = None, {}
    if srec.family == 3:
        flat, block, wire = _unicode_to_dbcs(srec, trec)
        if trec.sosi:
            # A rebuilt table: its size word, then zero where the code point was.
            table = struct.pack("<I", len(flat) + 6) + b"\0\0" + flat
        else:
            table = _item(flat, "little")
    elif trec is not None and trec.family == 3:
        flat, vmap, wire = _dbcs_to_unicode(srec)
        table = _item(flat, "little")
    else:
        flat = wire = _dbcs_to_dbcs(srec, trec)
        table = _item(flat, "little")
    header = _header(srec, trec, src, tgt, len(table), vmap, block)
    body = b""
    if vmap:
        body = struct.pack("<I", len(vmap)) + b"".join(
            struct.pack("<HI", k, v) for k, v in sorted(vmap.items()))
    return {"wire": _item(wire, "big"), "file": header + table + body}


def _header(srec, trec, src, tgt, table_size, vmap, block):
    h = bytearray(HEADER_SIZE)
    map_size = 4 + 6 * len(vmap) if vmap else 0
    struct.pack_into("<I", h, 0, table_size + HEADER_SIZE + map_size)
    h[4:13] = b"VERSION 2"
    struct.pack_into("<HHHHH", h, 64, srec.space, srec.sub, srec.sub,
                     len(srec.trail_bytes()), len(srec.lead_bytes()))
    if trec is not None:
        struct.pack_into("<HHH", h, 96, trec.space, trec.sub, trec.sub)
    struct.pack_into("<IIIIII", h, 128, 256, 128, 768, 1024, 640,
                     table_size + HEADER_SIZE if vmap else 0)
    t_dbcs = trec.dbcs if trec else tgt
    mixed = src != srec.dbcs or tgt != t_dbcs or srec.sosi
    s_sb = srec.sbcs
    t_sb = trec.sbcs if trec else tgt
    if mixed and not is_unicode(s_sb):
        comp = _item(sbcs_map(s_sb, t_sb), "little")
        h[250:250 + len(comp)] = comp
    if block is not None:
        h[256:768] = block
    h[768:1024] = srec.fill_map(1)
    h[1024:1280] = srec.fill_map(2)
    return bytes(h)


def file_name(src, tgt):
    return "%04x%04x.tbl" % (src, tgt)


def write_table(folder, src, tgt):
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, file_name(src, tgt))
    with open(path, "wb") as f:
        f.write(_build(src, tgt)["file"])
    return path


def standard_pairs():
    pairs = []
    for c in SINGLE_BYTE_EBCDIC + (850, 819):
        pairs.append((c, 13488))
    pairs += [(37, 273), (273, 37), (37, 500), (37, 819), (819, 37), (37, 850)]
    for c in MIXED_EBCDIC:
        comp = record(c).sbcs
        if (comp, 13488) not in pairs:
            pairs.append((comp, 13488))
        pairs += [(c, 13488), (13488, c)]
    pairs += [(943, 930), (930, 943), (897, 290), (290, 897), (930, 939), (290, 37)]
    return pairs


def main(argv):
    if len(argv) == 3 and argv[0] == "--wire":
        sys.stdout.buffer.write(wire_item(int(argv[1]), int(argv[2])))
        return 0
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    folder = argv[0]
    pairs = standard_pairs() if argv[1] == "--standard" else [
        tuple(int(x) for x in a.split(":")) for a in argv[1:]]
    for s, t in pairs:
        write_table(folder, s, t)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
