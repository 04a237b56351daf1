#!/usr/bin/env python3
"""Key paths of the configuration tree, written independently from the layout
rules: root by target (configured location only), the volatile section, then
the parts of the scope. Prints one line per combination:
target scope location volatility|path"""
import sys

ROOTS = {
    0: "Software\\QEV\\Quenlar Express\\CurrentVersion",
    1: "Software\\QEV\\Quenlar\\CurrentVersion",
    2: "Software\\QEV\\Quenlar\\CurrentVersion\\Common",
}
SHAPES = {
    1: "N", 2: "C", 3: "CN", 4: "EM", 5: "EMN", 6: "EMC", 7: "EMCN", 8: "EMS", 9: "EMSN",
    10: "EMSCM", 11: "EMSCMN", 12: "GS", 13: "GSN", 14: "GSC", 15: "GSCN",
}


def key_path(target, scope, location, volatile, user, name, comp, system, env):
    if target == 0 and user:
        target = 3
    out = ""
    if location == 0:
        out = ROOTS.get(target, user + "\\Software\\QEV\\Quenlar Express\\CurrentVersion")
        if volatile:
            out += "\\Volatile"
    marker = {6: "\\Mandates", 5: "\\Suggestions"}.get(location, "")
    for c in SHAPES.get(scope, ""):
        out += {
            "N": "\\" + (name or "UNNAMED"),
            "C": "\\" + (comp or "UNNAMED"),
            "S": "\\" + (system or "UNNAMED"),
            "E": "\\Environments\\" + env,
            "G": "\\Global System Information",
            "M": marker,
        }[c]
    return out


def main():
    user, name, comp, system, env = (sys.argv[1:] + [""] * 5)[:5]
    for target in range(4):
        for scope in range(18):
            for location in range(7):
                if location == 4:
                    continue
                for vol in (0, 1):
                    p = key_path(target, scope, location, vol == 0, user, name, comp, system, env)
                    print(f"{target} {scope} {location} {vol}|{p}")


if __name__ == "__main__":
    main()
