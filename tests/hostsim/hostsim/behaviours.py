"""Misbehaviour on request: a test arms an action for the next connections
to a port, and each connection takes the action armed when it was accepted.

Actions (and their parameters):
  normal              answer as the port's server does
  close               accept, then close at once (the peer sees an orderly close)
  silent              read and log requests, never answer
  no_read             accept and never read (small receive buffer), hold open;
                      with "after": N, read and answer until N replies are
                      out, then stop reading
  sink                read raw bytes and log the size of every read, never answer
  close_mid_reply     send the first half of the first reply, then close
  stall_after_header  send the 20-byte header of the first reply, then hold
  split               send every reply in pieces: "segments" (sizes, the last
                      repeated) with "delay_ms" between them
  reverse             collect "batch" requests, then answer them last first
  short               server mapper: send the first "length" bytes of the reply
                      (default 3), then close
  not_plus            server mapper: answer "-" and the port
  mapper_port         server mapper: answer "+" and "value" as the port
"""

import threading

ACTIONS = {
    "normal", "close", "silent", "no_read", "sink", "close_mid_reply", "stall_after_header",
    "split", "reverse", "short", "not_plus", "mapper_port", "bad_length", "bad_correlation",
}


class Behaviour:
    __slots__ = ("action", "params")

    def __init__(self, action="normal", params=None):
        self.action = action
        self.params = dict(params or {})

    def get(self, name, default=None):
        return self.params.get(name, default)


NORMAL = Behaviour()


class Behaviours:
    """Per port, a queue of armed behaviours; a count of -1 stays until
    cleared."""

    def __init__(self):
        self._lock = threading.Lock()
        self._armed = {}

    def arm(self, port, action, count=1, **params):
        if action not in ACTIONS:
            raise ValueError("unknown action %r" % action)
        with self._lock:
            self._armed.setdefault(port, []).append([Behaviour(action, params), count])

    def take(self, port):
        with self._lock:
            queue = self._armed.get(port)
            if not queue:
                return NORMAL
            entry = queue[0]
            if entry[1] > 0:
                entry[1] -= 1
                if entry[1] == 0:
                    queue.pop(0)
            return entry[0]

    def clear(self, port=None):
        with self._lock:
            if port is None:
                self._armed.clear()
            else:
                self._armed.pop(port, None)
