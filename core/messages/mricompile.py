#!/usr/bin/env python3
"""Turns a message text source into a message file.

Source: UTF-8 text, one message a line: the number (0 to 65535), a tab, the
text with its "%1"... inserts. Empty lines and lines starting with "#" are
skipped. The text is taken as written (no escapes).

Message file: a 32-bit resource-only module whose string tables hold the texts
(resource type 6; text n is entry n % 16 of block n // 16 + 1; each entry a
16-bit length in UTF-16 units followed by the UTF-16LE text, 0 for none).
The output does not depend on the time of the build.
"""
import argparse
import struct
import sys

MAX_TEXT_BYTES = 999  # the longest text the library reads whole
LANGUAGE_EN_US = 0x0409

FILE_ALIGN = 0x200
SECTION_ALIGN = 0x1000
RSRC_RVA = 0x1000
PE_OFFSET = 0x80
OPTIONAL_HEADER_SIZE = 224
HEADERS_SIZE = 0x200
SUBDIR = 0x80000000


class SourceError(Exception):
    pass


def read_texts(path):
    texts = {}
    with open(path, encoding="utf-8") as f:
        for lineno, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if not line.strip() or line.startswith("#"):
                continue
            number, tab, text = line.partition("\t")
            where = f"{path}:{lineno}"
            if not tab or not number.isdigit():
                raise SourceError(f"{where}: expected number<TAB>text")
            n = int(number)
            if n > 0xFFFF:
                raise SourceError(f"{where}: message number {n} above 65535")
            if n in texts:
                raise SourceError(f"{where}: message {n} given twice")
            if not text:
                raise SourceError(f"{where}: message {n} has no text")
            if any(ord(c) > 0xFFFF for c in text):
                raise SourceError(f"{where}: message {n} holds a character outside UCS-2")
            if len(text.encode("utf-8")) > MAX_TEXT_BYTES:
                raise SourceError(f"{where}: message {n} is longer than {MAX_TEXT_BYTES} bytes")
            texts[n] = text
    return texts


def string_blocks(texts):
    """{block id: bytes of its 16 entries}"""
    blocks = {}
    for block in sorted({n // 16 + 1 for n in texts}):
        data = bytearray()
        for n in range((block - 1) * 16, block * 16):
            units = texts.get(n, "").encode("utf-16-le")
            data += struct.pack("<H", len(units) // 2) + units
        blocks[block] = bytes(data)
    return blocks


def directory(id_entries):
    """A resource directory with ID entries only: [(id, offset field)]."""
    out = struct.pack("<IIHHHH", 0, 0, 0, 0, 0, len(id_entries))
    for ident, offset in id_entries:
        out += struct.pack("<II", ident, offset)
    return out


def resource_section(texts, language):
    blocks = string_blocks(texts)
    ids = sorted(blocks)
    dir_size = lambda n: 16 + 8 * n  # noqa: E731
    root_off = 0
    type_off = root_off + dir_size(1)
    lang_offs = [type_off + dir_size(len(ids)) + i * dir_size(1) for i in range(len(ids))]
    data_entry_base = type_off + dir_size(len(ids)) + len(ids) * dir_size(1)
    data_base = data_entry_base + 16 * len(ids)

    section = bytearray()
    section += directory([(6, SUBDIR | type_off)])
    section += directory([(b, SUBDIR | lang_offs[i]) for i, b in enumerate(ids)])
    for i in range(len(ids)):
        section += directory([(language, data_entry_base + 16 * i)])
    data = bytearray()
    entries = bytearray()
    for b in ids:
        while (data_base + len(data)) % 4:
            data += b"\0"
        entries += struct.pack("<IIII", RSRC_RVA + data_base + len(data), len(blocks[b]), 0, 0)
        data += blocks[b]
    section += entries + data
    assert len(section) == data_base + len(data)
    return bytes(section)


def align(value, to):
    return (value + to - 1) // to * to


def module(texts, language=LANGUAGE_EN_US):
    rsrc = resource_section(texts, language)
    raw_size = align(len(rsrc), FILE_ALIGN)
    image_size = align(RSRC_RVA + len(rsrc), SECTION_ALIGN)

    dos = bytearray(PE_OFFSET)
    dos[0:2] = b"MZ"
    struct.pack_into("<I", dos, 60, PE_OFFSET)

    coff = struct.pack("<HHIIIHH", 0x14C, 1, 0, 0, 0, OPTIONAL_HEADER_SIZE,
                       0x0002 | 0x0100 | 0x2000)  # executable, 32-bit, DLL
    optional = struct.pack(
        "<HBBIIIIIIIIIHHHHHHIIIIHHIIIIII",
        0x10B, 1, 0,               # PE32, linker version
        0, raw_size, 0,            # code, initialised, uninitialised data sizes
        0, 0, RSRC_RVA,            # entry point, base of code, base of data
        0x10000000, SECTION_ALIGN, FILE_ALIGN,
        6, 0, 0, 0, 6, 0,          # OS, image and subsystem versions
        0, image_size, HEADERS_SIZE, 0,
        2, 0x0540,                 # GUI subsystem; relocatable, NX, no SEH
        0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    dirs = bytearray(16 * 8)
    struct.pack_into("<II", dirs, 2 * 8, RSRC_RVA, len(rsrc))  # the resource directory
    optional += bytes(dirs)
    assert len(optional) == OPTIONAL_HEADER_SIZE
    section = struct.pack("<8sIIIIIIHHI", b".rsrc", len(rsrc), RSRC_RVA, raw_size, HEADERS_SIZE,
                          0, 0, 0, 0, 0x40000040)  # initialised data, readable

    headers = bytes(dos) + b"PE\0\0" + coff + optional + section
    assert len(headers) <= HEADERS_SIZE
    return headers.ljust(HEADERS_SIZE, b"\0") + rsrc.ljust(raw_size, b"\0")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("source")
    parser.add_argument("output")
    parser.add_argument("--language", type=lambda s: int(s, 0), default=LANGUAGE_EN_US,
                        help="language ID of the string tables (default 0x0409)")
    args = parser.parse_args(argv)
    try:
        texts = read_texts(args.source)
    except (SourceError, UnicodeDecodeError, OSError) as e:
        print(f"mricompile: {e}", file=sys.stderr)
        return 1
    data = module(texts, args.language)
    with open(args.output, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
