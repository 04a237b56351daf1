"""LOB values the host keeps behind locators, and the read of a piece of one
(0x1816, retrieve LOB data).

A CLOB result column goes out as a locator (type 964, four bytes in the
row): a u32 that names the value here.
`new_locator(host, data, ccsid, double_byte)` keeps a value and gives its
locator; `{"cmd": "lob", "put": {"locator": L, "text": T, "repeat": N,
"ccsid": C, "hex": H, "double_byte": false}}` keeps one under a chosen
locator (the text in the CCSID's code page, or bytes in hex, repeated N
times).

The request: CP 0x3818 locator (u32), 0x3819 length (u32), 0x381A offset
(u32), 0x3828 column (u32), 0x3821 one byte. Length and offset count
characters of a double-byte value, else bytes. The reply is class 0 with one
CP 0x380F: the value's CCSID (u16), a length (u32), the bytes. A read of n
gets the next n (or fewer at the end) and the length of what follows; a
read of 0 gets no bytes and, as the length, what is left of the value from
the offset. An unknown locator is class 2 / -423.

Misbehaviour, `{"cmd": "lob", "misreply": M, "count": K}`: `long` (one
byte more than asked), `length` (the length field one more than the bytes),
`ll_short` (a 0x380F of 10 bytes), `other_cp` (the data under 0x380E), `none`
(no parameter). Each read is logged as `lob_read` (`locator`, `length`,
`offset`, `column`, `layout_ok`, `problems`, `returned`).
"""
import struct
import threading

from . import dbserver
from . import framing

RETRIEVE_LOB = 0x1816
MODES = ("long", "length", "ll_short", "other_cp", "none")


class Lobs:
    def __init__(self, host):
        self.host = host
        self.lock = threading.Lock()
        self.values = {}  # locator: (bytes, ccsid, double_byte)
        self.next = 0x1000
        self.misreply = []  # [mode, count]

    def new_locator(self, data, ccsid, double_byte=False):
        with self.lock:
            self.next += 1
            self.values[self.next] = (bytes(data), ccsid, double_byte)
            return self.next

    def configure(self, request):
        if "put" in request:
            p = request["put"]
            ccsid = int(p.get("ccsid", 37))
            if "hex" in p:
                data = bytes.fromhex(p["hex"])
            else:
                data = p.get("text", "").encode(dbserver.codec(ccsid) if ccsid not in (1200, 13488)
                                                 else "utf-16-be")
            data *= int(p.get("repeat", 1))
            with self.lock:
                self.values[int(p["locator"])] = (data, ccsid, bool(p.get("double_byte", False)))
        if "misreply" in request:
            if request["misreply"] not in MODES:
                raise ValueError("unknown misreply %r" % request["misreply"])
            with self.lock:
                self.misreply.append([request["misreply"], int(request.get("count", 1))])
        if request.get("clear"):
            with self.lock:
                self.misreply = []

    def _take_misreply(self):
        with self.lock:
            for entry in self.misreply:
                if entry[1] != 0:
                    if entry[1] > 0:
                        entry[1] -= 1
                    return entry[0]
        return None

    def handle(self, conn, stream):
        template = bytes(stream.template)
        if len(template) != 20:
            return stream.raw
        problems = []
        fields = {}
        try:
            params = dbserver.items(bytes(stream.data))
        except framing.FrameError as e:
            params = []
            problems.append(str(e))
        names = {0x3818: "locator", 0x3819: "length", 0x381A: "offset", 0x3828: "column"}
        for cp, body in params:
            if cp in names:
                if len(body) != 4:
                    problems.append("%04X of %d bytes" % (cp, len(body)))
                else:
                    fields[names[cp]] = struct.unpack(">I", bytes(body))[0]
            elif cp == 0x3821:
                if len(body) != 1:
                    problems.append("3821 of %d bytes" % len(body))
            else:
                problems.append("unexpected %04X" % cp)
        missing = [n for n in names.values() if n not in fields]
        if missing:
            problems.append("missing " + ",".join(missing))
        with self.lock:
            value = self.values.get(fields.get("locator"))
        cls, rc, body = 0, 0, b""
        returned = 0
        if problems:
            cls, rc = 2, -1
        elif value is None:
            cls, rc = 2, -423
        else:
            data, ccsid, double_byte = value
            unit = 2 if double_byte else 1
            start = min(fields["offset"] * unit, len(data))
            if fields["length"] == 0:
                piece, length = b"", (len(data) - start) // unit
            else:
                piece = data[start:start + fields["length"] * unit]
                length = len(piece)
            mode = self._take_misreply()
            cp = 0x380F
            if mode == "long":
                piece += b"\x40" * (unit if fields["length"] else 1)
                length = len(piece)
            elif mode == "length":
                length += 1
            elif mode == "other_cp":
                cp = 0x380E
            returned = len(piece)
            inner = struct.pack(">HI", ccsid, length) + piece
            body = struct.pack(">IH", 6 + len(inner), cp) + inner
            if mode == "ll_short":
                body = struct.pack(">IH", 10, 0x380F) + inner[:4]
            elif mode == "none":
                body = b""
        conn.log("lob_read", locator=fields.get("locator", -1), length=fields.get("length", -1),
                 offset=fields.get("offset", -1), column=fields.get("column", -1), layout_ok=not problems,
                 problems="; ".join(problems), returned=returned)
        if not template[0] & 0x80:
            return None
        reply_template = bytearray(20)
        struct.pack_into(">Hi", reply_template, 14, cls, rc)
        return framing.build(dbserver.SERVER_ID, dbserver.REPLY_ID, bytes(reply_template), body,
                             correlation=stream.header.correlation)


CURRENT = None  # the host's values, for the rows that send locators (blocks.py)


def keep(data, ccsid, double_byte=False):
    """A value of a result row kept behind a new locator."""
    return CURRENT.new_locator(data, ccsid, double_byte)


def register(host):
    global CURRENT
    lobs = Lobs(host)
    host.lobs = lobs
    CURRENT = lobs
    host.register(dbserver.SERVER_ID, lobs.handle, request_id=RETRIEVE_LOB)
    controls = getattr(host, "controls", None)
    if controls is None:
        controls = host.controls = {}
    controls["lob"] = lobs.configure
    return lobs
