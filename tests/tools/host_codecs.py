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
import glob
import os
import re
import subprocess

# Python codec names by CCSID.
PYTHON_CODECS = {
    37: "cp037", 273: "cp273", 500: "cp500", 1140: "cp1140",
    437: "cp437", 850: "cp850", 819: "latin-1", 1252: "cp1252",
}

# glibc iconv names by CCSID: neutral aliases of glibc's converters. None: glibc
# has the code page under no such alias (its "CP932" is the PC variant of 932,
# not the host's), so its name is found in glibc's alias files (_glibc_name).
GLIBC_NAMES = {
    37: "CP037", 273: "CP273", 277: "EBCDIC-CP-DK", 278: "CP278", 280: "CP280",
    284: "CP284", 285: "CP285", 290: "CP290", 297: "CP297", 500: "CP500",
    803: "CP803", 871: "CP871", 1047: "CP1047",
    1140: "CP1140", 1141: "CP1141", 1142: "CP1142", 1143: "CP1143",
    1144: "CP1144", 1145: "CP1145", 1146: "CP1146", 1147: "CP1147",
    1148: "CP1148", 1149: "CP1149",
    930: "CP930", 933: "CP933", 935: "CP935", 937: "CP937", 939: "CP939",
    1399: "CP1399", 1364: "CP1364", 1371: "CP1371", 1388: "CP1388", 1390: "CP1390", 943: None, 932: None,
}
# The code page glibc converts for a CCSID whose name is looked up (932 by 943).
GLIBC_FAMILY_NUMBER = {943: 943, 932: 943}

# ICU converter names by CCSID (for `uconv`): ICU's "cp" aliases. None: ICU has
# the converter under no such alias; its name is found in `uconv -l` (icu_name).
ICU_NAMES = {
    37: "cp37", 930: "cp930", 933: "cp933", 935: "cp935", 937: "cp937", 939: "cp939",
    1364: None, 1371: None, 1388: None, 1390: None, 1399: None,
}

# Single-byte components taken from the single-byte part of a mixed code page
# that contains them: no codec has them on their own, or (290) glibc's own
# CP290 decodes the katakana as full-width forms where the mixed set does not.
COMPONENT_OF = {290: 930, 897: 943, 1027: 939, 5123: 1399, 836: 935, 833: 933, 13121: 1364, 8482: 1390,
                28709: 937}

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


def _gconv_dirs():
    """glibc's alias files: each GCONV_PATH entry, then the "gconv" folder
    beside the C library this process has loaded."""
    dirs = [d for d in os.environ.get("GCONV_PATH", "").split(":") if d]
    _glibc("UTF-16BE", "UTF-32BE")  # loads the C library
    with open("/proc/self/maps") as maps:
        for line in maps:
            path = line.split()[-1]
            if os.path.basename(path).startswith("libc.so"):
                dirs.append(os.path.join(os.path.dirname(path), "gconv"))
                break
    return dirs


_family = {}


def _glibc_name(ccsid):
    """GLIBC_NAMES, or for a code page glibc has under no neutral alias, its
    own name: the CCSID-numbered family shares one prefix, learnt from the
    module the neutral alias CP037 points at, checked against glibc's modules."""
    name = GLIBC_NAMES[ccsid]
    if name is not None:
        return name
    if not _family:
        aliases, modules = {}, set()
        for d in _gconv_dirs():
            for path in [os.path.join(d, "gconv-modules")] + sorted(glob.glob(os.path.join(d, "gconv-modules.d", "*.conf"))):
                try:
                    lines = open(path).read().splitlines()
                except OSError:
                    continue
                for line in lines:
                    w = line.split()
                    if len(w) >= 3 and w[0] == "alias":
                        aliases.setdefault(w[1].strip("/").upper(), w[2].strip("/").upper())
                    elif len(w) >= 3 and w[0] == "module":
                        modules.add(w[1].strip("/").upper())
        target = aliases.get("CP037", "")
        if not target.endswith("037"):
            raise LookupError("glibc's alias files do not name the CCSID-numbered family")
        _family["prefix"], _family["modules"] = target[:-3], modules
    name = "%s%d" % (_family["prefix"], GLIBC_FAMILY_NUMBER[ccsid])
    if name not in _family["modules"]:
        raise LookupError("glibc has no converter for %d" % ccsid)
    return name


_uconv_names = []


def icu_name(ccsid):
    """ICU_NAMES, or the ICU converter of the CCSID from `uconv -l`: the one
    whose name is a prefix, "-", the CCSID and a "_P" version."""
    name = ICU_NAMES.get(ccsid)
    if name is not None or ccsid not in ICU_NAMES:
        return name
    if not _uconv_names:
        out = subprocess.run(["uconv", "-l"], capture_output=True, text=True, check=True).stdout
        _uconv_names.extend(line.split()[0] for line in out.splitlines() if line.split())
    pattern = re.compile(r"^[a-z]+-%d_P" % ccsid)
    found = [n for n in _uconv_names if pattern.match(n)]
    return found[0] if len(found) == 1 else None


def has_codec(ccsid):
    return ccsid in PYTHON_CODECS or ccsid in GLIBC_NAMES or ccsid in COMPONENT_OF


def is_mixed(ccsid):
    return ccsid in (930, 933, 935, 937, 939, 1364, 1371, 1388, 1390, 1399)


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
    out = _glibc("UTF-32BE", _glibc_name(ccsid)).convert(data)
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
    return _glibc(_glibc_name(ccsid), "UTF-32BE").convert(data)


def icu(ccsid, data, to_unicode):
    """ICU's `uconv` over a whole buffer (UTF-16BE on the Unicode side);
    None when ICU has no such converter or refuses the text."""
    name = icu_name(ccsid)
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
            return _glibc("UTF-16BE", _glibc_name(ccsid)).convert(data)
        return _glibc(_glibc_name(ccsid), "UTF-16BE").convert(data)
    except (KeyError, LookupError):
        return None
