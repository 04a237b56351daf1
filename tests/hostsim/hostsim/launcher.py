"""Starts one simulated host on a loopback address of its own.

Every address of 127.0.0.0/8 reaches the loopback interface, so each
instance can hold the standard ports (server mapper 449, the 84xx plain
ports) without clashing with another. Instances started side by side try
addresses from different starting points and take the first one whose
essential ports are all free; the mapper port is bound first and serves as
the claim on the address.
"""

import os
import sys

from . import cancel
from . import catalog
from . import catkeys
from . import catnames
from . import catprocs
from . import catviews_tables
from . import central_tables
from . import connattrs
from . import connectops
from . import procs
from . import lob
from . import control
from . import services
from . import sqlprocs
from . import sqlquery
from . import xa
from .host import Host
from .requestlog import RequestLog

# 127.0.b.a with a in 2..251 and b in 0..249: 62,500 candidates.
_SPAN_A = 250
_SPAN_B = 250


def candidates(seed):
    total = _SPAN_A * _SPAN_B
    start = (seed * 2654435761) % total
    for k in range(total):
        i = (start + k) % total
        address = "127.0.%d.%d" % (i // _SPAN_A, 2 + i % _SPAN_A)
        if address != "127.0.1.1":  # Debian's own name for this machine
            yield address


def start(log_path, address=None, ports=None, tries=200, required=()):
    """A running Host, or OSError when no address could be had. The ports in
    `required` are essential for this instance too: an address where one of
    them is taken is passed over, as for the mapper and 84xx ports."""
    log = RequestLog(log_path)
    wanted = sorted(set(ports or services.plain_ports()) | set(required), key=lambda p: p != services.MAPPER_PORT)
    essential = services.ESSENTIAL_PORTS | set(required)
    addresses = [address] if address else candidates(os.getpid())
    last = None
    for n, addr in enumerate(addresses):
        if n >= tries:
            break
        host = Host(addr, log)
        central_tables.register(host)
        xa.register(host)
        connectops.register(host)
        procs.register(host)
        cancel.register(host)
        lob.register(host)
        sqlquery.register(host)
        catalog.register(host)
        catviews_tables.register(host)
        sqlprocs.register(host)
        connattrs.register(host)
        catkeys.register(host)
        catprocs.register(host)
        catnames.register(host)
        try:
            host.open(wanted, essential)
        except OSError as e:
            last = e
            continue
        log.write("ready", address=addr, ports=host.ports())
        return host
    raise OSError("no loopback address with free ports: %s" % last)


def main(argv=None):
    import argparse

    parser = argparse.ArgumentParser(prog="hostsim", description="the simulated host")
    parser.add_argument("--log", help="request log file (JSON lines)")
    parser.add_argument("--address", help="a fixed loopback address instead of the first free one")
    parser.add_argument("--require", default="",
                        help="comma-separated ports that must be free too (by default only the mapper and 84xx ports)")
    args = parser.parse_args(argv)
    required = [int(p) for p in args.require.split(",") if p.strip()]
    try:
        host = start(args.log, args.address, required=required)
    except OSError as e:
        print("FAILED %s" % e, flush=True)
        return 1
    print("READY %s" % host.address, flush=True)
    try:
        control.serve(host, sys.stdin, sys.stdout)
    finally:
        host.stop()
        host.log.write("stopped")
        host.log.close()
    return 0
