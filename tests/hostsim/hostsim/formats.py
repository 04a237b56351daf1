"""The database server's descriptions of a statement, encoded from a column
table: the basic data format (0x380C), the SX data format (0x3812), the SX
parameter-marker format (0x3813), the extended column information (0x3811),
a package's SQLDA and result data (0x380E) in fixed and variable rows.

Written from the host's layouts on their own, not from the driver's tables.
A column is a dict:
  type       host SQL type code (even; 'nullable' adds the low bit)
  length     bytes of the field in a row (the length prefix included)
  ccsid      CCSID of the data
  scale, precision (DECIMAL/NUMERIC; TIMESTAMP: precision, scale)
  name       column name; name_ccsid (basic format; default 37)
  lob_max    maximum length of a LOB, locator, XML or type-2452 value
  locator    LOB locator of a parameter
  direction  'I', 'O' or 'B' (parameter-marker format)
  form       byte 21 of an SX entry
  type_name  user-defined type name (SX)
  extra_items list of [code point, hex] variable items (SX)
  base_column, base_table, schema, table, label, label_ccsid, updatable,
  searchable, flags (extended column information)

Run as a program with a JSON request on the command line, it prints the
encoded parameter in hexadecimal: {"kind": "basic"|"sx"|"pm"|"ext"|"sqlda"|
"result", "columns": [...], ...}.
"""
import json
import struct
import sys

LOCATORS = (960, 964, 968)
BIT_DATA = 65535  # the CCSID of text FOR BIT DATA


def codec(ccsid):
    if ccsid in (1208,):
        return 'utf-8'
    if ccsid in (1200, 13488):
        return 'utf-16-be'
    if ccsid == 819:
        return 'latin-1'
    return 'cp%03d' % ccsid


def encode(text, ccsid=37):
    return text.encode(codec(ccsid))


def text_bytes(value, ccsid):
    """A character column's value as the bytes of its CCSID. Text FOR BIT
    DATA (CCSID 65535) is bytes, sent as they were stored; a character
    literal stored in such a column is the bytes its text had in the job's
    CCSID (37), as the host keeps it without converting."""
    if ccsid == BIT_DATA:
        return bytes(value) if isinstance(value, (bytes, bytearray, memoryview)) else str(value).encode("cp037")
    return str(value).encode(codec(ccsid), errors="replace")


def param(cp, body):
    return struct.pack('>IH', len(body) + 6, cp) + body


def row_field(col):
    """Bytes the column takes in a row of result data."""
    t = col['type']
    if t in LOCATORS or t == 2452:
        return 4
    return col.get('length', 0)


def row_length(cols):
    return sum(row_field(c) for c in cols)


def _type_word(col):
    return col['type'] | (1 if col.get('nullable') else 0)


def basic_format(cols):
    body = bytearray(4)
    body += struct.pack('>I', len(cols)) + bytes(4) + struct.pack('>I', row_length(cols))
    for col in cols:
        name = encode(col.get('name', ''), col.get('name_ccsid', 37))[:30]
        e = bytearray(64)
        struct.pack_into('>HIHHH', e, 2, _type_word(col), col.get('length', 0), col.get('scale', 0),
                         col.get('precision', 0), col.get('ccsid', 0))
        struct.pack_into('>I', e, 26, col.get('lob_max', 0))
        struct.pack_into('>HH', e, 30, len(name), col.get('name_ccsid', 37))
        e[34:34 + len(name)] = name
        body += e
    return param(0x380C, bytes(body))


DIRECTIONS = {'I': 0xC9, 'O': 0xD6, 'B': 0xC2, '0': 0xF0, '1': 0xF1, '2': 0xF2}


def sx_format(cols, cp=0x3812, header=b'\0\0\0\0'):
    """The SX data format (0x3812) or parameter-marker format (0x3813).
    header: bytes 14 to 17 (date format, time format, date and time
    separators of a CALL with result sets)."""
    n = len(cols)
    items = []
    for col in cols:
        data = b''
        if col.get('name') is not None:
            data += _item(0x3840, encode(col['name'], 37))
        if col.get('type_name') is not None:
            data += _item(0x3841, encode(col['type_name'], 37))
        for icp, hexdata in col.get('extra_items', []):
            data += _item(icp, bytes.fromhex(hexdata))
        items.append(data)
    head = bytearray(16)
    head[4:8] = struct.pack('>I', n)
    head[8:12] = header
    head[12:16] = struct.pack('>I', row_length(cols) if cp == 0x3812 else 0)
    entries = bytearray()
    item_area = bytearray()
    for i, col in enumerate(cols):
        e = bytearray(48)
        struct.pack_into('>HIHHH', e, 2, _type_word(col), col.get('length', 0), col.get('scale', 0),
                         col.get('precision', 0), col.get('ccsid', 0))
        e[14] = DIRECTIONS[col.get('direction', 'I')]
        struct.pack_into('>I', e, 17, col.get('locator', 0))
        e[21] = col.get('form', 0)
        struct.pack_into('>I', e, 26, col.get('lob_max', 0))
        if items[i]:
            # Items follow all the entries; the offset counts from this entry.
            offset = (n - i) * 48 + len(item_area)
            struct.pack_into('>II', e, 32, offset, len(items[i]))
            item_area += items[i]
        entries += e
    # head[0:4] is the 4 bytes after CP up to the count (offsets 6..9).
    return param(cp, bytes(head) + bytes(entries) + bytes(item_area))


