"""The sign-on server (server ID 0xE009): exchange attributes (0x7003), get
sign-on information (0x7004), change password (0x7005) and generate profile
token (0x7007).

Requests and replies: the 20-byte header, a template, then LL/CP items (u32
LL including the 6-byte head, u16 code point, data). Every reply's template
is the primary and secondary return codes (u16 each). Text items of the
host carry a u32 CCSID before the text; profile IDs carry none.

The users and the password level are the start-server exchange's
(startserver.Security); this module adds what only the sign-on server
knows: dates, failed sign-ons, host messages, the host's version, server
level and CCSID, profile tokens, and ways to answer wrongly. The password
substitute is recomputed with the host's own implementation
(substitutes.py); a password change takes both protected passwords apart
again and checks the old one before the new one is kept.
"""

import datetime
import os
import struct

from . import framing
from . import startserver
from . import substitutes

SERVER_ID = 0xE009
EXCHANGE_ATTRIBUTES = 0x7003
GET_SIGNON = 0x7004
CHANGE_PASSWORD = 0x7005
PROFILE_TOKEN = 0x7007

CP = dict(vrm=0x1101, level=0x1102, seed=0x1103, user=0x1104, substitute=0x1105, cur_date=0x1106,
          prev_date=0x1107, exp_date=0x1108, failed=0x1109, max_signons=0x110A, verify_des=0x110B,
          protected_old=0x110C, protected_new=0x110D, func_reg=0x110F, usage_date=0x1110, func_date=0x1111,
          hier_date=0x1112, client_ccsid=0x1113, ccsid=0x1114, token=0x1115, token_type=0x1116, timeout=0x1117,
          token_expiry=0x1118, pwd_level=0x1119, verify_sha=0x111A, old_length=0x111C, new_length=0x111D,
          job=0x111F, admin_ind=0x1120, admin_type=0x1121, loc_id=0x1122, loc_date=0x1123, cen_id=0x1124,
          cen_date=0x1125, msg_count=0x112A, message=0x112B, return_msgs=0x1128)


class Signon:
    """What the sign-on server answers beyond the users and the level."""

    def __init__(self):
        self.vrm = 0x070500
        self.server_level = 10
        self.ccsid = 37
        self.send_ccsid = True       # False: no 0x1114, the client asks the central server
        self.expires = {}            # user -> "YYYY-MM-DD"
        self.previous = "2024-01-02 03:04:05"
        self.failed = 0
        self.admin = None            # dict(indicator, type, localized, centralized) or None
        self.messages = []           # dicts: text, severity, id, file, library, data
        self.force_rc = {}           # request ID -> (primary, secondary)
        self.misreply = {}           # request ID -> "short", "zero_ll", "past_end", "bad_verify", "wrong_ll"
        self.verify_byte = 0         # the byte "bad_verify" changes (negative: from the end)
        self.tokens = {}             # issued profile tokens -> user

    def configure(self, request):
        for name in ("vrm", "server_level", "ccsid", "send_ccsid", "previous", "failed", "admin", "messages",
                     "verify_byte"):
            if name in request:
                setattr(self, name, request[name])
        if "expires" in request:
            self.expires = {k.upper(): v for k, v in request["expires"].items()}
        if "force_rc" in request:
            self.force_rc = {int(k, 0): tuple(v) for k, v in request["force_rc"].items()}
        if "misreply" in request:
            self.misreply = {int(k, 0): v for k, v in request["misreply"].items()}


def _items(data):
    found = {}
    for cp, body in startserver._items(bytes(data)):
        found[cp] = bytes(body)
    return found


def _item(cp, body):
    return struct.pack(">IH", 6 + len(body), cp) + bytes(body)


def _text_item(cp, text, ccsid=37):
    return _item(cp, struct.pack(">I", ccsid) + text.encode("cp037"))


def _date(value):
    if isinstance(value, str):
        value = datetime.datetime.fromisoformat(value)
    elif isinstance(value, datetime.date) and not isinstance(value, datetime.datetime):
        value = datetime.datetime(value.year, value.month, value.day)
    return struct.pack(">HBBBBBB", value.year, value.month, value.day, value.hour, value.minute, value.second, 0)


def _reply(stream, reply_id, rc, items=b""):
    return framing.build(SERVER_ID, reply_id, struct.pack(">HH", *rc), items,
                         correlation=stream.header.correlation)


