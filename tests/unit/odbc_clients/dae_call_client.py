#!/usr/bin/env python3
"""A client of the driver through unixODBC's driver manager (libodbc, by
ctypes) and pyodbc, run by dae_call_test.py in the environment it sets up.
One scenario per run, named by the first argument, the connection string
second; prints one JSON object per step."""
import ctypes
import json
import sys

SQL_HANDLE_ENV, SQL_HANDLE_DBC, SQL_HANDLE_STMT = 1, 2, 3
SQL_NTS, SQL_NULL_DATA, SQL_DATA_AT_EXEC = -3, -1, -2
SQL_NEED_DATA = 99
SQL_C_CHAR, SQL_C_SLONG, SQL_C_DOUBLE, SQL_C_BINARY, SQL_C_WCHAR = 1, -16, 8, -2, -8
SQL_INTEGER, SQL_VARCHAR, SQL_DOUBLE, SQL_LONGVARCHAR, SQL_LONGVARBINARY, SQL_DECIMAL = 4, 12, 8, -1, -4, 3
SQL_PARAM_INPUT, SQL_PARAM_INPUT_OUTPUT, SQL_PARAM_OUTPUT = 1, 2, 4
SQLLEN = ctypes.c_ssize_t

odbc = ctypes.CDLL("libodbc.so.2")
odbc.SQLBindParameter.argtypes = [ctypes.c_void_p, ctypes.c_ushort, ctypes.c_short, ctypes.c_short, ctypes.c_short,
                                  ctypes.c_size_t, ctypes.c_short, ctypes.c_void_p, SQLLEN, ctypes.POINTER(SQLLEN)]
odbc.SQLPutData.argtypes = [ctypes.c_void_p, ctypes.c_void_p, SQLLEN]
odbc.SQLParamData.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_void_p)]
odbc.SQLPrepare.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
odbc.SQLExecute.argtypes = [ctypes.c_void_p]
odbc.SQLGetDiagRec.argtypes = [ctypes.c_short, ctypes.c_void_p, ctypes.c_short, ctypes.c_char_p,
                               ctypes.POINTER(ctypes.c_int), ctypes.c_char_p, ctypes.c_short,
                               ctypes.POINTER(ctypes.c_short)]
odbc.SQLNumResultCols.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_short)]


def out(**members):
    print(json.dumps(members), flush=True)


def diag(stmt):
    state = ctypes.create_string_buffer(6)
    native = ctypes.c_int()
    text = ctypes.create_string_buffer(1024)
    n = ctypes.c_short()
    if odbc.SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 1, state, ctypes.byref(native), text, 1024, ctypes.byref(n)) != 0:
        return "", 0
    if "--texts" in sys.argv:
        print(json.dumps({"case": "diag", "text": text.value.decode(errors="replace")}), flush=True)
    return state.value.decode(), native.value


class Conn:
    def __init__(self, cs):
        self.env, self.dbc = ctypes.c_void_p(), ctypes.c_void_p()
        odbc.SQLAllocHandle(SQL_HANDLE_ENV, None, ctypes.byref(self.env))
        odbc.SQLSetEnvAttr(self.env, 200, ctypes.c_void_p(3), 0)
        odbc.SQLAllocHandle(SQL_HANDLE_DBC, self.env, ctypes.byref(self.dbc))
        odbc.SQLSetConnectAttr(self.dbc, 102, ctypes.c_void_p(1), 0)  # autocommit
        rc = odbc.SQLDriverConnect(self.dbc, None, cs.encode(), SQL_NTS, None, 0, None, 0)
        if rc not in (0, 1):
            raise SystemExit("connect failed: %d" % rc)
        self.keep = []

    def statement(self, sql):
        stmt = ctypes.c_void_p()
        odbc.SQLAllocHandle(SQL_HANDLE_STMT, self.dbc, ctypes.byref(stmt))
        rc = odbc.SQLPrepare(stmt, sql.encode(), SQL_NTS)
        if rc != 0:
            raise SystemExit("prepare failed: %d %s" % (rc, diag(stmt)))
        return stmt

    def bind(self, stmt, n, io, ctype, sqltype, size, buffer, length, ind_value):
        ind = SQLLEN(ind_value)
        self.keep.append((buffer, ind))
        rc = odbc.SQLBindParameter(stmt, n, io, ctype, sqltype, size, 2 if sqltype == SQL_DECIMAL else 0,
                                   ctypes.cast(buffer, ctypes.c_void_p) if buffer is not None else None, length,
                                   ctypes.byref(ind))
        if rc != 0:
            raise SystemExit("bind failed: %d %s" % (rc, diag(stmt)))
        return ind

    def close(self):
        odbc.SQLDisconnect(self.dbc)


