"""What a driver's connect and end of transaction ask of the database
server, in the host's own reading of each layout:

- execute immediate (0x1806) of a statement text in code point 0x3807 (CCSID
  u16, 1200 for UTF-16; length u16; the text): "SET TRANSACTION ISOLATION
  LEVEL <level>" is kept for the connection (logged as set_transaction), and
  "CALL QSYS/QCMDEXC('<command>', <length>)" ("." instead of "/" under SQL
  naming) runs a host command. The command literal is read by the host's
  rules: it ends at the first apostrophe that is not doubled, a doubled one
  stands for one apostrophe, and the length must be a whole number equal to
  the command's length as read. Every command is logged (command); a literal
  that breaks these rules is refused with class 1, return code -104 (syntax)
  or -443 (length), and logged as qcmdexc_refused without being run. Any
  other text in 0x3807 is refused with -104. A request without 0x3807 goes
  to the handler that was there before.
- commit (0x1807) and rollback (0x1808), with the hold byte 0x380F: they act
  on the connection's SQLite connection (sqlsession.py) and are logged as
  transaction (kind, hold, open: whether changes were pending).
- add library list (0x180C, server ID 0xE005) with code point 0x3813: CCSID
  (u16), entry count (u16), then per entry an EBCDIC indicator byte, the
  name length (u16) and the name; logged as library_list (entries
  "C:NAME L:NAME ...", ok, problems).

{"cmd": "commands", "fail": ["STRDBG"]} makes commands that begin with one
of the texts fail (class 1, -443); {"cmd": "commands", "clear": true} ends it.
{"cmd": "sqlite", "db": "file"} names the SQLite file (sqlsession.py).
"""

import re
import struct
import threading

from . import dbserver
from . import framing
from . import rle
from . import sqlsession

EXECUTE_IMMEDIATE = 0x1806
COMMIT = 0x1807
ROLLBACK = 0x1808
ADD_LIBRARY_LIST = 0x180C
LIBRARY_SERVER_ID = 0xE005
CP_STATEMENT = 0x3807
CP_HOLD = 0x380F
CP_LIBRARIES = 0x3813

_SET_TRANSACTION = re.compile(r"^\s*SET\s+TRANSACTION\s+ISOLATION\s+LEVEL\s+(\w+)\s*$", re.I)
_LEVELS = {"NONE", "NC", "CS", "CHG", "UR", "ALL", "RS", "RR"}
_CALL = re.compile(r"^\s*CALL\s+QSYS([/.])QCMDEXC\s*\(\s*'", re.I)
_LENGTH = re.compile(r"^\s*,\s*(\d{1,15})(?:\.(\d{1,9}))?\s*\)\s*$")


class Commands:
    def __init__(self):
        self.lock = threading.Lock()
        self.fail = []

    def configure(self, request):
        with self.lock:
            if request.get("clear"):
                self.fail = []
            if "fail" in request:
                self.fail = [str(p).upper() for p in request["fail"]]

    def fails(self, command):
        with self.lock:
            return any(command.upper().startswith(p) for p in self.fail)


def read_qcmdexc(text):
    """(separator, command, announced length) of a QCMDEXC call, or raises
    ValueError with (return code, reason)."""
    m = _CALL.match(text)
    if not m:
        raise ValueError((-104, "not a call of QCMDEXC"))
    at = m.end()
    command = []
    while True:
        if at >= len(text):
            raise ValueError((-104, "the command literal has no end"))
        ch = text[at]
        if ch == "'":
            if at + 1 < len(text) and text[at + 1] == "'":
                command.append("'")
                at += 2
                continue
            at += 1
            break
        command.append(ch)
        at += 1
    rest = _LENGTH.match(text[at:])
    if not rest:
        raise ValueError((-104, "text after the command literal: %r" % text[at:]))
    if rest.group(2) and int(rest.group(2)) != 0:
        raise ValueError((-443, "the length has a fraction"))
    command = "".join(command)
    length = int(rest.group(1))
    if not command.strip():
        raise ValueError((-443, "an empty command"))
    if length != len(command):
        raise ValueError((-443, "length %d, the command has %d characters" % (length, len(command))))
    return m.group(1), command, length