def _message_item(m):
    """A host message: text CCSID, substitution-data CCSID, severity, then
    seven length-prefixed fields (id, prefix, file, library, text, data,
    help)."""
    ccsid = int(m.get("ccsid", 37))
    fields = [m.get("id", ""), m.get("id", ""), m.get("file", "QCPFMSG"), m.get("library", "QSYS"),
              m.get("text", ""), m.get("data", ""), ""]
    body = struct.pack(">IIH", ccsid, ccsid, int(m.get("severity", 0)))
    for f in fields:
        raw = f.encode("cp037")
        body += struct.pack(">I", len(raw)) + raw
    return _item(CP["message"], body)


def _damage(reply, mode):
    """A reply spoilt as a test asks."""
    if mode == "short":
        cut = reply[:23]
        return struct.pack(">I", len(cut)) + cut[4:]
    if mode == "zero_ll":
        reply += struct.pack(">IH", 0, CP["msg_count"]) + b"\0\0"
    elif mode == "past_end":
        reply += struct.pack(">IH", 200, CP["ccsid"]) + b"\0\0\0\x25"
    elif mode == "wrong_ll":
        reply += struct.pack(">IH", 11, CP["ccsid"]) + b"\0\0\0\x25\0"
    else:
        return reply
    return struct.pack(">I", len(reply)) + reply[4:]


def spoil_token(token, index):
    """The token as sent with one bit of one byte changed (a negative index
    counts from the end)."""
    spoilt = bytearray(token)
    spoilt[int(index)] ^= 1
    return bytes(spoilt)


def client_secret(level, password):
    """The password as the client puts it into the substitute."""
    if level in (0, 1):
        if len(password) > 10:
            return b"??????????"
        return substitutes.modify_on_leading_numeric(password).upper().encode("latin-1")
    return password


def _check_credentials(conn, items, encryption, security):
    """(rc, user, verify token) of the credentials items."""
    level = security.level
    user = startserver._ebcdic_to_text(items.get(CP["user"], b""))
    substitute = items.get(CP["substitute"])
    cs, ss = conn.state.get("client_seed"), conn.state.get("server_seed")
    password = security.users.get(user.upper())
    expected, verify = None, None
    if password is not None and cs is not None:
        expected, verify = substitutes.encrypt_password(level, user.upper().encode("latin-1"),
                                                        client_secret(level, password), 1, cs, ss)
    if cs is None or encryption != startserver._expected_type(level):
        rc = (2, 3)
    elif not user:
        rc = (1, 7)
    elif expected is None:
        rc = (2, 1)
    elif substitute != expected:
        rc = (3, 11)
    else:
        rc = (0, 0)
    conn.log("signon_credentials", user=user, encryption=encryption, substitute=substitute or b"",
             expected=expected or b"", ok=(rc == (0, 0)))
    return rc, user.upper(), verify


def handle(conn, stream):
    host = conn.host
    signon, security = host.signon, host.security
    request_id = stream.header.request_id
    if request_id == EXCHANGE_ATTRIBUTES:
        reply = _exchange_attributes(conn, stream, signon, security)
    elif request_id == GET_SIGNON:
        reply = _get_signon(conn, stream, signon, security)
    elif request_id == CHANGE_PASSWORD:
        reply = _change_password(conn, stream, signon, security)
    elif request_id == PROFILE_TOKEN:
        reply = _profile_token(conn, stream, signon, security)
    else:
        return None
    mode = signon.misreply.get(request_id)
    return _damage(reply, mode) if mode else reply


def _exchange_attributes(conn, stream, signon, security):
    items = _items(stream.data)
    client_seed = items.get(CP["seed"])
    if "server_seed" not in conn.state:
        conn.state["server_seed"] = os.urandom(8)
    conn.state["client_seed"] = client_seed
    conn.log("signon_attributes", client_seed=client_seed or b"", level=security.level)
    rc = signon.force_rc.get(EXCHANGE_ATTRIBUTES, (0, 0))
    body = (_item(CP["vrm"], struct.pack(">I", signon.vrm)) + _item(CP["level"], struct.pack(">H", signon.server_level)) +
            _item(CP["seed"], conn.state["server_seed"]) + _item(CP["pwd_level"], bytes([security.level & 0xFF])) +
            _text_item(CP["job"], "654321/QUSER/QZSOSIGN"))
    return _reply(stream, 0xF003, rc, body)


