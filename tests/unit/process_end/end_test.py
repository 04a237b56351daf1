#!/usr/bin/env python3
"""The libraries across every way a process may end while it holds them:
threads converting or querying while main calls exit or returns, exit on
one thread while another loads the driver, calls made from atexit
functions and global destructors, SQLCancel in the end, a second copy of the
core library loaded and unloaded beside the first, a fork beside loads and
unloads, and the unload's moments of the driver's own thread. Each scenario
runs in a process of its own with a limit; one that overstays it is shown
with its threads' stacks (gdb) and killed, and any sanitizer report fails
the test. Scenarios that fail now and then run many rounds: some hundreds in
a plain build, a few dozen in a sanitizer tree; TQZ_END_ROUNDS sets their
count by hand, TQZ_END_SEED the random pauses before the end."""
import glob
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "odbc_clients"))
import clients_test  # noqa: E402  (the simulated host and the connection string)

CORE_PROGRAM = os.environ["TQZ_END_CORE"]
LINKED = os.environ["TQZ_END_DRIVER_LINKED"]
LOADER = os.environ["TQZ_END_LOADER"]
CORE_SO = os.environ["TQZ_CORE_SO"]
# "address", "thread" or "" (TQZ_SANITIZE, TQZ_SANITIZE_THREAD, neither).
SANITIZER = os.environ.get("TQZ_END_SANITIZER", "")
SANITIZER_REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "WARNING: ThreadSanitizer")
ROUNDS = int(os.environ.get("TQZ_END_ROUNDS", "0"))
SEED = int(os.environ.get("TQZ_END_SEED", "0")) or random.randrange(1, 1 << 30)
# Processes of one scenario run at once: a round mostly waits (the host, the
# pause before exit).
AT_ONCE = 2 if SANITIZER else 4

# What a session of odbc_calls.hpp answers when every call went as ODBC says:
# three rows, then SQL_NO_DATA; a connect may bring a warning.
WHOLE_SESSION = {"env": "0", "dbc": "0", "connect": ("0", "1"), "stmt": "0", "exec": "0", "fetch": "0,0,0,100",
                 "rows": "1,2,3", "close": "0", "free-stmt": "0", "disconnect": "0", "free-dbc": "0",
                 "free-env": "0"}
FREES = {"free-stmt": "0", "disconnect": "0", "free-dbc": "0", "free-env": "0"}

TEXT = "שלום ABC 123"


def rounds(plain, sanitized):
    """How many times a scenario that fails now and then is run, each in a
    process of its own (TQZ_END_ROUNDS sets it by hand)."""
    if ROUNDS:
        return ROUNDS
    return runs(plain, sanitized)


def runs(plain, sanitized):
    """How many times a scenario is run again (in one HOME)."""
    return sanitized if SANITIZER else plain


def words(line):
    """The name=value words of a line."""
    return dict(w.split("=", 1) for w in line.split() if "=" in w)


def line_of(out, start):
    """The first line of `out` that starts with `start`, or ''."""
    return next((line for line in out.splitlines() if line.startswith(start)), "")


def store_detail_trace(home, folder):
    """The per-user settings file with the detail trace on, into `folder`,
    in the file's own line format."""
    settings = os.path.join(home, ".TalvexAccess")
    os.makedirs(settings, exist_ok=True)
    with open(os.path.join(settings, "tqz_userprefs.ini"), "w", encoding="utf-8") as f:
        f.write("[TQZ_CURRUSER\\Software\\QEV\\Quenlar Express\\CurrentVersion\\Service\\DetailTrace]\n"
                "Active=attr_dwd:0x00000001\nPath=attr_str:%s\n" % folder)


