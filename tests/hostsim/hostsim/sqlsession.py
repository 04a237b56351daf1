"""The SQLite connection behind one database-server connection of the host.

Each host connection that needs a database gets its own sqlite3 connection,
opened on first use: on the file set by {"cmd": "sqlite", "db": "file"} (so
several host connections, or a later host, see what was committed), or on a
private in-memory database. Python's sqlite3 opens a transaction before the
first change, so the host's commit and rollback requests act on exactly what
the connection changed since the last one.
"""

import sqlite3
import threading


class Settings:
    def __init__(self):
        self.lock = threading.Lock()
        self.path = ":memory:"

    def configure(self, request):
        with self.lock:
            if "db" in request:
                self.path = request["db"] or ":memory:"


def session(conn, settings):
    """The connection's sqlite3 connection, opened on first use."""
    db = conn.state.get("sqlite")
    if db is None:
        with settings.lock:
            path = settings.path
        db = sqlite3.connect(path, check_same_thread=False, timeout=5)
        conn.state["sqlite"] = db
    return db


def close(conn):
    db = conn.state.pop("sqlite", None)
    if db is not None:
        db.close()
