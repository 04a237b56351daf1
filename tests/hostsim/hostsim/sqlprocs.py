"""Procedures with result sets on the simulated host's database server.

{"cmd": "procedures", "define": {"P1": "SELECT I, V FROM T"}} makes a CALL of
P1 (by execute immediate) answer with an SQLCA whose SQLERRD(2) says one
result set; the open (0x1804 or 0x180E) that follows on the same statement
block then describes that set: the basic data format (0x380C) of the
SELECT, from the same SQLite schema prepare uses, when the bitmap asks for
a data format (byte 0 bit 0x08). {"cmd": "procedures", "clear": true}
forgets them. A CALL of anything else stays a plain success.
"""
import re

from . import formats

CALL = re.compile(r"(?is)\s*CALL\s+(?:[\w$#@]+[/.])?([\w$#@]+)")


def result_sets(engine, conn, handle_no, sql):
    """The number of result sets a CALL returns (0 for an unknown
    procedure); the first is kept for the open of the block."""
    m = CALL.match(sql or "")
    query = engine.procedures.get(m.group(1).upper()) if m else None
    if query is None:
        return 0
    conn.state.setdefault("proc_sets", {})[handle_no] = query
    conn.log("procedure_call", name=m.group(1).upper(), result_sets=1)
    return 1


def open_reply(engine, conn, handle_no, template):
    """(class, return code, body) of the open of a procedure's result set,
    or None for an open of anything else."""
    query = conn.state.get("proc_sets", {}).pop(handle_no, None)
    if query is None:
        return None
    body = formats.basic_format(engine.describe(query)) if template[0] & 0x08 else b""
    conn.log("procedure_open", query=query, data_format=bool(template[0] & 0x08))
    return 0, 0, body


def register(host):
    engine = host.database.engine
    engine.procedures = {}

    def configure(request):
        if request.get("clear"):
            engine.procedures.clear()
        for name, query in request.get("define", {}).items():
            engine.procedures[name.upper()] = query

    controls = getattr(host, "controls", None)
    if controls is None:
        controls = host.controls = {}
    controls["procedures"] = configure
