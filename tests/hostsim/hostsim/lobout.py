"""Output parameters of a procedure that go back as LOB locators.

Under {"cmd": "procedure", "lob_markers": "locator"} an OUT parameter
declared BLOB(n) or CLOB(n) is described as a locator (960, 964; length 4,
the maximum at 26). Its value is kept behind a new locator of the host's
LOB values (lob.py), which a LOB retrieve (0x1816) reads, and the row of
the outputs carries that locator (u32). A value is text (in the entry's
CCSID), {"hex": ...} for bytes, and either may carry "repeat": N.
"""
import struct

from . import formats
from . import lob

LOCATORS = (960, 964, 968)


def locator_column(col):
    """The description of an OUT LOB parameter as a locator."""
    kind = {404: 960, 408: 964, 412: 968}[col["type"]]
    return {"type": kind, "length": 4, "ccsid": col.get("ccsid", 37), "lob_max": col.get("lob_max", 0)}


def value_bytes(value, ccsid):
    repeat = 1
    if isinstance(value, dict):
        repeat = int(value.get("repeat", 1))
        value = bytes.fromhex(value["hex"]) if "hex" in value else value.get("text", "")
    if isinstance(value, str):
        value = value.encode("utf-16-be" if ccsid in (1200, 13488) else formats.codec(ccsid or 37))
    return bytes(value) * repeat


def field(entry, value):
    """The 4-byte field of an output locator whose value is kept here."""
    ccsid = entry.get("ccsid") or 37
    data = value_bytes(value, ccsid)
    return struct.pack(">I", lob.keep(data, ccsid, entry["type"] == 968))
