#!/usr/bin/env python3
"""Independent codecs for host and client code pages, for the table generator
and the tests' oracles: Python's own codecs where Python has the code page,
else glibc iconv (called through ctypes, one character at a time so that an
unmappable character never shifts the others), else ICU's `uconv` tool.

Nothing here comes from our own converters.
"""
import codecs
import ctypes
import ctypes.util
import subprocess

# Python codec names by CCSID.
PYTHON_CODECS = {
    37: "cp037", 273: "cp273", 500: "cp500", 1140: "cp1140",
    437: "cp437", 850: "cp850", 819: "latin-1", 1252: "cp1252",
}

# glibc iconv names by CCSID.
GLIBC_NAMES = {
    37: "IBM037", 273: "IBM273", 277: "IBM277", 278: "IBM278", 280: "IBM280",
    284: "IBM284", 285: "IBM285", 290: "IBM290", 297: "IBM297", 500: "IBM500",
    871: "IBM871", 1047: "IBM1047",
    1140: "IBM1140", 1141: "IBM1141", 1142: "IBM1142", 1143: "IBM1143",
    1144: "IBM1144", 1145: "IBM1145", 1146: "IBM1146", 1147: "IBM1147",
    1148: "IBM1148", 1149: "IBM1149",
    930: "IBM930", 933: "IBM933", 935: "IBM935", 937: "IBM937", 939: "IBM939",
    1399: "IBM1399", 943: "IBM943", 932: "IBM943",
}

# ICU converter names by CCSID (for `uconv`).
ICU_NAMES = {
    37: "ibm-37_P100-1995", 930: "ibm-930_P120-1999", 933: "ibm-933_P110-1995",
    935: "ibm-935_P110-1999", 937: "ibm-937_P110-1999", 939: "ibm-939_P120-1999",
    1399: "ibm-1399_P110-2003",
}

# Single-byte components taken from the single-byte part of a mixed code page
# that contains them: no codec has them on their own, or (290) glibc's own
# IBM290 decodes the katakana as full-width forms where the mixed set does not.
COMPONENT_OF = {290: 930, 897: 943, 1027: 939, 5123: 1399, 836: 935, 833: 933}

UNICODE_CCSIDS = (1200, 13488, 61952)


class _Iconv:
    """One glibc iconv descriptor, used through ctypes."""

    _libc = None

    def __init__(self, to_code, from_code):
        if _Iconv._libc is None:
            libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
            libc.iconv_open.restype = ctypes.c_void_p
            libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
            libc.iconv.restype = ctypes.c_size_t
            libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p),
                                   ctypes.POINTER(ctypes.c_size_t), ctypes.POINTER(ctypes.c_char_p),
                                   ctypes.POINTER(ctypes.c_size_t)]
            libc.iconv_close.argtypes = [ctypes.c_void_p]
            _Iconv._libc = libc
        self.cd = _Iconv._libc.iconv_open(to_code.encode(), from_code.encode())
        if self.cd in (None, ctypes.c_void_p(-1).value, (1 << 64) - 1):
            raise LookupError("iconv cannot convert %s to %s" % (from_code, to_code))

    def convert(self, data):
        """The whole input, or None when iconv refuses any of it."""
        lib = _Iconv._libc
        lib.iconv(self.cd, None, None, None, None)
        out = ctypes.create_string_buffer(len(data) * 8 + 16)
        inbuf = ctypes.c_char_p(bytes(data))
        inleft = ctypes.c_size_t(len(data))
        outptr = ctypes.c_char_p(ctypes.addressof(out))
        outleft = ctypes.c_size_t(len(out))
        rc = lib.iconv(self.cd, ctypes.byref(inbuf), ctypes.byref(inleft), ctypes.byref(outptr),
                       ctypes.byref(outleft))
        if rc == (1 << 64) - 1 or inleft.value != 0:
            return None
        if lib.iconv(self.cd, None, None, ctypes.byref(outptr), ctypes.byref(outleft)) == (1 << 64) - 1:
            return None
        return out.raw[:len(out) - outleft.value]


_cache = {}


def _glibc(to_code, from_code):
    key = (to_code, from_code)
    if key not in _cache:
        _cache[key] = _Iconv(to_code, from_code)
    return _cache[key]


def has_codec(ccsid):
    return ccsid in PYTHON_CODECS or ccsid in GLIBC_NAMES or ccsid in COMPONENT_OF


def is_mixed(ccsid):
    return ccsid in (930, 933, 935, 937, 939, 1399)


def decode(ccsid, data, source="default"):
    """Host bytes to a list of code points, or None when unmappable.
    source: "default" (Python, else glibc), "python", "glibc"."""
    if ccsid in COMPONENT_OF:
        if len(data) != 1:
            raise ValueError("component code pages decode one byte at a time")
        if data[0] in (0x0E, 0x0F):
            return [data[0]]
        return decode(COMPONENT_OF[ccsid], data, "glibc")
    if source in ("default", "python") and ccsid in PYTHON_CODECS:
        try:
            return [ord(c) for c in codecs.decode(bytes(data), PYTHON_CODECS[ccsid])]
        except UnicodeDecodeError:
            return None
    if source == "python":
        raise LookupError("Python has no codec for %d" % ccsid)
    out = _glibc("UTF-32BE", GLIBC_NAMES[ccsid]).convert(data)
    if out is None:
        return None
    return [int.from_bytes(out[i:i + 4], "big") for i in range(0, len(out), 4)]


def encode(ccsid, cps, source="default"):
    """Code points to host bytes (mixed sets framed by SO/SI), or None."""
    if ccsid in COMPONENT_OF:
        raise ValueError("component code pages are looked up by decoding")
    if source in ("default", "python") and ccsid in PYTHON_CODECS:
        try:
            return codecs.encode("".join(map(chr, cps)), PYTHON_CODECS[ccsid])
        except UnicodeEncodeError:
            return None
    data = b"".join(c.to_bytes(4, "big") for c in cps)
    return _glibc(GLIBC_NAMES[ccsid], "UTF-32BE").convert(data)


def icu(ccsid, data, to_unicode):
    """ICU's `uconv` over a whole buffer (UTF-16BE on the Unicode side);
    None when ICU has no such converter or refuses the text."""
    name = ICU_NAMES.get(ccsid)
    if name is None:
        return None
    args = ["uconv", "--callback", "stop"]
    args += ["-f", name, "-t", "UTF-16BE"] if to_unicode else ["-f", "UTF-16BE", "-t", name]
    r = subprocess.run(args, input=data, capture_output=True)
    return r.stdout if r.returncode == 0 else None


def glibc_buffer(ccsid, data, to_unicode):
    """glibc iconv over a whole buffer, UTF-16BE on the Unicode side."""
    try:
        if to_unicode:
            return _glibc("UTF-16BE", GLIBC_NAMES[ccsid]).convert(data)
        return _glibc(GLIBC_NAMES[ccsid], "UTF-16BE").convert(data)
    except (KeyError, LookupError):
        return None
