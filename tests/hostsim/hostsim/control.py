"""The control channel of a running host: one JSON object a line on standard
input, one JSON answer a line on standard output.

  {"cmd": "ping"}
  {"cmd": "misbehave", "port": 8471, "action": "split", "count": 1, "segments": [1], "delay_ms": 2}
  {"cmd": "refuse", "port": 449}      close the listener (connects are refused)
  {"cmd": "restore", "port": 449}     listen again
  {"cmd": "blackhole", "port": 8471}  connects get no answer (time-out)
  {"cmd": "silence", "port": 8471}    every connection to the port, open or new, stops answering
  {"cmd": "clear"}                    disarm every misbehaviour (and silence)
  {"cmd": "drop_cancels"}             every cancel still pending for a job's next statement expires now
  {"cmd": "ports"}                    the ports listened on
  {"cmd": "security", "level": 2, "users": {"USER1": "secret"}, "force_rc": [3, 11]}
                                      the start-server exchange's password level, users and answers
  {"cmd": "signon", "vrm": 0x070500, "ccsid": 37, "expires": {"USER1": "2030-01-01"}, "messages": [...]}
                                      the sign-on server's answers (signon.py)
  {"cmd": "central", "ccsid": 273, "force_rc": [1, 0]}
                                      the central server's attribute reply
  {"cmd": "tls", "port": 9471, "cert": "chain.pem", "key": "key.pem", "max_version": "TLSv1.1"}
                                      a TLS listener with that certificate
  {"cmd": "tables", "refuse": [2, 1]} the central server's table replies (central_tables.py)
  {"cmd": "xa", "db": "x.sqlite3"}    the XA requests' answers and store (xa.py)
  {"cmd": "database", "ccsid": 273, "level_text": "V7R4M00020", "rdb": "DB1", "job": ["JOBA", "USERB", "000123"],
   "threshold": 1024, "echo": true, "delay_ms": 0, "replay": false,
   "force": {"request_id": 8064, "class": 1, "rc": -204, "count": 1, "message_id": "SQL0204", "first": "...", "second": "..."},
   "malformed": {"request_id": 8064, "mode": "ll0", "count": 1},
   "damage": {"request_id": 6149, "cp": 14343, "offset": 4, "bytes": "3F07"}, "clear": true}
                                      the database server's answers (dbserver.py; damage.py)
  {"cmd": "commands", "fail": ["STRDBG"]}  host commands that fail (connectops.py)
  {"cmd": "sqlite", "db": "x.sqlite3"}     the database connections' SQLite file (sqlsession.py)
  {"cmd": "stop"}
Modules add commands of their own through host.controls (name -> function of the request).
"""

import json

from . import central_tables
from . import jobs


def handle(host, line):
    try:
        request = json.loads(line)
        cmd = request.pop("cmd")
        if cmd == "ping":
            return {"ok": True, "address": host.address}
        if cmd == "misbehave":
            port = int(request.pop("port"))
            action = request.pop("action")
            count = int(request.pop("count", 1))
            host.behaviours.arm(port, action, count, **request)
            host.log.write("armed", port=port, action=action, count=count)
            return {"ok": True}
        if cmd == "refuse":
            host.refuse(int(request["port"]))
            return {"ok": True}
        if cmd == "restore":
            host.restore(int(request["port"]))
            return {"ok": True}
        if cmd == "blackhole":
            host.blackhole(int(request["port"]))
            return {"ok": True}
        if cmd == "silence":
            port = int(request["port"])
            host.silenced.add(port)
            host.log.write("silenced", port=port)
            return {"ok": True}
        if cmd == "clear":
            host.behaviours.clear(request.get("port"))
            if request.get("port") is None:
                host.silenced.clear()
            else:
                host.silenced.discard(int(request["port"]))
            return {"ok": True}
        if cmd == "drop_cancels":
            dropped = jobs.drop_pending_cancels()
            host.log.write("cancels_dropped", count=dropped)
            return {"ok": True, "dropped": dropped}
        if cmd == "security":
            host.security.configure(request)
            return {"ok": True}
        if cmd == "signon":
            host.signon.configure(request)
            return {"ok": True}
        if cmd == "central":
            host.central.configure(request)
            return {"ok": True}
        if cmd == "database":
            answer = host.database.configure(request)
            return dict({"ok": True}, **(answer or {}))
        if cmd == "tls":
            host.listen_tls(int(request["port"]), request["cert"], request["key"], request.get("max_version"))
            return {"ok": True}
        if cmd == "tables":
            central_tables.SETTINGS.configure(request)
            return {"ok": True}
        if cmd == "xa":
            host.xa.configure(request)
            return {"ok": True}
        if cmd == "ports":
            return {"ok": True, "ports": host.ports()}
        if cmd == "stop":
            return {"ok": True, "stop": True}
        extra = getattr(host, "controls", {}).get(cmd)
        if extra is not None:
            answer = extra(request)
            return dict(answer or {}, ok=True)
        return {"ok": False, "error": "unknown command %r" % cmd}
    except Exception as e:  # the answer carries any failure to the test
        return {"ok": False, "error": "%s: %s" % (type(e).__name__, e)}


def serve(host, infile, outfile):
    """Answers commands until end of input or "stop"."""
    for line in infile:
        line = line.strip()
        if not line:
            continue
        answer = handle(host, line)
        outfile.write(json.dumps(answer) + "\n")
        outfile.flush()
        if answer.get("stop"):
            break
