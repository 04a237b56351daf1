"""Python codecs for the single-byte CCSIDs a column may have that Python
has no "cpNNN" codec for, so that the host takes every single-byte CCSID
the driver converts: register() makes them Python's codecs "cp277",
"cp1047", ... (the leading zero of "cp038" too), which is how the host
takes a codec by CCSID wherever it needs one (formats.codec,
params.codec, hosttypes). Python's own codecs come first: a CCSID Python
has under "cpNNN" never reaches this module.

Each codec is a 256-byte table read from one of:
- Python's own codec of the code set under its standard name (CCSID 912
  is ISO 8859-2), where Python has one;
- glibc's iconv converter of the code page, by a neutral name (CP1047,
  EBCDIC-CP-DK for 277), read a byte at a time;
- for a single-byte CCSID that is the single-byte part of a mixed one (1027
  of 939), glibc's converter of the mixed code page in its single-byte
  state, where a byte it reads as SUB (U+001A) other than SUB's own byte is
  one the code set lacks.

A character goes to the byte glibc's converter writes for it (of two
bytes read as one character, glibc may write either). A byte that no
character has is refused when decoding and a character without a byte when
encoding, or replaced as errors= says.

CCSIDs neither Python nor glibc converts are not taken (a column of one is
-189 22522): 259, 838, 896, 897, 1009, 1107, 1276, 61700 and, among the
bidi code sets, 12708.
"""
import codecs
import threading

from . import mixedcodecs

# CCSID: Python's codec of the code set.
PYTHON = {813: "iso8859_7", 878: "koi8_r", 912: "iso8859_2", 913: "iso8859_3", 914: "iso8859_4",
          915: "iso8859_5", 916: "iso8859_8", 919: "iso8859_10", 920: "iso8859_9", 921: "iso8859_13",
          923: "iso8859_15", 1089: "iso8859_6", 1275: "mac_roman"}

# CCSID: glibc's name of the code page.
GLIBC = {38: "CP038", 256: "EBCDIC-INT1", 274: "CP274", 275: "CP275", 277: "EBCDIC-CP-DK", 278: "CP278",
         280: "CP280", 281: "CP281", 282: "CP282", 284: "CP284", 285: "CP285", 286: "EBCDIC-AT-DE-A",
         290: "CP290", 297: "CP297", 420: "CP420", 423: "CP423", 803: "CP803", 851: "CP851", 868: "CP868",
         870: "CP870", 871: "CP871", 880: "CP880", 891: "CP891", 895: "JIS_C6220-1969-RO", 903: "CP903",
         904: "CP904", 905: "CP905", 918: "CP918", 922: "CP922", 1004: "CP1004", 1011: "DIN_66003", 1012: "IT",
         1014: "ES", 1015: "PT", 1016: "NS_4551-1", 1018: "NATS-SEFI", 1025: "CP1025", 1046: "CP1046",
         1047: "CP1047", 1070: "CP1070", 1079: "CP1079", 1081: "CP1081", 1084: "CP1084", 1101: "BS_4730",
         1104: "NF_Z_62-010", 1105: "NATS-DANO", 1106: "SEN_850200_B", 1124: "CP1124", 1129: "CP1129",
         1141: "CP1141", 1142: "CP1142", 1143: "CP1143", 1144: "CP1144", 1145: "CP1145", 1146: "CP1146",
         1147: "CP1147", 1148: "CP1148", 1149: "CP1149", 1160: "CP1160", 1161: "CP1161", 10007: "CP10007"}

# CCSID: the mixed CCSID whose single-byte part it is.
COMPONENT_OF = {833: 933, 836: 935, 1027: 939, 5123: 1399, 28709: 937}

CCSIDS = frozenset(PYTHON) | frozenset(GLIBC) | frozenset(COMPONENT_OF)

UNDEFINED = "\ufffe"  # a byte no character has, as Python's charmap tables mark it

_lock = threading.Lock()
_tables = {}


def _glibc_table(name, component):
    table = []
    for b in range(256):
        try:
            text = mixedcodecs._convert(bytes([b]), "UTF-32BE", name, 1, mixedcodecs._refuse).decode("utf-32-be")
        except UnicodeError:
            text = ""
        # A mixed code page's converter reads a byte its single-byte part
        # lacks as SUB.
        if component and text == "\x1a" and "\x1a" in table:
            text = ""
        table.append(text if len(text) == 1 else UNDEFINED)
    return "".join(table)


def decoding_table(ccsid):
    """The character of each byte of a CCSID read from glibc (UNDEFINED
    where none)."""
    with _lock:
        table = _tables.get(ccsid)
    if table is not None:
        return table
    if ccsid in GLIBC:
        table = _glibc_table(GLIBC[ccsid], False)
    else:
        table = _glibc_table(mixedcodecs.GLIBC[COMPONENT_OF[ccsid]], True)
    with _lock:
        return _tables.setdefault(ccsid, table)


def _codec(ccsid):
    if ccsid in PYTHON:
        info = codecs.lookup(PYTHON[ccsid])
        return codecs.CodecInfo(info.encode, info.decode, name="cp%d" % ccsid)
    table = decoding_table(ccsid)
    name = GLIBC.get(ccsid) or mixedcodecs.GLIBC[COMPONENT_OF[ccsid]]
    encoding = {}
    for b, c in enumerate(table):
        if c != UNDEFINED and ord(c) not in encoding:
            # The byte glibc writes for it: of two bytes read as one
            # character, glibc writes one, not always the first.
            try:
                raw = mixedcodecs._convert(c.encode("utf-32-be"), name, "UTF-32BE", 4, mixedcodecs._refuse)
            except UnicodeError:
                raw = b""
            encoding[ord(c)] = raw[0] if len(raw) == 1 else b

    def encode(text, errors="strict"):
        return codecs.charmap_encode(text, errors, encoding)

    def decode(data, errors="strict"):
        return codecs.charmap_decode(bytes(data), errors, table)

    return codecs.CodecInfo(encode, decode, name="cp%d" % ccsid)


def _search(name):
    if not name.startswith("cp") or not name[2:].isdigit():
        return None
    ccsid = int(name[2:])
    return _codec(ccsid) if ccsid in CCSIDS else None


_registered = []


def register():
    """Makes the codecs Python's (once a process)."""
    with _lock:
        if not _registered:
            codecs.register(_search)
            _registered.append(True)