def _signon_data(signon, user, verify, level, return_messages):
    now = datetime.datetime.now().replace(microsecond=0)
    body = _text_item(CP["user"], user)
    body += _item(CP["cur_date"], _date(now)) + _item(CP["prev_date"], _date(signon.previous))
    expires = signon.expires.get(user, "2099-12-31")
    body += _item(CP["exp_date"], _date(expires))
    body += _item(CP["failed"], struct.pack(">H", int(signon.failed)))
    body += _item(CP["max_signons"], struct.pack(">H", 3))
    if verify is not None:
        if level in (0, 1):
            body += _item(CP["verify_des"], verify)
        elif level in (2, 3):
            body += _item(CP["verify_sha"], verify[:20])
    if signon.send_ccsid:
        body += _item(CP["ccsid"], struct.pack(">I", int(signon.ccsid)))
    admin = signon.admin
    if admin:
        body += _item(CP["usage_date"], _date(admin.get("usage", "2023-05-06")))
        body += _item(CP["func_date"], _date(admin.get("function", "2023-05-07")))
        if admin.get("hierarchy", "2023-05-08"):
            body += _item(CP["hier_date"], _date(admin.get("hierarchy", "2023-05-08")))
        body += _item(CP["admin_ind"], bytes([int(admin.get("indicator", 1))]))
        body += _item(CP["admin_type"], bytes([int(admin.get("type", 2))]))
        body += _item(CP["loc_id"], admin.get("localized", "LOCPROF").encode("cp037"))
        body += _item(CP["loc_date"], _date(admin.get("localized_date", "2023-01-01")))
        body += _item(CP["cen_id"], admin.get("centralized", "CENPROF").encode("cp037"))
        body += _item(CP["cen_date"], _date(admin.get("centralized_date", "2023-02-02")))
    if return_messages and signon.messages:
        body += _item(CP["msg_count"], struct.pack(">H", len(signon.messages)))
        for m in signon.messages:
            body += _message_item(m)
    return body


def _expired(signon, user):
    when = signon.expires.get(user)
    return when is not None and datetime.date.fromisoformat(when[:10]) < datetime.date.today()


def _get_signon(conn, stream, signon, security):
    items = _items(stream.data)
    encryption = stream.template[0] if stream.template else -1
    rc, user, verify = _check_credentials(conn, items, encryption, security)
    if rc == (0, 0) and _expired(signon, user):
        rc = (2, 2)
    rc = signon.force_rc.get(GET_SIGNON, rc)
    conn.log("get_signon", user=user, encryption=encryption, primary=rc[0], secondary=rc[1],
             func_reg=items.get(CP["func_reg"], b""), client_ccsid=items.get(CP["client_ccsid"], b""),
             return_messages=CP["return_msgs"] in items)
    if rc != (0, 0):
        return _reply(stream, 0xF004, rc)
    if signon.misreply.get(GET_SIGNON) == "bad_verify" and verify is not None:
        verify = spoil_token(verify if security.level in (0, 1) else verify[:20], signon.verify_byte)
    body = _signon_data(signon, user, verify, security.level, CP["return_msgs"] in items)
    return _reply(stream, 0xF004, rc, body)


def _change_password(conn, stream, signon, security):
    items = _items(stream.data)
    encryption = stream.template[0] if stream.template else -1
    level = security.level
    user = startserver._ebcdic_to_text(items.get(CP["user"], b"")).upper()
    cs, ss = conn.state.get("client_seed"), conn.state.get("server_seed")
    stored = security.users.get(user)
    old_ok, new_password, verify = False, None, None
    if stored is None or cs is None:
        rc = (2, 1)
    elif encryption != startserver._expected_type(level):
        rc = (2, 3)
    else:
        rc, new_password, old_ok, verify = _unprotect(level, user, stored, items, cs, ss)
    if rc == (0, 0) and new_password is not None:
        security.users[user] = new_password
    rc = signon.force_rc.get(CHANGE_PASSWORD, rc)
    conn.log("change_password", user=user, encryption=encryption, old_ok=old_ok, new_password=new_password or "",
             primary=rc[0], secondary=rc[1])
    body = b""
    if rc == (0, 0) and verify is not None:
        body += _item(CP["verify_des"] if level in (0, 1) else CP["verify_sha"], verify if level in (0, 1) else verify[:20])
    if CP["return_msgs"] in items and signon.messages:
        body += _item(CP["msg_count"], struct.pack(">H", len(signon.messages)))
        for m in signon.messages:
            body += _message_item(m)
    return _reply(stream, 0xF005, rc, body)


