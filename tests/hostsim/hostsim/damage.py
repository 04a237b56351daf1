"""Damage to the structure of one database-server reply, as a link that
changes a byte would do it: the test names the reply (its request ID), the
parameter (its code point) and the offset inside it, and the bytes written
there.

  {"cmd": "database", "damage": {"request_id": 6149, "cp": 14343, "offset": 4,
                                 "bytes": "3F07", "repeat": 1, "count": 1}}

- "cp": the first parameter of the reply with that code point (counted in
  the parameters as built, before any compression); "offset" counts from
  its LL. Without "cp" the offset counts from the start of the reply as it
  goes out (header included, after compression).
- "bytes": hexadecimal, written "repeat" times one after the other (a run
  of null indicators, say).
- "append": true puts the bytes after the end of the parameter instead (its
  LL grown by them, the parameters after it moved on), or without "cp" after
  the end of the reply (its total length grown): bytes a reader has no item
  or field for. "offset" is not given then.
- "count": replies to damage (-1: every one until cleared); a reply that
  lacks the parameter, or is too short for the write, passes untouched and
  does not count.
- "clear": true (in "database") disarms it with the other misbehaviours.

Each write is logged as "damaged" (request_id, cp, offset, before, after in
hexadecimal), a reply that could not take an armed write as
"damage_missed".
"""
import struct
import threading


class Damage:
    __slots__ = ("request_id", "cp", "offset", "data", "count", "append")

    def __init__(self, order):
        self.request_id = order.get("request_id")
        self.cp = order.get("cp")
        self.offset = int(order.get("offset", 0))
        data = bytes.fromhex(order["bytes"])
        self.data = data * int(order.get("repeat", 1))
        self.count = int(order.get("count", 1))
        self.append = bool(order.get("append", False))
        if not data or self.offset < 0:
            raise ValueError("a damage writes at least one byte at an offset of 0 or more")
        if self.append and "offset" in order:
            raise ValueError("appended bytes go at the end: no offset")


def _find(body, cp):
    """Offset of the first parameter with the code point in body, or None."""
    at = 0
    while at + 6 <= len(body):
        ll, found = struct.unpack_from(">IH", body, at)
        if found == cp:
            return at
        if ll < 6:
            return None
        at += ll
    return None


class Damages:
    def __init__(self):
        self._lock = threading.Lock()
        self._armed = []

    def arm(self, order):
        with self._lock:
            self._armed.append(Damage(order))

    def clear(self):
        with self._lock:
            self._armed = []

    def _take(self, request_id, want_cp):
        with self._lock:
            for d in self._armed:
                if d.count == 0 or (d.cp is None) == want_cp:
                    continue
                if d.request_id is not None and d.request_id != request_id:
                    continue
                return d
        return None

    def _append(self, conn, d, request_id, data, base):
        """The bytes after the parameter at base (None: after the whole
        reply), the length that covers them grown."""
        out = bytearray(data)
        if base is None:
            at = len(out)
            struct.pack_into(">I", out, 0, len(out) + len(d.data))
        else:
            ll = struct.unpack_from(">I", out, base)[0]
            at = base + ll
            struct.pack_into(">I", out, base, ll + len(d.data))
        out[at:at] = d.data
        with self._lock:
            if d.count > 0:
                d.count -= 1
        conn.log("damaged", request_id=request_id, cp=d.cp, offset=at - (base or 0), before="",
                 after=d.data.hex())
        return bytes(out)

    def _write(self, conn, d, request_id, data, base):
        if d.append:
            return self._append(conn, d, request_id, data, base)
        at = base + d.offset
        if at + len(d.data) > len(data):
            conn.log("damage_missed", request_id=request_id, cp=d.cp, offset=d.offset, length=len(data))
            return data
        before = bytes(data[at:at + len(d.data)])
        out = bytearray(data)
        out[at:at + len(d.data)] = d.data
        with self._lock:
            if d.count > 0:
                d.count -= 1
        conn.log("damaged", request_id=request_id, cp=d.cp, offset=d.offset, before=before.hex(),
                 after=d.data.hex())
        return bytes(out)

    def parameters(self, conn, request_id, body):
        """The reply's parameters (before compression), damaged when armed."""
        d = self._take(request_id, True)
        if d is None:
            return body
        base = _find(body, d.cp)
        if base is None:
            conn.log("damage_missed", request_id=request_id, cp=d.cp, offset=d.offset, length=len(body))
            return body
        return self._write(conn, d, request_id, body, base)

    def reply(self, conn, request_id, reply):
        """The whole reply as it goes out, damaged when armed."""
        d = self._take(request_id, False)
        if d is None:
            return reply
        return self._write(conn, d, request_id, reply, None if d.append else 0)
