"""The 20-byte header that begins every data stream to and from a host
server, and the reading of whole data streams from a connection.

Header, big-endian except the correlation ID: total length (4, the header
included), header ID (2), server ID (2), instance (4), correlation ID (4,
written in the requester's own byte order and echoed unchanged, so it is
kept as raw bytes here), template length (2), request or reply ID (2).
"""

import struct

HEADER_LENGTH = 20
# A data stream longer than this is taken as a broken length, not allocated.
MAX_STREAM_LENGTH = 64 * 1024 * 1024

_HEADER = struct.Struct(">IHHI4sHH")


class FrameError(Exception):
    """The bytes on the connection are not a well-formed data stream."""


class Header:
    __slots__ = ("length", "header_id", "server_id", "instance", "correlation",
                 "template_length", "request_id")

    def __init__(self, length=HEADER_LENGTH, header_id=0, server_id=0, instance=0,
                 correlation=b"\0\0\0\0", template_length=0, request_id=0):
        self.length = length
        self.header_id = header_id
        self.server_id = server_id
        self.instance = instance
        self.correlation = bytes(correlation)
        self.template_length = template_length
        self.request_id = request_id

    @classmethod
    def parse(cls, data):
        if len(data) < HEADER_LENGTH:
            raise FrameError("header needs %d bytes, got %d" % (HEADER_LENGTH, len(data)))
        return cls(*_HEADER.unpack_from(data, 0))

    def pack(self):
        if len(self.correlation) != 4:
            raise ValueError("correlation ID must be 4 bytes")
        return _HEADER.pack(self.length, self.header_id, self.server_id, self.instance,
                            self.correlation, self.template_length, self.request_id)

    def fields(self):
        """Flat fields for the request log."""
        return {
            "length": self.length,
            "header_id": self.header_id,
            "server_id": self.server_id,
            "instance": self.instance,
            "correlation": self.correlation.hex(),
            "template_length": self.template_length,
            "request_id": self.request_id,
        }


class DataStream:
    """One whole data stream: header, template and what follows."""

    __slots__ = ("header", "template", "data", "raw")

    def __init__(self, header, template, data, raw):
        self.header = header
        self.template = template
        self.data = data
        self.raw = raw


def build(server_id, request_id, template=b"", data=b"", correlation=b"\0\0\0\0",
          header_id=0, instance=0):
    """A data stream in its wire form."""
    total = HEADER_LENGTH + len(template) + len(data)
    header = Header(total, header_id, server_id, instance, correlation, len(template), request_id)
    return header.pack() + bytes(template) + bytes(data)


def parse(raw):
    """Splits the bytes of exactly one data stream; the declared length must
    be what is there and the template must fit."""
    header = Header.parse(raw)
    if header.length != len(raw):
        raise FrameError("declared length %d, have %d" % (header.length, len(raw)))
    end = HEADER_LENGTH + header.template_length
    if end > len(raw):
        raise FrameError("template length %d runs past the stream" % header.template_length)
    return DataStream(header, raw[HEADER_LENGTH:end], raw[end:], raw)


def read_exactly(sock, count):
    """count bytes, or None when the peer closed before the first byte; a
    close in the middle is a FrameError."""
    chunks = []
    have = 0
    while have < count:
        chunk = sock.recv(count - have)
        if not chunk:
            if have == 0:
                return None
            raise FrameError("peer closed after %d of %d bytes" % (have, count))
        chunks.append(chunk)
        have += len(chunk)
    return b"".join(chunks)


def read_stream(sock, max_length=MAX_STREAM_LENGTH, first_head=None):
    """The next whole data stream from the socket, or None at an orderly
    close between streams. The declared length is checked before anything
    is read or allocated for it. first_head: the stream's header when the
    caller has read it already."""
    head = first_head if first_head is not None else read_exactly(sock, HEADER_LENGTH)
    if head is None:
        return None
    header = Header.parse(head)
    if header.length < HEADER_LENGTH:
        raise FrameError("declared length %d is below the header" % header.length)
    if header.length > max_length:
        raise FrameError("declared length %d is above the limit %d" % (header.length, max_length))
    rest = read_exactly(sock, header.length - HEADER_LENGTH) if header.length > HEADER_LENGTH else b""
    if rest is None:
        raise FrameError("peer closed after the header")
    return parse(head + rest)
