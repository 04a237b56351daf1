"""The one request log of a simulated host: every connection, request and
misbehaviour as one JSON object a line, flat (no nested objects), appended
and flushed at once so a test can read it while the host runs."""

import json
import threading
import time


class RequestLog:
    def __init__(self, path):
        self._path = path
        self._lock = threading.Lock()
        self._seq = 0
        # Line-buffered text: every entry is on disk when write() returns.
        self._file = open(path, "a", buffering=1, encoding="utf-8") if path else None

    def write(self, event, **fields):
        with self._lock:
            self._seq += 1
            entry = {"seq": self._seq, "time": round(time.time(), 6), "event": event}
            for key, value in fields.items():
                if isinstance(value, (bytes, bytearray)):
                    value = bytes(value).hex()
                entry[key] = value
            if self._file is not None:
                self._file.write(json.dumps(entry, separators=(", ", ": ")) + "\n")
        return entry

    def close(self):
        with self._lock:
            if self._file is not None:
                self._file.close()
                self._file = None
