# Read by CTest once the GoogleTest cases are discovered: the tests that take
# longest in the sanitizer builds start first. A fresh tree has no times of
# an earlier run, and one of these started last would run alone at the end.
foreach(entry IN ITEMS
    "PairCalls.EveryPairOfCallsOnOneConnectionsHandlesEndsWithAnAnswerODBCAllows"
    "odbc.txn_clients" "odbc.clients.waits" "odbc.clients.lob_parts" "odbc.clients"
    "odbc.sqlstate_clients" "odbc.prepare_clients" "odbc.tables_clients" "odbc.clients.fetch"
    "MixedRepertoire.TheCharactersThatReadBackAsAnotherAreThoseTheGuideNames")
  # CTest passes over a name no test has (a build without that suite).
  set_tests_properties("${entry}" PROPERTIES COST 500)
endforeach()
# Each of its pairs has a watchdog of its own (five minutes at least); the
# pairs run one after another, so a hang in a late pair must still find the
# test running to name it.
set_tests_properties("PairCalls.EveryPairOfCallsOnOneConnectionsHandlesEndsWithAnAnswerODBCAllows"
                     PROPERTIES TIMEOUT 1800)