class Runs:
    """Runs the programs under a limit: one at a time, or a scenario's
    rounds a few at once."""

    def program_env(self, extra=None):
        env = self.env()
        # The programs are built with the tree's sanitizer runtime, if any:
        # a second one preloaded would clash with it.
        env.pop("LD_PRELOAD", None)
        # The programs end with handles, connections and threads of theirs
        # still there, as the scenarios want: no leak check.
        env["ASAN_OPTIONS"] = ":".join(o for o in (os.environ.get("ASAN_OPTIONS", ""), "detect_leaks=0") if o)
        if SANITIZER == "thread":
            # A child after fork may start the driver's thread, which the
            # runtime allows only when told so.
            env["TSAN_OPTIONS"] = env.get("TSAN_OPTIONS", "halt_on_error=1") + ":die_after_fork=0"
        for name, options in (extra or {}).items():
            env[name] = env.get(name, "") + ":" + options
        return env

    @staticmethod
    def name_of(args):
        """A run's program and arguments, without paths and the connection
        string."""
        return " ".join([os.path.basename(args[0])] + [a for a in args[1:] if "PWD=" not in a])

    def trouble(self, name, code, out, err, status):
        """What is wrong with a finished run, or None."""
        reports = [err.find(report) for report in SANITIZER_REPORTS if report in err]
        if reports:
            first = err.rfind("\n", 0, min(reports)) + 1
            return "%s: a sanitizer report\n%s" % (name, err[first:first + 8000])
        if code != status:
            how = "signal %d" % -code if code < 0 else "status %d" % code
            return "%s: %s, not %d\n%s%s" % (name, how, status, out[-3000:], err[-3000:])
        return None

    def run_program(self, args, limit, status=0, options=None):
        """Runs one program to its end within `limit` seconds and checks its
        status; its output. `options` adds to the sanitizers' options."""
        args = [str(a) for a in args]
        proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                env=self.program_env(options))
        name = self.name_of(args)
        out, err = clients_test.ended_within(self, proc, name, limit)
        problem = self.trouble(name, proc.returncode, out, err, status)
        if problem:
            self.fail(problem)
        return out

    def repeat(self, make_args, count, limit, status=0, check=None):
        """Runs `count` rounds, a few at once (make_args(i) gives round i's
        arguments), each within `limit` seconds; fails with how many went
        wrong and the first of them. `check(out)` says what else is wrong
        with a round's output, or None."""
        print("%d rounds, seed %d" % (count, SEED), file=sys.stderr)
        running = []
        problems = []
        started = 0
        while started < count or running:
            while started < count and len(running) < AT_ONCE:
                args = [str(a) for a in make_args(started)]
                # Files, not pipes: a long report never blocks a round that
                # nobody reads yet.
                out_file, err_file = tempfile.TemporaryFile("w+"), tempfile.TemporaryFile("w+")
                proc = subprocess.Popen(args, stdout=out_file, stderr=err_file, text=True, env=self.program_env())
                running.append((proc, args, time.monotonic(), started, out_file, err_file))
                started += 1
            time.sleep(0.005)
            for entry in list(running):
                proc, args, began, number, out_file, err_file = entry
                name = "round %d: %s" % (number, self.name_of(args))
                where = None
                if proc.poll() is None:
                    if time.monotonic() - began < limit:
                        continue
                    where = clients_test.stacks(proc.pid)
                    proc.kill()
                    proc.wait()
                out_file.seek(0)
                err_file.seek(0)
                out, err = out_file.read(), err_file.read()
                out_file.close()
                err_file.close()
                if where is not None:
                    problems.append("%s hung past %d s\n%s\n%s\n%s" % (name, limit, out, err[-4000:], where))
                else:
                    problem = self.trouble(name, proc.returncode, out, err, status)
                    if problem is None and check is not None:
                        problem = check(out)
                        if problem:
                            problem = "%s: %s\n%s" % (name, problem, out[-3000:])
                    if problem:
                        problems.append(problem)
                running.remove(entry)
        if problems:
            self.fail("%d of %d rounds went wrong (seed %d); the first:\n%s" % (len(problems), count, SEED,
                                                                                  problems[0]))

    def assertAnswers(self, line, expected):
        """The name=answer words of `line` are those expected (a tuple: any
        of them), no more."""
        got = words(line)
        self.assertEqual(set(got), set(expected), line)
        for name, want in expected.items():
            allowed = want if isinstance(want, tuple) else (want,)
            self.assertIn(got[name], allowed, "%s answered %s: %s" % (name, got[name], line))


