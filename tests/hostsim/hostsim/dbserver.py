"""The database server (server ID 0xE004): the request template and its
LL/CP parameters, the set-server-attributes exchange (0x1F80), host message
texts (0x1F00), the end of the job (0x1FFF), run-length compressed requests
and replies, and misbehaviour on request.

Request: header (20), template (20): operation-result bitmap (4; byte 0 bit
0x80 asks for a reply, 0x40 the message ID, 0x20 the first-level text, 0x10
the second-level text, 0x01 the server attributes; byte 1 bit 0x08 the data
is compressed, 0x04 the reply may be), reserved (4), return and fill result
set handles (2 + 2), based-on handle (2), parameter block handle (2),
parameter marker handle (2), parameter count (2); then LL/CP parameters, LL
(u32) counting itself and the code point (u16). A compressed request carries
one parameter 0x3832: the expanded length (u32), then the run-length form
(rle.py) of the parameters.

Reply: header (20, reply ID 0x2800), template (20): byte 4 bit 0x80 marks
compressed parameters, bytes 14-15 the error class, 16-19 the return code
(signed); then the parameters (or their compressed form, as above).

Code point 0x3804 of the attributes reply, offsets from its LL: 27 the job's
CCSID (u16), 58 the server's level text (10, "VvRrMm" and four digits), 68
the relational database name (18, blank padded), 96 the job: name (10), user
(10), number (6), all in the job's CCSID; then six bytes of zeros.
"""

import select
import struct
import threading
import time

from . import blocks
from . import damage
from . import framing
from . import jobs
from . import procs
from . import rle
from . import sqlexec
from . import sqlrequests
from . import statcall

SERVER_ID = 0xE004
REPLY_ID = 0x2800
SET_ATTRIBUTES = 0x1F80
HOST_MESSAGE = 0x1F00
END_OF_JOB = 0x1FFF
CP_COMPRESSED = 0x3832
ATTRIBUTES_LENGTH = 128
ATTRIBUTES_CAPACITY = 4174

CODECS = {37: "cp037", 273: "cp273", 277: "cp277", 278: "cp278", 280: "cp280", 284: "cp284", 285: "cp285",
          297: "cp297", 500: "cp500", 875: "cp875", 1026: "cp1026", 1140: "cp1140", 1200: "utf-16-be",
          1208: "utf-8", 13488: "utf-16-be"}

MALFORMED_MODES = {"ll0", "ll_short", "ll_past_end", "short_reply", "sa_short", "sa_long", "bad_level",
                   "huge_u", "wrong_u", "text_length"}


def codec(ccsid):
    return CODECS.get(ccsid, "cp037")


def item(cp, body):
    return struct.pack(">IH", 6 + len(body), cp) + bytes(body)


def items(data):
    """(cp, body) of every parameter; a broken LL ends the walk with an error."""
    out = []
    at = 0
    while at < len(data):
        if len(data) - at < 6:
            raise framing.FrameError("%d bytes left, no room for a parameter head" % (len(data) - at))
        ll, cp = struct.unpack_from(">IH", data, at)
        if ll < 6 or at + ll > len(data):
            raise framing.FrameError("parameter at %d has LL %d" % (at, ll))
        out.append((cp, bytes(data[at + 6:at + ll])))
        at += ll
    return out


def _u16(body):
    return struct.unpack_from(">H", body)[0] if len(body) >= 2 else None


def _u32(body):
    return struct.unpack_from(">I", body)[0] if len(body) >= 4 else None


def _text(body, job_ccsid, length_field=True):
    """CCSID (u16, 0: the job's), optionally a u16 length, then the text."""
    if len(body) < 2:
        return ""
    ccsid = _u16(body) or job_ccsid
    if length_field:
        n = _u16(body[2:]) or 0
        raw = body[4:4 + n]
    else:
        raw = body[2:]
    return bytes(raw).decode(codec(ccsid), errors="replace")


# Names of the settings of the set-server-attributes request.
_U16 = {0x3807: "date_format", 0x3808: "date_separator", 0x3809: "time_format", 0x380A: "time_separator",
        0x380B: "decimal_separator", 0x380C: "naming", 0x380E: "commit_mode", 0x3806: "cp3806",
        0x3801: "sql_text_ccsid", 0x3812: "package_flag", 0x380D: "debug_option", 0x3811: "concurrency",
        0x3836: "decfloat_error", 0x3835: "decfloat_rounding", 0x3840: "concurrent_access"}
