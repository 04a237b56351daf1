#!/usr/bin/env python3
"""The descriptor functions called from C through the library's exported
names (desc_harness.c), on a connection to the simulated host: a descriptor
is made only on an open connection."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "odbc_clients"))
import clients_test  # noqa: E402  (the simulated host and the connection string)

HARNESS = os.environ["TQZ_DESC_HARNESS"]


class DescHarness(clients_test.ClientsFixture):
    def test_descriptor_functions_from_c_on_an_open_connection(self):
        out = self.run_client([HARNESS, clients_test.DRIVER, self.conn_string()])
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        self.assertIn("all passed", out.stdout)


if __name__ == "__main__":
    unittest.main()