class Alone(Runs, unittest.TestCase):
    """Programs that need no host: their own HOME."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="processend.")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.home = os.path.join(self.dir, "home")
        os.makedirs(self.home)

    def env(self):
        return dict(os.environ, HOME=self.home, LC_ALL="C.UTF-8")


class WithHost(Runs, clients_test.ClientsFixture):
    """The simulated host with a table of three rows."""

    def setUp(self):
        super().setUp()
        self.host.command(cmd="database", sql=["CREATE TABLE T (K INTEGER)", "INSERT INTO T VALUES (1), (2), (3)"])

    def driver_manager_unloads(self):
        """unixODBC unloads the driver at each last disconnect."""
        with open(os.path.join(self.dir, "odbcinst.ini"), "a", encoding="utf-8") as f:
            f.write("DontDLClose = 0\n")


class CoreEnd(Alone):
    """Threads inside the core's conversions while the process ends."""

    def converting(self, scenario):
        # The oracle: Python's codecs for both sides of the pair.
        source = TEXT.encode("utf-16-be").hex()
        expected = TEXT.encode("cp424").hex()
        pauses = random.Random(SEED)

        def check(out):
            if "ok ending" not in out:
                return "main did not reach its end"
            if "wrong" in out:
                return "a conversion gave another text"
            return None
        self.repeat(lambda i: [CORE_PROGRAM, scenario, pauses.randrange(0, 15), source, expected],
                    rounds(300, 24), 30, check=check)

    def test_threads_converting_through_iconv_while_main_calls_exit_end_with_status_0(self):
        self.converting("convert-exit")

    def test_threads_converting_through_iconv_while_main_returns_end_with_status_0(self):
        self.converting("convert-return")


class DriverEnd(WithHost):
    """Threads of a program linked to the driver inside its calls while
    the process ends."""

    def querying(self, scenario):
        pauses = random.Random(SEED)
        self.repeat(lambda i: [LINKED, self.conn_string(), scenario, pauses.randrange(0, 200)],
                    rounds(150, 12), 90)

    def test_threads_connecting_and_querying_while_main_calls_exit_end_with_status_0(self):
        self.querying("threads-exit")

    def test_threads_connecting_and_querying_while_main_returns_end_with_status_0(self):
        self.querying("threads-return")

    def test_environments_made_and_freed_while_main_calls_exit_end_with_status_0(self):
        # Between two environments none is allocated: the driver's destructor
        # at the end must still free nothing the thread's next call reaches.
        pauses = random.Random(SEED)
        self.repeat(lambda i: [LINKED, self.conn_string(), "env-loop-exit", pauses.randrange(1, 40)],
                    rounds(150, 12), 60)


class LoadEnd(WithHost):
    """exit(7) on main while another thread loads the driver: the status
    is the program's, whatever the load had reached."""

    def exit_beside(self, library, what, whole=True):
        # How long the thread's work takes here, so that the pauses before
        # exit fall all over it: the shortest of a few runs (the first in a
        # HOME does more).
        took = []
        for _ in range(3):
            out = self.run_program([LOADER, library, self.conn_string(), "load-exit", what, -1], 120, status=7)
            if whole:
                self.assertAnswers(line_of(out, "took=").split(" answers ", 1)[-1], WHOLE_SESSION)
            took.append(int(words(line_of(out, "took="))["took"]))
        span = max(int(min(took) * 1.25), 200)
        print("%s: the thread's work took %s us" % (what, took), file=sys.stderr)
        pauses = random.Random(SEED)
        self.repeat(lambda i: [LOADER, library, self.conn_string(), "load-exit", what, pauses.randrange(0, span)],
                    rounds(300, 20), 60, status=7)

    def test_exit_while_a_thread_loads_the_driver_ends_with_the_programs_status(self):
        self.exit_beside(clients_test.DRIVER, "load", whole=False)

    def test_exit_while_a_thread_loads_the_driver_and_connects_ends_with_the_programs_status(self):
        self.exit_beside(clients_test.DRIVER, "connect")

    def test_exit_while_a_driver_manager_loads_and_unloads_the_driver_ends_with_the_programs_status(self):
        self.driver_manager_unloads()
        self.exit_beside("libodbc.so.2", "manager")


class UnloadEnd(WithHost):
    """exit(7) on a thread while main unloads the driver, or loads it again,
    or a driver manager unloads it at the last disconnect: the status is the
    program's, whatever the unload or load had reached."""

    def exit_beside(self, args):
        # How long main's step takes here, so that the pauses before exit
        # fall all over it: the shortest of a few runs.
        took = []
        for _ in range(3):
            out = self.run_program(args + [-1], 120, status=7)
            took.append(int(words(line_of(out, "took="))["took"]))
        span = max(int(min(took) * 1.25), 200)
        print("%s: the step took %s us" % (args[3:], took), file=sys.stderr)
        pauses = random.Random(SEED)
        self.repeat(lambda i: args + [pauses.randrange(0, span)], rounds(300, 20), 60, status=7)

    def test_exit_while_main_unloads_the_driver_ends_with_the_programs_status(self):
        self.exit_beside([LOADER, clients_test.DRIVER, self.conn_string(), "unload-exit", "close"])

    def test_exit_while_main_loads_the_driver_again_ends_with_the_programs_status(self):
        self.exit_beside([LOADER, clients_test.DRIVER, self.conn_string(), "unload-exit", "open"])

    def test_exit_while_a_driver_manager_unloads_the_driver_at_disconnect_ends_with_the_programs_status(self):
        self.driver_manager_unloads()
        self.exit_beside([LOADER, "libodbc.so.2", self.conn_string(), "manager-unload-exit"])


