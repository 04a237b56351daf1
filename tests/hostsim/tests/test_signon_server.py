"""Checks of the simulated host's sign-on server and central server: their
reply layouts, the substitute check and the taking apart of protected
passwords, against the host's own substitute implementation."""

import os
import socket
import struct
import tempfile
import unittest

from hostsim import framing, launcher, services, signon, substitutes


def item(cp, body):
    return struct.pack(">IH", 6 + len(body), cp) + body


def items_of(data):
    found, at = {}, 0
    while at + 6 <= len(data):
        ll, cp = struct.unpack_from(">IH", data, at)
        found[cp] = data[at + 6:at + ll]
        at += ll
    return found


class ProtectionTest(unittest.TestCase):
    def test_des_unprotect_takes_back_what_des_protect_made_of_short_and_long_passwords(self):
        user10, = substitutes._des_fields(b"TQZUSER")
        cs, ss = bytes(range(8)), bytes(range(8, 16))
        for text in (b"SHORT1", b"TENLETTERS"):
            password10, = substitutes._des_fields(text)
            token = substitutes.des_token(user10, password10)
            protected, _, _ = substitutes.des_protect(user10, password10, token, 5, cs, ss)
            self.assertEqual(len(protected), 16 if len(text) > 8 else 8)
            self.assertEqual(substitutes.des_unprotect(user10, protected, token, 5, cs, ss), password10)
            # A different sequence number gives something else back.
            self.assertNotEqual(substitutes.des_unprotect(user10, protected, token, 6, cs, ss), password10)


class SignonServerTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.host = launcher.start(os.path.join(self.dir.name, "log"), ports=[services.MAPPER_PORT, 8470, 8476])
        self.host.security.configure({"level": 2, "users": {"TQZUSER": "Secret12"}})

    def tearDown(self):
        self.host.stop()
        self.host.log.close()
        self.dir.cleanup()

    def exchange(self, sock, request):
        sock.sendall(request)
        return framing.read_stream(sock)

    def attributes(self, sock, client_seed):
        body = item(0x1101, struct.pack(">I", 1)) + item(0x1102, b"\0\x08") + item(0x1103, client_seed)
        reply = self.exchange(sock, framing.build(0xE009, 0x7003, data=body))
        self.assertEqual(struct.unpack(">HH", reply.template), (0, 0))
        return items_of(reply.data)

    def test_attributes_tell_version_level_seed_and_password_level(self):
        with socket.create_connection((self.host.address, 8476), timeout=5) as s:
            found = self.attributes(s, b"C" * 8)
        self.assertEqual(struct.unpack(">I", found[0x1101])[0], 0x070500)
        self.assertEqual(found[0x1119], b"\x02")
        self.assertEqual(len(found[0x1103]), 8)

    def test_get_signon_accepts_the_right_substitute_and_echoes_the_verify_token(self):
        with socket.create_connection((self.host.address, 8476), timeout=5) as s:
            cs = b"C" * 8
            ss = self.attributes(s, cs)[0x1103]
            sub, verify = substitutes.encrypt_password(2, b"TQZUSER", "Secret12", 1, cs, ss)
            body = item(0x1104, "TQZUSER".encode("cp037")) + item(0x1105, sub)
            reply = self.exchange(s, framing.build(0xE009, 0x7004, template=b"\x03", data=body))
            self.assertEqual(struct.unpack(">HH", reply.template), (0, 0))
            found = items_of(reply.data)
            self.assertEqual(found[0x111A], verify)
            self.assertEqual(struct.unpack(">I", found[0x1114])[0], 37)
            bad = item(0x1104, "TQZUSER".encode("cp037")) + item(0x1105, bytes(20))
            reply = self.exchange(s, framing.build(0xE009, 0x7004, template=b"\x03", data=bad))
            self.assertEqual(struct.unpack(">HH", reply.template), (3, 11))

    def test_bad_verify_changes_only_the_chosen_byte_of_either_token(self):
        # (level, encryption type, token code point, token length)
        for level, encryption, cp, size in ((0, 1, 0x110B, 8), (2, 3, 0x111A, 20)):
            self.host.security.configure({"level": level, "users": {"TQZUSER": "Secret12"}})
            for index in (0, size // 2, -1):
                with self.subTest(level=level, index=index):
                    self.host.signon.configure({"misreply": {"0x7004": "bad_verify"}, "verify_byte": index})
                    with socket.create_connection((self.host.address, 8476), timeout=5) as s:
                        cs = b"E" * 8
                        ss = self.attributes(s, cs)[0x1103]
                        secret = signon.client_secret(level, "Secret12")
                        sub, verify = substitutes.encrypt_password(level, b"TQZUSER", secret, 1, cs, ss)
                        body = item(0x1104, "TQZUSER".encode("cp037")) + item(0x1105, sub)
                        reply = self.exchange(s, framing.build(0xE009, 0x7004, template=bytes([encryption]),
                                                               data=body))
                    self.assertEqual(struct.unpack(">HH", reply.template), (0, 0))
                    sent = items_of(reply.data)[cp]
                    self.assertEqual(len(sent), size)
                    changed = [i for i in range(size) if sent[i] != verify[i]]
                    self.assertEqual(changed, [index % size])

    def test_change_password_keeps_the_new_password_only_when_the_old_one_checks_out(self):
        with socket.create_connection((self.host.address, 8476), timeout=5) as s:
            cs = b"D" * 8
            ss = self.attributes(s, cs)[0x1103]
            for old, rc in ((b"NotTheOld", (3, 11)), (b"Secret12", (0, 0))):
                r = substitutes.encrypt_new_password(2, b"TQZUSER", old, b"Brandnew9", 1, cs, ss)
                body = (item(0x1104, "TQZUSER".encode("cp037")) + item(0x1105, r["substitute"]) +
                        item(0x110C, r["protected_old"]) + item(0x110D, r["protected_new"]) +
                        item(0x111C, struct.pack(">I", r["old_length"])) +
                        item(0x111D, struct.pack(">I", r["new_length"])))
                reply = self.exchange(s, framing.build(0xE009, 0x7005, template=b"\x03", data=body))
                self.assertEqual(struct.unpack(">HH", reply.template), rc)
        self.assertEqual(self.host.security.users["TQZUSER"], "Brandnew9")

    def test_central_server_answers_the_attribute_exchange_with_its_ccsid(self):
        self.host.central.configure({"ccsid": 273})
        with socket.create_connection((self.host.address, 8470), timeout=5) as s:
            template = bytes(4) + struct.pack(">II", 13488, 1) + bytes(6)
            reply = self.exchange(s, framing.build(0xE000, 0x1301, template=template))
        self.assertEqual(len(reply.raw), 32)
        self.assertEqual(struct.unpack_from(">HH", reply.raw, 22), (0, 0))
        self.assertEqual(struct.unpack_from(">I", reply.raw, 28)[0], 273)

    def test_a_spoilt_reply_has_the_damage_a_test_asked_for(self):
        reply = framing.build(0xE009, 0xF004, struct.pack(">HH", 0, 0))
        self.assertEqual(len(signon._damage(reply, "short")), 23)
        zero = signon._damage(reply, "zero_ll")
        self.assertEqual(struct.unpack_from(">I", zero, 0)[0], len(zero))
        self.assertEqual(struct.unpack_from(">I", zero, 24)[0], 0)


if __name__ == "__main__":
    unittest.main()
