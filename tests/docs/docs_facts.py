"""What the documentation's checks read out of the sources and the docs: the
driver's keyword table (acstKeywordTable, parsed from its C++ source), the
switches each tool's parser accepts, and the tables and code blocks of the
Markdown files. The docs are checked against these; nothing here is a copy
of a list."""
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
