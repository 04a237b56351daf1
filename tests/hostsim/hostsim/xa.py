"""XA requests on the database server, with prepared transactions kept in
SQLite so that a recover on any connection (or a later host on the same file)
sees them.

Requests carry server ID 0xE00A on the database server's connection; the
database exchange of xa_open carries 0xE004 and request 0x1F80 (answered
here when it opens with the server-level parameter 0x383A, else by the
database server, dbserver.py). Every
request has a 20-byte template: u32 0x80000000, u32 0, u16 1, u16 1, six zero
bytes, u16 parameter count; then the parameters as LL/CP items (u32 length
with its own 6 bytes, u16 code point, data):

  0x38A0 RMID (u32)        0x38A5 flags (u32)      0x38A6 XID count (u32)
  0x38A2 XID: u32 format ID, u32 global-ID length, u32 branch length, 128 bytes
  0x38A7 transaction time-out (u32)   0x38A9 lock time-out (u32)
  0x38AA one byte 0xE2 (loosely coupled branches)
  0x383A server level: 00 24 and "V5R1M01   " in EBCDIC
  0x3826 database: u16 CCSID 37 and 18 EBCDIC bytes, blank-padded

Replies: the 20-byte header and a 20-byte template whose u16 at template
offset 14 is the error class and whose u16 at offset 18 the XA code (a
negative code as 16-bit two's complement); a recover reply then holds item
0x38A1: u32 count and that many XIDs of 140 bytes.

Each request is logged as "xa_request" (name, rmid, flags, xid as format,
gtrid and bqual in hex, the optional parameters, "layout_ok" with
"problems", and the code answered).

`{"cmd": "xa", ...}`: "db": a SQLite file to keep prepared transactions in;
"heuristic": {"format": F, "gtrid": hex, "bqual": hex} records a branch the
host completed on its own (for xa_forget); "force_rc": N answers every XA
request with N; "ignore_count": true makes recover return every prepared
XID whatever count was asked; "bad_item": true makes the recover reply's item
length run past the reply; "other_item": true answers a recover with an item
of another code point only; "clear": true undoes force_rc, ignore_count,
bad_item and other_item.
"""

import os
import sqlite3
import struct
import tempfile
import threading

from . import framing

XA_SERVER_ID = 0xE00A
DATABASE_SERVER_ID = 0xE004
DATABASE_EXCHANGE = 0x1F80

REQUESTS = {0x18A1: "commit", 0x18A3: "end", 0x18A4: "forget", 0x18A6: "prepare",
            0x18A7: "recover", 0x18A8: "rollback", 0x18A9: "start"}

TMNOFLAGS = 0
TMJOIN = 0x00200000
TMRESUME = 0x08000000
TMSUCCESS = 0x04000000
TMFAIL = 0x20000000
TMSUSPEND = 0x02000000
TMONEPHASE = 0x40000000
TMSTARTRSCAN = 0x01000000
TMENDRSCAN = 0x00800000

XA_OK = 0
XA_RDONLY = 3
XA_RBROLLBACK = 100
XAER_RMERR = -3
XAER_NOTA = -4
XAER_INVAL = -5
XAER_PROTO = -6
XAER_DUPID = -8

LEVEL = bytes([0x00, 0x24]) + "V5R1M01   ".encode("cp037")

_XID = struct.Struct(">III")


def _items(data):
    """(code point, body) pairs; raises ValueError on a length below 6 or
    past the end."""
    at = 0
    out = []
    while at < len(data):
        if at + 6 > len(data):
            raise ValueError("item head cut at %d" % at)
        ll, cp = struct.unpack_from(">IH", data, at)
        if ll < 6 or at + ll > len(data):
            raise ValueError("item length %d at %d" % (ll, at))
        out.append((cp, bytes(data[at + 6:at + ll])))
        at += ll
    return out


def check_template(stream, problems):
    template = bytes(stream.template)
    if stream.header.template_length != 20 or len(template) != 20:
        problems.append("template length %d" % stream.header.template_length)
        return None
    first, second, one_a, one_b = struct.unpack_from(">IIHH", template, 0)
    if first != 0x80000000 or second != 0 or one_a != 1 or one_b != 1 or template[12:18] != bytes(6):
        problems.append("template values %s" % template.hex())
    return struct.unpack_from(">H", template, 18)[0]


def key_of(xid):
    """The XID as the host keeps it: format, global ID and branch qualifier."""
    fmt, gl, bl, data = xid
    return fmt, bytes(data[:gl]).hex(), bytes(data[gl:gl + bl]).hex()


