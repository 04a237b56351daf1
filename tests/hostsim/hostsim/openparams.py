"""The marker values of an open: a SELECT with parameter markers, opened
(0x1804, 0x180E) with a value buffer (CP 0x3811, `parameter_data`) under the
marker format of its parameter-marker descriptor, runs with those values
bound to its markers in order. The buffer is read by params.decode_values,
the same reading an execute gets; it must hold exactly one row. A NULL
value binds NULL (a comparison with it is never true, as on the host)."""
from . import params


def values(conn, fields):
    """The values to bind, [] for an open without a value buffer; raises
    params.ParamError for a buffer the format does not describe."""
    if not fields.get("parameter_data"):
        return []
    entry = conn.state.get("pm", {}).get(fields.get("pm_handle"))
    if entry is None:
        raise params.ParamError("value buffer without a marker format")
    fmt, row_length = entry
    rows = params.decode_values(fmt, row_length, bytes.fromhex(fields["parameter_data"]))
    if len(rows) != 1:
        raise params.ParamError("an open with %d rows of values" % len(rows))
    out = []
    for indicator, value in rows[0]:
        if indicator in (params.DEFAULT, params.IGNORE):
            raise params.ParamError("DEFAULT or IGNORE in the values of a query")
        out.append(params._written(conn, value))
    conn.log("open_values", count=len(out), values=[params._show(i, v) for i, v in rows[0]])
    return out
