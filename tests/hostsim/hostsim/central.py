"""The central server (server ID 0xE000). Here: the exchange of attributes
(request 0x1301) that tells a client the host CCSID.

Request template (18 bytes): 4 bytes zero, the client CCSID (u32), u32 1,
6 bytes zero. Reply template (12 bytes): 2 bytes zero, primary and secondary
return codes (u16 each), 2 bytes zero, the server CCSID (u32). A request of
another ID is echoed as it came.
"""

import struct

from . import framing

SERVER_ID = 0xE000
EXCHANGE_ATTRIBUTES = 0x1301


class Central:
    def __init__(self):
        self.ccsid = 37
        self.force_rc = None  # (primary, secondary) of the attribute reply

    def configure(self, request):
        if "ccsid" in request:
            self.ccsid = int(request["ccsid"])
        if "force_rc" in request:
            rc = request["force_rc"]
            self.force_rc = tuple(rc) if rc else None


def handle(conn, stream):
    header = stream.header
    if header.request_id != EXCHANGE_ATTRIBUTES:
        return stream.raw
    central = conn.host.central
    template = bytes(stream.template)
    client_ccsid = struct.unpack_from(">I", template, 4)[0] if len(template) >= 8 else 0
    rc = central.force_rc or (0, 0)
    conn.log("central_attributes", client_ccsid=client_ccsid, ccsid=central.ccsid, primary=rc[0], secondary=rc[1])
    reply_template = struct.pack(">HHHHI", 0, rc[0], rc[1], 0, central.ccsid)
    return framing.build(SERVER_ID, 0x2301, reply_template, correlation=header.correlation)
