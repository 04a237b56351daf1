// Autocommit and isolation over TRUEAUTOCOMMIT 0, 1 and 2, with and without
// an isolation the application named: what reaches the simulated host (the
// autocommit code point with or without the commit level, SET TRANSACTION
// through execute immediate, a commit, or nothing) and what reads back,
// also after the host refused the change.
#include <algorithm>
#include <utility>

#include "connect_fixture.hpp"

namespace connecttest {
namespace {

using tqztest::HostSim;

SQLPOINTER num(std::uint64_t v) { return reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(v)); }

class AutocommitTable : public ConnectTest {
 protected:
  // What the host saw since the last call, in order: "3824=213 380E=0" for
  // an attribute request, "SET CS" for SET TRANSACTION, "commit".
  std::string sinceLast() {
    std::vector<std::pair<long long, std::string>> seen;
    for (const auto& e : host.events("connection_attribute")) {
      if (!isTrue(e, "kept")) continue;
      const long long seq = HostSim::number(e, "seq");
      seen.emplace_back(seq, HostSim::text(e, "cp") + "=" + std::to_string(HostSim::number(e, "value")));
    }
    for (const auto& e : host.events("set_transaction"))
      seen.emplace_back(HostSim::number(e, "seq"), "SET " + HostSim::text(e, "level"));
    for (const auto& e : host.events("transaction"))
      seen.emplace_back(HostSim::number(e, "seq"), HostSim::text(e, "kind"));
    std::sort(seen.begin(), seen.end());
    std::string out;
    for (const auto& [seq, text] : seen) {
      if (seq <= lastSeq_) continue;
      if (!out.empty()) out += " ";
      out += text;
      lastSeq_ = seq;
    }
    return out;
  }
  std::uint32_t autocommitReads() {
    std::uint32_t v = 9;
    EXPECT_EQ(odbcapi::SQLGetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, &v, 4, nullptr), SQL_SUCCESS);
    return v;
  }
  long long lastSeq_ = 0;
};

TEST_F(AutocommitTable, WhatReachesTheHostFollowsTrueAutocommitAndTheIsolation) {
  const struct {
    int trueAutocommit;
    bool isolationSet;  // SQL_TXN_SERIALIZABLE named before the connect
    const char* off;    // autocommit turned off
    const char* on;     // and on again
  } cases[] = {
      // Autocommit's own CMT of 0 at connect is no choice of commitment
      // control: off, the default commit mode's level goes (CMT 2, 512).
      {0, false, "3824=213 380E=512", "3824=232 380E=0"},
      {0, true, "3824=213 380E=1024", "3824=232 380E=0"},
      {1, false, "3824=213", "3824=232"},
      {1, true, "3824=213", "3824=232"},
      {2, false, "SET CHG", "commit SET NONE"},
      {2, true, "SET RR", "commit SET NONE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.trueAutocommit) + (c.isolationSet ? " isolation" : ""));
    if (c.isolationSet) {
      ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_TXN_ISOLATION, num(SQL_TXN_SERIALIZABLE), 0), SQL_SUCCESS);
    }
    ASSERT_EQ(driverConnect(dbc, baseString() + "TRUEAUTOCOMMIT=" + std::to_string(c.trueAutocommit) + ";"),
              SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
    sinceLast();
    EXPECT_EQ(autocommitReads(), 1u);
    ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, num(0), 0), SQL_SUCCESS)
        << firstState(SQL_HANDLE_DBC, dbc);
    EXPECT_EQ(sinceLast(), c.off);
    EXPECT_EQ(autocommitReads(), 0u);
    // An unchanged value sends nothing.
    ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, num(0), 0), SQL_SUCCESS);
    EXPECT_EQ(sinceLast(), "");
    ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, num(1), 0), SQL_SUCCESS)
        << firstState(SQL_HANDLE_DBC, dbc);
    EXPECT_EQ(sinceLast(), c.on);
    EXPECT_EQ(autocommitReads(), 1u);
    // Refused by the host: the value stays, and the next change is sent again.
    if (c.trueAutocommit == 2) {
      host.command(R"("cmd": "database", "force": {"request_id": 6150, "class": 1, "rc": -901, "count": 1})");
    } else {
      host.command(R"("cmd": "connattrs", "refuse": {"3824": 1})");
    }
    EXPECT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, num(0), 0), SQL_ERROR);
    EXPECT_EQ(autocommitReads(), 1u);
    sinceLast();
    ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, num(0), 0), SQL_SUCCESS)
        << firstState(SQL_HANDLE_DBC, dbc);
    EXPECT_EQ(sinceLast(), c.off);
    ASSERT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS);
    ASSERT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc), SQL_SUCCESS);
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
    sinceLast();
  }
}

TEST_F(AutocommitTable, IsolationChangesReachTheHostOnlyWhileTransactionsCount) {
  // The user's own CMT=0 with autocommit on: stored, nothing sent.
  ASSERT_EQ(driverConnect(dbc, baseString() + "CMT=0;"), SQL_SUCCESS);
  sinceLast();
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_TXN_ISOLATION, num(SQL_TXN_SERIALIZABLE), 0), SQL_SUCCESS);
  EXPECT_EQ(sinceLast(), "");
  ASSERT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
  // Under commitment control (CMT left at its default: autocommit's CMT of
  // 0 at the connect is no choice) the level goes at once, autocommit on or off.
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  sinceLast();
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_TXN_ISOLATION, num(SQL_TXN_SERIALIZABLE), 0), SQL_SUCCESS);
  EXPECT_EQ(sinceLast(), "380E=1024");
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, num(0), 0), SQL_SUCCESS);
  EXPECT_EQ(sinceLast(), "3824=213 380E=1024");
  for (const auto& [isolation, level] :
       std::vector<std::pair<int, std::string>>{{1, "512"}, {2, "256"}, {4, "768"}, {8, "1024"}}) {
    ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_TXN_ISOLATION, num(isolation), 0), SQL_SUCCESS);
    EXPECT_EQ(sinceLast(), "380E=" + level) << isolation;
  }
  // Refused: the old isolation stays.
  host.command(R"("cmd": "connattrs", "refuse": {"380E": 1})");
  EXPECT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_TXN_ISOLATION, num(2), 0), SQL_ERROR);
  std::uint32_t v = 0;
  ASSERT_EQ(odbcapi::SQLGetConnectAttr(dbc, SQL_ATTR_TXN_ISOLATION, &v, 4, nullptr), SQL_SUCCESS);
  EXPECT_EQ(v, 8u);
}

TEST_F(AutocommitTable, AutocommitOnInsideATransactionCommitsFirstWithAWarning) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, num(0), 0), SQL_SUCCESS);
  sinceLast();
  conn().noteWork(conn().ticketsIssued.load());  // the last request sent carried work
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, num(1), 0), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "01000");
  EXPECT_EQ(sinceLast(), "commit 3824=232 380E=0");
  EXPECT_FALSE(conn().hasUncommittedWork());
}

TEST_F(AutocommitTable, XaRulesRefuseAutocommitOffAndAnRmidWithoutIt) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, num(0), 0), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLSetConnectAttr(dbc, 2142, num(7), 0), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "HY011");
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, num(1), 0), SQL_SUCCESS);
  conn().xaRmid = 7;  // the resource manager's registration is the XA tests' own
  sinceLast();
  EXPECT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, num(0), 0), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "HY011");
  EXPECT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, num(1), 0), SQL_SUCCESS);
  EXPECT_EQ(sinceLast(), "");
  conn().xaRmid = 0;
}

}  // namespace
}  // namespace connecttest