def _item(cp, data):
    return struct.pack('>IHH', len(data) + 8, cp, 0) + data


def ext_col_info(cols):
    """Entries are 16 bytes apart, and each one's item length, a u32 at its
    byte 14, runs 2 bytes into the next entry (whose first bytes carry
    nothing) and, for the last, 2 bytes past the entries."""
    n = len(cols)
    entries = bytearray(16 * n + 2)
    area = bytearray()
    base = 10 + len(entries)  # items counted from the parameter's LL
    for i, col in enumerate(cols):
        data = b''
        for key, icp in (('base_column', 0x3900), ('base_table', 0x3901), ('schema', 0x3904), ('table', 0x3905)):
            if col.get(key) is not None:
                text = encode(col[key], 37)
                data += struct.pack('>IH', len(text) + 6, icp) + text
        if col.get('label') is not None:
            lc = col.get('label_ccsid', 37)
            text = encode(col['label'], lc)
            data += struct.pack('>IHH', len(text) + 8, 0x3902, lc) + text
        at = 16 * i
        entries[at + 6] = col.get('updatable', 0)
        entries[at + 7] = col.get('searchable', 0)
        entries[at + 8] = col.get('flags', 0)
        if data:
            struct.pack_into('>II', entries, at + 10, base + len(area), len(data))
            area += data
    return param(0x3811, struct.pack('>I', n) + bytes(entries) + bytes(area))


def sqlda(cols, twins=False):
    """A package's SQLDA: 16-byte header, 80-byte entries, and with twins a
    second set whose entries start with a LOB's 4-byte length."""
    n = len(cols)
    head = bytearray(16)
    head[6] = 0x00 if twins else 0x40
    struct.pack_into('>H', head, 14, n)
    first = bytearray()
    second = bytearray()
    for col in cols:
        e = bytearray(80)
        t = col['type']
        if t in (484, 488):
            e[2] = col.get('precision', 0)
            e[3] = col.get('scale', 0)
        else:
            struct.pack_into('>H', e, 2, col.get('sqlda_length', 0) & 0xFFFF)
        struct.pack_into('>H', e, 0, _type_word(col))
        struct.pack_into('>H', e, 18, col.get('ccsid', 0))
        e[32] = DIRECTIONS[col.get('direction', 'I')]
        name = encode(col.get('name', ''), 37)[:30]
        struct.pack_into('>H', e, 48, len(name))
        e[50:50 + len(name)] = name
        first += e
        twin = bytearray(80)
        struct.pack_into('>I', twin, 0, col.get('sqlda_length', 0))
        second += twin
    return bytes(head) + bytes(first) + (bytes(second) if twins else b'')


def result_data(cols, rows, indicators=True, variable=False):
    """Result data: rows of values (each a bytes field as it stands in the
    row, or None for NULL). Variable rows: 8 bytes the reader skips, then
    the values back to back, each prefixed as its type is."""
    ncol = len(cols)
    ind = bytearray()
    data = bytearray()
    if variable:
        data += bytes(8)
    for row in rows:
        for col, value in zip(cols, row):
            if indicators:
                ind += struct.pack('>h', -1 if value is None else 0)
            width = row_field(col)
            v = value if value is not None else b''
            if variable:
                data += v
            else:
                data += v[:width].ljust(width, b'\0')
    body = bytearray(20)
    struct.pack_into('>IHH', body, 4, len(rows), 2 if indicators else 0, ncol)
    return param(0x380E, bytes(body) + bytes(ind) + bytes(data))


def main(argv):
    req = json.loads(argv[1])
    cols = req.get('columns', [])
    kind = req['kind']
    if kind == 'basic':
        out = basic_format(cols)
    elif kind == 'sx':
        out = sx_format(cols, 0x3812, bytes.fromhex(req.get('header', '00000000')))
    elif kind == 'pm':
        out = sx_format(cols, 0x3813)
    elif kind == 'ext':
        out = ext_col_info(cols)
    elif kind == 'sqlda':
        out = sqlda(cols, req.get('twins', False))
    elif kind == 'result':
        rows = [[None if v is None else bytes.fromhex(v) for v in r] for r in req['rows']]
        out = result_data(cols, rows, req.get('indicators', True), req.get('variable', False))
    else:
        raise SystemExit('unknown kind ' + kind)
    print(out.hex())


if __name__ == '__main__':
    main(sys.argv)
