"""Ground truth for the catalog tests, read by SQLite itself from the same
file the simulated host attached. One line per fact on standard output:

    C|cid|name|notnull|dflt|pk        per column (dflt <NULL> when none)
    I|index|unique|seqno|column       per column of each index
"""
import sqlite3
import sys


def main(path, table):
    db = sqlite3.connect(path)
    quoted = '"%s"' % table.replace('"', '""')
    for cid, name, _type, notnull, dflt, pk in db.execute("PRAGMA table_info(%s)" % quoted):
        print("C|%d|%s|%d|%s|%d" % (cid, name, notnull, "<NULL>" if dflt is None else dflt, pk))
    for _seq, name, unique, _origin, _partial in db.execute("PRAGMA index_list(%s)" % quoted):
        for seqno, _cid, column in db.execute('PRAGMA index_info("%s")' % name.replace('"', '""')):
            print("I|%s|%d|%d|%s" % (name, unique, seqno, column))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
