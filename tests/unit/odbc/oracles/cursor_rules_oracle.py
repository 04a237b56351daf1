"""The cursor-attribute rules of the statement record, transcribed on their
own: every sequence of up to three sets of -2, -1, 6 and 7 with values 0..5,
with and without static cursors. One line per case:
  allowStatic state attr:value[,attr:value...] -> results type conc sens scroll
where results are one code per set: 0 ok, W changed-value warning,
C invalid cursor state, S not allowed now."""
import itertools
import sys

ATTRS = (-2, -1, 6, 7)
VALUES = range(6)


def apply(rec, allow_static, state, attr, value):
    if attr == -2:
        if value == 0:
            rec["sens"] = 0
        elif value == 1:
            rec["sens"] = 1
            rec["conc"] = 1
            rec["type"] = 3 if allow_static else (2 if rec["scroll"] else 0)
        elif value == 2:
            rec["sens"] = 2
            rec["type"] = 2
            rec["conc"] = 2
        return "0"
    if attr == -1:
        if value == 1:
            rec["scroll"], rec["type"] = 1, 2
        else:
            rec["scroll"], rec["type"] = 0, 0
        return "0"
    if state >= 5:
        return "C"
    if state in (3, 4):
        return "S"
    sens_unless_ro = 1 if rec["conc"] == 1 else 2
    if attr == 6:
        if value == 0:
            rec["scroll"], rec["type"] = 0, 0
        elif value == 1:
            rec["scroll"] = 1
            rec["type"] = 3 if allow_static else 2
            rec["sens"] = sens_unless_ro
            return "W"
        elif value == 3 and allow_static:
            rec.update(conc=1, scroll=1, sens=1, type=3)
        elif value in (2, 3):
            rec["scroll"], rec["type"], rec["sens"] = 1, 2, sens_unless_ro
        return "0"
    # concurrency
    if value == 1:
        rec["conc"], rec["sens"] = 1, 2
    elif value == 2:
        rec["conc"], rec["sens"] = 2, 0
        if rec["type"] == 3:
            rec["type"] = 2
    elif value in (3, 4):
        rec["conc"], rec["sens"] = 2, 0
        return "W"
    return "0"


def run(allow_static, state, sets):
    rec = dict(type=0, conc=1, sens=0, scroll=0)
    codes = "".join(apply(rec, allow_static, state, a, v) for a, v in sets)
    seq = ",".join(f"{a}:{v}" for a, v in sets)
    print(f"{int(allow_static)} {state} {seq} {codes} {rec['type']} {rec['conc']} {rec['sens']} {rec['scroll']}")


def main():
    steps = [(a, v) for a in ATTRS for v in VALUES]
    for allow_static in (True, False):
        for state in (0, 1, 3, 4, 5, 6, 7):
            for s in steps:
                run(allow_static, state, [s])
        for n in (2, 3):
            for sets in itertools.product(steps, repeat=n):
                run(allow_static, 1, list(sets))


if __name__ == "__main__":
    sys.exit(main())
