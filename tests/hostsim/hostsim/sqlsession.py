"""The SQLite connection behind one database-server connection of the host.

Each host connection that needs a database gets its own sqlite3 connection,
opened on first use, the same one its statements run on (sqlexec.py): on the
instance's database, a file of its own or the file set by {"cmd": "sqlite",
"db": "file"} (so several host connections, or a later host, see what was
committed). Python's sqlite3 opens a transaction before the first change, so
the host's commit and rollback requests act on exactly what the connection
changed since the last one; with autocommit on (connattrs.py) each change is
committed at once.
"""

import sqlite3
import threading


class Settings:
    def __init__(self, engine=None):
        self.lock = threading.Lock()
        self.path = ":memory:"
        self.engine = engine  # the database server's SQL engine: its file

    def configure(self, request):
        with self.lock:
            if "db" in request:
                self.path = request["db"] or ":memory:"
            if self.engine is not None and request.get("db"):
                self.engine.use_file(request["db"])


def session(conn, settings):
    """The connection's sqlite3 connection, opened on first use."""
    if settings.engine is not None:
        return settings.engine.session(conn)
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
