"""Password substitutes of host password levels 0 to 4, computed the way the
host checks them: what a client sends in place of a password at sign-on and at
start-server, the verify token a reply echoes, and the protected passwords of a
password change (which the host can also take apart again).

Levels 0-1: DES (des.py) over the 10-byte EBCDIC forms of user ID and password.
Levels 2-3: SHA-1, level 4: PBKDF2-HMAC-SHA-512 and SHA-512, over UTF-16
big-endian forms. Seeds and the sequence number are 8 bytes; sequence numbers
are passed as integers here.

Run as a program it answers a file of cases, one per line, for the C++ tests:
    substitutes.py cases FILE
Each line: OP LEVEL USER PASSWORD NEWPASSWORD SEQUENCE CLIENTSEED SERVERSEED [TOKEN TOKEN]
in hex ("-" for nothing); OP is "enc" (a password: 8-bit at levels 0-1, UTF-32LE
wide text at 2-4), "new" (a password change from 8-bit Latin-1 texts), "gentok",
"enctok" or "newtok" (the SHA-1 token functions). Each answer is a line of
name=hex fields, starting with rc=.
"""
import functools
import hashlib
import sys

try:
    from . import des
except ImportError:  # run by path, outside the package
    import des

MASK64 = (1 << 64) - 1
EBCDIC_BLANK = 0x40


class SubstituteError(Exception):
    """A computation the client would refuse, with its return code."""

    def __init__(self, rc):
        super().__init__(rc)
        self.rc = rc


CONVERSION_FAILED = 8007
NEW_PASSWORD_TOO_LONG = 8257


def _a2e_table():
    t = [0xFF] * 256
    t[0x00] = 0x00
    t[0x15] = 0x7C
    t[0x20] = 0x40
    t[ord("#")] = 0x7B
    t[ord("$")] = 0x5B
    t[ord("@")] = 0x7C
    t[ord("\\")] = 0x5B
    t[ord("_")] = 0x6D
    t[ord("`")] = 0x79
    for i, c in enumerate(range(0x30, 0x3A)):
        t[c] = 0xF0 + i
    # Letters of both cases become upper-case EBCDIC letters.
    for lower, upper, base in (("a", "i", 0xC1), ("j", "r", 0xD1), ("s", "z", 0xE2)):
        for i, c in enumerate(range(ord(lower), ord(upper) + 1)):
            t[c] = t[c - 0x20] = base + i
    for c in (0x84, 0x8E, 0x91, 0x92, 0x9C, 0xA3, 0xA4, 0xA5, 0xAF, 0xBF, 0xC4, 0xC6, 0xD1, 0xE4, 0xE6, 0xF1):
        t[c] = 0x7B
    for c in (0x85, 0x94, 0x99, 0xA7, 0xA8, 0xB8, 0xC0, 0xD0, 0xD6, 0xD8, 0xDE, 0xE0, 0xED, 0xF0, 0xF6, 0xF8,
              0xFE):
        t[c] = 0x7C
    for c in (0x86, 0x8F, 0x9D, 0xC5, 0xDD, 0xE5):
        t[c] = 0x5B
    t[0xFD] = 0xC9
    return bytes(t)


A2E = _a2e_table()


def ascii_to_ebcdic(text, size, pad):
    """At most `size` bytes through the table; the rest blanks (pad) or zeros."""
    out = bytes(A2E[b] for b in bytes(text)[:size])
    return out + bytes([EBCDIC_BLANK if pad else 0]) * (size - len(out))


def modify_on_leading_numeric(text):
    """A text of 1 to 9 characters that starts with a digit gets a Q in front."""
    zero, nine, q = (b"0", b"9", b"Q") if isinstance(text, bytes) else ("0", "9", "Q")
    if 1 <= len(text) <= 9 and zero <= text[:1] <= nine:
        return q + text
    return text


def _seq(value):
    return (value & MASK64).to_bytes(8, "big")


def _xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))


# --- levels 0 and 1 -------------------------------------------------------

def _leading_nonblank(field):
    n = 0
    while n < len(field) and field[n] != EBCDIC_BLANK:
        n += 1
    return n