_BYTE = {0x3821: "cp3821", 0x3828: "hex_parser", 0x3833: "optimize_goal", 0x383F: "cp383f",
         0x3824: "autocommit_commit", 0x3844: "xml_declaration", 0x3843: "xml_parse"}
_U32 = {0x3822: "max_field_length", 0x3834: "query_storage_limit"}
_TEXT = {0x380F: "default_library", 0x3839: "client_user", 0x383A: "client_workstation",
         0x3838: "client_application", 0x3837: "client_accounting", 0x383B: "client_program",
         0x383C: "client_type", 0x383D: "client_product", 0x383E: "client_level"}


def decode_attributes(params, job_ccsid):
    """The settings a set-server-attributes request carries, by name."""
    s = {"codepoints": " ".join("%04X" % cp for cp, _ in params), "count": len(params)}
    for cp, body in params:
        if cp == 0x3802:
            s["feature_code"] = bytes(body[2:6]).decode("cp037", errors="replace")
            s["text_ccsid"] = _u16(body)
        elif cp == 0x3803:
            s["client_level_text"] = bytes(body[2:]).decode("cp037", errors="replace")
        elif cp == 0x3804:
            kind = _u16(body)
            s["sort_type"] = kind
            s["sort_length"] = len(body) + 6
            if kind in (1, 2) and len(body) >= 7:
                s["sort_weight"] = kind
                s["sort_language"] = bytes(body[4:7]).decode(codec(_u16(body[2:]) or job_ccsid), errors="replace")
            elif kind == 3 and len(body) >= 6:
                cc = codec(_u16(body[2:]) or job_ccsid)
                tl = _u16(body[4:])
                s["sort_table"] = bytes(body[6:6 + tl]).decode(cc, errors="replace")
                ll = _u16(body[6 + tl:])
                s["sort_library"] = bytes(body[8 + tl:8 + tl + ll]).decode(cc, errors="replace")
        elif cp == 0x3825:
            s["autocommit_bits"] = bytes(body).hex()
        elif cp == 0x3826:
            s["rdb_name"] = _text(body, job_ccsid, length_field=False)
            s["rdb_length"] = len(body) + 6
        elif cp == 0x3827:
            s["max_decimal"] = ",".join(str(v) for v in struct.unpack_from(">HHH", body)) if len(body) >= 6 else ""
        elif cp == 0x3831:
            s["correlator"] = bytes(body).hex()
        elif cp in _U16:
            s[_U16[cp]] = _u16(body)
        elif cp in _BYTE:
            s[_BYTE[cp]] = body[0] if body else None
        elif cp in _U32:
            s[_U32[cp]] = _u32(body)
        elif cp in _TEXT:
            s[_TEXT[cp]] = _text(body, job_ccsid)
        else:
            s["cp%04x" % cp] = bytes(body).hex()
    return s


