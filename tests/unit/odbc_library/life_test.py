#!/usr/bin/env python3
"""The driver across a process's life, as a program that links none of our
code meets it (life_harness.cpp): unloading it after queries under a
handler's cancels, ending the process while calls and cancels run, forking
while a thread is under a handler's cancels, a handler that cancels fast
or while the host's cancel connections go unanswered, a thread that holds
its environment while the driver is unloaded, the last free and the end
while a cancel waits at a cancel port that accepts nothing, and SQLCancel
in the end. Each scenario runs in a process of its own with a limit; a
process that overstays it is shown with its threads' stacks (gdb) and
killed."""
import os
import re
import signal
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "odbc_clients"))
import clients_test  # noqa: E402  (the simulated host and the connection string)

HARNESS = os.environ["TQZ_LIFE_HARNESS"]
# "address", "thread" or "" (TQZ_SANITIZE, TQZ_SANITIZE_THREAD, neither).
SANITIZER = os.environ.get("TQZ_LIFE_SANITIZER", "")
DATABASE_PORT = 8471
SANITIZER_REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "WARNING: ThreadSanitizer")


def sample(pid):
    """Threads and open descriptors of a running process, or None once it is gone."""
    try:
        with open("/proc/%d/status" % pid, encoding="ascii") as f:
            threads = next(int(line.split()[1]) for line in f if line.startswith("Threads:"))
        return threads, len(os.listdir("/proc/%d/fd" % pid))
    except (OSError, StopIteration):
        return None


class DriverLife(clients_test.ClientsFixture):
    """The scenarios' fixture: the simulated host with a table, and the
    harness run under a limit. CTest runs each class below on its own."""

    def setUp(self):
        super().setUp()
        self.host.command(cmd="database", sql=["CREATE TABLE T (K INTEGER)", "INSERT INTO T VALUES (1), (2), (3)"])

    def env(self):
        # The harness is built with the driver's sanitizer runtime, if any:
        # a second one preloaded would clash with it.
        env = super().env()
        env.pop("LD_PRELOAD", None)
        if SANITIZER == "thread":
            # A child after fork starts the driver's thread, which the
            # runtime allows only when told so.
            env["TSAN_OPTIONS"] = env.get("TSAN_OPTIONS", "halt_on_error=1") + ":die_after_fork=0"
        return env

    def harness(self, *args, **keys):
        return [HARNESS, clients_test.DRIVER, self.conn_string(**keys)] + [str(a) for a in args]

    def finish(self, proc, name, limit):
        """The harness's output once it ends, within `limit` seconds; one
        that overstays is shown with its threads' stacks and killed, and a
        sanitizer's report fails the test."""
        out, err = clients_test.ended_within(self, proc, name, limit)
        for report in SANITIZER_REPORTS:
            self.assertNotIn(report, err, name + "\n" + err[-6000:])
        return out, err

    def run_limited(self, args, limit):
        """Runs the harness to its end within `limit` seconds."""
        proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=self.env())
        out, err = self.finish(proc, " ".join(args[3:]), limit)
        return proc.returncode, out, err

    def signons(self):
        """The sign-ons the host has seen so far (each connection to a
        server signs on in its start-server exchange), read at once: a
        connection still open does not hold the count back."""
        return sum(1 for e in self.host.entries() if e["event"] == "start_server")


    def storm(self, low, high, millis, sql, silent):
        """Queries under a timer's cancels; the highest thread and
        descriptor counts seen during the storm, the sign-ons it cost and
        the harness's own report."""
        # A cancel connection the host leaves unanswered gives up at the
        # login time-out: twenty seconds keep the storm's end well within
        # the killer's two minutes.
        proc = subprocess.Popen(self.harness("storm", low, high, millis, sql, LOGINTIMEOUT="20"),
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                env=self.env())
        killer = threading.Timer(120, proc.kill)
        killer.start()
        self.addCleanup(killer.cancel)
        try:
            self.assertEqual(proc.stdout.readline().strip(), "ready")
            before = sample(proc.pid)
            if silent:
                self.host.command(cmd="blackhole", port=DATABASE_PORT)
            signons = self.signons()
            proc.stdin.write("go\n")
            proc.stdin.flush()
            most = before
            # A reader thread tells when the storm is over.
            report = []
            reader = threading.Thread(target=lambda: report.append(proc.stdout.readline()))
            reader.start()
            while reader.is_alive():
                now = sample(proc.pid)
                if now is not None:
                    most = (max(most[0], now[0]), max(most[1], now[1]))
                time.sleep(0.02)
            signons = self.signons() - signons
            if silent:
                self.host.command(cmd="clear")
            proc.stdin.write("end\n")
            proc.stdin.flush()
            out, err = proc.communicate(timeout=90)
        finally:
            if proc.poll() is None:
                where = clients_test.stacks(proc.pid)
                proc.kill()
                proc.communicate()
                self.fail("the storm hung\n" + where)
        self.assertEqual(proc.returncode, 0, "".join(report) + out + err[-4000:])
        seen = "threads %d -> %d, descriptors %d -> %d, sign-ons %d; %s" % (
            before[0], most[0], before[1], most[1], signons, "".join(report).strip())
        print(seen, file=sys.stderr)
        return before, most, signons, seen

    def silenced(self, scenario, limit):
        """Runs a scenario that says "ready" once connected; the host's
        database port then accepts nothing (a cancel's connection waits until
        its login time-out, a minute here) while the scenario goes on. Its
        status and output, within `limit` seconds."""
        args = [HARNESS, clients_test.DRIVER, self.conn_string(LOGINTIMEOUT="60", TIMEOUT="60"), scenario]
        proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                env=self.env())
        killer = threading.Timer(limit + 60, proc.kill)
        killer.start()
        self.addCleanup(killer.cancel)
        try:
            self.assertEqual(proc.stdout.readline().strip(), "ready")
            self.host.command(cmd="blackhole", port=DATABASE_PORT)
            proc.stdin.write("go\n")
            proc.stdin.flush()
            out, err = self.finish(proc, scenario, limit)
        finally:
            self.host.command(cmd="clear")
            if proc.poll() is None:
                proc.kill()
                proc.communicate()
        return proc.returncode, out, err


