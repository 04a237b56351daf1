"""What the documentation's checks read out of the sources and the docs: the
driver's keyword table (acstKeywordTable, parsed from its C++ source), the
switches each tool's parser accepts, the tables and code blocks of the
Markdown files, and the characters docs/code-sets.md names as read back as
another (`docs_facts.py read-back` prints them for the unit tests). The docs
are checked against these; nothing here is a copy of a list."""
import re

# One row of acstKeywordTable: {"KEYWORD", len, "IniKey", len, min, max, default, KIND, ...}
_ROW = re.compile(r'\{\s*"([^"]*)",\s*\d+,\s*"([^"]*)",\s*\d+,\s*([0-9xXa-fA-F]+)u?,\s*([0-9xXa-fA-F]+)u?,'
                  r'\s*(-?\d+),\s*(KWK_\w+)')


def keyword_rows(table_source):
    """(keyword, ini key, minimum, maximum, default, kind) of every row of
    the keyword table, in table order."""
    with open(table_source, encoding="utf-8") as f:
        text = f.read()
    start = text.index("acstKeywordTable[KW_COUNT] = {")
    body = text[start:text.index("};", start)]
    rows = []
    for m in _ROW.finditer(body):
        rows.append((m.group(1), m.group(2), int(m.group(3), 0), int(m.group(4), 0), int(m.group(5)), m.group(6)))
    return rows


def tool_switches(parser_source):
    """The switch names a tool's parser accepts: the list it checks every
    switch against (firstInvalidSwitch), plus HELP, which each parser
    recognises by name before that check."""
    with open(parser_source, encoding="utf-8") as f:
        text = f.read()
    m = re.search(r"firstInvalidSwitch\(\s*\{([^}]*)\}", text)
    if not m:
        raise ValueError("no firstInvalidSwitch list in " + parser_source)
    names = re.findall(r'"([^"]+)"', m.group(1))
    if '"HELP"' in text:
        names.append("HELP")
    return [n for n in names if n != "?"] + (["?"] if '"?"' in text else [])


def markdown_table_after(text, heading):
    """The rows (lists of cell texts) of the first table below a heading."""
    at = text.index(heading)
    rows = []
    started = False
    for line in text[at:].splitlines()[1:]:
        if line.startswith("|"):
            started = True
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if all(set(c) <= set("-: ") for c in cells):
                continue
            rows.append(cells)
        elif started:
            break
    return rows[1:]  # without the header row


def section(text, heading):
    """The text of a section: from its heading to the next of the same level."""
    level = heading.split(" ")[0]
    at = text.index(heading + "\n")
    rest = text[at + len(heading) + 1:]
    m = re.search(r"^%s " % re.escape(level), rest, re.M)
    return rest[:m.start()] if m else rest


def code_block_after(text, heading, language="sh"):
    """The first fenced code block of a language below a heading."""
    body = section(text, heading)
    m = re.search(r"^```%s\n(.*?)^```$" % language, body, re.M | re.S)
    if not m:
        raise ValueError("no ```%s block under %s" % (language, heading))
    return m.group(1)


# A character and the one it reads back as: "U+FF0D '－' → U+2212 '−'",
# "U+00AD (soft hyphen) → U+2010 '‐'".
_READ_BACK = re.compile(r"U\+([0-9A-F]{4,6})(?: '[^']+'| \([a-z ]+\))? → U\+([0-9A-F]{4,6})")
READ_BACK_TABLE = "## Characters that read back as another in 930 and 939"


def _ccsids(words):
    return [int(n) for n in re.findall(r"\b\d{3,5}\b", words)]


def _bullet(body, start):
    """The text of the list item (at the left margin) that begins with
    `start`, on one line, its sub-items marked " - "."""
    at = body.index("\n- " + start) + 1
    rest = body.index("\n", at)
    end = re.search(r"^\S", body[rest + 1:], re.M)
    return " ".join((body[at:rest + 1 + end.start()] if end else body[at:]).split())


def read_back_as_another(text):
    """What docs/code-sets.md names as read back as another character, by
    mixed CCSID: {ccsid: {written: read back}} (code points), from the
    backslash's item, U+F86F's and the lists of ordinary characters (the
    list of 930 and 939 in the table at the end of the page)."""
    body = section(text, "## Mixed host text and single-byte clients")
    named = {}

    def name(ccsids, written, back):
        for c in ccsids:
            if named.setdefault(c, {}).setdefault(written, back) != back:
                raise ValueError("U+%04X of %d named as read back as two characters" % (written, c))

    backslash = _bullet(body, "The backslash goes by a rule of its own")
    for cp, where in re.findall(r"the \w+ sign \(U\+([0-9A-F]+)\) in ([0-9, and]+)", backslash):
        name(_ccsids(where), 0x5C, int(cp, 16))
    m = re.search(r"U\+F86F is written [0-9A-F ]+ into CCSID ([0-9, and]+) .*? reads back as U\+([0-9A-F]+)",
                  _bullet(body, "U+F86F is written"))
    name(_ccsids(m.group(1)), 0xF86F, int(m.group(2), 16))

    table = {}
    for written, back in markdown_table_after(text, READ_BACK_TABLE):
        (pair,) = _READ_BACK.findall(written + " → " + back)
        table[int(pair[0], 16)] = int(pair[1], 16)
    ordinary = _bullet(body, "Some ordinary characters are written with the code of another")
    for item in re.split(r" - (?=\d{3,4}[ ,:])", ordinary)[1:]:
        where, _, listed = item.partition(":")
        pairs = {int(a, 16): int(b, 16) for a, b in _READ_BACK.findall(listed)}
        if "the table at the end" in listed:
            if any(table.get(a) != b for a, b in pairs.items()):
                raise ValueError("an example of %s that the table does not hold" % where)
            pairs = table
        for written, back in pairs.items():
            name(_ccsids(where), written, back)
    return named


if __name__ == "__main__":
    import os
    import sys

    if sys.argv[1:] != ["read-back"]:
        sys.exit("usage: docs_facts.py read-back")
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    with open(os.path.join(top, "docs", "code-sets.md"), encoding="utf-8") as f:
        named = read_back_as_another(f.read())
    for ccsid in sorted(named):
        for written, back in sorted(named[ccsid].items()):
            print("%d U+%04X U+%04X" % (ccsid, written, back))
