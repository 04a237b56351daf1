#!/usr/bin/env python3
"""Prints 'number expected' for each errno name of the socket error table, with
the numbers this platform gives the names (Python's errno module), so a test
can check that the table was applied by name and not by BSD number."""
import errno

TABLE = {
    "EINTR": 10004, "EBADF": 10009, "EACCES": 10013, "EFAULT": 10014, "EINVAL": 10022,
    "EPIPE": 10054, "EAGAIN": 10035, "EWOULDBLOCK": 10035, "EINPROGRESS": 10036,
    "EALREADY": 10037, "ENOTSOCK": 10038, "EDESTADDRREQ": 10039, "EMSGSIZE": 10040,
    "EPROTOTYPE": 10041, "ENOPROTOOPT": 10042, "EPROTONOSUPPORT": 10043,
    "ESOCKTNOSUPPORT": 10044, "EOPNOTSUPP": 10045, "EPFNOSUPPORT": 10046,
    "EAFNOSUPPORT": 10047, "EADDRINUSE": 10048, "EADDRNOTAVAIL": 10049, "ENETDOWN": 10050,
    "ENETUNREACH": 10051, "ENETRESET": 10052, "ECONNABORTED": 10053, "ECONNRESET": 10054,
    "ENOBUFS": 10055, "EISCONN": 10056, "ENOTCONN": 10057, "ESHUTDOWN": 10058,
    "ETOOMANYREFS": 10059, "ETIMEDOUT": 10060, "ECONNREFUSED": 10061, "ELOOP": 10062,
    "ENAMETOOLONG": 10063, "EHOSTDOWN": 10064, "EHOSTUNREACH": 10065, "ENOTEMPTY": 10066,
    "EUSERS": 10068, "EDQUOT": 10069, "ESTALE": 10070, "EREMOTE": 10071,
}

for name, expected in TABLE.items():
    print(getattr(errno, name), expected, name)
# Names outside the table come back unchanged.
for name in ("ENOENT", "EEXIST", "ENOSPC", "EIO"):
    n = getattr(errno, name)
    print(n, n, name)
