#!/usr/bin/env python3
"""A client's text of UTF-8 text, by an oracle of our own choosing: pairs of
CODESET HEX in, one line of hex out for each ("-" when the code set lacks a
character). GB18030 and code page 932 by Python's codecs (932 with one '?'
for each character it lacks: "cp932?"); EUC-TW, which Python has no codec
for, by ICU's converter of CCSID 964 (uconv, cp964)."""
import subprocess
import sys

args = sys.argv[1:]
for codeset, data in zip(args[0::2], args[1::2]):
    text = bytes.fromhex(data)
    try:
        if codeset == "euc-tw":
            out = subprocess.run(["uconv", "-f", "utf-8", "-t", "cp964", "--callback", "stop"], input=text,
                                 capture_output=True, check=True).stdout
        elif codeset.endswith("?"):
            out = text.decode("utf-8").encode(codeset[:-1], "replace")
        else:
            out = text.decode("utf-8").encode(codeset)
        print(out.hex())
    except (UnicodeError, LookupError, subprocess.CalledProcessError):
        print("-")
