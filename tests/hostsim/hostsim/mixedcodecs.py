"""Python codecs for the host's mixed code pages, which Python lacks: text
of single-byte runs and double-byte runs, each double-byte run between a
shift-out (0x0E) and a shift-in (0x0F). glibc's iconv converts them (through
ctypes); register() makes them Python's codecs "cp930", "cp939", ... so the
host takes a column of such a CCSID and encodes its values wherever it
takes a codec by CCSID (formats.codec).

Encoding with errors="replace" puts "?" for a character the code page lacks
(in the run it stands in: the codec closes a double-byte run first);
decoding with it puts U+FFFD for a byte that starts no character.
"""
import codecs
import ctypes
import ctypes.util
import errno
import threading

# CCSID: glibc's name.
GLIBC = {930: "CP930", 933: "CP933", 935: "CP935", 937: "CP937", 939: "CP939", 1364: "CP1364",
         1371: "CP1371", 1388: "CP1388", 1390: "CP1390", 1399: "CP1399"}
CCSIDS = frozenset(GLIBC)

_ERROR = ctypes.c_size_t(-1).value
_libc = None
_lock = threading.Lock()


def _library():
    global _libc
    with _lock:
        if _libc is None:
            libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
            pointer = ctypes.POINTER(ctypes.c_void_p)
            size = ctypes.POINTER(ctypes.c_size_t)
            libc.iconv_open.restype = ctypes.c_void_p
            libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
            libc.iconv.restype = ctypes.c_size_t
            libc.iconv.argtypes = [ctypes.c_void_p, pointer, size, pointer, size]
            libc.iconv_close.argtypes = [ctypes.c_void_p]
            _libc = libc
        return _libc


class _Output:
    """The output buffer of one conversion and the descriptor writing it."""

    def __init__(self, lib, cd, size):
        self.lib, self.cd = lib, cd
        self.buffer = ctypes.create_string_buffer(size)
        self.at = ctypes.c_void_p(ctypes.addressof(self.buffer))
        self.left = ctypes.c_size_t(size)

    def convert(self, raw):
        """raw (in the descriptor's source form) through the descriptor, in
        the state it is in; the number of bytes it refused."""
        src = ctypes.create_string_buffer(raw, len(raw))
        in_at = ctypes.c_void_p(ctypes.addressof(src))
        in_left = ctypes.c_size_t(len(raw))
        self.lib.iconv(self.cd, ctypes.byref(in_at), ctypes.byref(in_left), ctypes.byref(self.at),
                       ctypes.byref(self.left))
        return in_left.value

    def write(self, raw):
        """raw as it stands (in the target form)."""
        ctypes.memmove(self.at.value, raw, len(raw))
        self.at.value += len(raw)
        self.left.value -= len(raw)

    def bytes(self):
        return self.buffer.raw[:len(self.buffer) - self.left.value]


def _convert(data, to_code, from_code, unit, on_error):
    """data converted by one iconv descriptor (opened for this call, so
    threads never share its shift state). At a sequence iconv refuses,
    on_error(offset, output) writes what stands for it and returns the
    source bytes it stands for (at least unit)."""
    lib = _library()
    cd = lib.iconv_open(to_code.encode(), from_code.encode())
    if cd in (None, _ERROR):
        raise LookupError("glibc cannot convert %s to %s" % (from_code, to_code))
    try:
        source = ctypes.create_string_buffer(bytes(data), len(data))
        # A character never takes more than four times its source bytes,
        # and a replacement's shift bytes fit in the slack.
        out = _Output(lib, cd, 4 * len(data) + 64)
        done = 0
        while True:
            in_at = ctypes.c_void_p(ctypes.addressof(source) + done)
            in_left = ctypes.c_size_t(len(data) - done)
            rc = lib.iconv(cd, ctypes.byref(in_at), ctypes.byref(in_left), ctypes.byref(out.at),
                           ctypes.byref(out.left))
            done = len(data) - in_left.value
            if rc != _ERROR:
                break
            err = ctypes.get_errno()
            if err not in (errno.EILSEQ, errno.EINVAL):
                raise OSError(err, "iconv %s to %s" % (from_code, to_code))
            done = min(len(data), done + max(unit, on_error(done, out)))
        # Back to the initial state: a double-byte run left open is closed.
        if lib.iconv(cd, None, None, ctypes.byref(out.at), ctypes.byref(out.left)) == _ERROR:
            raise OSError(ctypes.get_errno(), "iconv %s to %s" % (from_code, to_code))
        return out.bytes()
    finally:
        lib.iconv_close(cd)


def _by_characters(text, name):
    """text encoded a character at a time, joined by the code page's layout:
    a single byte stands as it is, a double-byte character (shift-out, two
    bytes, shift-in alone) joins the run before it, as no byte of a
    double-byte character is a shift byte. glibc's encoder takes long over a
    long text; a long text of the tests repeats a few characters. None when
    a character is not encoded so (the whole text goes through glibc)."""
    table = {}
    for c in set(text):
        try:
            raw = _convert(c.encode("utf-32-be", "surrogatepass"), name, "UTF-32BE", 4, _refuse)
        except UnicodeError:
            return None
        single = len(raw) == 1 and raw not in (b"\x0e", b"\x0f")
        double = len(raw) == 4 and raw[0] == 0x0E and raw[3] == 0x0F and 0x0E not in raw[1:3] and 0x0F not in raw[1:3]
        if not single and not double:
            return None
        table[ord(c)] = raw.decode("latin-1")
    return text.translate(table).replace("\x0f\x0e", "").encode("latin-1")


def _refuse(offset, out):
    raise UnicodeError("refused at %d" % offset)


def _codec(ccsid):
    name = GLIBC[ccsid]
    python_name = "cp%d" % ccsid

    def encode(text, errors="strict"):
        if len(text) > 4096:
            fast = _by_characters(text, name)
            if fast is not None:
                return fast, len(text)

        def on_error(offset, out):
            at = offset // 4
            if errors == "replace":
                out.convert("?".encode("utf-32-be"))
            elif errors != "ignore":
                raise UnicodeEncodeError(python_name, text, at, at + 1, "not in CCSID %d" % ccsid)
            return 4
        return _convert(text.encode("utf-32-be", "surrogatepass"), name, "UTF-32BE", 4, on_error), len(text)

    def decode(data, errors="strict"):
        data = bytes(data)

        def on_error(offset, out):
            if errors == "replace":
                out.write("\ufffd".encode("utf-32-be"))
            elif errors != "ignore":
                raise UnicodeDecodeError(python_name, data, offset, offset + 1, "no character of CCSID %d" % ccsid)
            return 1
        return _convert(data, "UTF-32BE", name, 1, on_error).decode("utf-32-be"), len(data)

    return codecs.CodecInfo(encode, decode, name=python_name)


def _search(name):
    for ccsid in CCSIDS:
        if name == "cp%d" % ccsid:
            return _codec(ccsid)
    return None


_registered = []


def register():
    """Makes the codecs Python's (once a process)."""
    with _lock:
        if not _registered:
            codecs.register(_search)
            _registered.append(True)