def _statement_text(body, job_ccsid):
    if len(body) < 4:
        raise framing.FrameError("0x3807 shorter than its CCSID and length")
    ccsid, n = struct.unpack_from(">HH", body)
    if 4 + n != len(body):
        raise framing.FrameError("0x3807 length %d, %d bytes follow" % (n, len(body) - 4))
    return bytes(body[4:]).decode(dbserver.codec(ccsid or job_ccsid), errors="replace")


class ConnectOps:
    def __init__(self, host, previous):
        self.host = host
        self.previous = previous
        self.commands = Commands()
        self.sqlite = sqlsession.Settings(getattr(getattr(host, "database", None), "engine", None))

    def _request(self, conn, stream):
        """(template, params) of a request in the database server's layout,
        logged as db_request; None when it breaks the layout."""
        template = bytes(stream.template)
        request_id = stream.header.request_id
        if len(template) != 20:
            conn.log("db_error", request_id=request_id, reason="template of %d bytes" % len(template))
            return None
        data = bytes(stream.data)
        compressed = bool(template[1] & 0x08)
        try:
            if compressed:
                data = self.host.database._expand_request(conn, data)
            params = dbserver.items(data)
        except (framing.FrameError, rle.RLEError) as e:
            conn.log("db_error", request_id=request_id, reason=str(e))
            return None
        conn.log("db_request", request_id=request_id, bitmap=template[0:4], compressed=compressed,
                 expanded_length=len(data), count=struct.unpack_from(">H", template, 18)[0],
                 handles=template[8:12], codepoints=" ".join("%04X" % cp for cp, _ in params),
                 server_id=stream.header.server_id)
        return template, params

    def _answer(self, conn, stream, template, cls, rc, server_id=dbserver.SERVER_ID):
        database = self.host.database
        forced = database._take(database.forced, stream.header.request_id, 3)
        if forced:
            cls, rc = forced[1], forced[2]
            if any(forced[4]):
                conn.state["error_texts"] = forced[4]
        if database.delay_ms:
            import time
            time.sleep(database.delay_ms / 1000.0)
        if not template[0] & 0x80:
            return None
        reply_template = bytearray(20)
        struct.pack_into(">Hi", reply_template, 14, cls & 0xFFFF, rc)
        conn.log("reply", request_id=stream.header.request_id, correlation=stream.header.correlation,
                 error_class=cls, return_code=rc)
        return framing.build(server_id, dbserver.REPLY_ID, bytes(reply_template), b"",
                             correlation=stream.header.correlation)

    # ---- execute immediate

    def execute_immediate(self, conn, stream):
        if len(stream.template) != 20:
            return self.previous(conn, stream) if self.previous else stream.raw
        try:
            params = dbserver.items(bytes(stream.data)) if not stream.template[1] & 0x08 else None
        except framing.FrameError:
            params = None
        if params is not None and not any(cp == CP_STATEMENT for cp, _ in params):
            return self.previous(conn, stream) if self.previous else stream.raw
        parsed = self._request(conn, stream)
        if parsed is None:
            return None
        template, params = parsed
        statements = [body for cp, body in params if cp == CP_STATEMENT]
        if len(statements) != 1:
            return self.previous(conn, stream) if self.previous else stream.raw
        try:
            text = _statement_text(statements[0], self.host.database.ccsid)
        except framing.FrameError as e:
            conn.log("db_error", request_id=EXECUTE_IMMEDIATE, reason=str(e))
            return self._answer(conn, stream, template, 8, -1)
        m = _SET_TRANSACTION.match(text)
        if m:
            level = m.group(1).upper()
            if level not in _LEVELS:
                conn.log("set_transaction_refused", text=text)
                return self._answer(conn, stream, template, 1, -104)
            conn.state["isolation"] = level
            # Without commitment control every change is committed at once.
            conn.state["host_autocommit"] = level in ("NONE", "NC")
            conn.log("set_transaction", level=level)
            return self._answer(conn, stream, template, 0, 0)
        try:
            separator, command, length = read_qcmdexc(text)
        except ValueError as e:
            rc, reason = e.args[0]
            conn.log("qcmdexc_refused", text=text, reason=reason, return_code=rc)
            return self._answer(conn, stream, template, 1, rc)
        failed = self.commands.fails(command)
        conn.state.setdefault("commands", []).append(command)
        conn.log("command", text=command, separator=separator, length=length, ok=not failed)
        return self._answer(conn, stream, template, 1 if failed else 0, -443 if failed else 0)

    # ---- commit and rollback

    def _not_ours(self, conn, stream):
        """A stream outside the database server's layout (its template is not
        20 bytes) is answered as before these requests had handlers: by the
        database server's handler, which echoes it, or echoed here."""
        database = self.host.handlers.get(stream.header.server_id)
        return database(conn, stream) if database else stream.raw

    def end_transaction(self, conn, stream):
        if len(stream.template) != 20:
            return self._not_ours(conn, stream)
        parsed = self._request(conn, stream)
        if parsed is None:
            return None
        template, params = parsed
        kind = "commit" if stream.header.request_id == COMMIT else "rollback"
        holds = [body for cp, body in params if cp == CP_HOLD]
        hold = holds[0][0] if holds and len(holds[0]) == 1 else None
        db = sqlsession.session(conn, self.sqlite)
        was_open = db.in_transaction
        if kind == "commit":
            db.commit()
        else:
            db.rollback()
        conn.log("transaction", kind=kind, hold=hold, open=was_open,
                 layout_ok=hold is not None and len(params) == 1)
        return self._answer(conn, stream, template, 0, 0)

    # ---- library list

    def library_list(self, conn, stream):
        if len(stream.template) != 20:
            return self._not_ours(conn, stream)
        parsed = self._request(conn, stream)
        if parsed is None:
            return None
        template, params = parsed
        problems = []
        entries = []
        ccsid = count = None
        lists = [body for cp, body in params if cp == CP_LIBRARIES]
        if len(lists) != 1 or len(params) != 1:
            problems.append("one parameter 0x3813 expected, have %s" % [hex(cp) for cp, _ in params])
        else:
            body = lists[0]
            if len(body) < 4:
                problems.append("no CCSID and count")
            else:
                ccsid, count = struct.unpack_from(">HH", body)
                at = 4
                cc = dbserver.codec(ccsid or self.host.database.ccsid)
                while at < len(body):
                    if len(body) - at < 3:
                        problems.append("entry head cut at %d" % at)
                        break
                    indicator = bytes(body[at:at + 1]).decode("cp037")
                    n = struct.unpack_from(">H", body, at + 1)[0]
                    if n == 0 or n > 10 or at + 3 + n > len(body):
                        problems.append("entry at %d has length %d" % (at, n))
                        break
                    name = bytes(body[at + 3:at + 3 + n]).decode(cc, errors="replace")
                    if indicator not in "CLF":
                        problems.append("indicator %r" % indicator)
                    entries.append("%s:%s" % (indicator, name))
                    at += 3 + n
                if count != len(entries):
                    problems.append("count %s, %d entries" % (count, len(entries)))
        ok = not problems
        conn.log("library_list", ccsid=ccsid, count=count, entries=" ".join(entries), ok=ok,
                 problems="; ".join(problems))
        return self._answer(conn, stream, template, 0 if ok else 1, 0 if ok else -104,
                            server_id=LIBRARY_SERVER_ID)


def register(host):
    previous = host.handlers.get((dbserver.SERVER_ID, EXECUTE_IMMEDIATE)) or host.handlers.get(dbserver.SERVER_ID)
    ops = ConnectOps(host, previous)
    host.connectops = ops
    host.register(dbserver.SERVER_ID, ops.execute_immediate, request_id=EXECUTE_IMMEDIATE)
    host.register(dbserver.SERVER_ID, ops.end_transaction, request_id=COMMIT)
    host.register(dbserver.SERVER_ID, ops.end_transaction, request_id=ROLLBACK)
    host.register(LIBRARY_SERVER_ID, ops.library_list, request_id=ADD_LIBRARY_LIST)
    controls = getattr(host, "controls", None)
    if controls is None:
        controls = host.controls = {}
    controls["commands"] = ops.commands.configure
    controls["sqlite"] = ops.sqlite.configure
    return ops
