"""Counts the parameter markers of SQL texts the way the host reads them: a ?
outside quoted text ('...' or "...", a doubled quote standing for itself) and
outside comments (-- to the end of the line, /* ... */ nested) is a marker.

Input: one text a line, as hexadecimal UTF-32LE. Output: one count a line."""
import sys


def count(text):
    i, n, markers = 0, len(text), 0
    while i < n:
        c = text[i]
        if c in "'\"":
            j = i + 1
            while j < n:
                if text[j] == c:
                    if j + 1 < n and text[j + 1] == c:
                        j += 2
                        continue
                    j += 1
                    break
                j += 1
            i = j
        elif text.startswith("--", i):
            end = text.find("\n", i)
            i = n if end < 0 else end + 1
        elif text.startswith("/*", i):
            depth, j = 1, i + 2
            while j < n and depth:
                if text.startswith("/*", j):
                    depth, j = depth + 1, j + 2
                elif text.startswith("*/", j):
                    depth, j = depth - 1, j + 2
                else:
                    j += 1
            i = j
        else:
            markers += c == "?"
            i += 1
    return markers


for line in open(sys.argv[1]):
    print(count(bytes.fromhex(line.strip()).decode("utf-32-le")))
