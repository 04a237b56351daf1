"""Reading the simulated host's SQLite database back from a test.

{"cmd": "sqlquery", "sql": "SELECT ...", "tag": "t1"} runs the query on the
database server's SQLite database (the one prepare and execute use, in the
host's own dialect: the same shims apply) and logs the rows as event
`sql_query` (`tag`, `rows`: a list of lists of JSON values). A test reads a
statement's effect this way without fetching through the driver.
"""

from . import sqlexec


def query(host, request):
    engine = host.database.engine
    with engine.lock:
        rows = engine.db.execute(sqlexec.translate(request["sql"])).fetchall()
    host.log.write("sql_query", tag=request.get("tag", ""), rows=[list(r) for r in rows])


def register(host):
    controls = getattr(host, "controls", None)
    if controls is None:
        controls = host.controls = {}
    controls["sqlquery"] = lambda request: query(host, request)