def _unprotect(level, user, stored, items, cs, ss):
    """(rc, new password, old password checked, verify token)."""
    substitute = items.get(CP["substitute"], b"")
    prot_old = items.get(CP["protected_old"], b"")
    prot_new = items.get(CP["protected_new"], b"")
    user_bytes = user.encode("latin-1")
    if level in (0, 1):
        old_secret = client_secret(level, stored)
        user10, old10 = substitutes._des_fields(user_bytes, old_secret)
        t_old = substitutes.des_token(user10, old10)
        expected, _ = substitutes.des_substitute(user10, t_old, 1, cs, ss)
        if substitute != expected:
            return (3, 11), None, False, None
        new10 = substitutes.des_unprotect(user10, prot_new, t_old, 1, cs, ss)
        if new10 is None:
            return (3, 11), None, False, None
        t_new = substitutes.des_token(user10, new10)
        after_new = 1 + len(prot_new) // 8
        back = substitutes.des_unprotect(user10, prot_old, t_new, after_new, cs, ss)
        old_ok = back == old10
        if not old_ok:
            return (3, 11), None, False, None
        new_password = new10.decode("cp037").rstrip()
        if new10 == old10:
            return (3, 9), None, True, None
        verify = substitutes.encrypt_new_password(level, user_bytes, old_secret, new_password.encode("latin-1"), 1,
                                                  cs, ss)["verify"]
        return (0, 0), new_password, True, verify
    family = substitutes.family_of(level)
    user16 = substitutes.unicode_user_id(user_bytes)
    old16 = substitutes.wide_password(stored)[:256]
    t_old = substitutes.token(family, user16, old16)
    if substitute != substitutes.hash_substitute(family, user16, t_old, 1, cs, ss):
        return (3, 11), None, False, None
    old_length = struct.unpack(">I", items.get(CP["old_length"], b"\0\0\0\0"))[0]
    new_length = struct.unpack(">I", items.get(CP["new_length"], b"\0\0\0\0"))[0]
    new16 = substitutes.hash_unprotect(family, user16, prot_new, t_old, 1, cs, ss)[:new_length]
    t_new = substitutes.token(family, user16, new16)
    after_new = 1 + len(prot_new) // family.size
    back = substitutes.hash_unprotect(family, user16, prot_old, t_new, after_new, cs, ss)[:old_length]
    if back != old16:
        return (3, 11), None, False, None
    new_password = new16.decode("utf-16-be")
    if new16 == old16:
        return (3, 9), None, True, None
    return (0, 0), new_password, True, substitutes.hash_verify_token(family, t_new, cs, ss)


def _profile_token(conn, stream, signon, security):
    items = _items(stream.data)
    template = bytes(stream.template)
    encryption = template[0] if template else -1
    if encryption == 2:
        existing = items.get(CP["token"], b"")
        user = signon.tokens.get(existing)
        rc = (0, 0) if user else (5, 1)
        verify = None
    else:
        rc, user, verify = _check_credentials(conn, items, encryption, security)
    rc = signon.force_rc.get(PROFILE_TOKEN, rc)
    token_type = items.get(CP["token_type"], b"\0")[0]
    timeout = struct.unpack(">I", items.get(CP["timeout"], b"\0\0\0\0"))[0]
    conn.log("profile_token", user=user or "", encryption=encryption, token_type=token_type, timeout=timeout,
             primary=rc[0], secondary=rc[1])
    if rc != (0, 0):
        return _reply(stream, 0xF007, rc)
    token = os.urandom(32)
    signon.tokens[token] = user
    conn.log("profile_token_issued", token=token)
    body = _text_item(CP["user"], user) + _item(CP["token"], token) + _item(CP["token_expiry"], struct.pack(">I", timeout))
    return _reply(stream, 0xF007, rc, body)
