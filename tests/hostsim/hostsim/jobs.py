"""Each database-server connection is a job of its own, as on a host: its
identity (name, user, number) goes out in the attributes reply (0x3804),
and a cancel (cancel.py) that names it ends only that job's statement.

The first connection alive gets the configured number ({"cmd": "database",
"job": [...]}); a connection that comes while others live takes the next
number none of them holds, so a test that connects once a time sees the
number it set. A cancel stays pending on its job for a short while: the
statement that job runs next (SQLite's progress handler, run on the job's
own thread) or the next fetch of one of its cursors ends with -952.

The host's own steps around a statement (its limit triggers and savepoint,
the count of the rows it changed, the commit) take no cancel (`holding`):
one that arrives before the statement's own steps ends the statement; one
that arrives after them is too late for it, the statement stands, and the
cancel stays pending as if it had come between two statements. A statement whose cancel would
make SQLite undo the whole transaction (a change while the transaction
holds earlier work) takes the cancel without stopping; the statement is
then undone on its own and ends as cancelled (`deferring`).
"""
import contextlib
import threading
import time

PENDING_SECONDS = 2.0

_lock = threading.Lock()
_live = {}  # job number (text) -> connection
_current = threading.local()  # the connection whose thread this is
_steps = threading.local()  # how this thread's SQLite steps take a cancel: None, "hold" or "defer"


def set_current(conn):
    _current.conn = conn


def current():
    return getattr(_current, "conn", None)


def job_of(conn, configured):
    """The (name, user, number) of the connection's job."""
    configured = tuple(configured)
    with _lock:
        kept = conn.state.get("job_from")
        if kept is not None and kept[0] == configured:
            return kept[1]
        if kept is not None:
            _live.pop(kept[1][2], None)
        name, user, number = configured
        text = number
        if number.isdigit():
            n = int(number)
            while text in _live and _live[text] is not conn:
                n += 1
                text = str(n).zfill(len(number))[-len(number):]
        _live[text] = conn
        conn.state["job_from"] = (configured, (name, user, text))
        conn.state["job"] = (name, user, text)
        return conn.state["job"]


def release(conn):
    with _lock:
        conn.state.pop("job_from", None)
        job = conn.state.pop("job", None)
        if job is not None and _live.get(job[2]) is conn:
            del _live[job[2]]


def cancel(name, user, number):
    """Marks the job's statement as cancelled; the connection, or None when
    no live job has that identity."""
    with _lock:
        conn = _live.get(number)
        job = conn.state.get("job") if conn is not None else None
        if job is None or (job[0], job[1]) != (name, user):
            return None
        conn.state["cancel_deadline"] = time.monotonic() + PENDING_SECONDS
        return conn


def drop_pending_cancels():
    """Lets every pending cancel expire at once, as waiting its time out
    would: a test makes the next statement meet none without waiting. The
    number of jobs that had one."""
    dropped = 0
    now = time.monotonic()
    with _lock:
        for conn in _live.values():
            deadline = conn.state.get("cancel_deadline")
            if deadline and now < deadline:
                dropped += 1
            conn.state["cancel_deadline"] = 0.0
    return dropped


def take_cancel(conn):
    """True once when a cancel of the connection's job is pending (never
    while this thread holds cancels; a deferring thread takes it and
    notes it instead)."""
    mode = getattr(_steps, "mode", None)
    if conn is None or mode == "hold":
        return False
    with _lock:
        deadline = conn.state.get("cancel_deadline")
        if deadline and time.monotonic() < deadline:
            conn.state["cancel_deadline"] = 0.0
            if mode == "defer":
                _steps.deferred = True
                return False
            return True
    return False


@contextlib.contextmanager
def _mode(mode):
    before = getattr(_steps, "mode", None)
    _steps.mode = mode
    try:
        yield
    finally:
        _steps.mode = before


def holding():
    """A block of this thread's steps that takes no cancel."""
    return _mode("hold")


@contextlib.contextmanager
def deferring(wanted=True):
    """A block of this thread's steps that takes a cancel without stopping;
    yields a list that holds True once a cancel was taken (without wanted,
    the steps take cancels as usual)."""
    if not wanted:
        yield []
        return
    before = getattr(_steps, "deferred", False)
    _steps.deferred = False
    taken = []
    try:
        with _mode("defer"):
            yield taken
    finally:
        if _steps.deferred:
            taken.append(True)
        _steps.deferred = before