class Unloads(DriverLife):
    """The driver unloaded: by the program, by a driver manager, while a
    thread still holds its environment; what an unload frees."""

    def test_unloading_after_queries_under_a_handlers_cancels_ends_with_the_programs_threads(self):
        code, out, err = self.run_limited(self.harness("unload", 25), 240)
        self.assertEqual(code, 0, out + err[-4000:])
        self.assertIn("ok", out)

    def test_a_driver_manager_that_unloads_the_driver_at_each_disconnect_never_waits_for_its_threads(self):
        # unixODBC unloads a driver once its last connection goes when the
        # driver's section says so.
        with open(os.path.join(self.dir, "odbcinst.ini"), "a", encoding="utf-8") as f:
            f.write("DontDLClose = 0\n")
        args = [HARNESS, "libodbc.so.2", self.conn_string(), "dm-unload", 8, clients_test.DRIVER]
        code, out, err = self.run_limited([str(a) for a in args], 240)
        self.assertEqual(code, 0, out + err[-4000:])

    def test_unloading_the_driver_frees_what_its_load_made(self):
        # Loaded and unloaded by the program, the first rounds under a
        # handler's cancels: on the program's main thread, whose thread-local
        # objects keep the core library loaded, and each round on a thread of
        # its own, so that the core library is unloaded too; then through a
        # driver manager that unloads the driver at each last disconnect.
        with open(os.path.join(self.dir, "odbcinst.ini"), "a", encoding="utf-8") as f:
            f.write("DontDLClose = 0\n")
        for args in (self.harness("unload-heap", 150, 5, 0), self.harness("unload-heap", 150, 5, 1),
                     [HARNESS, "libodbc.so.2", self.conn_string(), "dm-unload-heap", 150, 0]):
            code, out, err = self.run_limited([str(a) for a in args], 300)
            self.assertEqual(code, 0, out + err[-4000:])
            self.assertIn("ok", out)

    def test_a_thread_holding_the_environment_while_the_driver_is_unloaded_works_on_and_frees_it(self):
        for _ in range(4):
            code, out, err = self.run_limited(self.harness("unload-held", 1000), 120)
            self.assertEqual(code, 0, "status %d\n%s%s" % (code, out, err[-4000:]))
            self.assertTrue(out.startswith("ok"), out)
            print(out.strip(), file=sys.stderr)
            # The harness let one HY008 after the handler's last cancel pass
            # as the host's late cancel: the host must have ended exactly as
            # many requests with a cancel since (a reply of -952), so an
            # HY008 the driver made up, or a cancelled request it answered
            # as done, fails here.
            seen = dict(item.split("=", 1) for item in out.split()[1:])
            stopped = float(seen["cancels-stopped"])
            ended = [e for e in self.host.entries() if e["event"] == "reply" and e["time"] > stopped
                     and e.get("error_class") == 1 and e.get("return_code") == -952]
            self.assertEqual(len(ended), int(seen["late-cancels"]), "%s\n%s" % (out, ended))


