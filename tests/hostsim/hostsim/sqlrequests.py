"""The database server's statement requests in the host's own reading: the
request parameter block (create 0x1D00, change 0x1D03, delete 0x1D02), the
parameter-marker descriptor (create 0x1E00, delete 0x1E01), the operation
result set (delete 0x1F01), prepare and describe (0x1803), execute
(0x1805), execute immediate (0x1806, 0x1809 for CONNECT and DISCONNECT),
open and describe (0x1804), open, describe and fetch (0x180E), fetch
(0x180B), close (0x180A), create package (0x180F) and write LOB data
(0x1817: locator, length, start, the data with its CCSID in front).

Every such request is logged as `sql_request` with its `name`, the bitmap
bits it asks for (`reply`, `data_format`, `pm_format`, `ext_col_info`,
`prefetch`, `call_results`), its handles (`rpb_handle`, `pm_handle`) and
every parameter decoded by its own name; an unknown code point as
`cpXXXX` (hex). The request parameter blocks are kept per connection and
handle (`conn.state["rpb"]`), changes merged in, so a test reads what the
host would run a statement with.

Text parameters: CCSID (u16; 1200 UTF-16), a u16 length (u32 for the SQL
text, 0x3831), the text.
"""
import re
import struct

from . import params as param_values

NAMES = {0x1D00: "create_rpb", 0x1D03: "change_rpb", 0x1D02: "delete_rpb", 0x1E00: "create_pm",
         0x1E01: "delete_pm", 0x1F01: "delete_ors", 0x1803: "prepare_describe", 0x1805: "execute",
         0x1806: "execute_immediate", 0x1809: "execute_immediate_connect", 0x1804: "open_describe",
         0x180E: "open_describe_fetch", 0x180B: "fetch", 0x180A: "close", 0x180F: "create_package", 0x1817: "write_lob", 0x1815: "package_info"}

CODECS = {37: "cp037", 273: "cp273", 277: "cp277", 278: "cp278", 280: "cp280", 284: "cp284", 285: "cp285",
          297: "cp297", 500: "cp500", 875: "cp875", 1026: "cp1026", 1140: "cp1140", 1200: "utf-16-be",
          1208: "utf-8", 13488: "utf-16-be"}

_BYTE = {0x3808: "package_use", 0x3809: "open_attributes", 0x3829: "ext_col_info_cp", 0x3810: "close_reason",
         0x3833: "block_unit"}
_U16 = {0x3813: "package_option", 0x3812: "statement_type", 0x380D: "cursor_type"}
_U32 = {0x3817: "query_timeout", 0x3827: "max_rows", 0x3834: "block_bytes", 0x380C: "block_rows"}
_TEXT = {0x3804: "package_library", 0x3801: "package_name", 0x3806: "statement_name", 0x380B: "cursor_name"}


def unexpected_package(fields, names):
    """Why a request names a package the test never set (None when it names
    none, or one that was set). names: {"libraries": [...], "names": [...]},
    the base names the client completes with a suffix of four letters or
    digits; None checks nothing."""
    if not names or fields is None or "package_name" not in fields:
        return None
    library, name = fields.get("package_library"), fields["package_name"]
    if library not in names.get("libraries", []):
        return "library %r was never set" % (library,)
    for base in names.get("names", []):
        if len(name) == len(base) + 4 and name.startswith(base) and re.fullmatch(r"[A-Z0-9]{4}", name[len(base):]):
            return None
    return "name %r is none set, with its suffix" % (name,)


def _text(body, job_ccsid, long_length=False):
    if len(body) < 2:
        return None
    ccsid = struct.unpack_from(">H", body)[0] or job_ccsid
    if long_length:
        n = struct.unpack_from(">I", body, 2)[0] if len(body) >= 6 else 0
        raw = body[6:6 + n]
    else:
        n = struct.unpack_from(">H", body, 2)[0] if len(body) >= 4 else 0
        raw = body[4:4 + n]
    return bytes(raw).decode(CODECS.get(ccsid, "cp037"), errors="replace")


