"""The simulated host: a listener per service port on one address, a thread
per connection, one framing core and one request log for every server.

A server is a handler registered for a server ID (the 20-byte header's) or a
port: handler(conn, stream) returns the reply data stream(s) as bytes (or a
list of them), or None for no reply. Without a handler a plain listener
echoes each data stream as it came, correlation ID included.
"""

import socket
import struct
import threading
import time

from . import behaviours as bh
from . import central
from . import dbserver
from . import echo
from . import framing
from . import jobs
from . import services
from . import sqlsession
from . import signon
from . import startserver

_MAX_MAPPER_NAME = 64


class Connection:
    """One accepted connection, as handlers see it."""

    def __init__(self, host, sock, port, conn_id, peer, behaviour):
        self.host = host
        self.sock = sock
        self.port = port
        self.id = conn_id
        self.peer = peer
        self.behaviour = behaviour
        self.state = {}  # handlers keep per-connection state here
        self._replied = 0

    def log(self, event, **fields):
        return self.host.log.write(event, conn=self.id, port=self.port, **fields)

    def hold(self):
        """Keeps the connection open, unanswered, until the host stops."""
        self.host.stopping.wait()

    def send(self, data):
        """Sends one reply, shaped by the connection's behaviour. False when
        the connection is to end now."""
        if self.port in self.host.silenced:
            return True
        b = self.behaviour
        # "after": that many replies go out untouched before the action applies.
        after = int(b.get("after", 0))
        first = self._replied == after
        self._replied += 1
        if self._replied <= after:
            self.sock.sendall(data)
            if b.action == "no_read" and self._replied == after:
                # The host stops reading once its "after" replies are out.
                self.log("misbehave", action="no_read", sent=len(data), of=len(data))
                self.hold()
                return False
            return True
        if b.action == "bad_length" and first:
            data = struct.pack(">I", int(b.get("value", 0)) & 0xFFFFFFFF) + data[4:]
            self.sock.sendall(data)
            self.log("misbehave", action="bad_length", sent=len(data), of=len(data))
            return True
        if b.action == "bad_correlation" and first:
            data = data[:12] + bytes.fromhex(b.get("value", "deadbeef")) + data[16:]
            self.sock.sendall(data)
            self.log("misbehave", action="bad_correlation", sent=len(data), of=len(data))
            return True
        if b.action == "silent":
            return True
        if b.action == "close_mid_reply" and first:
            self.sock.sendall(data[: len(data) // 2])
            self.log("misbehave", action="close_mid_reply", sent=len(data) // 2, of=len(data))
            return False
        if b.action == "stall_after_header" and first:
            self.sock.sendall(data[: framing.HEADER_LENGTH])
            self.log("misbehave", action="stall_after_header", sent=framing.HEADER_LENGTH, of=len(data))
            self.hold()
            return False
        if b.action == "split":
            self._send_split(data)
            return True
        self.sock.sendall(data)
        return True

    def _send_split(self, data):
        sizes = list(self.behaviour.get("segments", [1])) or [1]
        delay = self.behaviour.get("delay_ms", 0) / 1000.0
        at = 0
        pieces = 0
        while at < len(data):
            size = max(1, sizes[min(pieces, len(sizes) - 1)])
            self.sock.sendall(data[at:at + size])
            at += size
            pieces += 1
            if delay and at < len(data):
                time.sleep(delay)
        self.log("misbehave", action="split", pieces=pieces, of=len(data))


class Host:
    def __init__(self, address, log):
        self.address = address
        self.log = log
        self.behaviours = bh.Behaviours()
        self.handlers = {}
        self.stopping = threading.Event()
        self.silenced = set()  # ports whose connections, open or new, answer nothing
        self._listeners = {}
        self._blackholes = {}
        self._lock = threading.Lock()
        self._next_conn = 0
        self._threads = []
        self.security = startserver.Security()
        self.signon = signon.Signon()
        self.central = central.Central()
        self.register(signon.SERVER_ID, signon.handle)
        self.register(central.SERVER_ID, central.handle)
        self.database = dbserver.Database()
        self.register(dbserver.SERVER_ID, self.database.handle)
        self.tls = {}  # port -> ssl.SSLContext of a TLS listener

    # ---- listeners

    def open(self, ports, essential=services.ESSENTIAL_PORTS):
        """Binds a listener on every port; OSError when an essential one
        cannot be had (the caller tries another address)."""
        for port in ports:
            try:
                self._listen(port)
            except OSError:
                if port in essential:
                    self.close_listeners()
                    raise
                self.log.write("skipped", port=port, reason="port in use")

    def _listen(self, port, backlog=128):
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            sock.bind((self.address, port))
            sock.listen(backlog)
        except OSError:
            sock.close()
            raise
        with self._lock:
            self._listeners[port] = sock
        t = threading.Thread(target=self._accept_loop, args=(sock, port), daemon=True)
        t.start()
        return sock

    def listen_tls(self, port, cert, key, max_version=None):
        """A TLS listener on the port with the given certificate chain and
        key; max_version "TLSv1.1" makes it speak TLS 1.1 at most."""
        import ssl
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        if max_version == "TLSv1.1":
            context.set_ciphers("DEFAULT:@SECLEVEL=0")
            context.minimum_version = ssl.TLSVersion.TLSv1
            context.maximum_version = ssl.TLSVersion.TLSv1_1
        self.tls[port] = context
        with self._lock:
            listening = port in self._listeners
        if not listening:
            self._listen(port)
        self.log.write("listener", port=port, state="tls", max_version=max_version or "")

    def ports(self):
        with self._lock:
            return sorted(self._listeners)

    def refuse(self, port):
        """Closes the port's listener: connects get refused."""
        with self._lock:
            sock = self._listeners.pop(port, None)
            hole = self._blackholes.pop(port, None)
        for s in [sock] + (hole or []):
            if s is not None:
                _close_listener(s)
        self.log.write("listener", port=port, state="refused")

    def restore(self, port):
        self.refuse(port)
        self._listen(port)
        self.log.write("listener", port=port, state="listening")

    def blackhole(self, port):
        """A listener that never accepts and whose queue is full: a connect
        gets no answer at all, so the client's connect time-out runs out."""
        self.refuse(port)
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.bind((self.address, port))
        sock.listen(0)
        kept = [sock]
        # With a backlog of 0 one finished connection fills the queue; later
        # SYNs are dropped.
        for _ in range(2):
            filler = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            filler.setblocking(False)
            try:
                filler.connect((self.address, port))
            except BlockingIOError:
                pass
            kept.append(filler)
            time.sleep(0.05)
        with self._lock:
            self._blackholes[port] = kept
        self.log.write("listener", port=port, state="blackhole")

    def close_listeners(self):
        with self._lock:
            socks = list(self._listeners.values())
            for hole in self._blackholes.values():
                socks.extend(hole)
            self._listeners.clear()
            self._blackholes.clear()
        for s in socks:
            _close_listener(s)

    def stop(self):
        self.stopping.set()
        self.close_listeners()

    def _accept_loop(self, listener, port):
        while not self.stopping.is_set():
            try:
                sock, peer = listener.accept()
            except OSError:
                return
            with self._lock:
                self._next_conn += 1
                conn_id = self._next_conn
            behaviour = self.behaviours.take(port)
            conn = Connection(self, sock, port, conn_id, peer, behaviour)
            t = threading.Thread(target=self._serve, args=(conn,), daemon=True)
            t.start()

    # ---- connections

    def register(self, key, handler, request_id=None):
        """key: a server ID of the header, or a port; with a request ID the
        handler takes only that request of the server."""
        self.handlers[key if request_id is None else (key, request_id)] = handler

    def handler_for(self, conn, header):
        return (self.handlers.get((header.server_id, header.request_id)) or
                self.handlers.get(header.server_id) or self.handlers.get(conn.port))

    def _serve(self, conn):
        jobs.set_current(conn)
        sock = conn.sock
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        context = self.tls.get(conn.port)
        if context is not None:
            try:
                sock = context.wrap_socket(sock, server_side=True)
            except (OSError, ValueError) as e:
                conn.log("tls_refused", reason=str(e))
                try:
                    conn.sock.close()
                except OSError:
                    pass
                conn.log("close", reason="tls handshake failed")
                return
            conn.sock = sock
            conn.log("tls", version=sock.version() or "")
        service = services.service_for_port(conn.port)
        conn.log("accept", peer="%s:%d" % conn.peer[:2], action=conn.behaviour.action,
                 service=service.label if service else ("mapper" if conn.port == services.MAPPER_PORT else ""))
        try:
            action = conn.behaviour.action
            if action == "close":
                reason = "misbehave close"
            elif action == "no_read" and not int(conn.behaviour.get("after", 0)):
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                conn.hold()
                reason = "host stopped"
            elif action == "sink":
                reason = self._sink(conn)
            elif conn.port == services.MAPPER_PORT:
                reason = self._mapper(conn)
            else:
                reason = self._frames(conn)
        except framing.FrameError as e:
            conn.log("frame_error", reason=str(e))
            reason = "frame error"
        except OSError as e:
            reason = "socket error: %s" % e
        finally:
            try:
                sock.close()
            except OSError:
                pass
            # A job that ends rolls back what it left uncommitted.
            sqlsession.close(conn)
            jobs.release(conn)
        conn.log("close", reason=reason)

    def _sink(self, conn):
        while True:
            chunk = conn.sock.recv(1 << 20)
            if not chunk:
                return "peer closed"
            conn.log("chunk", size=len(chunk), bytes=chunk)

    def _frames(self, conn):
        held = []
        batch = int(conn.behaviour.get("batch", 2)) if conn.behaviour.action == "reverse" else 0
        first = framing.read_exactly(conn.sock, framing.HEADER_LENGTH)
        if first is None:
            return "peer closed"
        if echo.is_echo_connection(first):
            return echo.serve(conn, first)
        while True:
            stream = framing.read_stream(conn.sock, first_head=first)
            first = None
            if stream is None:
                return "peer closed"
            # The replay mode measures the client: its requests are not logged.
            if not (self.database.replay and stream.header.server_id == dbserver.SERVER_ID):
                conn.log("request", template=stream.template, data=stream.data, **stream.header.fields())
            if startserver.end_template(conn, stream):
                continue
            replies = startserver.handle(conn, stream, self.security)
            if replies is not None:
                # The start-server exchange is answered at once, whatever the
                # connection's batching.
                if not conn.send(replies):
                    return "misbehave " + conn.behaviour.action
                continue
            if replies is None:
                handler = self.handler_for(conn, stream.header)
                replies = handler(conn, stream) if handler else stream.raw
            if replies is None:
                continue
            if isinstance(replies, (bytes, bytearray)):
                replies = [bytes(replies)]
            if batch:
                held.extend(replies)
                if len(held) < batch:
                    continue
                replies, held = list(reversed(held)), []
            for reply in replies:
                if not conn.send(reply):
                    return "misbehave " + conn.behaviour.action

    def _mapper(self, conn):
        name = b""
        while not name.endswith(b"\0"):
            chunk = conn.sock.recv(1)
            if not chunk:
                conn.log("mapper", name=name.decode("latin-1"), reply=b"", note="closed before NUL")
                return "peer closed"
            name += chunk
            if len(name) > _MAX_MAPPER_NAME:
                raise framing.FrameError("service name longer than %d bytes" % _MAX_MAPPER_NAME)
        text = name[:-1].decode("latin-1")
        port = services.port_for_name(text)
        b = conn.behaviour
        if b.action == "mapper_port":
            port = int(b.get("value", 0))
        if port is None:
            reply = b"-" + struct.pack(">I", 0)
        elif b.action == "not_plus":
            reply = b"-" + struct.pack(">I", port)
        else:
            reply = b"+" + struct.pack(">I", port & 0xFFFFFFFF)
        if b.action == "short":
            reply = reply[: int(b.get("length", 3))]
        conn.log("mapper", name=text, reply=reply)
        if b.action in ("silent", "stall_after_header"):
            conn.hold()
            return "held"
        if b.action == "split":
            conn._send_split(reply)
        else:
            conn.sock.sendall(reply)
        try:
            conn.sock.shutdown(socket.SHUT_WR)
        except OSError:
            pass
        return "answered"


def _close_listener(sock):
    try:
        sock.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    try:
        sock.close()
    except OSError:
        pass
