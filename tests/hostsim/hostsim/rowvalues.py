"""Result-row values of the binary, graphic and inline LOB types, in the
host's own layout (blocks.encode asks here first):

- BINARY (912): the bytes, padded with 0x00 to the field's width;
- VARBINARY (908): u16 length in bytes, the bytes;
- BLOB (404): u32 length in bytes, the bytes;
- CLOB (408): u32 length in bytes, the text in the column's CCSID (the
  bytes stored for CCSID 65535);
- GRAPHIC (468): UTF-16BE (CCSID 1200 or 13488), padded with U+0020 to the
  field's width;
- VARGRAPHIC (464): u16 length in 2-byte units, UTF-16BE;
- DBCLOB (412): u32 length in 2-byte units, UTF-16BE.

SQLite hands a binary value over as bytes and a text as str; a text stored
in a binary column goes as its UTF-8 bytes, bytes in a text column as text
read as Latin-1 (neither happens with values the driver stored). A value
longer than its field is cut to it, as the host's column would never hold
it."""
import struct

from . import formats

BINARY, VARBINARY, BLOB, CLOB = 912, 908, 404, 408
GRAPHIC, VARGRAPHIC, DBCLOB = 468, 464, 412
HANDLED = (BINARY, VARBINARY, BLOB, CLOB, GRAPHIC, VARGRAPHIC, DBCLOB)


def _bytes(value):
    if isinstance(value, (bytes, bytearray, memoryview)):
        return bytes(value)
    return str(value).encode("utf-8")


def _str(value):
    if isinstance(value, (bytes, bytearray, memoryview)):
        return bytes(value).decode("latin-1")
    return str(value)


def _units(value, limit_bytes):
    """UTF-16BE of the text, cut to whole units within the limit, never
    inside a surrogate pair."""
    raw = _str(value).encode("utf-16-be")
    if len(raw) <= limit_bytes:
        return raw
    cut = limit_bytes - limit_bytes % 2
    if cut >= 2 and 0xD8 <= raw[cut - 2] <= 0xDB:
        cut -= 2
    return raw[:cut]


def encode(col, value):
    """The field's bytes for the handled types, else None."""
    t, width = col["type"], col["length"]
    if t not in HANDLED:
        return None
    if t == BINARY:
        return _bytes(value)[:width].ljust(width, b"\0")
    if t == VARBINARY:
        raw = _bytes(value)[:width - 2]
        return struct.pack(">H", len(raw)) + raw
    if t == BLOB:
        raw = _bytes(value)[:width - 4]
        return struct.pack(">I", len(raw)) + raw
    if t == CLOB:
        ccsid = col.get("ccsid") or 37
        raw = formats.text_bytes(value if ccsid == formats.BIT_DATA else _str(value), ccsid)[:width - 4]
        return struct.pack(">I", len(raw)) + raw
    if t == GRAPHIC:
        raw = _units(value, width)
        return raw + " ".encode("utf-16-be") * ((width - len(raw)) // 2)
    if t == VARGRAPHIC:
        raw = _units(value, width - 2)
        return struct.pack(">H", len(raw) // 2) + raw
    raw = _units(value, width - 4)
    return struct.pack(">I", len(raw) // 2) + raw