class ThreadEnds(WithHost):
    """The program's threads end while the driver holds on: a main that ends
    with pthread_exit, and threads whose pthread_key destructors close
    their connections."""

    # The thread sanitizer's runtime has a thread of its own, which keeps a
    # process whose main called pthread_exit from ever ending (a program
    # that links none of our code too).
    @unittest.skipIf(SANITIZER == "thread", "the thread sanitizer's own thread keeps such a process alive")
    def test_a_main_that_ends_with_pthread_exit_ends_the_process_once_its_threads_have_ended(self):
        # env: the environment left; atexit: freed, and an atexit function
        # that runs on the process's last thread makes a whole session with
        # a cancel; env-atexit: both.
        whole = dict(WHOLE_SESSION, cancel="0")
        for what in ("env", "atexit", "env-atexit"):
            for run in range(runs(3, 2)):
                out = self.run_program([LINKED, self.conn_string(), "pthread-exit", what], 120)
                with self.subTest(what=what, run=run):
                    self.assertEqual(out.count("thread ok"), 3, out)
                    self.assertIn("main ends", out)
                    if what != "env":
                        self.assertAnswers(line_of(out, "end ")[4:], whole)
                        self.assertIn("end-done", out)

    def test_connections_closed_by_pthread_key_destructors_leave_nothing_behind(self):
        # Before, each thread's end left the destructors of what its key
        # destructor built registered and never run: about 47 bytes a thread,
        # and both libraries mapped for good.
        threads = runs(1000, 300)
        out = self.run_program([LOADER, clients_test.DRIVER, self.conn_string(), "key-disconnect", threads, CORE_SO],
                               900)
        line = line_of(out, "ok ")
        self.assertTrue(line, out)
        print(line, file=sys.stderr)
        seen = words(line)
        growth = int(seen["heap-at-end"]) - int(seen["heap-after-100"])
        self.assertLess(growth, 8 * 1024, "the heap grew by %d bytes over %d threads: %s" % (growth, threads - 100,
                                                                                        line))
        # The address sanitizer's build keeps the driver mapped through the
        # core library (see Moments).
        if SANITIZER != "address":
            self.assertEqual((seen["driver-mapped"], seen["core-mapped"]), ("0", "0"), line)


class CallsInTheEnd(WithHost):
    """Calls made after exit began: from atexit functions and a global
    object's destructor (before the driver's own end), and SQLCancel on
    either side of it. Several runs in one HOME: the first finds no
    settings file there yet, the later ones do."""

    def ends(self, scenario, expected):
        for run in range(runs(4, 3)):
            out = self.run_program([LINKED, self.conn_string(), scenario], 90)
            with self.subTest(scenario=scenario, run=run):
                self.assertAnswers(line_of(out, "end ")[4:], expected)

    def test_an_atexit_function_connects_queries_fetches_and_frees_as_ever(self):
        self.ends("atexit-connect", WHOLE_SESSION)

    def test_an_atexit_function_frees_the_handles_main_made(self):
        self.ends("atexit-free", FREES)

    def test_a_global_connection_object_frees_its_handles_in_its_destructor(self):
        self.ends("global-free", FREES)

    def test_a_global_objects_destructor_connects_and_queries_anew(self):
        self.ends("global-query", WHOLE_SESSION)

    def test_a_statement_made_inside_exit_starts_no_thread_of_the_drivers(self):
        # On either side of the driver's end: a thread started there and
        # stopped by the end would, where the end came from the program's
        # last thread, end as the process's last and call exit once more.
        # After the driver's end, a thread of the program's outside exit
        # starts none either.
        for order in ("before", "after", "other"):
            for run in range(runs(3, 2)):
                out = self.run_program([LOADER, clients_test.DRIVER, self.conn_string(), "exit-statement-threads",
                                        order], 90)
                with self.subTest(order=order, run=run):
                    self.assertIn("ok exiting", out)
                    seen = words(line_of(out, "end "))
                    self.assertEqual(seen["threads-after"], seen["threads-before"], out)
                    self.assertAnswers(" ".join("%s=%s" % kv for kv in seen.items() if kv[0] in WHOLE_SESSION),
                                       WHOLE_SESSION)

    def test_sqlcancel_of_a_running_call_from_an_atexit_function_answers_by_which_end_ran_first(self):
        # Registered before the load, the function runs after the driver's
        # end, which makes no cancel any more: SQL_ERROR, no wait. After the
        # load, it runs before it: an ordinary cancel from another thread.
        for order, answer in (("before", "-1"), ("after", "0")):
            for run in range(runs(3, 2)):
                out = self.run_program([LOADER, clients_test.DRIVER, self.conn_string(), "end-cancel", order], 90)
                with self.subTest(order=order, run=run):
                    self.assertIn("ok exiting", out)
                    self.assertEqual(words(line_of(out, "end "))["cancel"], answer, out)


