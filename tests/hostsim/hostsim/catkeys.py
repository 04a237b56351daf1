"""Primary and foreign keys: the host catalog requests 0x180A and 0x1809
(server ID 0xE006) answered from the database server's SQLite database, in
the host's own reading of the layouts.

Request: header, template (byte 0 0x8C, handles at 8 and 10, parameter count
at 18), then LL/CP parameters. Texts: CCSID (u16), length (u16), the text.
  0x180A primary keys: 0x380E library (left out: every library), 0x3810
         table, 0x3827 bitmap (BC 00 00 00), 0x382A (F0)
  0x1809 foreign keys: 0x380E primary-key library and 0x3810 primary-key
         table, 0x3811 foreign-key library and 0x3813 foreign-key table
         (each pair left out when its table is not asked for), 0x3826
         bitmap (BB F8 00 00), 0x382A (F0)
Names carry no flag byte: they match exactly.

Fields by bit of the bitmap (bit 0 the top bit), each in the reply in bit
order. Primary keys: 0 library, 2 table, 3 column, 4 key sequence
(SMALLINT), 5 key name. Foreign keys: 0 primary-key library, 2 table, 3
column, 4 foreign-key library, 6 table, 7 column, 8 key sequence, 9 update
rule, 10 delete rule (SMALLINT, the ODBC values: CASCADE 0, RESTRICT 1, SET
NULL 2, NO ACTION 3, SET DEFAULT 4), 11 foreign-key name, 12 primary-key
name. Names are VARCHAR(128); SQLite keeps no key names, so the key-name
fields go as CHAR(128) of zero bytes, the host's "no name", and the
foreign-key name as "FK" and the constraint's number.
Library, table and column names made with quotes (not ordinary
identifiers) go delimited, their quotes doubled (catalog.delimited).

The facts come from PRAGMA table_info (pk order) and PRAGMA
foreign_key_list of each table; a foreign key that names no parent columns
refers to the parent's primary key. Every request is logged as
catalog_request (name, codepoints, pk_library, pk_table, fk_library,
fk_table with *_hex, bitmap, layout_ok, problems, rows).
"""
import struct
import sys

if __package__:
    from . import catalog
    from . import dbserver
    from . import framing
else:  # run as a program
    import os
    sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    from hostsim import catalog, dbserver, framing  # noqa: E402

FOREIGN = 0x1809
PRIMARY = 0x180A
TEXTS = {0x380E: "pk_library", 0x3810: "pk_table", 0x3811: "fk_library", 0x3813: "fk_table"}
BITMAPS = {PRIMARY: (0x3827, 0xBC000000), FOREIGN: (0x3826, 0xBBF80000)}
RULES = {"CASCADE": 0, "RESTRICT": 1, "SET NULL": 2, "NO ACTION": 3, "SET DEFAULT": 4}


def _name():
    return catalog.Field("varchar", 128)


def _key_name():
    return catalog.Field("char", 128, nullable=True)


PRIMARY_FIELDS = {0: _name, 2: _name, 3: _name, 4: lambda: catalog.Field("short", 2), 5: _key_name}
FOREIGN_FIELDS = {0: _name, 2: _name, 3: _name, 4: _name, 6: _name, 7: _name, 8: lambda: catalog.Field("short", 2),
                  9: lambda: catalog.Field("short", 2, nullable=True),
                  10: lambda: catalog.Field("short", 2, nullable=True),
                  11: lambda: catalog.Field("varchar", 128, nullable=True), 12: _key_name}
NO_NAME = bytes(128)
# The name fields, sent delimited when the name was made with quotes.
PRIMARY_NAMES = {0, 2, 3}
FOREIGN_NAMES = {0, 2, 3, 4, 6, 7}


