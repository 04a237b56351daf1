"""Procedures behind CALL and the LOB locators of parameters, in the host's
own reading.

Procedures. A table of Python functions, one per procedure name, each with
its parameters (mode IN, OUT or INOUT and a declared type). Prepare and
describe (0x1803) of "CALL name(args)" describes each marker from the
parameter it meets (direction 'I', 'O' or 'B'); execute (0x1805) reads the
value row with the format the client created (0x1E00) through the shared
decoder (params.py), runs the function and answers:
  SQLCA      SQLERRD(1) (offset 102 from the LL) the return value,
             SQLERRD(2) (106) the number of result sets;
  0x380E     one row of the output values when a marker is OUT or INOUT:
             u32 rows at 10, u16 indicator size (2) at 14, u16 column count
             (the sent markers) at 16, an indicator per marker from 26, then
             the row, each value at its offset in the client's format;
  SIGNAL     class 1, return code -438, the SQLCA's SQLCODE -438 and the
             signalled SQLSTATE, its text as the token.
Result sets are SELECT texts; an open (0x1804/0x180E) of the statement next
returns the first of them (basic data format and, with prefetch, its rows).
The sets not opened yet end (logged as `procedure_results_ended`) with a
close (0x180A) of the statement, unless its reason (CP 0x3810) is 0xF2, the
move to the next set, and with another statement prepared or run at once
in its place (0x1803, 0x1806): a client that read a set to its end (the
host closed that cursor with 701) sends no close. Each of them drops the
rows an open without prefetch kept for the first fetch.

Control: {"cmd": "procedure", "name": "P", "params": [["IN", "INTEGER"],
["INOUT", "DECIMAL(10,2)"], ["OUT", "VARCHAR(20)"]], "body": B, ...}
with body one of the Python functions of BODIES:
  "set"     OUT and INOUT take "outputs" (JSON values: null for NULL,
            {"hex": ...} for bytes, text for DECIMAL, DATE, TIME and
            TIMESTAMP), return value "return";
  "inc"     INOUT numbers grow by the sum of the IN numbers, OUT numbers
            take that sum, OUT texts "sum=N"; return value the sum;
  "echo"    each OUT or INOUT takes the value of the IN parameter before
            it (INOUT keeps its own when there is none);
  "signal"  SIGNAL SQLSTATE "state" (default 75001) with "text";
  "results" return value "return", result sets "sql" (a list of SELECTs).
{"cmd": "procedure", "lob_markers": "locator"} describes LOB markers as
locators instead of BLOB and CLOB values sent in the value row ("inline",
the default).
{"cmd": "query", "sql": ..., "digest": true} answers the rows of a SELECT
(see query) so a test reads back what the host stored.
{"cmd": "procedure", "misreply": "no_result_data" | "no_sqlca" | "short_row"
| "bad_column_count" | "bad_indicator_size" | "bad_prefix" | "clear"} breaks
the next CALL replies.

Locators. A marker of a column declared BLOB(n) or CLOB(n) is described as
a locator (960, 964) with the maximum at 26 and a locator number of the
connection at 17 (formats.sx_format). Write LOB data (0x1817) fills it: CP
0x3818 the locator, CP 0x3819 the length, CP 0x381A the offset (as in LOB
retrieve), CP 0x381D the CCSID (u16) and the data; logged as `lob_write`.
A write at offset 0 begins a new value. At execute the value of a locator
marker (4 bytes) stands for what was written, read as bytes (BLOB) or as
text in its CCSID (CLOB).
"""
import datetime
import decimal
import re
import sqlite3
import struct

from . import formats
from . import hosttypes
from . import lobout
from . import params
from . import sqlexec
from . import statcall

LOCATOR_BLOB = 960
LOCATOR_CLOB = 964
LOCATOR_DBCLOB = 968

MISREPLIES = {"no_result_data", "no_sqlca", "short_row", "bad_column_count", "bad_indicator_size", "bad_prefix"}


# ---- declared types

