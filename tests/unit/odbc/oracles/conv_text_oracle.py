#!/usr/bin/env python3
"""Independent answers for the driver's host text conversions, from Python's
codecs, decimal and xml.dom.minidom.

Usage: conv_text_oracle.py KIND INPUT_FILE
Each input line holds tab-separated fields; one output line per input line.

  hex      bytes in hex                 -> bytes.hex().upper()
  integer  text                         -> "value|fraction dropped" (the value cut toward zero)
                                           or "22018" for text that is no number
  decimal  text                         -> the number's scientific text (decimal.Decimal)
  xml      codec, bytes in hex          -> "encoding|standalone|root element|root text", or
                                           "unparsable" when the decoded text is no XML document
"""
import decimal
import sys
from xml.dom import minidom

decimal.getcontext().prec = 2000
decimal.getcontext().Emax = 999999
decimal.getcontext().Emin = -999999


def integer(text):
    try:
        d = decimal.Decimal(text.strip().replace(",", "."))
    except decimal.InvalidOperation:
        return "22018"
    if not d.is_finite():
        return "22018"
    i = int(d)
    return "%d|%d" % (i, 1 if d != i else 0)


def xml(codec, data):
    try:
        text = bytes.fromhex(data).decode(codec)
        if text.startswith("\ufeff"):
            text = text[1:]
        doc = minidom.parseString(text)
    except Exception:  # any decoding or parsing failure is the answer
        return "unparsable"
    root = doc.documentElement
    content = "".join(n.data for n in root.childNodes if n.nodeType == n.TEXT_NODE)
    standalone = "" if doc.standalone is None else ("yes" if doc.standalone else "no")
    return "%s|%s|%s|%s" % (doc.encoding or "", standalone, root.tagName, content)


def main():
    kind, path = sys.argv[1], sys.argv[2]
    out = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if kind == "hex":
                out.append(bytes.fromhex(fields[0]).hex().upper())
            elif kind == "integer":
                out.append(integer(fields[0]))
            elif kind == "decimal":
                out.append(str(decimal.Decimal(fields[0])))
            elif kind == "xml":
                out.append(xml(fields[0], fields[1]))
            else:
                raise SystemExit("unknown kind " + kind)
    sys.stdout.write("\n".join(out) + ("\n" if out else ""))


if __name__ == "__main__":
    main()