class Database:
    """The database server's settings and what a test arms."""

    def __init__(self):
        self.lock = threading.Lock()
        self.ccsid = 37
        self.level_text = "V7R1M00010"
        self.rdb = "HOSTDB"
        self.job = ("QZDASOINIT", "QUSER", "123456")
        self.threshold = 1024
        self.echo = False
        self.delay_ms = 0
        self.replay = False
        self.forced = []       # [request_id or None, class, rc, count, texts]
        self.malformed = []    # [request_id or None, mode, count, params]
        self.damages = damage.Damages()  # damage.py
        self._replay_reply = None
        self.engine = sqlexec.SqlEngine()
        self.block_settings = {}  # blocks.py
        self.package_names = None  # sqlrequests.unexpected_package

    def configure(self, request):
        with self.lock:
            if "ccsid" in request:
                self.ccsid = int(request["ccsid"])
            if "level_text" in request:
                self.level_text = request["level_text"]
            if "rdb" in request:
                self.rdb = request["rdb"]
                self.engine.rdb = self.rdb
            if "job" in request:
                self.job = tuple(request["job"])
            if "threshold" in request:
                self.threshold = int(request["threshold"])
            if "echo" in request:
                self.echo = bool(request["echo"])
            if "delay_ms" in request:
                self.delay_ms = int(request["delay_ms"])
            if "replay" in request:
                self.replay = bool(request["replay"])
                self._replay_reply = None
            if "force" in request:
                f = request["force"]
                texts = (f.get("message_id", ""), f.get("first", ""), f.get("second", ""))
                self.forced.append([f.get("request_id"), int(f.get("class", 0)), int(f.get("rc", 0)),
                                    int(f.get("count", 1)), texts])
            if "malformed" in request:
                m = dict(request["malformed"])
                mode = m.pop("mode")
                if mode not in MALFORMED_MODES:
                    raise ValueError("unknown malformed mode %r" % mode)
                self.malformed.append([m.pop("request_id", None), mode, int(m.pop("count", 1)), m])
            if "damage" in request:
                self.damages.arm(request["damage"])
            if "file" in request:
                self.engine.use_file(request["file"])
            if "lock_wait_ms" in request:
                self.engine.set_lock_wait(request["lock_wait_ms"])
            if "blocks" in request:
                self.block_settings = dict(request["blocks"])
            if "package_names" in request:
                self.package_names = request["package_names"]
            if "sql" in request:
                self.engine.setup(request["sql"])
            if "query" in request:
                return {"rows": self.engine.query(request["query"])}
            if request.get("clear"):
                self.forced = []
                self.malformed = []
                self.damages.clear()

    def _take(self, armed, request_id, slot):
        """The first armed entry for the request (None: any request) whose
        count is not used up; a count of -1 never is."""
        with self.lock:
            for entry in armed:
                if entry[0] is not None and entry[0] != request_id:
                    continue
                if entry[slot] == 0:
                    continue
                if entry[slot] > 0:
                    entry[slot] -= 1
                return entry
        return None

    # ---- requests

    def handle(self, conn, stream):
        template = bytes(stream.template)
        if len(template) != 20:
            # Not in the database server's layout: echoed, as a server without
            # a handler does (the framing and socket tests rely on it).
            return stream.raw
        request_id = stream.header.request_id
        if self.replay and request_id == SET_ATTRIBUTES:
            return self._replayed(stream)
        data = bytes(stream.data)
        compressed = bool(template[1] & 0x08)
        try:
            if compressed:
                data = self._expand_request(conn, data)
            params = items(data)
        except (framing.FrameError, rle.RLEError) as e:
            conn.log("db_error", request_id=request_id, reason=str(e))
            return None
        conn.log("db_request", request_id=request_id, bitmap=template[0:4], compressed=compressed,
                 expanded_length=len(data), count=struct.unpack_from(">H", template, 18)[0],
                 handles=template[8:12], codepoints=" ".join("%04X" % cp for cp, _ in params))
        fields = sqlrequests.handle(conn, request_id, template, params, self.ccsid)
        with self.lock:
            names = self.package_names
        wrong = sqlrequests.unexpected_package(fields, names)
        if wrong:
            conn.log("package_unexpected", request=fields["name"], reason=wrong,
                     library=fields.get("package_library"), package=fields.get("package_name"))
        if request_id == END_OF_JOB:
            conn.log("end_of_job", length=stream.header.length)
            return None
        if self.delay_ms:
            time.sleep(self.delay_ms / 1000.0)
        if request_id in procs.ENDING_REQUESTS and fields is not None:
            procs.end_results(conn, request_id, fields)  # whether it asks for a reply or not
        if not template[0] & 0x80:
            if request_id == SET_ATTRIBUTES:
                self._attributes(conn, params, template)
            elif request_id == blocks.CLOSE:
                # A close that asks no reply still closes: its cursor would
                # otherwise hold the database against the next change.
                blocks.handle(self, conn, request_id, template, fields)
            return None
        forced = self._take(self.forced, request_id, 3)
        cls, rc = (forced[1], forced[2]) if forced else (0, 0)
        if forced and any(forced[4]):
            conn.state["error_texts"] = forced[4]
        body = b""
        if request_id == SET_ATTRIBUTES:
            body = self._attributes(conn, params, template)
        elif request_id == HOST_MESSAGE:
            body = self._host_message(conn, template)
        elif self.echo:
            body = b"".join(item(cp, b) for cp, b in params)
        if not forced:
            try:
                answered = self._statement(conn, request_id, template, fields, params)
            except Exception as exc:  # noqa: BLE001 - a host answers, its job goes on
                if sqlexec.interrupted(exc):
                    # A cancel that meets SQLite on any road of a request
                    # ends the request as it ends a statement.
                    answered = sqlexec.failed(conn, exc, template[0] & 0x02)
                else:
                    # A fault of this simulation, not of the client: answered as
                    # the host's system error and logged, never a lost connection.
                    import traceback
                    conn.log("host_fault", request_id=request_id, error=repr(exc), trace=traceback.format_exc())
                    answered = 1, -901, (sqlexec.sqlca(-901, "58004", type(exc).__name__)
                                         if template[0] & 0x02 else b"")
            if answered is not None:
                cls, rc, body = answered
        omit = conn.state.pop("omit_sqlca", False)  # a misreply that leaves it out on purpose
        if not omit and template[0] & 0x02 and (cls == 0 or (cls == 1 and rc >= 0)):
            body = self._with_sqlca(body, rc)
        reply = self._reply(conn, stream, template, cls, rc, body)
        # A client that keeps its queue from request to reply never sends
        # the next request before this reply has gone out.
        try:
            pending = bool(select.select([conn.sock], [], [], 0)[0])
        except (OSError, ValueError):
            pending = False
        conn.log("reply", request_id=request_id, correlation=stream.header.correlation, length=len(reply),
                 error_class=cls, return_code=rc, pending=pending)
        return reply

    def _statement(self, conn, request_id, template, fields, params):
        answered = statcall.handle(self, conn, request_id, template, fields)
        if answered is None:
            answered = procs.handle(self.engine, conn, request_id, template, fields, params)
        if answered is None:
            answered = sqlexec.handle(self.engine, conn, request_id, template, fields)
        if answered is None:
            answered = blocks.handle(self, conn, request_id, template, fields)
        return answered

    @staticmethod
    def _with_sqlca(body, rc):
        """A host answers a request that asks for the SQLCA with one whenever
        the statement ran (class 0, or class 1 and its SQLCODE): a reply
        built without one (the generic, a forced one, a write of LOB data)
        gets it here."""
        try:
            if any(cp == 0x3807 for cp, _ in items(body)):
                return body
        except framing.FrameError:
            return body
        return body + sqlexec.sqlca(rc)

    def _expand_request(self, conn, data):
        found = items(data)
        if len(found) != 1 or found[0][0] != CP_COMPRESSED or len(found[0][1]) < 4:
            raise framing.FrameError("a compressed request carries one parameter 0x3832")
        body = found[0][1]
        expanded_length = _u32(body)
        out = rle.expand(body[4:])
        if len(out) != expanded_length:
            raise framing.FrameError("expanded %d bytes, announced %d" % (len(out), expanded_length))
        conn.log("db_compressed", ll=len(body) + 6, expanded_length=expanded_length)
        return out

    def _attributes(self, conn, params, template):
        settings = decode_attributes(params, self.ccsid)
        conn.state.setdefault("attributes", {}).update(settings)
        conn.log("server_attributes", **settings)
        if not template[0] & 0x01:
            return b""
        return self.attributes_item(conn=conn)

    def attributes_item(self, mode=None, params=None, conn=None):
        params = params or {}
        cc = codec(self.ccsid)
        length = ATTRIBUTES_LENGTH
        if mode == "sa_short":
            length = int(params.get("length", 100))
        elif mode == "sa_long":
            length = int(params.get("length", ATTRIBUTES_CAPACITY + 100))
        p = bytearray(max(length, 128))
        struct.pack_into(">H", p, 27, self.ccsid)
        level = self.level_text if mode != "bad_level" else params.get("level_text", "X7R1M00010")
        p[58:68] = level.encode("cp037")[:10].ljust(10, b"\x40")
        p[68:86] = self.rdb.encode(cc)[:18].ljust(18, " ".encode(cc))
        p[86:96] = b"\x40" * 10
        name, user, number = jobs.job_of(conn, self.job) if conn is not None else self.job
        p[96:106] = name.encode(cc)[:10].ljust(10, " ".encode(cc))
        p[106:116] = user.encode(cc)[:10].ljust(10, " ".encode(cc))
        p[116:122] = number.encode(cc)[:6].ljust(6, " ".encode(cc))
        p = p[:length]
        struct.pack_into(">IH", p, 0, length, 0x3804)
        return bytes(p)

    def _host_message(self, conn, template):
        message_id, first, second = conn.state.get("error_texts", ("", "", ""))
        cc = codec(self.ccsid)
        body = b""
        ccsid = struct.pack(">H", self.ccsid)
        if template[0] & 0x40 and message_id:
            body += item(0x3801, ccsid + message_id.encode(cc)[:7].ljust(7, " ".encode(cc)))
        if template[0] & 0x20 and first:
            text = first.encode(cc)
            body += item(0x3802, ccsid + struct.pack(">H", len(text)) + text)
        if template[0] & 0x10 and second:
            text = second.encode(cc)
            body += item(0x3803, ccsid + struct.pack(">H", len(text)) + text)
        conn.log("host_message", message_id=message_id, second_level=bool(template[0] & 0x10))
        return body

    # ---- replies

    def _reply(self, conn, stream, request_template, cls, rc, body):
        request_id = stream.header.request_id
        armed = self._take(self.malformed, request_id, 2)
        mode, params = (armed[1], armed[3]) if armed else (None, {})
        if mode in ("sa_short", "sa_long", "bad_level") and request_id == SET_ATTRIBUTES:
            body = self.attributes_item(mode, params, conn)
        elif mode == "ll0":
            body += struct.pack(">IH", 0, 0x3801)
        elif mode == "ll_short":
            body += struct.pack(">IH", int(params.get("value", 3)), 0x3801)
        elif mode == "text_length":
            # The first text parameter claims more bytes than it holds.
            rebuilt = b""
            for cp, b in items(body):
                if cp in (0x3802, 0x3803) and len(b) >= 4 and not rebuilt.count(b"\x38\x02"):
                    b = b[:2] + struct.pack(">H", _u16(b[2:]) + int(params.get("value", 50))) + b[4:]
                rebuilt += item(cp, b)
            body = rebuilt
        elif mode == "ll_past_end":
            body += struct.pack(">IH", 6 + 10 + int(params.get("value", 10)), 0x3801) + b"\x40" * 10
        body = self.damages.parameters(conn, request_id, body)
        template = bytearray(20)
        struct.pack_into(">Hi", template, 14, cls & 0xFFFF, rc)
        template[1] |= conn.state.pop("reply_flags", 0)
        compress = bool(request_template[1] & 0x04) and len(body) >= self.threshold
        if mode in ("huge_u", "wrong_u"):
            compress = True
        if compress:
            packed = rle.compress(body)
            if len(packed) + 10 < len(body) or mode in ("huge_u", "wrong_u"):
                announced = len(body)
                if mode == "huge_u":
                    announced = int(params.get("value", 0x7FFFFFF0))
                elif mode == "wrong_u":
                    announced = len(body) + int(params.get("value", 1))
                conn.log("db_reply_compressed", expanded_length=len(body), compressed_length=len(packed),
                         announced=announced)
                body = item(CP_COMPRESSED, struct.pack(">I", announced & 0xFFFFFFFF) + packed)
                template[4] |= 0x80
        reply = framing.build(SERVER_ID, REPLY_ID, bytes(template), body, correlation=stream.header.correlation)
        if mode == "short_reply":
            length = int(params.get("length", 30))
            reply = struct.pack(">I", length) + reply[4:length]
        reply = self.damages.reply(conn, request_id, reply)
        if mode:
            conn.log("misbehave", action=mode, request_id=request_id, sent=len(reply), of=len(reply))
        return reply

    def _replayed(self, stream):
        """A set-server-attributes reply built once and sent again and again,
        the correlation ID patched in: the host's own time stays out of a
        measure of the client's."""
        if self._replay_reply is None:
            template = bytearray(20)
            self._replay_reply = bytearray(framing.build(SERVER_ID, REPLY_ID, bytes(template),
                                                         self.attributes_item()))
        reply = bytearray(self._replay_reply)
        reply[12:16] = stream.header.correlation
        return bytes(reply)