def column_of(declared):
    """Host column description of a declared type (the engine's reading,
    with the large-object and graphic types added; a CLOB keeps a CCSID of
    its own, CLOB_CCSID1208(n) as hosttypes names it)."""
    d = (declared or "").strip().upper()
    base, ccsid = hosttypes.split_ccsid(d)
    m = re.match(r"(\w+)\s*(?:\((\d+)\s*([KM])?\))?", base if lob_kind(d) == "CLOB" else d)
    name = m.group(1) if m else ""
    n = int(m.group(2)) if m and m.group(2) else 1048576
    if m and m.group(3):
        n *= 1024 if m.group(3) == "K" else 1048576
    if name == "BLOB":
        return {"type": 404, "length": n + 4, "lob_max": n, "ccsid": 65535}
    if name == "CLOB":
        return {"type": 408, "length": n + 4, "lob_max": n, "ccsid": ccsid or 37}
    if name == "VARGRAPHIC":
        return {"type": 464, "length": 2 + 2 * n, "ccsid": 1200}
    if name == "GRAPHIC":
        return {"type": 468, "length": 2 * n, "ccsid": 1200}
    if name == "VARBINARY":
        return {"type": 908, "length": n + 2}
    if name == "BINARY":
        return {"type": 912, "length": n}
    return sqlexec._column_type(declared)  # pylint: disable=protected-access


def lob_kind(declared):
    """'BLOB', 'CLOB' or None for a declared column type."""
    m = re.match(r"\s*(BLOB|CLOB)\b", hosttypes.split_ccsid(declared or "")[0], re.I)
    return m.group(1).upper() if m else None


# ---- output values in the client's format


def _text_codec(ccsid):
    from . import sqlrequests
    return sqlrequests.CODECS.get(ccsid, "cp037")


def _char_bytes(value, ccsid):
    if ccsid == formats.BIT_DATA:
        return formats.text_bytes(value, ccsid)
    return str(value).encode(_text_codec(ccsid))


def _scaled(value, scale):
    """The digits of a decimal field: value x 10^scale, fraction dropped."""
    return decimal.Decimal(value).scaleb(scale, context=params.CONTEXT).to_integral_value(
        rounding=decimal.ROUND_DOWN, context=params.CONTEXT)


def pack_decimal(value, precision, scale, length):
    q = _scaled(value, scale)
    digits = str(abs(int(q))).rjust(length * 2 - 1, "0")[-(length * 2 - 1):]
    nibbles = [int(c) for c in digits] + [0xD if q < 0 else 0xF]
    return bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, len(nibbles), 2))


def zoned_decimal(value, scale, length):
    q = _scaled(value, scale)
    digits = str(abs(int(q))).rjust(length, "0")[-length:]
    out = bytearray(0xF0 | int(c) for c in digits)
    out[-1] = (0xD0 if q < 0 else 0xF0) | (out[-1] & 0x0F)
    return bytes(out)


def _hex_or(value):
    if isinstance(value, dict) and "hex" in value:
        return bytes.fromhex(value["hex"])
    return value