class Copies(Alone):
    """A second copy of the core library, loaded under another name and
    unloaded, leaves the first copy's objects whole."""

    MESSAGE = re.compile(r"^TQZ(4011 - .+|NL0202 - tqzcomsg\.dll\(4011\))$")
    # Two copies of one library define the same globals twice: that is the
    # scenario, not a fault the address sanitizer should stop it for.
    OPTIONS = {"ASAN_OPTIONS": "detect_odr_violation=0"}

    def traced(self):
        folder = tempfile.mkdtemp(prefix="traces.", dir=self.dir)
        store_detail_trace(self.home, folder)
        return folder

    def assertRecordIn(self, folder, record):
        files = glob.glob(os.path.join(folder, "tqzdetail64-*.csv"))
        self.assertTrue(files, "no detail trace file in %s" % folder)
        found = []
        for name in files:
            with open(name, "rb") as f:
                if record.encode() in f.read():
                    found.append(name)
        self.assertTrue(found, "the record is in none of %s" % files)

    def test_a_program_naming_the_exported_objects_uses_them_after_a_second_copy_is_unloaded(self):
        relocations = subprocess.run(["readelf", "-rW", CORE_PROGRAM], stdout=subprocess.PIPE, text=True,
                                     check=True).stdout
        copies = set(re.findall(r"R_X86_64_COPY\s+[0-9a-f]+\s+(\S+)", relocations))
        # The scenario is about the program's own copies of the objects.
        self.assertLessEqual({"dTraceCO", "CO_MsgFile"}, copies, relocations)
        for flags in ("local", "global"):
            with self.subTest(flags=flags):
                folder = self.traced()
                out = self.run_program([CORE_PROGRAM, "second-copy", flags, CORE_SO, self.dir], 60,
                                       options=self.OPTIONS)
                self.assertIn("active=1", out)
                # The copy was unmapped, so its unload ran.
                self.assertIn("unloaded=0 second-mapped=0", out)
                self.assertRegex(line_of(out, "ok text=")[len("ok text="):], self.MESSAGE)
                self.assertNotIn("bad", out)
                self.assertRecordIn(folder, "record after the second copy went")

    def test_the_first_copys_objects_stay_whole_after_the_second_copy_is_unloaded(self):
        for flags in ("local", "global"):
            with self.subTest(flags=flags):
                folder = self.traced()
                out = self.run_program([LOADER, CORE_SO, "-", "two-copies", flags, self.dir], 60,
                                       options=self.OPTIONS)
                self.assertIn("unloaded-second=0 second-mapped=0", out)
                self.assertIn("ok unloaded-first=0", out)
                self.assertRegex(line_of(out, "text=")[len("text="):], self.MESSAGE)
                self.assertNotIn("bad", out)
                self.assertRecordIn(folder, "record through the first copy after the second went")


class ForkUnload(WithHost):
    """Children forked again and again while each cycle loads the driver on
    a thread of its own, connects, frees and unloads it (and the core
    library with it)."""

    # The sanitizers of this compiler take no lock of the program's heap, nor
    # the thread sanitizer the lock of its record of loaded libraries, across
    # a fork: a child can find one held by a thread of the parent's and hang
    # inside the runtime, whatever the program does. The address
    # sanitizer's build skips the scenario; in the thread sanitizer's, the
    # program tells such a child apart by its stacks ("runtime=N") and only
    # the others count as hung. A plain build allows none.
    @unittest.skipIf(SANITIZER == "address", "the address sanitizer's allocator is not fork-safe")
    def test_children_forked_beside_loads_and_unloads_end_with_status_0_and_nothing_hangs(self):
        for run in range(runs(3, 2)):
            out = self.run_program([LOADER, clients_test.DRIVER, self.conn_string(), "fork-unload", runs(12, 6)], 300)
            seen = words(line_of(out, "ok "))
            self.assertTrue(seen, out)
            print(line_of(out, "ok "), file=sys.stderr)
            self.assertGreater(int(seen["children"]), 0, out)
            # Each cycle's unload took the core library with it.
            self.assertEqual(seen["core-unloads"], seen["cycles"], out)
            if SANITIZER == "":
                self.assertEqual(seen["runtime"], "0", out)


