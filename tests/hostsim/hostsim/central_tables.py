"""The central server's conversion-table request (0x1201).

Request: template (14 bytes) u16 0, u32 source CCSID, u32 target CCSID (a
double-byte code page is asked for by its double-byte component), u16 1,
u16 1; then one item (u32 length, u16 code point 0x0004) holding the source's
default character list: every code the table is to map, in order (the 256
single bytes for a single-byte source; for a double-byte source every code of
its lead and trail ranges, framed by 0E/0F when it shifts).

Reply (reply ID 0x1201): template (8 bytes) u16 0, u16 class, u16 return
code, u16 0; then the table item as tests/tools/make_conv_tables.py builds
it from independent codecs. A pair the host has no table for gets class 2,
return code 0x0103 and no item.

`{"cmd": "tables", ...}` makes the host misbehave: "refuse": [class, rc]
answers every request so; "empty": true sends no item; "item_length":
N writes N as the item's length word; "cut": N sends only the first N table
bytes (the length word says so). "clear": true goes back to normal.
"""

import os
import struct
import sys
import threading

from . import framing

_TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
if _TOOLS not in sys.path:
    sys.path.insert(0, _TOOLS)
import make_conv_tables as mct  # noqa: E402

SERVER_ID = 0xE000
TABLE_REQUEST = 0x1201
ITEM_CODE_POINT = 0x0004
NO_TABLE = (2, 0x0103)

_cache = {}
_cache_lock = threading.Lock()


class Settings:
    """How the host answers table requests (set by the "tables" command)."""

    def __init__(self):
        self.clear()

    def clear(self):
        self.refuse = None
        self.empty = False
        self.item_length = None
        self.cut = None

    def configure(self, request):
        if request.get("clear"):
            self.clear()
        if "refuse" in request:
            rc = request["refuse"]
            self.refuse = tuple(rc) if rc else None
        if "empty" in request:
            self.empty = bool(request["empty"])
        if "item_length" in request:
            self.item_length = request["item_length"]
        if "cut" in request:
            self.cut = request["cut"]


SETTINGS = Settings()


def _record_of_component(ccsid):
    """The code page record whose double-byte component the CCSID is, or
    None for a single-byte code page."""
    for rec in mct.RECORDS.values():
        if rec.dbcs == ccsid:
            return rec
    return None


def expected_list(ccsid):
    """The default character list the client must send for a source."""
    rec = _record_of_component(ccsid)
    if rec is None:
        return bytes(range(256))
    codes = b"".join(struct.pack(">H", c) for c in rec.codes())
    return b"\x0e" + codes + b"\x0f" if rec.sosi else codes


def _table_item(source, target):
    """The wire item of the pair, or None when the host has no table for it."""
    key = (source, target)
    with _cache_lock:
        if key in _cache:
            return _cache[key]
    srec = _record_of_component(source)
    trec = _record_of_component(target)
    src = srec.ccsid if srec else source
    tgt = trec.ccsid if trec else target
    try:
        item = mct.wire_item(src, tgt)
    except Exception:  # no codec or no record for the pair
        item = None
    with _cache_lock:
        _cache[key] = item
    return item


def parse_request(stream):
    """(source, target, list bytes, problems) of a table request."""
    problems = []
    template = bytes(stream.template)
    if stream.header.template_length != 14 or len(template) != 14:
        problems.append("template length %d" % stream.header.template_length)
        return None, None, b"", problems
    zero, source, target, one_a, one_b = struct.unpack(">HIIHH", template)
    if zero != 0 or one_a != 1 or one_b != 1:
        problems.append("template values %d %d %d" % (zero, one_a, one_b))
    data = bytes(stream.data)
    if len(data) < 6:
        problems.append("no list item")
        return source, target, b"", problems
    length, cp = struct.unpack_from(">IH", data, 0)
    if cp != ITEM_CODE_POINT:
        problems.append("item code point %#x" % cp)
    if length != len(data):
        problems.append("item length %d, have %d" % (length, len(data)))
    if stream.header.length != 40 + len(data) - 6:
        problems.append("total length %d for a list of %d" % (stream.header.length, len(data) - 6))
    return source, target, data[6:], problems


def handle(conn, stream):
    source, target, listed, problems = parse_request(stream)
    exact = False
    if source is not None:
        wanted = expected_list(source)
        exact = listed == wanted
        # Codes that stand for a base character with a variation selector go
        # as the substitution character, so only the length must match.
        if len(listed) != len(wanted):
            problems.append("default character list of %d bytes, the source has %d" % (len(listed), len(wanted)))
    s = SETTINGS
    item = None
    if s.refuse is not None:
        cls, rc = s.refuse
    elif problems or source is None:
        cls, rc = 2, 0x0101
    else:
        item = _table_item(source, target)
        cls, rc = (0, 0) if item is not None else NO_TABLE
    conn.log("table_request", source=source if source is not None else -1,
             target=target if target is not None else -1, list_length=len(listed),
             list_exact=exact, ok=not problems, problems="; ".join(problems), error_class=cls, rc=rc)
    body = b""
    if item is not None and not s.empty:
        table = item[6:]
        if s.cut is not None:
            table = table[:int(s.cut)]
        length = len(table) + 6 if s.item_length is None else int(s.item_length)
        body = struct.pack(">IH", length & 0xFFFFFFFF, ITEM_CODE_POINT) + table
    template = struct.pack(">HHHH", 0, cls, rc, 0)
    return framing.build(SERVER_ID, TABLE_REQUEST, template, body, correlation=stream.header.correlation)


def register(host):
    """Beside the central server's other requests (central.py)."""
    host.register(SERVER_ID, handle, request_id=TABLE_REQUEST)
