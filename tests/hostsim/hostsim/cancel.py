"""Cancel (0x1818) on the database server.

The request names a job by its 26-byte identifier (code point 0x3826:
CCSID u16, length u16, then job name 10, user 10 and number 6 in the job's
CCSID, as the attributes reply 0x3804 gave them at offset 96). When it
names this host's job, the SQL that job is running ends as SQLite's
"interrupted", which the statement's reply carries as class 1 / -952.

The statements of every connection run on one SQLite database; a progress
handler on each connection to it checks for a pending cancel. A cancel stays pending for a
short while, so one that arrives just before the statement starts still
ends it; a cancel of a job that runs nothing ends nothing once that time
has passed. The reply is class 0 (reply ID 0x2800) when bitmap byte 0 bit
0x80 asks for one.

Each request is logged as `cancel` (`job` in hex, `matched`, `layout_ok`,
`problems`); each statement it ended as `cancelled`.
"""
import struct
import threading
import time

from . import dbserver
from . import framing

CANCEL = 0x1818
CP_JOB = 0x3826
JOB_LENGTH = 26
PENDING_SECONDS = 2.0


class Cancels:
    def __init__(self, host):
        self.host = host
        self.lock = threading.Lock()
        self.deadline = 0.0
        engine = host.database.engine
        engine.set_progress_handler(self._progress, 1000)

    def _job_bytes(self):
        db = self.host.database
        cc = dbserver.codec(db.ccsid)
        name, user, number = db.job
        blank = " ".encode(cc)
        return (name.encode(cc)[:10].ljust(10, blank) + user.encode(cc)[:10].ljust(10, blank) +
                number.encode(cc)[:6].ljust(6, blank))

    def _progress(self):
        with self.lock:
            if self.deadline and time.monotonic() < self.deadline:
                self.deadline = 0.0
                self.host.log.write("cancelled")
                return 1
        return 0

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
        matched = not problems and job == self._job_bytes()
        if matched:
            with self.lock:
                self.deadline = time.monotonic() + PENDING_SECONDS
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