class XAState:
    """Branches of the host: active ones in memory, prepared and heuristic
    ones in SQLite."""

    def __init__(self, path=None):
        self.lock = threading.Lock()
        self.active = {}  # key -> "active" | "idle" | "suspended" | "rollback"
        self.force_rc = None
        self.ignore_count = False
        self.bad_item = False
        self.other_item = False
        self.open(path or os.path.join(tempfile.mkdtemp(prefix="hostsim-xa-"), "xa.sqlite3"))

    def open(self, path):
        self.path = path
        self.db = sqlite3.connect(path, check_same_thread=False, isolation_level=None)
        self.db.execute("CREATE TABLE IF NOT EXISTS prepared (format INTEGER, gtrid TEXT, bqual TEXT, "
                        "rmid INTEGER, PRIMARY KEY (format, gtrid, bqual))")
        self.db.execute("CREATE TABLE IF NOT EXISTS heuristic (format INTEGER, gtrid TEXT, bqual TEXT, "
                        "PRIMARY KEY (format, gtrid, bqual))")

    def configure(self, request):
        with self.lock:
            if request.get("clear"):
                self.force_rc = None
                self.ignore_count = False
                self.bad_item = False
                self.other_item = False
            if "db" in request:
                self.db.close()
                self.open(request["db"])
            if "force_rc" in request:
                self.force_rc = request["force_rc"]
            if "ignore_count" in request:
                self.ignore_count = bool(request["ignore_count"])
            if "bad_item" in request:
                self.bad_item = bool(request["bad_item"])
            if "other_item" in request:
                self.other_item = bool(request["other_item"])
            if "heuristic" in request:
                h = request["heuristic"]
                self.db.execute("INSERT OR REPLACE INTO heuristic VALUES (?, ?, ?)",
                                (int(h["format"]), h["gtrid"], h["bqual"]))

    def prepared(self, key):
        return self.db.execute("SELECT 1 FROM prepared WHERE format=? AND gtrid=? AND bqual=?", key).fetchone()

    def all_prepared(self):
        return self.db.execute("SELECT format, gtrid, bqual FROM prepared ORDER BY rowid").fetchall()

    def run(self, name, key, flags, rmid):
        """The XA code of one request."""
        with self.lock:
            state = self.active.get(key)
            if name == "start":
                if flags & (TMJOIN | TMRESUME):
                    if state is None:
                        return XAER_NOTA
                    if flags & TMRESUME and state != "suspended":
                        return XAER_PROTO
                    self.active[key] = "active"
                    return XA_OK
                if state is not None or self.prepared(key):
                    return XAER_DUPID
                self.active[key] = "active"
                return XA_OK
            if name == "end":
                if state is None:
                    return XAER_NOTA
                if state not in ("active", "suspended"):
                    return XAER_PROTO
                if flags & TMFAIL:
                    self.active[key] = "rollback"
                    return XA_RBROLLBACK
                self.active[key] = "suspended" if flags & TMSUSPEND else "idle"
                return XA_OK
            if name == "prepare":
                if self.prepared(key):
                    return XAER_PROTO
                if state is None:
                    return XAER_NOTA
                if state == "rollback":
                    del self.active[key]
                    return XA_RBROLLBACK
                if state != "idle":
                    return XAER_PROTO
                del self.active[key]
                self.db.execute("INSERT INTO prepared VALUES (?, ?, ?, ?)", key + (rmid,))
                return XA_OK
            if name == "commit":
                if self.prepared(key):
                    if flags & TMONEPHASE:
                        return XAER_PROTO
                    self.db.execute("DELETE FROM prepared WHERE format=? AND gtrid=? AND bqual=?", key)
                    return XA_OK
                if state is None:
                    return XAER_NOTA
                if not flags & TMONEPHASE or state != "idle":
                    return XAER_PROTO
                del self.active[key]
                return XA_OK
            if name == "rollback":
                if self.prepared(key):
                    self.db.execute("DELETE FROM prepared WHERE format=? AND gtrid=? AND bqual=?", key)
                    return XA_OK
                if state is None:
                    return XAER_NOTA
                del self.active[key]
                return XA_OK
            if name == "forget":
                found = self.db.execute("SELECT 1 FROM heuristic WHERE format=? AND gtrid=? AND bqual=?",
                                        key).fetchone()
                if not found:
                    return XAER_NOTA
                self.db.execute("DELETE FROM heuristic WHERE format=? AND gtrid=? AND bqual=?", key)
                return XA_OK
            return XAER_PROTO


def _reply(stream, code, error_class=None, data=b""):
    if error_class is None:
        error_class = 0 if code >= 0 else 2
    template = bytes(14) + struct.pack(">H", error_class) + bytes(2) + struct.pack(">h", code)
    return framing.build(stream.header.server_id, stream.header.request_id, template, data,
                         correlation=stream.header.correlation)


def _xid_bytes(key):
    fmt, gtrid, bqual = key
    g, b = bytes.fromhex(gtrid), bytes.fromhex(bqual)
    return _XID.pack(fmt & 0xFFFFFFFF, len(g), len(b)) + (g + b).ljust(128, b"\0")