def encode_value(entry, value):
    """The field of an output value in the client's format entry (its
    length, prefix included, is the field's size)."""
    t, length, ccsid = entry["type"], entry["length"], entry["ccsid"]
    if t in lobout.LOCATORS:
        return lobout.field(entry, value)
    value = _hex_or(value)
    if t == 496:
        return struct.pack(">i", int(value))
    if t == 500:
        return struct.pack(">h", int(value))
    if t == 492:
        return struct.pack(">q", int(value))
    if t == 480:
        return struct.pack(">f" if length == 4 else ">d", float(value))
    if t == 484:
        return pack_decimal(value, entry["precision"], entry["scale"], length)
    if t == 488:
        return zoned_decimal(value, entry["scale"], length)
    if t in (452, 384, 388, 392):
        raw = _char_bytes(value, ccsid)[:length]
        return raw.ljust(length, " ".encode(_text_codec(ccsid)))
    if t in (448, 456):
        raw = _char_bytes(value, ccsid)[:max(length - 2, 0)]
        return struct.pack(">H", len(raw)) + raw
    if t in (464, 472):
        raw = str(value).encode("utf-16-be")[:max(length - 2, 0) & ~1]
        return struct.pack(">H", len(raw) // 2) + raw
    if t == 468:
        return str(value).encode("utf-16-be")[:length].ljust(length, " ".encode("utf-16-be"))
    if t == 908:
        raw = bytes(value)[:max(length - 2, 0)]
        return struct.pack(">H", len(raw)) + raw
    if t == 912:
        return bytes(value)[:length].ljust(length, b"\0")
    if t in (404, 408):
        raw = value if isinstance(value, bytes) else str(value).encode(_text_codec(ccsid))
        raw = raw[:max(length - 4, 0)]
        return struct.pack(">I", len(raw)) + raw
    raise ValueError("no encoding of host type %d" % t)


# ---- locators

def _locators(conn):
    return conn.state.setdefault("locators", {"next": 0x4C00, "values": {}})


def new_locator(conn, kind, ccsid):
    store = _locators(conn)
    store["next"] += 1
    store["values"][store["next"]] = {"kind": kind, "ccsid": ccsid, "data": bytearray()}
    return store["next"]


def locator_value(conn, number):
    if conn is None:
        raise ValueError("locator %d without a connection" % number)
    entry = _locators(conn)["values"].get(number)
    if entry is None:
        raise ValueError("locator %d unknown" % number)
    data = bytes(entry["data"])
    if entry["kind"] == "BLOB":
        return data
    # Text in the CCSID it was written in, read by the tables a value sent
    # with the row is read by: mixed code sets (930, 1399, ...) included.
    return params.decode_text(data, entry["ccsid"] or 37)


def write_lob(conn, params):
    """Write LOB data (0x1817): (class, return code)."""
    got = {cp: body for cp, body in params}
    problems = []
    locator = length = offset = None
    if len(got.get(0x3818, b"")) == 4:
        locator = struct.unpack(">I", got[0x3818])[0]
    if len(got.get(0x3819, b"")) == 4:
        length = struct.unpack(">I", got[0x3819])[0]
    if len(got.get(0x381A, b"")) == 4:
        offset = struct.unpack(">I", got[0x381A])[0]
    data = got.get(0x381D)
    if None in (locator, length, offset) or data is None or len(data) < 2:
        problems.append("locator, length, offset and data are each needed")
    entry = _locators(conn)["values"].get(locator) if locator is not None else None
    if locator is not None and entry is None:
        problems.append("locator %s unknown" % locator)
    if not problems:
        ccsid = struct.unpack_from(">H", data)[0]
        raw = data[2:]
        unit = 2 if ccsid in (1200, 13488) and entry["kind"] != "BLOB" else 1
        if length * unit != len(raw):
            problems.append("length %d but %d bytes of data" % (length, len(raw)))
        if offset * unit > len(entry["data"]):
            problems.append("offset %d past the %d bytes written" % (offset, len(entry["data"])))
        if not problems:
            if entry["kind"] != "BLOB":
                entry["ccsid"] = ccsid
            if offset == 0:
                entry["data"] = bytearray()  # a write at the start begins a new value
            entry["data"][offset * unit:offset * unit + len(raw)] = raw
    conn.log("lob_write", locator=locator, length=length, offset=offset, ok=not problems,
             total=len(entry["data"]) if entry else None, problems="; ".join(problems))
    return (0, 0) if not problems else (1, -423)


# ---- procedures

def _num(v):
    if isinstance(v, (int, float, decimal.Decimal)):
        return v
    return 0


def body_set(proc, args, outputs):
    for i, (mode, _) in enumerate(proc["params"]):
        if mode != "IN" and i < len(proc.get("outputs", [])):
            outputs[i] = proc["outputs"][i]
    return {"return": proc.get("return", 0)}


def body_inc(proc, args, outputs):
    total = sum(_num(a) for (mode, _), a in zip(proc["params"], args) if mode == "IN" and a is not None)
    for i, (mode, declared) in enumerate(proc["params"]):
        numeric = not re.match(r"\s*(VAR)?CHAR|\s*(VAR)?GRAPHIC", declared, re.I)
        if mode == "INOUT":
            outputs[i] = None if args[i] is None else (args[i] + total if numeric else "%s+%s" % (args[i], total))
        elif mode == "OUT":
            outputs[i] = total if numeric else "sum=%s" % total
    return {"return": int(total)}


def body_echo(proc, args, outputs):
    last = None
    for i, (mode, _) in enumerate(proc["params"]):
        if mode == "IN":
            last = args[i]
        elif mode == "OUT" or last is not None:
            outputs[i] = last
    return {"return": proc.get("return", 0)}


def body_signal(proc, args, outputs):
    return {"signal": (proc.get("state", "75001"), proc.get("text", "SIGNALLED"))}


def body_results(proc, args, outputs):
    return {"return": proc.get("return", 0), "result_sets": list(proc.get("sql", []))}


BODIES = {"set": body_set, "inc": body_inc, "echo": body_echo, "signal": body_signal, "results": body_results}


class Procedures:
    def __init__(self):
        self.table = {}
        self.misreply = None
        self.lob_markers = "inline"

    def configure(self, request):
        if "lob_markers" in request:
            if request["lob_markers"] not in ("locator", "inline"):
                raise ValueError("lob_markers is locator or inline")
            self.lob_markers = request["lob_markers"]
        if "misreply" in request:
            mode = request["misreply"]
            if mode != "clear" and mode not in MISREPLIES:
                raise ValueError("unknown misreply %r" % mode)
            self.misreply = None if mode == "clear" else mode
        if "name" in request:
            body = request.get("body", "set")
            if body not in BODIES:
                raise ValueError("unknown body %r" % body)
            params = [(str(m).upper(), str(t)) for m, t in request.get("params", [])]
            for mode, _ in params:
                if mode not in ("IN", "OUT", "INOUT"):
                    raise ValueError("unknown mode %r" % mode)
            proc = dict(request)
            proc["params"] = params
            proc["body"] = body
            self.table[str(request["name"]).upper()] = proc


CALL = re.compile(r"(?is)\s*CALL\s+(?:[\w$#@]+[/.])?([\w$#@]+)\s*(?:\((.*)\))?\s*$")


def parse_call(sql):
    """(procedure name, argument texts) of a CALL, or None."""
    m = CALL.match(sql or "")
    if not m:
        return None
    args = [a.strip() for a in _split_args(m.group(2) or "")]
    return m.group(1).upper(), args


def _split_args(text):
    out, depth, quote, cur = [], 0, False, ""
    for ch in text:
        if ch == "'":
            quote = not quote
        if not quote and ch == "(":
            depth += 1
        if not quote and ch == ")":
            depth -= 1
        if not quote and depth == 0 and ch == ",":
            out.append(cur)
            cur = ""
            continue
        cur += ch
    if cur.strip():
        out.append(cur)
    return out


def _literal(text):
    if text.startswith("'") and text.endswith("'"):
        return text[1:-1].replace("''", "'")
    if text.upper() == "NULL":
        return None
    try:
        return int(text)
    except ValueError:
        return decimal.Decimal(text)


def describe_call(procs, sql):
    """Marker descriptions of a CALL of a known procedure, else None."""
    call = parse_call(sql)
    if call is None or call[0] not in procs.table:
        return None
    proc = procs.table[call[0]]
    cols = []
    for (mode, declared), arg in zip(proc["params"], call[1]):
        if arg != "?":
            continue
        col = column_of(declared)
        if mode == "OUT" and procs.lob_markers == "locator" and lob_kind(declared):
            col = lobout.locator_column(col)
        col["direction"] = {"IN": "I", "OUT": "O", "INOUT": "B"}[mode]
        col["nullable"] = True
        cols.append(col)
    return cols


def _sqlca(code, state, token, errd1, errd2, rows=0):
    p = bytearray(sqlexec.sqlca(code, state, token, rows, errd2))
    struct.pack_into(">i", p, 102, errd1)
    return bytes(p)


def _ts_text(value):
    if isinstance(value, datetime.datetime):
        return sqlexec._fmt(value)  # pylint: disable=protected-access
    return value


def _number(entry, value):
    """Decimal text of the shared decoder as a number the bodies can add."""
    if isinstance(value, str) and entry["type"] in (484, 488, 492, 496, 500):
        return decimal.Decimal(value)
    return value


def run_call(procs, engine, conn, fields, template, want_sqlca):
    """(class, return code, body) of an execute of a prepared CALL."""
    sql = conn.state.get("prepared", {}).get(fields["rpb_handle"])
    call = parse_call(sql)
    proc = procs.table[call[0]]
    entries, sent = [], []
    if fields.get("parameter_data"):
        kept = conn.state.get("pm", {}).get(fields["pm_handle"])
        if kept is None:
            raise ValueError("value buffer without a marker format")
        entries, row_length = kept
        rows = params.decode_values(entries, row_length, bytes.fromhex(fields["parameter_data"]))
        sent = [_number(e, locator_value(conn, int(v)) if isinstance(v, params.Locator) else v)
                for e, (_, v) in zip(entries, rows[0])] if rows else []
    args = []
    markers = iter(zip(entries, sent))
    marker_of_param = {}
    for i, ((mode, _), arg) in enumerate(zip(proc["params"], call[1])):
        if arg == "?":
            k = len(marker_of_param)
            marker_of_param[i] = k
            _, value = next(markers, (None, None))
            args.append(None if mode == "OUT" else value)
        else:
            args.append(_literal(arg))
    outputs = {}
    with decimal.localcontext(params.CONTEXT):  # a body's sums keep all the digits of a host decimal
        result = BODIES[proc["body"]](proc, args, outputs)
    conn.log("procedure_run", name=call[0], arguments=repr(args), outputs=repr(outputs),
             result=repr({k: v for k, v in result.items()}))
    if "signal" in result:
        state, text = result["signal"]
        conn.state["error_texts"] = ("SQL0438", text, "")
        return 1, -438, _sqlca(-438, state, text, 0, 0) if want_sqlca else b""
    sets = result.get("result_sets", [])
    conn.state.setdefault("call_results", {})[fields["rpb_handle"]] = list(sets)
    body = b""
    out_markers = [k for k, e in enumerate(entries) if e["direction"] != "in"]
    misreply = procs.misreply
    if out_markers and misreply != "no_result_data":
        row = bytearray(sum(e["length"] for e in entries))
        indicators = bytearray()
        for k, e in enumerate(entries):
            if e["direction"] == "in":
                indicators += struct.pack(">h", 0)
                continue
            param = next((i for i, m in marker_of_param.items() if m == k), None)
            value = outputs.get(param, args[param] if param is not None else None)
            if value is None:
                indicators += struct.pack(">h", -1)
                continue
            field = encode_value(e, _ts_text(value))
            if misreply == "bad_prefix" and e["type"] in (448, 456, 464, 908, 404, 408):
                field = (struct.pack(">I", 0x7FFFFFF0) if e["type"] in (404, 408) else b"\xff\xf0") + field[4 if e["type"] in (404, 408) else 2:]
            row[e["offset"]:e["offset"] + len(field)] = field
            indicators += struct.pack(">h", 0)
        head = bytearray(20)
        count = len(entries) + (1000 if misreply == "bad_column_count" else 0)
        struct.pack_into(">IHH", head, 4, 1, 40 if misreply == "bad_indicator_size" else 2, count)
        payload = bytes(head) + bytes(indicators) + bytes(row)
        if misreply == "short_row":
            payload = payload[:-max(1, len(row) // 2)]
        body += formats.param(0x380E, payload)
    if want_sqlca and misreply != "no_sqlca":
        body += _sqlca(0, "00000", "", int(result.get("return", 0)), len(sets))
    elif misreply == "no_sqlca":
        conn.state["omit_sqlca"] = True
    return 0, 0, body


CLOSE = 0x180A
NEXT_RESULT_SET = 0xF2
# Requests that end what the statement's last open left: its close, and a
# new statement prepared or run at once in its place.
ENDING_REQUESTS = (CLOSE, 0x1803, 0x1806)


def end_results(conn, request_id, fields):
    """What a request of ENDING_REQUESTS ends besides the cursor: the rows
    kept for a first fetch, and the CALL's result sets not opened yet
    unless a close moves on to the next of them."""
    handle_no = fields["rpb_handle"]
    conn.state.get("result_rows", {}).pop(handle_no, None)
    if request_id == CLOSE and fields.get("close_reason") == NEXT_RESULT_SET:
        return
    left = conn.state.get("call_results", {}).pop(handle_no, None)
    if left:
        conn.log("procedure_results_ended", rpb_handle=handle_no, left=len(left))


def open_call_results(engine, conn, fields):
    """(class, return code, body) of an open of a CALL's next result set."""
    pending = conn.state.get("call_results", {}).get(fields["rpb_handle"])
    if not pending:
        return None
    sql = pending.pop(0)
    cols, rows = sqlexec.cursor_rows(engine, sql, (), engine.session(conn))
    conn.log("procedure_result_set", sql=sql, rows=len(rows), left=len(pending))
    body = formats.basic_format(cols)
    encoded = [[None if v is None else encode_value(dict(c, scale=c.get("scale", 0),
                                                         precision=c.get("precision", 0),
                                                         ccsid=c.get("ccsid", 37)), v)
                for c, v in zip(cols, r)] for r in rows]
    if not fields.get("prefetch"):
        statcall.keep_rows(conn, fields, cols, encoded)  # the first fetch sends them
        return 0, 0, body
    body += formats.result_data(cols, encoded)
    # All rows in the one block: the cursor ends with it.
    return (1, 100, body) if not rows else (2, 701, body)


def handle(engine, conn, request_id, template, fields, params):
    """(class, return code, body) of a request this module answers, or None
    to leave it to the statement engine."""
    procs = getattr(engine, "call_procedures", None)
    if fields is None or procs is None:
        return None
    if request_id == 0x1817:
        cls, rc = write_lob(conn, params)
        return cls, rc, b""
    want_sqlca = bool(template[0] & 0x02)
    if request_id == 0x1803:
        sql = fields.get("sql") or ""
        cols = describe_call(procs, sql)
        if cols is not None and getattr(engine, "catnames", None) is not None:
            cols = engine.catnames.call_markers(sql, cols)  # catnames.py: names under a Unicode job
        if cols is None and fields.get("pm_format") and procs.lob_markers == "locator":
            try:
                cols = _lob_markers(engine, conn, sql, procs.lob_markers)
            except sqlite3.Error as exc:  # a cancel's interrupt, a table that is not there
                return sqlexec.failed(conn, exc, want_sqlca)
        if cols is None:
            return None
        conn.state.setdefault("prepared", {})[fields["rpb_handle"]] = sql
        body = formats.sx_format(cols, cp=0x3813) if fields.get("pm_format") else b""
        return 0, 0, body + (sqlexec.sqlca() if want_sqlca else b"")
    if request_id == 0x1806 and (parse_call(fields.get("sql")) or [None])[0] in procs.table:
        # Execute immediate of a CALL without markers runs it as an execute does.
        conn.state.setdefault("prepared", {})[fields["rpb_handle"]] = fields["sql"]
        request_id = 0x1805
    if request_id == 0x1805:
        sql = conn.state.get("prepared", {}).get(fields["rpb_handle"])
        call = parse_call(sql)
        if call is None or call[0] not in procs.table:
            return None
        try:
            return run_call(procs, engine, conn, fields, template, want_sqlca)
        except (ValueError, KeyError, struct.error, decimal.InvalidOperation) as exc:  # ParamError too
            conn.log("procedure_error", reason=str(exc))
            return 1, -302, sqlexec.sqlca(-302, "22023", "") if want_sqlca else b""
    if request_id in (0x1804, 0x180E):
        return open_call_results(engine, conn, fields)
    return None


def _lob_markers(engine, conn, sql, mode):
    """The markers of a statement with a BLOB or CLOB column among the
    columns they meet (in the table the statement names, as every marker's
    description), those described as locators (mode "locator") or as BLOB
    and CLOB values sent inline ("inline"); None without one."""
    db = engine.session(conn)
    met = engine.met_columns(sql, db)
    if not any(lob_kind(declared) for _, declared in met):
        return None
    cols = engine.markers(sql, db)
    if len(met) != len(cols):
        return None  # a catalog procedure's markers, described by their parameters
    out = []
    for col, (_, declared) in zip(cols, met):
        kind = lob_kind(declared)
        if kind is None:
            out.append(col)
            continue
        lob = column_of(declared)
        ccsid = lob.get("ccsid", 37)
        if mode == "inline":
            out.append(dict(lob, nullable=True, direction="I"))
            continue
        out.append({"type": LOCATOR_BLOB if kind == "BLOB" else LOCATOR_CLOB, "length": 4, "ccsid": ccsid,
                    "lob_max": lob["lob_max"], "locator": new_locator(conn, kind, ccsid), "nullable": True,
                    "direction": "I"})
    return out


def query(engine, request):
    """{"cmd": "query", "sql": ...}: the rows of a SELECT on the instance's
    database, each value as JSON, bytes as {"hex": ...}; with "digest" true
    bytes and texts longer than 64 become {"length": n, "sha256": ...} (of
    the bytes, or of the text in UTF-8)."""
    import hashlib
    with engine.lock:
        rows = engine.db.execute(request["sql"]).fetchall()
    out = []
    for row in rows:
        values = []
        for v in row:
            raw = v if isinstance(v, bytes) else v.encode("utf-8") if isinstance(v, str) else None
            if raw is not None and request.get("digest") and len(v) > 64:
                values.append({"length": len(v), "sha256": hashlib.sha256(raw).hexdigest()})
            elif isinstance(v, bytes):
                values.append({"hex": v.hex()})
            elif isinstance(v, decimal.Decimal):
                values.append(str(v))
            else:
                values.append(v)
        out.append(values)
    return {"rows": out}


def register(host):
    engine = host.database.engine
    procs = Procedures()
    engine.call_procedures = procs
    controls = getattr(host, "controls", None)
    if controls is None:
        controls = host.controls = {}
    controls["procedure"] = procs.configure
    controls["query"] = lambda request: query(engine, request)
    return procs
