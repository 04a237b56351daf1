"""The echo service of a connection whose first header names server ID
0xFFFF: a frame with request ID 0x7FFE comes back byte for byte, one with
0x7FFF is dropped. Lengths are checked before anything is read for them."""

from . import framing

SERVER_ID = 0xFFFF
ECHO = 0x7FFE
DROP = 0x7FFF
MAX_FRAME = 16 * 1024 * 1024


def is_echo_connection(head):
    """True when the first 20 bytes of a connection name the echo server."""
    return len(head) >= framing.HEADER_LENGTH and framing.Header.parse(head).server_id == SERVER_ID


def serve(conn, first_head):
    """Answers echo frames until the peer closes; returns the close reason.
    Each frame is logged as an "echo" event: its header, the first byte
    after the header (the filler), whether every filler byte is that one,
    and the last byte."""
    head = first_head
    while True:
        if head is None:
            head = framing.read_exactly(conn.sock, framing.HEADER_LENGTH)
            if head is None:
                return "peer closed"
        header = framing.Header.parse(head)
        if header.length < framing.HEADER_LENGTH or header.length > MAX_FRAME:
            raise framing.FrameError("echo frame length %d outside 20..%d" % (header.length, MAX_FRAME))
        rest = b""
        if header.length > framing.HEADER_LENGTH:
            rest = framing.read_exactly(conn.sock, header.length - framing.HEADER_LENGTH)
            if rest is None:
                raise framing.FrameError("peer closed after the echo header")
        body = rest[:-1]
        conn.log("echo", filler=chr(body[0]) if body else "", uniform=len(set(body)) <= 1,
                 final=chr(rest[-1]) if rest else "", **header.fields())
        if header.server_id != SERVER_ID or header.request_id not in (ECHO, DROP):
            raise framing.FrameError("not an echo frame: server 0x%04X request 0x%04X"
                                     % (header.server_id, header.request_id))
        if header.request_id == ECHO and not conn.send(head + rest):
            return "misbehave " + conn.behaviour.action
        head = None