def handle(conn, stream, state):
    problems = []
    name = REQUESTS.get(stream.header.request_id)
    count = check_template(stream, problems)
    try:
        items = _items(bytes(stream.data))
    except ValueError as e:
        problems.append(str(e))
        items = []
    if count is not None and count != len(items):
        problems.append("parameter count %d for %d items" % (count, len(items)))
    params = {}
    order = []
    for cp, body in items:
        params[cp] = body
        order.append("%04X:%d" % (cp, len(body) + 6))
    fields = {"name": name or "unknown", "request_id": stream.header.request_id, "length": stream.header.length,
              "params": " ".join(order)}

    def u32(cp):
        body = params.get(cp)
        if body is None or len(body) != 4:
            problems.append("parameter %04X missing or not 4 bytes" % cp)
            return 0
        return struct.unpack(">I", body)[0]

    rmid = u32(0x38A0)
    flags = u32(0x38A5)
    fields.update(rmid=rmid, flags=flags)
    xid = None
    if name == "recover":
        wanted = u32(0x38A6)
        fields["count"] = wanted
        expected = ["38A0:10", "38A5:10", "38A6:10"]
    else:
        body = params.get(0x38A2)
        if body is None or len(body) != 140:
            problems.append("XID parameter missing or not 140 bytes")
        else:
            fmt, gl, bl = _XID.unpack_from(body, 0)
            if gl > 64 or bl > 64:
                problems.append("XID lengths %d %d" % (gl, bl))
            xid = (struct.unpack(">i", body[0:4])[0], gl, bl, body[12:140])
            fields.update(format=xid[0], gtrid=body[12:12 + gl].hex(), bqual=body[12 + gl:12 + gl + bl].hex())
        expected = ["38A0:10", "38A5:10", "38A2:146"]
        if name == "start":
            for cp, ll in ((0x38A7, 10), (0x38A9, 10), (0x38AA, 7)):
                if cp in params:
                    expected.append("%04X:%d" % (cp, ll))
            if 0x38A7 in params:
                fields["rmto"] = u32(0x38A7)
            if 0x38A9 in params:
                fields["rmlk"] = u32(0x38A9)
            if 0x38AA in params:
                fields["loose"] = params[0x38AA].hex()
                if params[0x38AA] != b"\xe2":
                    problems.append("0x38AA is not E2")
    if order != expected:
        problems.append("parameters %s, expected %s" % (" ".join(order), " ".join(expected)))
    if stream.header.length != 40 + sum(len(b) + 6 for _, b in items):
        problems.append("total length %d" % stream.header.length)

    data = b""
    if state.force_rc is not None:
        code = int(state.force_rc)
    elif problems or name is None:
        code = XAER_INVAL
    elif name == "recover":
        with state.lock:
            rows = state.all_prepared()
        if flags & TMSTARTRSCAN or "cursor" not in conn.state:
            conn.state["cursor"] = 0
        at = conn.state["cursor"]
        take = rows[at:] if state.ignore_count else rows[at:at + fields["count"]]
        conn.state["cursor"] = at + len(take)
        if flags & TMENDRSCAN:
            conn.state.pop("cursor", None)
        body = struct.pack(">I", len(take)) + b"".join(_xid_bytes(k) for k in take)
        ll = len(body) + 6 + (1000 if state.bad_item else 0)
        data = struct.pack(">IH", ll, 0x38A1) + body
        if state.other_item:
            data = struct.pack(">IH", 10, 0x38FF) + bytes(4)
        code = len(take)
    else:
        code = state.run(name, key_of(xid), flags, rmid)
    fields.update(layout_ok=not problems, problems="; ".join(problems), code=code)
    conn.log("xa_request", **fields)
    return _reply(stream, code, data=data)


def database_exchange(conn, stream):
    problems = []
    count = check_template(stream, problems)
    try:
        items = _items(bytes(stream.data))
    except ValueError as e:
        problems.append(str(e))
        items = []
    if count is not None and count != len(items):
        problems.append("parameter count %d for %d items" % (count, len(items)))
    database = ""
    if not items or items[0][0] != 0x383A or items[0][1] != LEVEL:
        problems.append("server level parameter")
    if len(items) > 1:
        cp, body = items[1]
        if cp != 0x3826 or len(body) != 20 or struct.unpack(">H", body[:2])[0] != 37:
            problems.append("database parameter")
        else:
            database = body[2:].decode("cp037").rstrip(" ")
    if len(items) > 2:
        problems.append("%d parameters" % len(items))
    if stream.header.length != (84 if len(items) > 1 else 58):
        problems.append("total length %d" % stream.header.length)
    conn.log("xa_exchange", length=stream.header.length, database=database, layout_ok=not problems,
             problems="; ".join(problems))
    return _reply(stream, 0 if not problems else XAER_INVAL)


def is_xa_exchange(stream):
    """xa_open's exchange opens with the server-level parameter 0x383A; the
    driver's set-server-attributes request (the same request ID) never does."""
    data = bytes(stream.data)
    return len(data) >= 6 and struct.unpack_from(">H", data, 4)[0] == 0x383A


def register(host):
    host.xa = XAState()
    host.register(XA_SERVER_ID, lambda conn, stream: handle(conn, stream, host.xa))
    database = host.handlers.get(DATABASE_SERVER_ID)

    def exchange(conn, stream):
        if database is not None and not is_xa_exchange(stream):
            return database(conn, stream)
        return database_exchange(conn, stream)

    host.register(DATABASE_SERVER_ID, exchange, request_id=DATABASE_EXCHANGE)
