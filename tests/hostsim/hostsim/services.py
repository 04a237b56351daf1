"""The host services the simulated host listens for: plain port, service name
(as the server mapper knows it) and server ID of the 20-byte header.

Written from the host's service table, not from the client's tables, so a
misreading on either side shows up as a mismatch.
"""

from collections import namedtuple

Service = namedtuple("Service", "index label name tls_name port tls_port server_id")

# index, label, plain name, TLS name, plain port, TLS port, server ID
SERVICES = [
    Service(1, "central", "velk-central", "velk-central-s", 8470, 9470, 0xE000),
    Service(2, "file", "velk-file", "velk-file-s", 8473, 9473, 0xE002),
    Service(3, "netprt", "velk-netprt", "velk-netprt-s", 8474, 9474, 0xE003),
    Service(4, "database", "velk-database", "velk-database-s", 8471, 9471, 0xE004),
    Service(6, "dataqueue", "velk-dtaq", "velk-dtaq-s", 8472, 9472, 0xE007),
    Service(7, "rmtcmd", "velk-rmtcmd", "velk-rmtcmd-s", 8475, 9475, 0xE008),
    Service(8, "signon", "velk-signon", "velk-signon-s", 8476, 9476, 0xE009),
    Service(9, "ddm", "drda", "ddm-ssl", 446, 448, 0),
    Service(10, "mapi", "velk-pop3", None, 5110, None, 0),
    Service(11, "usf", "velk-usf", "velk-usf-s", 8480, 9480, 0),
    Service(12, "web-admin", "velk-admin-http", "velk-admin-https", 2001, 2010, 0),
    Service(13, "telnet", "telnet", "telnet-ssl", 23, 992, 0),
    Service(14, "mgmtctrl", "velk-mgtctrl", "velk-mgtctrl-ss", 5555, 5566, 0),
    Service(15, "sts", "velk-sts", "velk-sts-s", 3001, 3002, 0),
    Service(16, "opconsole", "velk-opconsole", "velk-opconsole-s", 2300, 2323, 0),
    Service(17, "vcons", None, "velk-vcons", None, 2301, 0),
    Service(18, "edrsql", "velk-edrsql", None, 4402, None, 0),
]

MAPPER_PORT = 449

# The ports every instance must hold; the others are taken when free.
ESSENTIAL_PORTS = {MAPPER_PORT, 8470, 8471, 8472, 8473, 8474, 8475, 8476}


def plain_ports():
    """Every plain port of the table (the mapper's included)."""
    ports = {MAPPER_PORT}
    ports.update(s.port for s in SERVICES if s.port)
    return sorted(ports)


def port_for_name(name):
    """The port the server mapper answers for a service name, or None."""
    for s in SERVICES:
        if name == s.name:
            return s.port
        if name == s.tls_name:
            return s.tls_port
    return None


def service_for_port(port):
    for s in SERVICES:
        if port in (s.port, s.tls_port):
            return s
    return None