def decode(request_id, template, params, job_ccsid):
    """The named fields of a statement request."""
    bitmap = template[0:4]
    out = {"name": NAMES[request_id], "request_id": request_id, "reply": bool(bitmap[0] & 0x80),
           "data_format": bool(bitmap[0] & 0x08), "prefetch": bool(bitmap[0] & 0x04),
           "pm_format": bool(bitmap[1] & 0x80), "ext_col_info": bool(bitmap[1] & 0x02),
           "open_bits": bitmap[2], "rpb_handle": struct.unpack_from(">H", template, 14)[0],
           "pm_handle": struct.unpack_from(">H", template, 16)[0],
           "ors_handles": "%d,%d" % struct.unpack_from(">HH", template, 8),
           "codepoints": " ".join("%04X" % cp for cp, _ in params)}
    for cp, body in params:
        if cp == 0x3831:
            out["sql"] = _text(body, job_ccsid, long_length=True)
            out["sql_ccsid"] = struct.unpack_from(">H", body)[0] if len(body) >= 2 else None
        elif cp == 0x381D and request_id == 0x1817:
            out["lob_ccsid"] = struct.unpack_from(">H", body)[0] if len(body) >= 2 else None
            out["lob_data"] = bytes(body[2:]).hex()
        elif cp == 0x3818:
            out["locator"] = struct.unpack_from(">I", body)[0] if len(body) == 4 else None
        elif cp in (0x3819, 0x381A) and request_id == 0x1817:
            out["lob_length" if cp == 0x3819 else "lob_start"] = struct.unpack_from(">I", body)[0] if len(body) == 4 else None
        elif cp == 0x381E:
            out["pm_format_length"] = len(body)
        elif cp == 0x381F:
            out["parameter_data"] = bytes(body).hex()
        elif cp == 0x380E and request_id == 0x180B:
            out["orientation"] = struct.unpack_from(">H", body)[0] if len(body) >= 2 else None
            if len(body) >= 6:
                out["offset"] = struct.unpack_from(">i", body, 2)[0]
            out["position_length"] = len(body)
        elif cp == 0x3813 and request_id in (0x1D00, 0x1D03):
            out["package_option"] = bytes(body).hex()
        elif cp in _TEXT:
            out[_TEXT[cp]] = _text(body, job_ccsid)
        elif cp in _BYTE and len(body) == 1:
            out[_BYTE[cp]] = body[0]
        elif cp in _U16 and len(body) == 2:
            out[_U16[cp]] = struct.unpack_from(">H", body)[0]
        elif cp in _U32 and len(body) == 4:
            out[_U32[cp]] = struct.unpack_from(">I", body)[0]
        else:
            out["cp%04x" % cp] = bytes(body).hex()
    return out


def handle(conn, request_id, template, params, job_ccsid):
    """Logs the request and keeps the blocks it creates, changes and deletes."""
    if request_id not in NAMES:
        return None
    fields = decode(request_id, template, params, job_ccsid)
    blocks = conn.state.setdefault("rpb", {})
    handle_no = fields["rpb_handle"]
    if request_id == 0x1D00:
        blocks[handle_no] = {k: v for k, v in fields.items() if k in _block_keys()}
    elif request_id == 0x1D03:
        blocks.setdefault(handle_no, {}).update({k: v for k, v in fields.items() if k in _block_keys()})
    elif request_id == 0x1D02:
        blocks.pop(handle_no, None)
    # A new block, or one that names a statement anew, holds no prepared
    # statement: what runs on it next is prepared again or taken from the
    # package by that name.
    if request_id in (0x1D00, 0x1D02) or (request_id == 0x1D03 and "statement_name" in fields):
        conn.state.get("prepared", {}).pop(handle_no, None)
    if request_id == 0x1E00:
        param_values.keep_format(conn, fields, params)
    conn.log("sql_request", **fields)
    return fields


def _block_keys():
    return set(_TEXT.values()) | {"package_use", "package_option", "open_attributes", "statement_type",
                                   "query_timeout"}
