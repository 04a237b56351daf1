#!/usr/bin/env python3
"""Builds message files with tools that are not ours, as an oracle for our
message-file writer and reader.

  rc_oracle.py build SOURCE.txt OUT.dll WORKDIR
      Writes a resource script with a STRINGTABLE of the texts of SOURCE
      (number<TAB>text lines, "#" comments) and builds a resource-only module
      from it with llvm-rc and lld-link.
  rc_oracle.py blocks FILE.dll
      Prints the string-table blocks of a module as llvm-readobj reads them:
      one line "block language hexbytes" per block.
"""
import os
import re
import subprocess
import sys


def tool(name):
    for candidate in (f"/usr/bin/{name}", f"/usr/lib/llvm-14/bin/{name}"):
        if os.path.exists(candidate):
            return candidate
    sys.exit(f"rc_oracle: {name} not found")


def read_texts(path):
    texts = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if not line.strip() or line.startswith("#"):
                continue
            number, _, text = line.partition("\t")
            texts[int(number)] = text
    return texts


def rc_literal(text):
    out = []
    for c in text:
        if c == '"':
            out.append('""')
        elif c == "\\":
            out.append("\\\\")
        elif " " <= c <= "~":
            out.append(c)
        else:
            out.append("\\x%04x" % ord(c))
    return 'L"' + "".join(out) + '"'


def build(source, output, workdir):
    texts = read_texts(source)
    script = os.path.join(workdir, "oracle.rc")
    res = os.path.join(workdir, "oracle.res")
    with open(script, "w", encoding="ascii") as f:
        f.write("LANGUAGE 9, 1\nSTRINGTABLE\nBEGIN\n")
        for number in sorted(texts):
            f.write(f"  {number}, {rc_literal(texts[number])}\n")
        f.write("END\n")
    subprocess.run([tool("llvm-rc"), "/FO", res, script], check=True)
    subprocess.run([tool("lld-link"), "/dll", "/noentry", "/machine:x86", "/nologo",
                    f"/out:{output}", res], check=True, stdout=subprocess.DEVNULL)


def blocks(path):
    dump = subprocess.run([tool("llvm-readobj"), "--coff-resources", path], check=True,
                          capture_output=True, text=True).stdout
    block = language = None
    data = None
    for line in dump.splitlines():
        m = re.match(r"\s*Name: \(ID (\d+)\)", line)
        if m:
            block = int(m.group(1))
            continue
        m = re.match(r"\s*Language: \(ID (\d+)\)", line)
        if m:
            language = int(m.group(1))
            continue
        if re.match(r"\s*Data \($", line):
            data = bytearray()
            continue
        if data is not None:
            m = re.match(r"\s*[0-9A-Fa-f]{4}: ((?:[0-9A-Fa-f]+ ?)+)\s*\|", line)
            if m:
                data += bytes.fromhex(m.group(1).replace(" ", ""))
                continue
            print(block, language, data.hex())
            data = None


def main(argv):
    if len(argv) == 4 and argv[0] == "build":
        build(argv[1], argv[2], argv[3])
    elif len(argv) == 2 and argv[0] == "blocks":
        blocks(argv[1])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