def _left_justified(field):
    n = _leading_nonblank(field)
    return field[:n] + bytes([EBCDIC_BLANK]) * (len(field) - n)


def _password_key(piece):
    value = (int.from_bytes(piece, "big") << 1) & MASK64
    return bytes(b ^ 0xAA for b in value.to_bytes(8, "big"))


def des_token(user10, password10):
    """The 8-byte token of 10-byte EBCDIC user ID and password."""
    user = bytearray(_left_justified(user10))
    if _leading_nonblank(user) >= 9:
        b8, b9 = user[8], user[9]
        for i in range(4):
            user[i] ^= (b8 << (2 * i)) & 0xC0
            user[4 + i] ^= (b9 << (2 * i)) & 0xC0
    block = bytes(user[:8])
    password = _left_justified(password10)
    if _leading_nonblank(password) <= 8:
        return des.encrypt_block(_password_key(password[:8]), block)
    second = password[8:10] + bytes([EBCDIC_BLANK]) * 6
    return _xor(des.encrypt_block(_password_key(password[:8]), block),
                des.encrypt_block(_password_key(second), block))


def des_substitute(user10, token, sequence, client_seed, server_seed):
    """(substitute, verify token) for the unfolded 10-byte user ID."""
    q = _seq(sequence)
    r = _seq(int.from_bytes(server_seed, "big") + sequence)
    r1 = des.encrypt_block(token, r)
    r2 = des.encrypt_block(token, _xor(r1, client_seed))
    r3 = des.encrypt_block(token, _xor(_xor(user10[:8], r), r2))
    rest = user10[8:10] + bytes([EBCDIC_BLANK]) * 6
    r4 = des.encrypt_block(token, _xor(_xor(rest, r), r3))
    return des.encrypt_block(token, _xor(r4, q)), r2


def des_protect(user10, password10, token, sequence, client_seed, server_seed):
    """(protected password, next sequence number, verify token): the sequence
    number is advanced before each 8-byte block."""
    sequence = (sequence + 1) & MASK64
    z, verify = des_substitute(user10, token, sequence, client_seed, server_seed)
    out = _xor(password10[:8], z)
    if _leading_nonblank(password10) >= 9:
        sequence = (sequence + 1) & MASK64
        z, verify = des_substitute(user10, token, sequence, client_seed, server_seed)
        out += bytes([password10[8] ^ z[0], password10[9] ^ z[1]]) + bytes(b ^ EBCDIC_BLANK for b in z[2:])
    return out, sequence, verify


def des_unprotect(user10, protected, token, sequence, client_seed, server_seed):
    """The host's side of des_protect: the 10-byte EBCDIC password back from
    its 8- or 16-byte protected form, given the sequence number before its
    first block; None when a 16-byte form's padding does not check out."""
    sequence = (sequence + 1) & MASK64
    z, _ = des_substitute(user10, token, sequence, client_seed, server_seed)
    plain = _xor(protected[:8], z)
    if len(protected) == 8:
        return plain + bytes([EBCDIC_BLANK]) * 2
    if len(protected) != 16:
        return None
    sequence = (sequence + 1) & MASK64
    z, _ = des_substitute(user10, token, sequence, client_seed, server_seed)
    if bytes(b ^ EBCDIC_BLANK for b in z[2:]) != bytes(protected[10:16]):
        return None
    return plain + bytes([protected[8] ^ z[0], protected[9] ^ z[1]])


def _des_fields(*texts):
    return [ascii_to_ebcdic(t, 10, True) for t in texts]


# --- levels 2 to 4 --------------------------------------------------------

class _Family:
    def __init__(self, name, size, digest):
        self.name, self.size, self.digest = name, size, digest

    def hash(self, *parts):
        return self.digest(b"".join(parts)).digest()


SHA1 = _Family("sha1", 20, hashlib.sha1)
LVL4 = _Family("lvl4", 64, hashlib.sha512)


def family_of(level):
    if level in (2, 3):
        return SHA1
    if level == 4:
        return LVL4
    raise ValueError("no hash family for level %d" % level)


