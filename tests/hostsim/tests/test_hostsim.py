"""Checks of the simulated host itself: its framing core, the server mapper,
requests in flight and the misbehaviour controls."""

import json
import os
import socket
import struct
import tempfile
import time
import unittest

from hostsim import framing, launcher, services


def recv_exactly(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            break
        data += chunk
    return data


class FramingTest(unittest.TestCase):
    def test_header_round_trips_with_the_correlation_bytes_as_given(self):
        raw = framing.build(0xE004, 0x1F01, template=b"T" * 6, data=b"abc", correlation=b"\x04\x03\x02\x01",
                            header_id=0x10, instance=7)
        self.assertEqual(raw[:20], struct.pack(">IHHI", 29, 0x10, 0xE004, 7) + b"\x04\x03\x02\x01" +
                         struct.pack(">HH", 6, 0x1F01))
        stream = framing.parse(raw)
        self.assertEqual(stream.header.correlation, b"\x04\x03\x02\x01")
        self.assertEqual(stream.template, b"T" * 6)
        self.assertEqual(stream.data, b"abc")

    def test_parse_refuses_a_length_that_is_not_what_is_there_and_a_template_past_the_end(self):
        raw = framing.build(0xE004, 1, data=b"xy")
        with self.assertRaises(framing.FrameError):
            framing.parse(raw + b"z")
        bad = bytearray(raw)
        bad[16:18] = struct.pack(">H", 3)
        with self.assertRaises(framing.FrameError):
            framing.parse(bytes(bad))
        with self.assertRaises(framing.FrameError):
            framing.parse(raw[:19])

    def test_read_stream_checks_the_declared_length_before_reading(self):
        for length in (0, 19, framing.MAX_STREAM_LENGTH + 1):
            a, b = socket.socketpair()
            with a, b:
                a.sendall(struct.pack(">IHHI4sHH", length, 0, 0, 0, b"\0" * 4, 0, 0))
                with self.assertRaises(framing.FrameError):
                    framing.read_stream(b)

    def test_read_stream_assembles_a_stream_sent_in_pieces_and_sees_a_close_between_streams(self):
        raw = framing.build(0xE000, 2, data=b"0123456789")
        a, b = socket.socketpair()
        with a, b:
            for i in range(len(raw)):
                a.sendall(raw[i:i + 1])
            a.shutdown(socket.SHUT_WR)
            self.assertEqual(framing.read_stream(b).raw, raw)
            self.assertIsNone(framing.read_stream(b))


class HostTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.log_path = os.path.join(self.dir.name, "requests.log")
        self.host = launcher.start(self.log_path, ports=[services.MAPPER_PORT, 8471])

    def tearDown(self):
        self.host.stop()
        self.host.log.close()
        self.dir.cleanup()

    def log(self, event):
        with open(self.log_path, encoding="utf-8") as f:
            return [e for e in map(json.loads, f) if e["event"] == event]

    def wait_for(self, event, count):
        for _ in range(400):
            found = self.log(event)
            if len(found) >= count:
                return found
            time.sleep(0.01)
        return self.log(event)

    def connect(self, port):
        return socket.create_connection((self.host.address, port), timeout=5)

    def test_mapper_answers_plus_and_the_big_endian_port_and_minus_for_an_unknown_name(self):
        for name, reply in ((b"velk-database\0", b"+\x00\x00\x21\x17"), (b"velk-signon-s\0", b"+" + struct.pack(">I", 9476)),
                            (b"nothing\0", b"-\x00\x00\x00\x00")):
            with self.connect(449) as s:
                s.sendall(name)
                self.assertEqual(recv_exactly(s, 6), reply)

    def test_mapper_refuses_a_name_without_end(self):
        with self.connect(449) as s:
            s.sendall(b"x" * 100)
            try:
                got = recv_exactly(s, 5)
            except ConnectionResetError:  # closed with our bytes unread
                got = b""
            self.assertEqual(got, b"")
        self.assertEqual(len(self.wait_for("frame_error", 1)), 1)

    def test_requests_in_flight_are_answered_each_with_its_own_correlation(self):
        requests = [framing.build(0xE007, 0x100 + i, data=bytes([i]) * i, correlation=struct.pack("<I", 1000 + i))
                    for i in range(4)]
        with self.connect(8471) as s:
            s.sendall(b"".join(requests))
            replies = [framing.read_stream(s) for _ in requests]
        self.assertEqual([r.raw for r in replies], requests)
        logged = self.wait_for("request", 4)
        self.assertEqual([e["correlation"] for e in logged], [struct.pack("<I", 1000 + i).hex() for i in range(4)])

    def test_reverse_answers_a_batch_last_first(self):
        self.host.behaviours.arm(8471, "reverse", batch=3)
        requests = [framing.build(0xE007, i, correlation=struct.pack(">I", i)) for i in range(3)]
        with self.connect(8471) as s:
            s.sendall(b"".join(requests))
            got = [framing.read_stream(s).header.request_id for _ in requests]
        self.assertEqual(got, [2, 1, 0])

    def echo_frame(self, size, request_id):
        body = b""
        if size > 20:
            body = bytes([ord("A") + size % 26]) * (size - 21) + b"#"
        return struct.pack(">IHHI4sHH", size, 0, 0xFFFF, 0, b"\0" * 4, 0, request_id) + body

    def test_echo_connection_returns_7ffe_frames_byte_for_byte_and_drops_7fff(self):
        frames = [self.echo_frame(20, 0x7FFE), self.echo_frame(21, 0x7FFF), self.echo_frame(300, 0x7FFE)]
        with self.connect(8471) as s:
            s.sendall(b"".join(frames))
            got = recv_exactly(s, 20 + 300)
            s.settimeout(0.3)
            with self.assertRaises(socket.timeout):
                s.recv(1)
        self.assertEqual(got, frames[0] + frames[2])
        logged = self.wait_for("echo", 3)
        self.assertEqual([(e["length"], e["request_id"], e["filler"], e["final"]) for e in logged],
                         [(20, 0x7FFE, "", ""), (21, 0x7FFF, "", "#"), (300, 0x7FFE, chr(ord("A") + 300 % 26), "#")])
        self.assertTrue(all(e["uniform"] for e in logged))

    def test_echo_connection_refuses_a_length_outside_its_bounds_and_another_request(self):
        for bad in (struct.pack(">IHHI4sHH", 19, 0, 0xFFFF, 0, b"\0" * 4, 0, 0x7FFE),
                    self.echo_frame(20, 0x7FFE) + struct.pack(">IHHI4sHH", 16 * 1024 * 1024 + 1, 0, 0xFFFF, 0,
                                                              b"\0" * 4, 0, 0x7FFE),
                    self.echo_frame(20, 0x7FFE) + self.echo_frame(20, 0x1234)):
            before = len(self.log("frame_error"))
            with self.connect(8471) as s:
                s.sendall(bad)
                s.settimeout(5)
                try:
                    while s.recv(4096):
                        pass
                except ConnectionResetError:
                    pass
            self.assertEqual(len(self.wait_for("frame_error", before + 1)), before + 1)

    def test_length_below_the_header_ends_the_connection(self):
        with self.connect(8471) as s:
            s.sendall(struct.pack(">IHHI4sHH", 10, 0, 0xE007, 0, b"\0" * 4, 0, 0))
            try:
                got = recv_exactly(s, 1)
            except ConnectionResetError:
                got = b""
            self.assertEqual(got, b"")
        self.assertEqual(len(self.wait_for("frame_error", 1)), 1)

    def test_stall_after_header_sends_twenty_bytes_and_then_nothing(self):
        self.host.behaviours.arm(8471, "stall_after_header")
        with self.connect(8471) as s:
            s.sendall(framing.build(0xE007, 1, data=b"x" * 30))
            self.assertEqual(len(recv_exactly(s, 20)), 20)
            s.settimeout(0.3)
            with self.assertRaises(socket.timeout):
                s.recv(1)

    def test_no_read_after_answers_that_many_requests_then_reads_no_more(self):
        self.host.behaviours.arm(8471, "no_read", after=1)
        with self.connect(8471) as s:
            first = framing.build(0xE007, 1, data=b"x" * 30)
            s.sendall(first)
            self.assertEqual(recv_exactly(s, len(first)), first)
            s.sendall(framing.build(0xE007, 2))
            s.settimeout(0.3)
            with self.assertRaises(socket.timeout):
                s.recv(1)
        self.assertEqual([e["request_id"] for e in self.log("request")], [1])

    def test_silence_stops_an_open_connection_answering_until_cleared(self):
        request = framing.build(0xE007, 1)
        with self.connect(8471) as s:
            s.sendall(request)
            self.assertEqual(recv_exactly(s, len(request)), request)
            self.host.silenced.add(8471)
            s.sendall(request)
            s.settimeout(0.3)
            with self.assertRaises(socket.timeout):
                s.recv(1)
            self.host.silenced.clear()
            s.settimeout(5)
            s.sendall(request)
            self.assertEqual(recv_exactly(s, len(request)), request)

    def test_armed_behaviour_applies_to_its_count_of_connections_only(self):
        self.host.behaviours.arm(8471, "close", count=2)
        for expect_echo in (False, False, True):
            with self.connect(8471) as s:
                raw = framing.build(0xE007, 5)
                try:
                    s.sendall(raw)
                    got = recv_exactly(s, len(raw))
                except ConnectionResetError:
                    got = b""
                self.assertEqual(got == raw, expect_echo)

    def test_refused_port_refuses_and_restored_port_serves_again(self):
        self.host.refuse(8471)
        with self.assertRaises(ConnectionRefusedError):
            self.connect(8471)
        self.host.restore(8471)
        with self.connect(8471) as s:
            s.sendall(framing.build(0xE007, 1))
            self.assertEqual(len(framing.read_stream(s).raw), 20)


class RequiredPortsTest(unittest.TestCase):
    """A port the host takes only when free (telnet, DDM) can be required:
    an address where another program holds it is passed over, so a test of
    that port does not depend on what else runs on the machine."""

    def test_an_address_where_a_required_port_is_taken_is_passed_over(self):
        port = 446
        blocker = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.addCleanup(blocker.close)
        blocked = None
        for address in launcher.candidates(os.getpid()):
            try:
                blocker.bind((address, port))
            except OSError:
                continue  # held already: passed over all the same
            blocker.listen(1)
            blocked = address
            break
        with tempfile.TemporaryDirectory() as folder:
            log = os.path.join(folder, "requests.log")
            host = launcher.start(log, ports=[services.MAPPER_PORT, 8471], required=[port])
            try:
                self.assertNotEqual(host.address, blocked)
                self.assertIn(port, host.ports())
            finally:
                host.stop()
                host.log.close()
            # Held to that one address, the host cannot start.
            with self.assertRaises(OSError):
                launcher.start(log, address=blocked, ports=[services.MAPPER_PORT, 8471], required=[port])


if __name__ == "__main__":
    unittest.main()
