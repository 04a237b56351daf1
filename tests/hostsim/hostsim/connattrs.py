"""What a connection attribute changes on the database server: a
set-server-attributes request (0x1F80) that carries one code point, sent
while the connection is open.

The database server's handler decodes and keeps the settings of every
0x1F80 (dbserver.decode_attributes, conn.state["attributes"]); this module
stands in front of it and adds what the host does with them:

- autocommit (0x3824: 0xE8 'Y', 0xD5 'N') and the commit level (0x380E:
  0 *NONE, 256 *CS, 512 *CHG, 768 *ALL, 1024 *RR; the same levels as the
  plain numbers 0-4 in the first exchange) decide the connection's SQLite
  mode (conn.state["host_autocommit"], sqlexec.SqlEngine.session): changes
  are committed at once while autocommit is 'Y' or the level is *NONE, and
  wait for commit or rollback otherwise; autocommit turned on commits what
  was pending. A job never told 'Y' runs under commitment control at the
  level it was given: the first exchange names autocommit only when it is
  on, so a connection that starts with autocommit off is in a transaction
  from its first statement (level 0 aside).
- the client texts (0x3837-0x383B), concurrent access resolution (0x3840),
  XML parse (0x3843), XML declaration (0x3844) and the workload correlator
  (0x3831) are kept as the server's decode names them.

Each code point of an attribute's request (one code point, or autocommit
with its level) is logged as connection_attribute (cp as "3824", name,
value, kept). {"cmd": "connattrs", "refuse": {"3824": N}}
refuses the next N requests that carry that code point (an attribute's
request: one code point, or autocommit with its level; -1: all until cleared):
class 1, return code -7008, nothing kept, logged with kept false;
{"cmd": "connattrs", "clear": true} ends it. The first exchange (many code
points) and xa_open's exchange pass untouched.
"""

import struct
import threading

from . import dbserver
from . import framing
from . import xa

SET_ATTRIBUTES = 0x1F80
REFUSED_CLASS = 1
REFUSED_RC = -7008

# The names the server's decode gives each code point this module logs.
_NAMES = {0x3824: "autocommit_commit", 0x380E: "commit_mode", 0x3837: "client_accounting",
          0x3838: "client_application", 0x3839: "client_user", 0x383A: "client_workstation",
          0x383B: "client_program", 0x3840: "concurrent_access", 0x3843: "xml_parse",
          0x3844: "xml_declaration", 0x3831: "correlator"}


class Refusals:
    def __init__(self):
        self.lock = threading.Lock()
        self.counts = {}

    def configure(self, request):
        with self.lock:
            if request.get("clear"):
                self.counts = {}
            for cp, n in (request.get("refuse") or {}).items():
                self.counts[int(str(cp), 16)] = int(n)

    def take(self, cp):
        with self.lock:
            n = self.counts.get(cp, 0)
            if n == 0:
                return False
            if n > 0:
                self.counts[cp] = n - 1
            return True


def commit_level(value):
    """The commit level 0-4 of a 0x380E value (a multiple of 256 from an
    attribute, a plain number from the first exchange)."""
    if value is None:
        return None
    return value // 256 if value >= 256 else value


LEVEL_NAMES = ("*NONE", "*CS", "*CHG", "*ALL", "*RR")


def level_name(level):
    return LEVEL_NAMES[level] if level is not None and 0 <= level < len(LEVEL_NAMES) else None


def host_autocommit(attributes):
    """Whether the connection's changes are committed at once."""
    flag = attributes.get("autocommit_commit")
    return flag == 0xE8 or commit_level(attributes.get("commit_mode", 0)) == 0


def _one_code_point(stream):
    template = bytes(stream.template)
    if len(template) != 20 or template[1] & 0x08:
        return None
    try:
        params = dbserver.items(bytes(stream.data))
    except framing.FrameError:
        return None
    return params if params else None


def register(host):
    refusals = Refusals()
    previous = host.handlers.get((dbserver.SERVER_ID, SET_ATTRIBUTES)) or host.handlers.get(dbserver.SERVER_ID)

    def set_attributes(conn, stream):
        params = _one_code_point(stream)
        if params is None or xa.is_xa_exchange(stream):
            return previous(conn, stream)
        codepoints = [cp for cp, _ in params]
        # An attribute's request carries one code point, or autocommit with
        # its commit level; the first exchange carries many and is never
        # refused here.
        armed = [cp for cp in codepoints if len(codepoints) <= 2 and refusals.take(cp)]
        if armed:
            for cp in codepoints:
                conn.log("connection_attribute", cp="%04X" % cp, name=_NAMES.get(cp, "cp%04x" % cp), kept=False)
            template = bytes(stream.template)
            if not template[0] & 0x80:
                return None
            reply_template = bytearray(20)
            struct.pack_into(">Hi", reply_template, 14, REFUSED_CLASS, REFUSED_RC)
            return framing.build(dbserver.SERVER_ID, dbserver.REPLY_ID, bytes(reply_template), b"",
                                 correlation=stream.header.correlation)
        reply = previous(conn, stream)
        if reply is not None and len(reply) >= 40:
            cls = struct.unpack_from(">H", reply, 34)[0]
            if cls != 0:
                return reply  # a forced error: the host kept nothing
        attributes = conn.state.get("attributes", {})
        if 0x3824 in codepoints or 0x380E in codepoints or "host_autocommit" not in conn.state:
            on = host_autocommit(attributes)
            before = conn.state.get("host_autocommit")
            conn.state["host_autocommit"] = on
            db = conn.state.get("sqlite")
            if on and db is not None and db.in_transaction:
                db.commit()  # autocommit turned on ends the pending work
            level = commit_level(attributes.get("commit_mode"))
            if before != on or conn.state.get("commit_level") != level:
                conn.log("host_autocommit", on=on, level=level, level_name=level_name(level))
            conn.state["commit_level"] = level
        for cp in codepoints if len(codepoints) <= 2 else ():
            name = _NAMES.get(cp, "cp%04x" % cp)
            value = attributes.get(name)
            conn.log("connection_attribute", cp="%04X" % cp, name=name,
                     value=value if isinstance(value, (int, str)) or value is None else str(value), kept=True)
        return reply

    host.register(dbserver.SERVER_ID, set_attributes, request_id=SET_ATTRIBUTES)
    controls = getattr(host, "controls", None)
    if controls is None:
        controls = host.controls = {}
    controls["connattrs"] = refusals.configure
    host.connattrs = refusals
    return refusals
