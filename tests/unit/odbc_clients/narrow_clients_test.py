#!/usr/bin/env python3
"""Narrow text under the process's locale, as services meet it: a small C
application (narrow_client.c) that takes its locale from LANG runs SQL text,
SQL_C_CHAR parameters and SQL_C_CHAR results with 'Café', 'Ü' and '€' under
LANG=C, C.UTF-8 and de_DE.UTF-8, and under LANG=C with the data source's
CCSID set to UTF-8. Every value either goes through byte for byte (what the
host stored is read from its SQLite, and a result's bytes are compared with
Python's encoding of the value) or is refused with 22018 and nothing is
stored; a result the code set cannot hold comes with a warning. Never is a
value stored or returned changed without a word."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clients_test as base  # noqa: E402  (the Host driver and the settings)
from diagnostics_clients_test import install_message_files  # noqa: E402

CLIENT = os.environ["TQZ_NARROW_CLIENT"]
# A VARGRAPHIC column is UTF-16 on the host: it holds every value of the
# table, so what the host stores shows what the driver made of the bytes.
TABLE = "CREATE TABLE U (K INTEGER, G VARGRAPHIC(20))"
VALUES = ["Café", "Ü", "€"]
# The encodings an application may hand over: the process's own (UTF-8 in
# the UTF-8 locales) and the bytes a program written for a Latin-1 or UTF-8
# terminal sends whatever the locale.
ENCODINGS = ["utf-8", "latin-1"]


def hexs(data):
    return data.hex()


def can_encode(value, encoding):
    try:
        value.encode(encoding)
        return True
    except UnicodeEncodeError:
        return False


class NarrowText(base.ClientsFixture):
    @classmethod
    def setUpClass(cls):
        install_message_files()

    def setUp(self):
        super().setUp()
        rows = ["INSERT INTO U VALUES (%d, '%s')" % (100 + i, v) for i, v in enumerate(VALUES)]
        self.host.command(cmd="database", sql=[TABLE] + rows)

    def client(self, lang, commands):
        """Runs the C client under LANG=lang (LC_ALL and LC_CTYPE cleared) over
        the commands (tuples of a command and its byte arguments); a list of
        results, one a command: (rc, [(state, native, text)], value bytes)."""
        # The fixture's environment without its locale: the case's alone.
        env = {k: v for k, v in self.env().items() if not k.startswith("LC_") and k != "LANG"}
        if lang is not None:
            env["LANG"] = lang
        cs = "DSN=TQZDSN;UID=%s;PWD=%s;" % (base.USER, base.PASSWORD)
        lines = "".join("\t".join([c[0]] + [hexs(a) for a in c[1:]]) + "\n" for c in commands)
        out = subprocess.run([CLIENT, cs], input=lines, capture_output=True, text=True, env=env, timeout=180)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        self.assertIn("rc connect 0", out.stdout, out.stdout + out.stderr)
        results = []
        current = None
        for line in out.stdout.splitlines()[1:]:
            parts = line.split(" ")
            if parts[0] == "rc" and parts[1] in ("exec", "param", "fetch", "fetchw", "tables", "prepare"):
                if parts[1] != "param" or current is None or current["command"] != "prepare":
                    current = {"command": parts[1], "rc": int(parts[2]), "diags": [], "value": None}
                    results.append(current)
                else:
                    current["command"], current["rc"] = "param", int(parts[2])
            elif parts[0] == "rc" and current is not None and int(parts[2]) not in (0, 100):
                current["rc"] = int(parts[2])
            elif parts[0] == "diag" and current is not None:
                text = bytes.fromhex(parts[3]) if len(parts) > 3 else b""
                current["diags"].append((parts[1], int(parts[2]), text))
            elif parts[0] == "value" and current is not None:
                current["value"] = bytes.fromhex(parts[1]) if len(parts) > 1 else b""
        self.assertEqual(len(results), len(commands), out.stdout)
        return results

    def stored(self):
        self.host.command(cmd="sqlquery", sql="SELECT K, G FROM U WHERE K < 100 ORDER BY K", tag="q")
        rows = [e for e in self.host.events("sql_query") if e["tag"] == "q"][-1]["rows"]
        return {k: g for k, g in rows}

    def check_table(self, lang, code_set, utf8_dsn=False):
        """The table under one locale. code_set: the Python codec of the
        client's code set (None for ASCII)."""
        self.write_ini(base.DRIVER, **({"CCSID": "1208"} if utf8_dsn else {}))
        commands, cases = [], []
        key = 1
        for value in VALUES:
            for encoding in ENCODINGS:
                data = value.encode(encoding) if can_encode(value, encoding) else None
                if data is None:
                    continue
                commands.append(("exec", b"INSERT INTO U VALUES (%d, '" % key + data + b"')"))
                cases.append(("text", key, value, data))
                key += 1
                commands.append(("param", b"INSERT INTO U VALUES (%d, ?)" % key, data))
                cases.append(("param", key, value, data))
                key += 1
        for i, value in enumerate(VALUES):
            commands.append(("fetch", b"SELECT G FROM U WHERE K = %d" % (100 + i)))
            cases.append(("result", 100 + i, value, None))
        results = self.client(lang, commands)
        stored = self.stored()
        report = []
        for (kind, k, value, data), r in zip(cases, results):
            where = "%s %r as %s under LANG=%s%s: %r" % (kind, value, data, lang, " CCSID=1208" if utf8_dsn else "",
                                                         r)
            if kind == "result":
                want = None
                if code_set is not None and can_encode(value, code_set):
                    want = value.encode(code_set)
                if want is not None:
                    self.assertEqual((r["rc"], r["value"]), (0, want), where)
                else:
                    # The code set cannot hold it: a substitute, with the warning.
                    self.assertEqual(r["rc"], 1, where)
                    self.assertTrue(r["diags"], where)
                    self.assertNotEqual(r["value"], value.encode("utf-8"), where)
                report.append((kind, value, r["rc"]))
                continue
            states = [d[0] for d in r["diags"]]
            if k in stored:
                # Stored: exactly the value, and only where its bytes are
                # the value in the client's code set.
                self.assertEqual(stored[k], value, where)
                self.assertIsNotNone(code_set, where)
                self.assertEqual(data, value.encode(code_set), where)
                self.assertIn(r["rc"], (0, 1), where)
            else:
                self.assertEqual(r["rc"], -1, where)
                self.assertIn("22018", states, where)
            report.append((kind, value, r["rc"]))
        # Nothing else reached the table.
        self.assertLessEqual(set(stored), {c[1] for c in cases if c[0] != "result"})
        return {(kind, value, data): k in stored for (kind, k, value, data) in cases if kind != "result"}

    def test_c_locale_refuses_every_byte_above_ascii_and_stores_nothing_changed(self):
        for lang in (None, "C"):
            with self.subTest(lang=lang):
                done = self.check_table(lang, None)
                self.assertFalse(any(done.values()), done)
                self.host.command(cmd="sqlquery", sql="DELETE FROM U WHERE K < 100", tag="d")

    def test_utf8_locales_store_utf8_text_and_parameters_byte_for_byte(self):
        for lang in ("C.UTF-8", "de_DE.UTF-8"):
            with self.subTest(lang=lang):
                done = self.check_table(lang, "utf-8")
                # Parameters go to the UTF-16 column whole; the statement
                # text goes in the host's CCSID 37, which has no '€'.
                for value in VALUES:
                    self.assertTrue(done[("param", value, value.encode("utf-8"))], (value, done))
                self.assertTrue(done[("text", "Café", "Café".encode("utf-8"))], done)
                self.host.command(cmd="sqlquery", sql="DELETE FROM U WHERE K < 100", tag="d")

    def test_the_data_sources_ccsid_1208_makes_every_narrow_path_utf8_under_lang_c(self):
        done = self.check_table("C", "utf-8", utf8_dsn=True)
        for value in VALUES:
            self.assertTrue(done[("param", value, value.encode("utf-8"))], (value, done))
        self.assertTrue(done[("text", "Café", "Café".encode("utf-8"))], done)

    def test_bytes_that_are_no_character_of_the_code_set_are_named_with_their_offset(self):
        cases = [("C.UTF-8", {}, b"SELECT G FROM U WHERE G = 'caf\xe9'", 30, "UTF-8"),
                 ("C.UTF-8", {}, b"SELECT \x81 FROM U", 7, "UTF-8"),
                 ("C", {}, b"SELECT G FROM U WHERE G = 'caf\xc3\xa9'", 30, "ANSI_X3.4-1968"),
                 ("C", {"CCSID": "1208"}, b"SELECT G FROM U WHERE G = 'caf\xe9'", 30, "CCSID 1208")]
        for lang, dsn, sql, offset, name in cases:
            table = sql[sql.index(b"caf"):-1] if b"caf" in sql else b"\x81"
            with self.subTest(lang=lang, dsn=dsn, sql=sql):
                self.write_ini(base.DRIVER, **dsn)
                r = self.client(lang, [("exec", sql), ("tables", table)])
                for step in r:
                    self.assertEqual(step["rc"], -1, step)
                    state, native, text = step["diags"][0]
                    self.assertEqual((state, native), ("22018", 30289), step)
                    message = text.decode("ascii", "replace")
                    self.assertIn(name, message, step)
                    self.assertNotIn("host CCSID", message, step)
                    # The text itself is never echoed.
                    self.assertNotIn("caf", message, step)
                self.assertIn("offset %d " % offset, r[0]["diags"][0][2].decode("ascii", "replace"), r[0])
        self.assertEqual(self.host.events("sql_request"), [], "nothing was sent")

if __name__ == "__main__":
    unittest.main()
