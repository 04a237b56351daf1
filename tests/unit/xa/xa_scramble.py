"""The XA open string's scrambling, read independently of the library.

Arguments: mask (hex, 8 bytes; the first 7 are used), adder (hex, 8 bytes),
then one or more plain strings in hex. Prints each scrambled string in hex.

Each byte b at index i becomes ((b + adder[i % 8]) & 0xFF) ^ mask[i % 7];
then every 0 becomes ESC "*" and every ESC becomes ESC ESC, so the result
holds no NUL.
"""
import sys

ESC = 27


def scramble(mask: bytes, adder: bytes, plain: bytes) -> bytes:
    out = bytearray()
    for i, b in enumerate(plain):
        s = ((b + adder[i % 8]) & 0xFF) ^ mask[i % 7]
        if s == 0:
            out += bytes([ESC, ord("*")])
        elif s == ESC:
            out += bytes([ESC, ESC])
        else:
            out.append(s)
    return bytes(out)


def main() -> None:
    mask = bytes.fromhex(sys.argv[1])
    adder = bytes.fromhex(sys.argv[2])
    for text in sys.argv[3:]:
        print(scramble(mask, adder, bytes.fromhex(text)).hex())


if __name__ == "__main__":
    main()
