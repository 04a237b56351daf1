"""LOB result columns go by locator.

A result column declared BLOB(n), CLOB(n) or DBCLOB(n) whose maximum n is
above 32 KiB (the field length a client takes inline unless it asks for
another) is described as a locator (960, 964, 968; four bytes in the row,
the maximum at 26). Its values are kept behind new locators of the host's
LOB values (lob.py: blocks.encode), which a LOB retrieve (0x1816) reads.
A smaller one stays inline (404, 408, 412, with its u32 length prefix).
"""

INLINE_LIMIT = 32 * 1024
LOCATOR_OF = {404: 960, 408: 964, 412: 968}


def result_column(col):
    """The description of a result column, a LOB above the limit as a locator."""
    kind = LOCATOR_OF.get(col.get("type"))
    if kind is None:
        return col
    n = col.get("length", 4) - 4
    if col.get("type") == 412:
        n //= 2
    if n <= INLINE_LIMIT:
        return col
    return dict(col, type=kind, length=4, lob_max=n)