class Keys:
    def __init__(self, host):
        self.host = host

    def _quoted(self, name):
        return '"%s"' % name.replace('"', '""')

    def _primary_columns(self, db, lib, table):
        info = db.execute("PRAGMA %s.table_info(%s)" % (self.host.catalog._schema(lib), self._quoted(table))).fetchall()
        return [r[1] for r in sorted((r for r in info if r[5]), key=lambda r: r[5])]

    def primary_rows(self, library, table):
        rows = []
        for db, lib, t in self.host.catalog._each_table(library, table):
            for seq, column in enumerate(self._primary_columns(db, lib, t)):
                rows.append({0: lib, 2: t, 3: column, 4: seq + 1, 5: NO_NAME})
        return rows

    def foreign_rows(self, pk, fk):
        rows = []
        for db, lib, t in self.host.catalog._each_table(fk[0] if fk else None, fk[1] if fk else None):
            for (fid, seq, parent, child, parent_col, on_update, on_delete, _m) in db.execute(
                    "PRAGMA %s.foreign_key_list(%s)" % (self.host.catalog._schema(lib), self._quoted(t))).fetchall():
                if pk is not None and (not catalog.matches(parent, pk[1]) or not catalog.matches(lib, pk[0])):
                    continue
                if parent_col is None:
                    keys = self._primary_columns(db, lib, parent)
                    parent_col = keys[seq] if seq < len(keys) else None
                rows.append({0: lib, 2: parent, 3: parent_col, 4: lib, 6: t, 7: child, 8: seq + 1,
                             9: RULES.get(on_update.upper()), 10: RULES.get(on_delete.upper()),
                             11: "FK%d" % fid, 12: NO_NAME, "_id": fid})
        if pk is not None and fk is None:
            rows.sort(key=lambda r: (r[4], r[6], r["_id"], r[8]))
        else:
            rows.sort(key=lambda r: (r[0], r[2], r["_id"], r[8]))
        return rows

    def handle(self, conn, stream):
        template = bytes(stream.template)
        request_id = stream.header.request_id
        name = "primary_keys" if request_id == PRIMARY else "foreign_keys"
        problems = []
        try:
            params = dbserver.items(bytes(stream.data)) if len(template) == 20 else []
        except framing.FrameError as e:
            params = []
            problems.append(str(e))
        if len(template) != 20:
            problems.append("template length")
        else:
            if template[0] != 0x8C:
                problems.append("template byte 0 is %02X" % template[0])
            if template[8:10] != template[10:12]:
                problems.append("handles differ")
            if struct.unpack_from(">H", template, 18)[0] != len(params):
                problems.append("parameter count")
        fields = {"codepoints": " ".join("%04X" % cp for cp, _ in params)}
        texts = {}
        bitmap = None
        bitmap_cp, expected_bitmap = BITMAPS[request_id]
        allowed = {0x380E, 0x3810, bitmap_cp, 0x382A} | ({0x3811, 0x3813} if request_id == FOREIGN else set())
        for cp, body in params:
            if cp not in allowed:
                problems.append("unknown code point %04X" % cp)
            elif cp in TEXTS:
                if len(body) < 4 or struct.unpack_from(">H", body, 2)[0] != len(body) - 4:
                    problems.append("text %04X breaks its length" % cp)
                    continue
                ccsid = struct.unpack_from(">H", body)[0]
                raw = body[4:]
                key = TEXTS[cp]
                texts[key] = raw.decode(dbserver.codec(ccsid) if ccsid in dbserver.CODECS else "cp037",
                                        errors="replace")
                fields[key] = texts[key]
                fields[key + "_hex"] = raw.hex()
            elif cp == bitmap_cp:
                if len(body) != 4:
                    problems.append("bitmap has %d bytes" % len(body))
                    continue
                bitmap = struct.unpack(">I", body)[0]
                fields["bitmap"] = body.hex().upper()
            elif cp == 0x382A and body != b"\xF0":
                problems.append("0x382A is %s" % body.hex())
        if bitmap != expected_bitmap:
            problems.append("bitmap %s" % fields.get("bitmap"))
        if request_id == PRIMARY:
            if "pk_table" not in texts:
                problems.append("no table")
        else:
            for side in ("pk", "fk"):
                if side + "_library" in texts and side + "_table" not in texts:
                    problems.append("%s library without its table" % side)

        def wanted(side):
            if side + "_table" not in texts:
                return None
            lib = texts.get(side + "_library")
            return ((lib, False) if lib is not None else None), (texts[side + "_table"], False)

        rows, ended = [], 0
        if not problems and request_id == PRIMARY:
            lib = texts.get("pk_library")
            rows, ended = catalog.read_rows(lambda: self.primary_rows((lib, False) if lib is not None else None,
                                                                      (texts["pk_table"], False)))
        elif not problems:
            rows, ended = catalog.read_rows(lambda: self.foreign_rows(wanted("pk"), wanted("fk")))
        if ended:
            return catalog.ended_reply(conn, stream, name, ended, fields)
        conn.log("catalog_request", request_id=request_id, name=name, layout_ok=not problems,
                 problems="; ".join(problems), rows=len(rows), **fields)
        cls, rc, body = (1, -104, b"") if problems else (0, 0, b"")
        if not problems:
            table = PRIMARY_FIELDS if request_id == PRIMARY else FOREIGN_FIELDS
            chosen = {b: table[b]() for b in catalog.bits_of(bitmap)}
            names = PRIMARY_NAMES if request_id == PRIMARY else FOREIGN_NAMES
            clean = catalog.delimit_rows([{k: v for k, v in r.items() if k != "_id"} for r in rows], names)
            body = catalog.build_reply_params(chosen, clean, dbserver.codec(self.host.database.ccsid),
                                              self.host.catalog._take_mode())
        reply_template = bytearray(20)
        struct.pack_into(">Hi", reply_template, 14, cls & 0xFFFF, rc)
        return framing.build(catalog.SERVER_ID, catalog.REPLY_ID, bytes(reply_template), body,
                             correlation=stream.header.correlation)


def canned(kind, rows, repeat=1, mode=None):
    """The reply parameters of canned key rows (a benchmark's and a fuzz
    seed's input): kind "primary" rows [lib, table, column, seq] or kind
    "foreign" rows [pk lib, pk table, pk column, fk lib, fk table, fk
    column, seq, update, delete]."""
    if kind == "primary":
        chosen = {b: f() for b, f in PRIMARY_FIELDS.items()}
        out = [{0: r[0], 2: r[1], 3: r[2], 4: r[3], 5: NO_NAME} for r in rows]
    else:
        chosen = {b: f() for b, f in FOREIGN_FIELDS.items()}
        out = [{0: r[0], 2: r[1], 3: r[2], 4: r[3], 6: r[4], 7: r[5], 8: r[6], 9: r[7], 10: r[8], 11: "FK1",
                12: NO_NAME} for r in rows]
    return catalog.build_reply_params(chosen, out * repeat, "cp037", mode)


def register(host):
    keys = Keys(host)
    host.register(catalog.SERVER_ID, keys.handle, request_id=PRIMARY)
    host.register(catalog.SERVER_ID, keys.handle, request_id=FOREIGN)
    return keys


if __name__ == "__main__":
    import json
    req = json.loads(sys.argv[1])
    print(canned(req.get("kind", "foreign"), req["rows"], int(req.get("repeat", 1)), req.get("mode")).hex())
