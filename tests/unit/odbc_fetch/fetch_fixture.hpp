#pragma once
// A statement on the simulated host with a table of rows, prepared and
// opened through the driver's own requests (the entry points that prepare
// and execute are not what these tests are about), then fetched.
#include <cstdio>
#include <string>
#include <vector>

#include "ds_fixture.hpp"
#include "odbcmsgids.hpp"
#include "odbcstmt.hpp"

namespace fetchtest {

using dstest::DsTest;
using tqztest::HostSim;

class FetchTest : public DsTest {
 public:
  void SetUp() override {
    DsTest::SetUp();
    database(R"x("sql": ["CREATE TABLE T (A INTEGER, B VARCHAR(30), C DECIMAL(15,2), D TIMESTAMP)"])x");
    connect();
    s_ = &statement();
  }

  // Rows 1..n of T: A = i, B = 'name' || i (NULL when i % nullEvery == 0),
  // C = i * 1.25, D = 2024-01-(i % 28 + 1) 10.11.(i % 60).(i * 7 % 1000000).
  void fill(int n, int nullEvery = 0) {
    char sql[600];
    std::snprintf(sql, sizeof sql,
                  R"x("sql": ["INSERT INTO T SELECT x, CASE WHEN %d > 0 AND x %% %d = 0 THEN NULL ELSE 'name' || x END, )x"
                  R"x(x * 1.25, printf('2024-01-%%02d-10.11.%%02d.%%06d', x %% 28 + 1, x %% 60, x * 7 %% 1000000) )x"
                  R"x(FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %d) SELECT x FROM c)"])x",
                  nullEvery, nullEvery > 0 ? nullEvery : 1, n);
    database(sql);
  }

  // Prepared and opened as the execute of a SELECT leaves it (state 5).
  unsigned int open(const std::wstring& text, bool prefetch = true) {
    s_->errList.yesclear();
    unsigned int rc = s_->prepare(text.data(), text.size() * sizeof(wchar_t), false);
    if (rc != 0) return rc;
    conn().req.prefetch = prefetch ? 1 : 0;
    s_->req.requestKind = 3;
    rc = s_->odbcOpen(nullptr, 0);
    if (rc != 0 && !odbcmsg::isWarning(rc)) return rc;
    s_->state = STATEMENT_INFO::kResultOpen;
    return 0;
  }

  SQLRETURN ret(unsigned int rc) { return odbcReturn(s_->errList, rc); }
  SQLRETURN fetch(std::uint16_t orientation = SQL_FETCH_NEXT, long offset = 0) {
    s_->errList.yesclear();
    return ret(s_->fetchScroll(orientation, offset));
  }
  SQLRETURN bind(unsigned long column, int cType, void* data, long length, SQLLEN* indicator) {
    s_->errList.yesclear();
    return ret(s_->ard().bindCol(column, cType, data, length, reinterpret_cast<long*>(indicator),
                                 static_cast<unsigned long>(s_->ird().records.count), s_->errList));
  }
  SQLRETURN getData(unsigned long column, short cType, void* target, long length, SQLLEN* indicator) {
    s_->errList.yesclear();
    return ret(s_->odbcGetData(column, cType, static_cast<char*>(target), length, reinterpret_cast<long*>(indicator)));
  }
  std::vector<std::string> blocks() { return host.events("block"); }
  std::size_t fetchRequests() {
    std::size_t n = 0;
    for (const std::string& line : host.events("sql_request")) {
      if (HostSim::text(line, "name") == "fetch") ++n;
    }
    return n;
  }
  std::vector<std::string> states() {
    std::vector<std::string> out;
    for (const auto& d : dstest::records(s_->errList)) out.push_back(d.state);
    return out;
  }

  STATEMENT_INFO* s_ = nullptr;
};

}  // namespace fetchtest