class ForkConnect(WithHost):
    """Children forked again and again, each connecting and querying, while
    threads of the parent load the driver, connect, query, free and unload
    it (main holding it loaded all along)."""

    # The sanitizers of this compiler take no lock of the program's heap
    # across a fork (see ForkUnload).
    @unittest.skipIf(SANITIZER == "address", "the address sanitizer's allocator is not fork-safe")
    def test_children_connect_beside_the_parents_loads_unloads_and_connects(self):
        # No child may hang on a lock of the C library a thread of the
        # parent's held at the fork (a converter's opening, a time stamp), on
        # a static of ours another thread was building, nor find the driver
        # or its core library half changed: through the driver it inherited
        # (held) and through a dlopen of its own of that driver, as a driver
        # manager's connect in a child makes (held-dlopen). A child that
        # loads a driver its parent does not hold, beside the parent's loads
        # and unloads, is beyond what the C library's loader keeps whole
        # across a fork (docs/driver.md).
        for hold in ("held", "held-dlopen"):
            for run in range(runs(2, 1)):
                out = self.run_program([LOADER, clients_test.DRIVER, self.conn_string(), "fork-connect", hold,
                                        runs(60, 15)], 600)
                line = line_of(out, "ok ")
                print(line or out, file=sys.stderr)
                with self.subTest(hold=hold, run=run):
                    self.assertTrue(line, out)
                    seen = words(line)
                    self.assertGreater(int(seen["right"]), 0, line)
                    if SANITIZER == "":
                        self.assertEqual(seen["runtime"], "0", line)


class Moments(WithHost):
    """When the loader unmaps the driver: at the unload made after the last
    environment's free, and not before the free of an environment left
    allocated while the driver's thread runs. The address sanitizer's build
    keeps the driver mapped through the core library (its instrumentation
    binds a reference of the core's to the driver), so there only what must
    stay mapped is checked."""

    def test_the_driver_is_unmapped_by_the_unload_after_its_last_environment_is_freed(self):
        for where in ("main", "thread"):
            for run in range(2):
                out = self.run_program([LOADER, clients_test.DRIVER, self.conn_string(), "unmapped-after-free", where], 90)
                line = line_of(out, "ok ")
                with self.subTest(where=where, run=run):
                    self.assertTrue(line, out)
                    seen = words(line)
                    self.assertAnswers(" ".join("%s=%s" % kv for kv in seen.items() if kv[0] in WHOLE_SESSION),
                                       WHOLE_SESSION)
                    if SANITIZER != "address":
                        self.assertEqual(seen["mapped"], "0", line)

    def test_a_fork_after_the_driver_went_and_the_core_library_stayed_runs_nothing_of_the_driver(self):
        for run in range(2):
            out = self.run_program([LOADER, clients_test.DRIVER, self.conn_string(), "child-after-unload", CORE_SO],
                                   90)
            line = line_of(out, "ok ")
            with self.subTest(run=run):
                self.assertTrue(line, out)
                seen = words(line)
                self.assertEqual(seen["core-mapped"], "1", line)
                if SANITIZER != "address":
                    self.assertEqual(seen["driver-mapped"], "0", line)
                self.assertEqual(seen["child"], "status-0", line)

    def test_a_driver_unloaded_with_an_environment_left_stays_mapped_until_it_is_freed(self):
        for run in range(3):
            out = self.run_program([LOADER, clients_test.DRIVER, self.conn_string(), "unload-with-env"], 90)
            line = line_of(out, "ok ")
            with self.subTest(run=run):
                self.assertTrue(line, out)
                seen = words(line)
                self.assertEqual(seen["unloaded"], "0", line)
                self.assertEqual(seen["mapped-while-held"], "1", line)
                self.assertAnswers(" ".join("%s=%s" % kv for kv in seen.items() if kv[0] in FREES), FREES)
                if SANITIZER != "address":
                    self.assertEqual(seen["mapped-at-the-next-look"], "0", line)


if __name__ == "__main__":
    unittest.main()