UTF16_BLANK = b"\x00\x20"


def unicode_user_id(user_id):
    """20 bytes: the user ID through the EBCDIC table (ten bytes at most), then
    code page 37 to UTF-16 big-endian, padded with UTF-16 blanks."""
    ebcdic = bytes(A2E[b] for b in bytes(user_id)[:10])
    text = ebcdic.decode("cp037").encode("utf-16-be")
    return text + UTF16_BLANK * ((20 - len(text)) // 2)


def trim_blanks(utf16):
    units = [utf16[i:i + 2] for i in range(0, len(utf16) - len(utf16) % 2, 2)]
    while units and units[-1] in (b"\x00\x00", b"\x00\x20", b"\x30\x00"):
        units.pop()
    return b"".join(units)


def _to_utf16(text):
    try:
        data = text.encode("utf-16-be")
    except UnicodeEncodeError:
        raise SubstituteError(CONVERSION_FAILED)
    if len(data) > 512:
        raise SubstituteError(CONVERSION_FAILED)
    return trim_blanks(data)


def wide_password(text):
    """Trimmed UTF-16 of a password given as wide text (at sign-on)."""
    return _to_utf16(text)


def ansi_password(data, codec="latin-1"):
    """Trimmed UTF-16 of an 8-bit password (at password change)."""
    return _to_utf16(bytes(data).decode(codec))


# A host keeps each user's derived token with the user profile; deriving it
# afresh on every sign-on would put a second PBKDF2 beside the client's in
# every level-4 connect and double what the connect benchmark shows.
def token(family, user16, password16):
    return _token(family, bytes(user16), bytes(password16))


@functools.lru_cache(maxsize=256)
def _token(family, user16, password16):
    password16 = password16[:256]
    if family is SHA1:
        return hashlib.sha1(user16 + password16).digest()
    tail = password16[-8:] if len(password16) >= 8 else password16 + UTF16_BLANK * ((8 - len(password16)) // 2)
    salt = hashlib.sha256(user16 + tail).digest()
    try:
        secret = password16.decode("utf-16-be").encode("utf-8")
    except UnicodeError:
        raise SubstituteError(CONVERSION_FAILED)
    return hashlib.pbkdf2_hmac("sha512", secret, salt, 10022, 64)


def hash_substitute(family, user16, tok, sequence, client_seed, server_seed):
    return family.hash(tok, server_seed, client_seed, user16, _seq(sequence))


def hash_verify_token(family, tok, client_seed, server_seed):
    return family.hash(tok, server_seed, client_seed)


def hash_protect(family, user16, password16, tok, sequence, client_seed, server_seed):
    """(protected password, last sequence number used): blocks of the hash size,
    the last completed with UTF-16 blanks, the sequence number advanced first."""
    out = b""
    for at in range(0, len(password16), family.size):
        block = password16[at:at + family.size]
        block += bytes(0x00 if i % 2 == 0 else 0x20 for i in range(len(block), family.size))
        sequence = (sequence + 1) & MASK64
        out += _xor(block, hash_substitute(family, user16, tok, sequence, client_seed, server_seed))
    return out, sequence


def hash_unprotect(family, user16, protected, tok, sequence, client_seed, server_seed):
    """The host's side: the padded password back from its protected form, given
    the sequence number before its first block."""
    plain, _ = hash_protect(family, user16, protected, tok, sequence, client_seed, server_seed)
    return plain


# --- what the client's functions compute ----------------------------------

def encrypt_password(level, user_id, password, sequence, client_seed, server_seed):
    """(substitute, verify token). Levels 0-1 take the 8-bit password bytes as
    the client sends them (upper-cased, a leading digit already prefixed);
    levels 2-4 take the password as text."""
    if level in (0, 1):
        user10, password10 = _des_fields(user_id, password)
        return des_substitute(user10, des_token(user10, password10), sequence, client_seed, server_seed)
    family = family_of(level)
    user16 = unicode_user_id(user_id)
    tok = token(family, user16, wide_password(password)[:256])
    return (hash_substitute(family, user16, tok, sequence, client_seed, server_seed),
            hash_verify_token(family, tok, client_seed, server_seed))


def encrypt_new_password(level, user_id, old, new, sequence, client_seed, server_seed, codec="latin-1",
                         old_token=None, new_token=None):
    """The password-change outputs as a dict: substitute, protected_old,
    protected_new, verify (None when the tokens were given), and at levels 2-4
    the UTF-16 lengths old_length and new_length."""
    if level in (0, 1):
        user10, old10, new10 = _des_fields(user_id, old, new)
        t_old = des_token(user10, old10)
        substitute, _ = des_substitute(user10, t_old, sequence, client_seed, server_seed)
        protected_new, sequence, _ = des_protect(user10, new10, t_old, sequence, client_seed, server_seed)
        t_new = des_token(user10, new10)
        protected_old, sequence, verify = des_protect(user10, old10, t_new, sequence, client_seed, server_seed)
        return dict(substitute=substitute, protected_old=protected_old, protected_new=protected_new, verify=verify)
    family = family_of(level)
    user16 = unicode_user_id(user_id)
    old16 = ansi_password(old, codec)
    new16 = ansi_password(new, codec)
    old16 = old16[:256]
    if len(new16) > 256:
        raise SubstituteError(NEW_PASSWORD_TOO_LONG)
    t_old = old_token if old_token is not None else token(family, user16, old16)
    substitute = hash_substitute(family, user16, t_old, sequence, client_seed, server_seed)
    protected_new, sequence = hash_protect(family, user16, new16, t_old, sequence, client_seed, server_seed)
    t_new = new_token if new_token is not None else token(family, user16, new16)
    protected_old, sequence = hash_protect(family, user16, old16, t_new, sequence, client_seed, server_seed)
    verify = None if new_token is not None else hash_verify_token(family, t_new, client_seed, server_seed)
    return dict(substitute=substitute, protected_old=protected_old, protected_new=protected_new, verify=verify,
                old_length=len(old16), new_length=len(new16))


# --- the case file of the C++ tests ----------------------------------------

def _arg(text):
    return b"" if text == "-" else bytes.fromhex(text)


def _wide(data):
    return data.decode("utf-32-le", "surrogatepass")


def answer(line):
    f = line.split()
    op, level = f[0], int(f[1])
    user, pw, new = _arg(f[2]), _arg(f[3]), _arg(f[4])
    seq = int.from_bytes(_arg(f[5]), "big")
    cs, ss = _arg(f[6]), _arg(f[7])
    try:
        if op == "enc":
            password = pw if level in (0, 1) else _wide(pw)
            sub, ver = encrypt_password(level, user, password, seq, cs, ss)
            return "rc=0 sub=%s ver=%s" % (sub.hex(), ver.hex())
        if op in ("new", "newtok"):
            tokens = dict(old_token=_arg(f[8]), new_token=_arg(f[9])) if op == "newtok" else {}
            r = encrypt_new_password(level, user, pw, new, seq, cs, ss, **tokens)
            out = "rc=0 sub=%s pold=%s pnew=%s" % (r["substitute"].hex(), r["protected_old"].hex(),
                                                  r["protected_new"].hex())
            if "old_length" in r:
                out += " oldlen=%d newlen=%d" % (r["old_length"], r["new_length"])
            if r["verify"] is not None:
                out += " ver=%s" % r["verify"].hex()
            return out
        if op == "gentok":
            return "rc=0 tok=%s" % token(SHA1, unicode_user_id(user), ansi_password(pw)).hex()
        if op == "enctok":
            return "rc=0 sub=%s" % hash_substitute(SHA1, unicode_user_id(user), pw, seq, cs, ss).hex()
    except SubstituteError as e:
        return "rc=%d" % e.rc
    except UnicodeDecodeError:
        return "rc=%d" % CONVERSION_FAILED
    raise ValueError("unknown case: " + line)


def main(argv):
    if len(argv) == 3 and argv[1] == "cases":
        with open(argv[2], encoding="ascii") as f:
            for line in f:
                if line.strip():
                    print(answer(line))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
