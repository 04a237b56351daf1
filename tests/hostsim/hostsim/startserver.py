"""The start-server exchange that every host server but the sign-on server
runs first on a new connection, and the end-of-job requests a client sends
before it closes one.

Seed exchange (request 0x7001): the template is the client's 8-byte seed; the
reply's header byte 5 is the host password level, its template the primary
and secondary return codes and the server's 8-byte seed.

Start server (request 0x7002): template byte 0 the password encryption type
(1 for levels 0-1, 3 for 2-3, 7 for 4), byte 1 = 1; then LL/CP items: 0x1104
the user ID in EBCDIC, 0x1105 the password substitute. The host recomputes
the substitute from the password it holds for the user (substitutes.py) and
answers with return codes: 0/0, 2/1 unknown user, 3/11 wrong password, or
what a test asks for. A reply item 0x1104 names the user (CCSID 37 and
EBCDIC) and 0x111F the job.
"""

import os
import struct

from . import framing
from . import substitutes

SEED_REQUEST = 0x7001
START_SERVER_REQUEST = 0x7002
SIGNON_SERVER_ID = 0xE009

CP_USER_ID = 0x1104
CP_SUBSTITUTE = 0x1105
CP_JOB_NAME = 0x111F

# The end-of-job request of each server: (server ID, request ID, length).
END_TEMPLATES = {
    (0xE000, 0x1400): 20,
    (0xE002, 0x0000): 20,
    (0xE003, 0x0000): 20,
    (0xE004, 0x1FFF): 40,
    (0xE008, 0x1004): 20,
    (0xE009, 0x7006): 20,
}

SEQUENCE = 1


class Security:
    """What the host knows of its users and how it answers."""

    def __init__(self):
        self.level = 2
        self.users = {}          # user ID (upper-case text) -> password text
        self.force_rc = None     # (primary, secondary) for every start-server reply
        self.seed_rc = (0, 0)
        self.seed_length = None  # cut the seed reply to this many bytes

    def configure(self, request):
        if "level" in request:
            self.level = int(request["level"])
        if "users" in request:
            self.users = {k.upper(): v for k, v in request["users"].items()}
        if "force_rc" in request:
            rc = request["force_rc"]
            self.force_rc = tuple(rc) if rc else None
        if "seed_rc" in request:
            self.seed_rc = tuple(request["seed_rc"])
        if "seed_length" in request:
            self.seed_length = request["seed_length"]


def _items(data):
    at = 0
    while at + 6 <= len(data):
        ll, cp = struct.unpack_from(">IH", data, at)
        if ll < 6 or at + ll > len(data):
            break
        yield cp, data[at + 6:at + ll]
        at += ll


def _ebcdic_to_text(data):
    return bytes(data).decode("cp037").rstrip()


def _user_item(user_text):
    body = struct.pack(">I", 37) + user_text.encode("cp037")
    return struct.pack(">IH", 6 + len(body), CP_USER_ID) + body


def _job_item():
    body = struct.pack(">I", 37) + "123456/QUSER/QZDASOINIT".encode("cp037")
    return struct.pack(">IH", 6 + len(body), CP_JOB_NAME) + body


def _expected_type(level):
    return {0: 1, 1: 1, 2: 3, 3: 3, 4: 7}.get(level, 0)


def expected_substitute(level, user, password, client_seed, server_seed):
    """What the host computes for the user's password: the password as the
    client must send it (levels 0-1: upper-case, a Q before a leading digit
    of a short one, "??????????" for one longer than ten)."""
    if level in (0, 1):
        if len(password) > 10:
            secret = b"??????????"
        else:
            secret = substitutes.modify_on_leading_numeric(password).upper().encode("latin-1")
        sub, _ = substitutes.encrypt_password(level, user.encode("latin-1"), secret, SEQUENCE,
                                              client_seed, server_seed)
        return sub
    sub, _ = substitutes.encrypt_password(level, user.encode("latin-1"), password, SEQUENCE,
                                          client_seed, server_seed)
    return sub


def handle(conn, stream, security):
    """The reply to a seed or start-server request, or None when the stream
    is neither (the caller goes on with the server's own handler)."""
    header = stream.header
    if header.server_id == SIGNON_SERVER_ID:
        return None
    if header.request_id == SEED_REQUEST and len(stream.template) == 8:
        client_seed = bytes(stream.template)
        server_seed = os.urandom(8)
        conn.state["client_seed"] = client_seed
        conn.state["server_seed"] = server_seed
        conn.log("seed_exchange", client_seed=client_seed, server_seed=server_seed, level=security.level)
        template = struct.pack(">HH", *security.seed_rc) + server_seed
        reply = framing.build(header.server_id, 0xF001, template, correlation=header.correlation,
                              header_id=security.level & 0xFF)
        if security.seed_length is not None:
            reply = reply[:int(security.seed_length)]
            reply = struct.pack(">I", len(reply)) + reply[4:]
        return reply
    if header.request_id == START_SERVER_REQUEST:
        return _start_server(conn, stream, security)
    return None


def _start_server(conn, stream, security):
    template = bytes(stream.template)
    encryption = template[0] if template else -1
    user = None
    substitute = None
    for cp, body in _items(bytes(stream.data)):
        if cp == CP_USER_ID:
            user = _ebcdic_to_text(body)
        elif cp == CP_SUBSTITUTE:
            substitute = bytes(body)
    client_seed = conn.state.get("client_seed")
    server_seed = conn.state.get("server_seed")
    level = security.level
    expected = None
    if user is not None and user.upper() in security.users and client_seed is not None:
        expected = expected_substitute(level, user.upper(), security.users[user.upper()], client_seed, server_seed)
    if security.force_rc is not None:
        rc = security.force_rc
    elif client_seed is None or encryption != _expected_type(level):
        rc = (2, 3)
    elif not user:
        rc = (1, 7)
    elif expected is None:
        rc = (2, 1)
    elif substitute != expected:
        rc = (3, 11)
    else:
        rc = (0, 0)
    conn.log("start_server", user=user or "", encryption=encryption, substitute=substitute or b"",
             expected=expected or b"", ok=(rc == (0, 0)), primary=rc[0], secondary=rc[1])
    items = b""
    if rc == (0, 0):
        conn.state["user"] = user.upper()  # the job's user (USER in its SQL)
        items = _user_item(user) + _job_item()
    return framing.build(stream.header.server_id, 0xF002, struct.pack(">HH", *rc), items,
                         correlation=stream.header.correlation)


def end_template(conn, stream):
    """True (and logged) when the stream is its server's end-of-job request."""
    header = stream.header
    length = END_TEMPLATES.get((header.server_id, header.request_id))
    if length is None or header.length != length:
        return False
    conn.log("end_template", server_id=header.server_id, request_id=header.request_id, length=header.length)
    return True
