"""Cancel (0x1818) on the database server.

The request names a job by its 26-byte identifier (code point 0x3826:
CCSID u16, length u16, then job name 10, user 10 and number 6 in the job's
CCSID, as the attributes reply 0x3804 gave them at offset 96). When it
names this host's job, the SQL that job is running ends as SQLite's
"interrupted", which the statement's reply carries as class 1 / -952.

Every connection is a job of its own (jobs.py): a cancel ends only the
statement of the job it names. A progress handler on every SQLite
connection checks for a pending cancel of the job whose thread runs it; a
cancel stays pending for a short while, so one that arrives just before
the statement starts, or between the fetches of an open cursor, still ends
it (the next fetch answers -952); a cancel of a job that runs nothing ends
nothing once that time has passed. The reply is class 0 (reply ID 0x2800) when bitmap byte 0 bit
0x80 asks for one.

Each request is logged as `cancel` (`job` in hex, `matched`, `layout_ok`,
`problems`); each statement it ended as `cancelled`.
"""
import struct

from . import dbserver
from . import framing
from . import jobs

CANCEL = 0x1818
CP_JOB = 0x3826
JOB_LENGTH = 26


class Cancels:
    def __init__(self, host):
        self.host = host
        engine = host.database.engine
        engine.set_progress_handler(self._progress, 1000)

    def _progress(self):
        # Runs on the thread of the connection whose statement it is: only a
        # cancel of that connection's own job ends it.
        if jobs.take_cancel(jobs.current()):
            self.host.log.write("cancelled")
            return 1
        return 0

    def _named(self, job):
        cc = dbserver.codec(self.host.database.ccsid)
        try:
            text = job.decode(cc)
        except UnicodeDecodeError:
            return None
        return jobs.cancel(text[0:10].rstrip(" "), text[10:20].rstrip(" "), text[20:26].rstrip(" "))

    def handle(self, conn, stream):
        template = bytes(stream.template)
        if len(template) != 20:
            return stream.raw
        problems = []
        job = b""
        try:
            params = dbserver.items(bytes(stream.data))
        except framing.FrameError as e:
            params = []
            problems.append(str(e))
        if [cp for cp, _ in params] != [CP_JOB]:
            problems.append("parameters %s, wanted one 0x3826" % " ".join("%04X" % cp for cp, _ in params))
        for cp, body in params:
            if cp == CP_JOB:
                if len(body) < 4 or struct.unpack_from(">H", body, 2)[0] != len(body) - 4:
                    problems.append("job identifier length")
                job = bytes(body[4:])
        if len(job) != JOB_LENGTH:
            problems.append("job identifier of %d bytes" % len(job))
        matched = not problems and self._named(job) is not None
        conn.log("cancel", job=job, matched=matched, layout_ok=not problems, problems="; ".join(problems))
        if not template[0] & 0x80:
            return None
        reply_template = bytearray(20)
        struct.pack_into(">Hi", reply_template, 14, 0 if not problems else 2, 0 if not problems else -1)
        return framing.build(dbserver.SERVER_ID, dbserver.REPLY_ID, bytes(reply_template), b"",
                             correlation=stream.header.correlation)


def register(host):
    cancels = Cancels(host)
    host.register(dbserver.SERVER_ID, cancels.handle, request_id=CANCEL)
    return cancels