def put_data_table(cs):
    """Each case on a statement waiting for parameter 2 (B) of an INSERT."""
    c = Conn(cs)
    part = ctypes.create_string_buffer(b"abcdef")
    number = ctypes.c_int(7)
    cases = [("null_after_part", SQL_C_CHAR, SQL_VARCHAR, [(part, 3)], (None, SQL_NULL_DATA)),
             ("fixed_second_part", SQL_C_SLONG, SQL_INTEGER, [(number, 4)], (number, 4)),
             ("null_pointer_length_5", SQL_C_CHAR, SQL_VARCHAR, [], (None, 5)),
             ("two_gigabytes", SQL_C_BINARY, SQL_LONGVARBINARY, [], (part, 1 << 31))]
    for name, ctype, sqltype, before, (data, length) in cases:
        stmt = c.statement("INSERT INTO T2 (A, B) VALUES (?, ?)")
        a = ctypes.c_int(1)
        c.bind(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, ctypes.pointer(a), 0, 0)
        token = ctypes.create_string_buffer(1)
        c.bind(stmt, 2, SQL_PARAM_INPUT, ctype, sqltype, 100, token, 0, SQL_DATA_AT_EXEC)
        rc = odbc.SQLExecute(stmt)
        got = ctypes.c_void_p()
        rc2 = odbc.SQLParamData(stmt, ctypes.byref(got))
        steps = [odbc.SQLPutData(stmt, ctypes.cast(ctypes.pointer(d) if isinstance(d, ctypes.c_int) else d,
                                                   ctypes.c_void_p) if d is not None else None, n)
                 for d, n in before]
        last = odbc.SQLPutData(stmt, ctypes.cast(ctypes.pointer(data) if isinstance(data, ctypes.c_int) else data,
                                                 ctypes.c_void_p) if data is not None else None, length)
        out(case=name, execute=rc, param_data=rc2, token_ok=got.value == ctypes.addressof(token), before=steps,
            rc=last, state=diag(stmt)[0])
    # Outside need data: a statement that was never executed.
    stmt = c.statement("INSERT INTO T2 (A, B) VALUES (?, ?)")
    rc = odbc.SQLPutData(stmt, ctypes.cast(part, ctypes.c_void_p), 3)
    out(case="outside_need_data", rc=rc, state=diag(stmt)[0])
    c.close()


def call(cs):
    c = Conn(cs)
    # {?=call P(?, ?)}: INOUT INTEGER and OUT VARCHAR, into several C types.
    for ctype_inout, ctype_out in ((SQL_C_SLONG, SQL_C_CHAR), (SQL_C_DOUBLE, SQL_C_WCHAR), (SQL_C_CHAR, SQL_C_BINARY)):
        stmt = c.statement("{?=call P(?, ?)}")
        ret = ctypes.c_int(-1)
        c.bind(stmt, 1, SQL_PARAM_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 0, ctypes.pointer(ret), 0, 0)
        inout = {SQL_C_SLONG: ctypes.c_int(10), SQL_C_DOUBLE: ctypes.c_double(10.0),
                 SQL_C_CHAR: ctypes.create_string_buffer(b"10", 16)}[ctype_inout]
        inout_ind = c.bind(stmt, 2, SQL_PARAM_INPUT_OUTPUT, ctype_inout, SQL_INTEGER, 0, ctypes.pointer(inout)
                           if ctype_inout != SQL_C_CHAR else inout, 16 if ctype_inout == SQL_C_CHAR else 0,
                           SQL_NTS if ctype_inout == SQL_C_CHAR else 0)
        buffer = ctypes.create_string_buffer(64)
        out_ind = c.bind(stmt, 3, SQL_PARAM_OUTPUT, ctype_out, SQL_VARCHAR, 30, buffer, 64, 0)
        rc = odbc.SQLExecute(stmt)
        inout_value = inout.value.decode() if ctype_inout == SQL_C_CHAR else inout.value
        raw = buffer.raw[:out_ind.value] if out_ind.value >= 0 else None
        out(case="call", inout_type=ctype_inout, out_type=ctype_out, rc=rc, state=diag(stmt)[0], ret=ret.value,
            inout=inout_value, inout_ind=inout_ind.value, out=raw.hex() if raw is not None else None,
            out_ind=out_ind.value)
    # NULL outputs.
    stmt = c.statement("CALL N(?, ?)")
    a, b = ctypes.c_int(5), ctypes.create_string_buffer(16)
    a_ind = c.bind(stmt, 1, SQL_PARAM_INPUT_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 0, ctypes.pointer(a), 0, 0)
    b_ind = c.bind(stmt, 2, SQL_PARAM_OUTPUT, SQL_C_CHAR, SQL_VARCHAR, 10, b, 16, 0)
    rc = odbc.SQLExecute(stmt)
    out(case="nulls", rc=rc, state=diag(stmt)[0], a_ind=a_ind.value, b_ind=b_ind.value)
    # SIGNAL.
    stmt = c.statement("CALL S()")
    rc = odbc.SQLExecute(stmt)
    state, native = diag(stmt)
    out(case="signal", rc=rc, state=state, native=native)
    # Result sets.
    stmt = c.statement("CALL R()")
    rc = odbc.SQLExecute(stmt)
    cols = ctypes.c_short(-1)
    rc2 = odbc.SQLNumResultCols(stmt, ctypes.byref(cols))
    out(case="results", rc=rc, state=diag(stmt)[0], num_cols_rc=rc2, columns=cols.value)
    c.close()


def lobs(cs):
    import hashlib
    import pyodbc
    blob = bytes((i * 7919 + 13) % 256 for i in range(1 << 20))
    clob = "".join(chr(ord("a") + (i * 31 + 5) % 26) for i in range(1 << 20))
    conn = pyodbc.connect(cs, autocommit=True)
    cur = conn.cursor()
    cur.execute("INSERT INTO L (ID, B, C) VALUES (?, ?, ?)", int(sys.argv[3]), blob, clob)
    out(case="lobs", rows=cur.rowcount, blob=hashlib.sha256(blob).hexdigest(),
        clob=hashlib.sha256(clob.encode()).hexdigest())
    conn.close()


if __name__ == "__main__":
    {"put_data_table": put_data_table, "call": call, "lobs": lobs}[sys.argv[1]](sys.argv[2])
