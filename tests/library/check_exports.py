#!/usr/bin/env python3
"""Lists the dynamic symbols a shared library defines and fails when one of them
is not part of the library's own interface (for instance a leaked template
instantiation of the C++ standard library)."""
import re
import subprocess
import sys

ALLOWED = [
    r"^Pi", r"^tqz", r"^dec", r"^Nurvak", r"^toDec", r"^toHex", r"^setDec", r"^setHex", r"^setBin",
    r"^dTrace", r"^TraceIDBase", r"^A2W_password", r"^convert_A2E", r"^convert_E2A", r"^modifyOnLeadingNumeric",
    r"^encryptPassword_", r"^encryptNewPassword_", r"^generateToken_SHA1", r"^encryptToken_SHA1",
    r"^encryptNewToken_SHA1", r"^CWIN32_FIND_DATA",
    r"^sztofrom", r"^unsigned long sztofrom<", r"^getUserProductPath", r"^operator",
    r"^(vtable|typeinfo|typeinfo name|VTT) for (Pi|tqz)",
    r"^SQL", r"^CO_MsgFile$", r"^CO_DlgFile$",
    # The XA switch and its lookup.
    r"^g_tqzGlobalXASwitch$", r"^GetXaSwitch$",
    # The bidirectional engine's C interface.
    r"^QTQIBIDI$", r"^qtq_get_", r"^convert_sbcs_to_ucs2$", r"^convert_ucs2_to_sbcs$", r"^map_CCSID_tbl$",
    r"^map_to_modifier_tbl(_special)?$", r"^m_(create|destroy|setvalues|getvalues|transform|wtransform)_layout$",
    r"^ThaiTransform$", r"^VNTransform$", r"^VNcomposed(Diac|Tone)$", r"^IsEnglish$", r"^IsVN$",
]


def main(path):
    out = subprocess.run(["nm", "-D", "--defined-only", "-C", path],
                         check=True, capture_output=True, text=True).stdout
    bad = []
    count = 0
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) < 3:
            continue
        kind, name = parts[1], parts[2]
        if kind in ("A",):  # version nodes
            continue
        count += 1
        if not any(re.match(p, name) for p in ALLOWED):
            bad.append(name)
    for name in bad:
        print("unexpected export:", name)
    print(f"{count} exports checked, {len(bad)} unexpected")
    return 1 if bad or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
