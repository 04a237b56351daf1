#!/usr/bin/env python3
"""An application that connects many times through unixODBC, each time
leaving a descriptor of its own (attached to a statement or not) to the
disconnect (desc_left_client.c). The manager frees the driver's connection
in its own SQLDisconnect and says nothing when the driver refuses, so a
descriptor the driver's disconnect left behind would keep the connection,
and both their slots of the driver's handle table, for good: the table
would grow round after round. The driver's handles of the connection and
the descriptor, which the manager's SQLGetInfo tells, say which slots the
driver used."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clients_test  # noqa: E402  (the throwaway ini files and the host)

CLIENT = os.environ["TQZ_DESC_LEFT_CLIENT"]
ROUNDS = 40


def slot(handle):
    """The table slot of a driver handle: (generation << 40) | (slot << 8) | 0x80."""
    return (handle >> 8) & 0xFFFFFFFF


class DescLeftClients(clients_test.ClientsFixture):
    def test_connections_that_leave_a_descriptor_each_keep_the_drivers_table_as_it_was(self):
        out = self.run_client([CLIENT, self.conn_string(), str(ROUNDS)])
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        self.assertIn("done", out.stdout)
        rounds = [[int(n) for n in line.split()[1:]] for line in out.stdout.splitlines() if line.startswith("driver ")]
        self.assertEqual(len(rounds), ROUNDS, out.stdout)
        slots = [slot(h) for r in rounds for h in r]
        # One round lives in a handful of slots (environment, connection,
        # statement and its four descriptors, descriptor), reused round after
        # round within the table's first growth of 33; a connection and a
        # descriptor kept each round would take two more every round.
        self.assertLess(max(slots), 33, slots)


if __name__ == "__main__":
    unittest.main()
