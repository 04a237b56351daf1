// SQLMoreResults over a procedure's result sets: each set fetched in turn,
// whether its open brought the first rows along or not and whether the set
// before it was read to its end, then SQL_NO_DATA. The rows expected are the
// SELECTs' own, run by the host's SQLite (the host's query command).
#include <string>
#include <vector>

#include "fetch_fixture.hpp"
#include "odbcapi_fetch.hpp"

namespace fetchtest {
namespace {

class MoreResults : public FetchTest {
 protected:
  std::string first() {
    const std::vector<std::string> all = states();
    return all.empty() ? std::string() : all[0];
  }
  // The close requests the host got so far.
  std::size_t closeRequests() const {
    std::size_t n = 0;
    for (const std::string& line : host.events("sql_request")) {
      if (HostSim::text(line, "name") == "close") ++n;
    }
    return n;
  }
  // The first column of every row left in the current result set.
  std::vector<long> rest() {
    std::vector<long> out;
    SQLINTEGER a = 0;
    SQLLEN ind = 0;
    if (odbcapi::SQLBindCol(stmt, 1, SQL_C_SLONG, &a, 0, &ind) != SQL_SUCCESS) return {-999};
    SQLRETURN rc;
    while ((rc = odbcapi::SQLFetch(stmt)) == SQL_SUCCESS) out.push_back(ind == SQL_NULL_DATA ? -1 : a);
    if (rc != SQL_NO_DATA) out.push_back(-1000 - rc);
    odbcapi::SQLFreeStmt(stmt, SQL_UNBIND);
    return out;
  }
};

TEST_F(MoreResults, EachSetOfAProcedureComesInTurnThenNoData) {
  fill(12);
  host.command(R"("cmd": "procedure", "name": "SETS", "params": [], "body": "results", "sql": )"
               R"(["SELECT A FROM T WHERE A <= 5 ORDER BY A", "SELECT A FROM T WHERE A > 9 ORDER BY A DESC", )"
               R"("SELECT A FROM T WHERE A = 7"])");
  struct Case {
    const char* what;
    bool prefetch;
    bool readFirst;  // the first set read to its end before moving on
  };
  for (const Case& c : {Case{"rows with the open", true, true}, Case{"rows by fetch", false, true},
                        Case{"first set left half read", true, false}}) {
    SCOPED_TRACE(c.what);
    conn().req.prefetch = c.prefetch ? 1 : 0;
    ASSERT_EQ(odbcapi::SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>("CALL SETS()")), SQL_NTS), SQL_SUCCESS) << first();
    if (c.readFirst) {
      EXPECT_EQ(rest(), (std::vector<long>{1, 2, 3, 4, 5}));
    } else {
      ASSERT_EQ(odbcapi::SQLFetch(stmt), SQL_SUCCESS);
    }
    ASSERT_EQ(odbcapi::SQLMoreResults(stmt), SQL_SUCCESS) << first();
    EXPECT_EQ(rest(), (std::vector<long>{12, 11, 10}));
    ASSERT_EQ(odbcapi::SQLMoreResults(stmt), SQL_SUCCESS) << first();
    EXPECT_EQ(rest(), (std::vector<long>{7}));
    EXPECT_EQ(odbcapi::SQLMoreResults(stmt), SQL_NO_DATA);
    EXPECT_EQ(odbcapi::SQLMoreResults(stmt), SQL_NO_DATA);
    odbcapi::SQLFreeStmt(stmt, SQL_CLOSE);
  }
  conn().req.prefetch = 1;
}

// A CALL's result sets not read yet end when the application closes the
// cursor, whether the close goes to the host or the host had closed the
// set's cursor itself (the whole set in one block): the next statement run
// on the handle reads its own rows, never a set of the CALL.
TEST_F(MoreResults, AClosedCallLeavesNoResultSetForTheNextSelect) {
  fill(12);
  host.command(R"("cmd": "procedure", "name": "SETS", "params": [], "body": "results", "sql": )"
               R"(["SELECT A FROM T WHERE A <= 5 ORDER BY A", "SELECT A FROM T WHERE A > 9 ORDER BY A DESC"])");
  struct Case {
    const char* what;
    bool freeStmt;  // SQLFreeStmt(SQL_CLOSE), else SQLCloseCursor
    bool prefetch;  // the set's rows come with its open, else with the first fetch
  };
  for (const Case& c : {Case{"SQLCloseCursor", false, true}, Case{"SQLFreeStmt(SQL_CLOSE)", true, true},
                        Case{"SQLCloseCursor, rows by fetch", false, false},
                        Case{"SQLFreeStmt(SQL_CLOSE), rows by fetch", true, false}}) {
    SCOPED_TRACE(c.what);
    conn().req.prefetch = c.prefetch ? 1 : 0;
    ASSERT_EQ(odbcapi::SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>("CALL SETS()")), SQL_NTS),
              SQL_SUCCESS) << first();
    ASSERT_EQ(odbcapi::SQLFetch(stmt), SQL_SUCCESS) << first();
    ASSERT_EQ(c.freeStmt ? odbcapi::SQLFreeStmt(stmt, SQL_CLOSE) : odbcapi::SQLCloseCursor(stmt), SQL_SUCCESS)
        << first();
    ASSERT_EQ(odbcapi::SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(
                                               "SELECT A FROM T WHERE A IN (6, 7, 8) ORDER BY A")), SQL_NTS),
              SQL_SUCCESS) << first();
    EXPECT_EQ(rest(), (std::vector<long>{6, 7, 8}));
    EXPECT_EQ(odbcapi::SQLMoreResults(stmt), SQL_NO_DATA);
    odbcapi::SQLFreeStmt(stmt, SQL_CLOSE);
  }
  conn().req.prefetch = 1;
}

}  // namespace
}  // namespace fetchtest