class Storms(DriverLife):
    """A handler that cancels fast, or while the host's cancel connections
    go unanswered; signals sent to the whole process."""

    def test_a_handler_cancelling_while_the_hosts_cancel_connections_go_unanswered_stays_bounded(self):
        before, most, signons, report = self.storm(
            25000, 25001, 4000, "SELECT K FROM T WHERE TQZ_SLEEP(500) = 0 ORDER BY K", silent=True)
        self.assertLessEqual(most[0] - before[0], 4, report)
        self.assertLessEqual(most[1] - before[1], 6, report)

    def test_a_handler_cancelling_every_few_microseconds_over_queries_stays_bounded(self):
        before, most, signons, report = self.storm(20, 200, 3000, "SELECT K FROM T ORDER BY K", silent=False)
        self.assertLessEqual(most[0] - before[0], 4, report)
        self.assertLessEqual(most[1] - before[1], 8, report)
        # A cancel signs on only to send the host its cancel, when the
        # request it ends is at the host: a small share of the cancels, a
        # larger number the faster the build runs the queries. One sign-on
        # for each cancel is what this guards against.
        cancels = int(re.search(r"cancels=(\d+)", report).group(1))
        self.assertLessEqual(signons, max(400, cancels // 10), report)

    def test_a_signal_sent_to_the_process_never_runs_on_a_thread_of_the_drivers(self):
        code, out, err = self.run_limited(self.harness("process-signal"), 120)
        self.assertEqual(code, 0, out + err[-4000:])


class Ends(DriverLife):
    """The process's end, a fork, and the last free while the driver's own
    threads are under way."""

    def test_a_process_that_ends_while_calls_and_a_handlers_cancels_run_ends_with_its_own_status(self):
        for scenario, millis in (("exit-thread", 60), ("exit-thread", 150), ("exit-main", 80), ("exit-main", 200)):
            for _ in range(3):
                code, out, err = self.run_limited(self.harness(scenario, millis), 120)
                self.assertEqual(code, 0, "%s %d: status %d\n%s%s" % (scenario, millis, code, out, err[-4000:]))

    # The sanitizers of this compiler take no lock of the program's heap
    # (nor of their own record of its blocks) across a fork: a child can
    # find one held by a thread of the parent's and hang inside the
    # runtime, whatever the program does. The address
    # sanitizer's build skips the scenario; in the thread sanitizer's, the
    # harness tells such a child apart by its stacks ("runtime=N") and
    # only the others count as hung. A plain build allows none.
    @unittest.skipIf(SANITIZER == "address", "the address sanitizer's allocator is not fork-safe")
    def test_children_forked_while_a_thread_is_under_a_handlers_cancels_connect_and_query(self):
        code, out, err = self.run_limited(self.harness("fork", 16), 240)
        self.assertEqual(code, 0, out + err[-4000:])
        runtime = int(re.search(r"runtime=(\d+)", out).group(1))
        if SANITIZER == "":
            self.assertEqual(runtime, 0, out)
        elif runtime:
            print("children hung in the sanitizer's own state: %d" % runtime, file=sys.stderr)

    def test_the_last_environment_freed_while_a_noted_cancel_waits_for_the_cancel_port_ends_at_once(self):
        code, out, err = self.silenced("free-stuck", 120)
        self.assertEqual(code, 0, out + err[-4000:])
        print(out.strip(), file=sys.stderr)
        took = dict(item.split("=") for item in out.split()[1:])
        # The cancel's connection would wait for its login time-out, a minute.
        self.assertLess(int(took["unload-ms"]), 15000, out)

    def test_a_process_that_ends_while_noted_cancels_are_stuck_ends_with_its_own_status(self):
        # The end waits two seconds at most; the close the second cancel
        # waits for would be over in a minute.
        code, out, err = self.silenced("exit-stuck", 30)
        self.assertEqual(code, 7, out + err[-4000:])
        self.assertIn("ok exiting", out)

    def test_sqlcancel_in_the_processs_end_answers_as_a_cancel_of_an_idle_statement_does(self):
        code, out, err = self.run_limited(self.harness("end-cancel"), 60)
        self.assertEqual(code, 0, out + err[-4000:])
        self.assertIn("ok idle=0 freed=-2 busy=-1", out)


if __name__ == "__main__":
    unittest.main()
