"""Declared SQLite types that stand for host column types whose CCSID or
type code the plain names cannot say, so a test can describe such columns:

  CHARUTF8(n)     CHAR(n) of CCSID 1208          (host type 452)
  VARCHARBITS(n)  VARCHAR(n) FOR BIT DATA, 65535 (host type 448)
  LONGVARCHAR(n)  LONG VARCHAR of CCSID 37       (host type 456)
  CLOBBITS(n)     CLOB(n) of CCSID 65535         (host type 408)
"""
import re


def column_type(declared):
    """The host description of one of the types above, or None."""
    m = re.match(r"\s*(\w+)\s*(?:\((\d+)\))?", (declared or "").upper())
    if not m:
        return None
    name, n = m.group(1), int(m.group(2) or 1)
    if name == "CHARUTF8":
        return {"type": 452, "length": n, "ccsid": 1208}
    if name == "VARCHARBITS":
        return {"type": 448, "length": n + 2, "ccsid": 65535}
    if name == "LONGVARCHAR":
        return {"type": 456, "length": n + 2, "ccsid": 37}
    if name == "CLOBBITS":
        return {"type": 408, "length": n + 4, "ccsid": 65535}
    return None
