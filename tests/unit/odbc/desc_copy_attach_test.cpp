// SQLCopyDesc between every pair of roles, attaching descriptors to
// statements, freeing an attached descriptor, and attach, detach and copy
// racing the calls that hold several locks at once.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <functional>
#include <future>
#include <random>
#include <vector>

#include "desc_test_util.hpp"
#include "lock_probe.hpp"
#include "odbc_boundary.hpp"
#include "odbcds_reply.hpp"

namespace odbctest {
namespace {

class DescCopyTest : public DescTest {
 protected:
  SQLHDESC allocDesc(SQLHANDLE dbc) { return alloc(SQL_HANDLE_DESC, dbc); }
  SQLRETURN attach(SQLHSTMT s, SQLINTEGER attribute, SQLHDESC d) {
    return odbcapi::attachStatementDescriptor(s, attribute, d);
  }
};

TEST_F(DescCopyTest, CopyRefusesAnUnpreparedSourceARowTargetAndAParameterTargetAfterPrepare) {
  SQLHDESC user = allocDesc(dbc_);
  const SQLHDESC ird = handleOf(stmt().impRowDesc), ipd = handleOf(stmt().impParamDesc);
  EXPECT_EQ(odbcapi::SQLCopyDesc(ird, user), SQL_ERROR);
  EXPECT_EQ(states(SQL_HANDLE_DESC, user), "HY007");
  EXPECT_EQ(odbcapi::SQLCopyDesc(user, ird), SQL_ERROR);
  EXPECT_EQ(states(SQL_HANDLE_DESC, ird), "HY016");
  EXPECT_EQ(odbcapi::SQLCopyDesc(user, ipd), SQL_SUCCESS);
  stmt().state = STATEMENT_INFO::kPrepared;
  EXPECT_EQ(odbcapi::SQLCopyDesc(user, ipd), SQL_ERROR);
  EXPECT_EQ(states(SQL_HANDLE_DESC, ipd), "HY000");
  EXPECT_EQ(odbcapi::SQLCopyDesc(user, SQL_NULL_HDESC), SQL_INVALID_HANDLE);
  EXPECT_EQ(odbcapi::SQLCopyDesc(stmtHandle_, user), SQL_INVALID_HANDLE);
  odbcapi::SQLFreeHandle(SQL_HANDLE_DESC, user);
}

TEST_F(DescCopyTest, CopyOfARowDescriptorPointsNoApplicationRecordIntoTheReply) {
  const char* cols = R"([{"type":496,"length":4,"name":"A"}])";
  const auto format = hostBytes(std::string(R"({"kind":"basic","columns":)") + cols + "}");
  const auto data = hostBytes(std::string(R"({"kind":"result","columns":)") + cols + R"(,"rows":[["00000007"]]})");
  ParameterPointers& pp = stmt().currentReply();
  pp.replyLength = static_cast<std::uint32_t>(data.size());
  pp.reply.reset(new unsigned char[data.size()]);
  std::memcpy(pp.reply.get(), data.data(), data.size());
  ASSERT_EQ(stmt().odbcDescBldDescrFromDtaFmtStrm(stmt().impRowDesc, format.data(), pp.reply.get()), 0u);
  ASSERT_NE(stmt().impRowDesc.records[1].dataPtr, nullptr);
  stmt().impRowDesc.records[1].label.assign(L"L");
  stmt().state = STATEMENT_INFO::kPrepared;

  ASSERT_EQ(odbcapi::SQLCopyDesc(handleOf(stmt().impRowDesc), handleOf(stmt().appRowDesc)), SQL_SUCCESS);
  pp.freeServerDataStream();
  const COLUMN_INFO& r = stmt().appRowDesc.records[1];
  EXPECT_EQ(r.dataPtr, nullptr);
  EXPECT_EQ(r.replyIndicator, nullptr);
  EXPECT_EQ(r.rowStride, 0u);
  EXPECT_FALSE(r.label.present());
  EXPECT_EQ(r.type, SQL_INTEGER);
  // Writing through the copy reaches the application's buffer only.
  SQLINTEGER target = 0;
  ASSERT_EQ(odbcapi::cow_SQLSetDescField(handleOf(stmt().appRowDesc), 1, SQL_DESC_CONCISE_TYPE,
                                         reinterpret_cast<SQLPOINTER>(SQL_C_SLONG), 0),
            SQL_SUCCESS);
  ASSERT_EQ(odbcapi::cow_SQLSetDescField(handleOf(stmt().appRowDesc), 1, SQL_DESC_DATA_PTR, &target, 0), SQL_SUCCESS);
  EXPECT_EQ(stmt().appRowDesc.records[1].dataPtr, &target);
}

TEST_F(DescCopyTest, CopyOfBoundColumnsIntoParametersMarksThemBound) {
  char a[4], b[4];
  stmt().appRowDesc.bindCol(1, SQL_C_CHAR, a, 4, nullptr, 0, stmt().errList);
  stmt().appRowDesc.bindCol(3, SQL_C_CHAR, b, 4, nullptr, 0, stmt().errList);
  ASSERT_EQ(odbcapi::SQLCopyDesc(handleOf(stmt().appRowDesc), handleOf(stmt().appParamDesc)), SQL_SUCCESS);
  const DESCRIPTOR_INFO& apd = stmt().appParamDesc;
  ASSERT_EQ(apd.records.count, 3u);
  EXPECT_NE(apd.records[1].flags & COLUMN_INFO::kBound, 0u);
  EXPECT_EQ(apd.records[2].flags & COLUMN_INFO::kBound, 0u);
  EXPECT_EQ(apd.records[3].dataPtr, b);
  EXPECT_EQ(apd.descKind, DESCRIPTOR_INFO::kAppParam);  // the kind stays
}

TEST_F(DescCopyTest, AttachTakesOwnAndUserDescriptorsAndRefusesOthers) {
  SQLHANDLE otherStmt = alloc(SQL_HANDLE_STMT, dbc_);
  SQLHANDLE otherDbc = alloc(SQL_HANDLE_DBC, env_);
  SQLHDESC foreign = allocDesc(otherDbc);
  SQLHDESC user = allocDesc(dbc_);
  STATEMENT_INFO& other = object<STATEMENT_INFO>(otherStmt);

  EXPECT_EQ(attach(stmtHandle_, SQL_ATTR_APP_ROW_DESC, handleOf(stmt().appRowDesc)), SQL_SUCCESS);
  EXPECT_EQ(attach(stmtHandle_, SQL_ATTR_APP_ROW_DESC, handleOf(other.appRowDesc)), SQL_ERROR);
  EXPECT_EQ(states(SQL_HANDLE_STMT, stmtHandle_), "HY017");
  EXPECT_EQ(attach(stmtHandle_, SQL_ATTR_APP_PARAM_DESC, handleOf(stmt().appRowDesc)), SQL_ERROR);
  EXPECT_EQ(states(SQL_HANDLE_STMT, stmtHandle_), "HY017");
  EXPECT_EQ(attach(stmtHandle_, SQL_ATTR_APP_ROW_DESC, foreign), SQL_ERROR);
  EXPECT_EQ(states(SQL_HANDLE_STMT, stmtHandle_), "HY024");
  EXPECT_EQ(attach(stmtHandle_, SQL_ATTR_APP_ROW_DESC, stmtHandle_), SQL_INVALID_HANDLE);

  ASSERT_EQ(attach(stmtHandle_, SQL_ATTR_APP_PARAM_DESC, user), SQL_SUCCESS);
  EXPECT_EQ(&stmt().apd(), &object<DESCRIPTOR_INFO>(user));
  EXPECT_EQ(object<DESCRIPTOR_INFO>(user).descKind, DESCRIPTOR_INFO::kAppParam);
  // Binding a parameter now fills the user descriptor.
  ASSERT_EQ(stmt().bindParam(1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0, nullptr, 4, nullptr), 0u);
  EXPECT_EQ(object<DESCRIPTOR_INFO>(user).records.count, 1u);
  EXPECT_EQ(stmt().appParamDesc.records.count, 0u);

  stmt().state = STATEMENT_INFO::kPrepared;
  EXPECT_EQ(attach(stmtHandle_, SQL_ATTR_IMP_PARAM_DESC, user), SQL_ERROR);
  EXPECT_EQ(states(SQL_HANDLE_STMT, stmtHandle_), "HY000");
  EXPECT_EQ(attach(stmtHandle_, SQL_ATTR_APP_PARAM_DESC, SQL_NULL_HDESC), SQL_SUCCESS);
  EXPECT_EQ(&stmt().apd(), &stmt().appParamDesc);

  odbcapi::SQLFreeHandle(SQL_HANDLE_DESC, user);
  odbcapi::SQLFreeHandle(SQL_HANDLE_DESC, foreign);
  odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, otherDbc);
  odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, otherStmt);
}

TEST_F(DescCopyTest, FreeingAnAttachedDescriptorLeavesItsStatementsOnTheirImplicitOnes) {
  SQLHANDLE second = alloc(SQL_HANDLE_STMT, dbc_);
  SQLHDESC user = allocDesc(dbc_);
  ASSERT_EQ(attach(stmtHandle_, SQL_ATTR_APP_ROW_DESC, user), SQL_SUCCESS);
  ASSERT_EQ(attach(second, SQL_ATTR_APP_ROW_DESC, user), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DESC, user), SQL_SUCCESS);
  EXPECT_EQ(&stmt().ard(), &stmt().appRowDesc);
  // The second statement still holds its reference until it looks or goes.
  ASSERT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, second), SQL_SUCCESS);
  // The handle is gone: attaching it again is an invalid handle.
  EXPECT_EQ(attach(stmtHandle_, SQL_ATTR_APP_ROW_DESC, user), SQL_INVALID_HANDLE);
}

// Each descriptor entry point, made to throw inside with its guards in place.
TEST_F(DescCopyTest, AnExceptionInsideADescriptorCallBecomesHY001OrHY000WithLocksAndReferencesReleased) {
  SQLHDESC user = allocDesc(dbc_);
  DESCRIPTOR_INFO& u = object<DESCRIPTOR_INFO>(user);
  const SQLHDESC ard = handleOf(stmt().appRowDesc);
  SQLSMALLINT type = 0;
  SQLCHAR narrow[8];
  SQLWCHAR wide[8];
  struct Call {
    const char* seam;
    SQLSMALLINT type;
    SQLHANDLE where;
    std::function<SQLRETURN()> run;
  };
  std::vector<Call> calls = {
      {"odbcapi.SQLCopyDesc", SQL_HANDLE_DESC, user, [&] { return odbcapi::SQLCopyDesc(ard, user); }},
      {"odbcapi.cow_SQLGetDescField", SQL_HANDLE_DESC, user,
       [&] { return odbcapi::cow_SQLGetDescField(user, 0, SQL_DESC_COUNT, &type, 0, nullptr); }},
      {"odbcapi.SQLGetDescFieldW", SQL_HANDLE_DESC, user,
       [&] { return odbcapi::SQLGetDescFieldW(user, 0, SQL_DESC_COUNT, &type, 0, nullptr); }},
      {"odbcapi.SQLSetDescField", SQL_HANDLE_DESC, user,
       [&] { return odbcapi::SQLSetDescField(user, 0, SQL_DESC_COUNT, reinterpret_cast<SQLPOINTER>(1), 0); }},
      {"odbcapi.SQLGetDescRec", SQL_HANDLE_DESC, user,
       [&] { return odbcapi::SQLGetDescRec(user, 1, narrow, 8, nullptr, &type, nullptr, nullptr, nullptr, nullptr, nullptr); }},
      {"odbcapi.SQLGetDescRecW", SQL_HANDLE_DESC, user,
       [&] { return odbcapi::SQLGetDescRecW(user, 1, wide, 8, nullptr, &type, nullptr, nullptr, nullptr, nullptr, nullptr); }},
      {"odbcapi.SQLSetDescRec", SQL_HANDLE_DESC, user,
       [&] { return odbcapi::SQLSetDescRec(user, 1, SQL_C_CHAR, 0, 4, 0, 0, nullptr, nullptr, nullptr); }},
      {"odbcapi.attachStatementDescriptor", SQL_HANDLE_STMT, stmtHandle_,
       [&] { return attach(stmtHandle_, SQL_ATTR_APP_ROW_DESC, user); }},
  };
  for (bool badAlloc : {true, false}) {
    for (const Call& call : calls) {
      SCOPED_TRACE(std::string(call.seam) + (badAlloc ? " bad_alloc" : " other"));
      const std::uint32_t refs = u.refCount.load();
      odbcboundary::setThrowInsideForTesting(call.seam, badAlloc);
      EXPECT_EQ(call.run(), SQL_ERROR);
      odbcboundary::setThrowInsideForTesting(nullptr, false);
      EXPECT_TRUE(lockIsFree(*u.lock));
      EXPECT_TRUE(lockIsFree(stmt().ownLock));
      EXPECT_TRUE(lockIsFree(htoobj::fast_()));
      EXPECT_EQ(u.refCount.load(), refs);
      EXPECT_EQ(states(call.type, call.where), badAlloc ? "HY001" : "HY000");
      EXPECT_EQ(call.run(), SQL_SUCCESS);
    }
  }
  attach(stmtHandle_, SQL_ATTR_APP_ROW_DESC, SQL_NULL_HDESC);
  odbcapi::SQLFreeHandle(SQL_HANDLE_DESC, user);
}

// Two threads copying between the descriptors of two statements in opposite
// directions (A's to B's, B's to A's) for every pairing of row and parameter
// descriptors. Once statements were allocated and freed, reused slots put
// one statement's descriptor handles on both sides of the other's: a lock
// order taken from the descriptors' handles then locks A first in one
// thread and B first in the other. The watchdog ends the process on a
// deadlock.
TEST_F(DescCopyTest, OppositeCopiesBetweenTwoStatementsAfterSlotReuseNeverDeadlock) {
  enum Role { kArd, kApd, kIrd, kIpd };
  const char* const names[] = {"ARD", "APD", "IRD", "IPD"};
  auto descOf = [](STATEMENT_INFO& s, int role) -> DESCRIPTOR_INFO& {
    switch (role) {
      case kArd: return s.appRowDesc;
      case kApd: return s.appParamDesc;
      case kIrd: return s.impRowDesc;
      default: return s.impParamDesc;
    }
  };
  auto value = [&](STATEMENT_INFO& s, int role) { return descOf(s, role).handle; };
  // Whether ordering by handle value takes A's lock first in one copy and
  // B's in the opposite one.
  auto crossed = [&](STATEMENT_INFO& a, STATEMENT_INFO& b, int from, int to) {
    return (value(a, from) < value(b, to)) == (value(b, from) < value(a, to));
  };

  // Statements and descriptors allocated and freed until, for every pairing
  // of two different roles, two live statements lie crossed.
  std::mt19937 random(7);
  std::vector<SQLHANDLE> statements, descriptors;
  using Pair = std::array<SQLHANDLE, 2>;
  std::array<std::array<Pair, 4>, 4> found{};
  auto allFound = [&] {
    for (int f = 0; f < 4; ++f)
      for (int t = 0; t < 4; ++t)
        if (f != t && found[f][t][0] == SQL_NULL_HANDLE) return false;
    return true;
  };
  for (int step = 0; step < 4000 && !allFound(); ++step) {
    const unsigned op = random() % 4;
    if (op == 0 && statements.size() < 24) {
      statements.push_back(alloc(SQL_HANDLE_STMT, dbc_));
    } else if (op == 1 && descriptors.size() < 8) {
      descriptors.push_back(allocDesc(dbc_));
    } else if (op == 2 && !statements.empty()) {
      const std::size_t i = random() % statements.size();
      for (auto& row : found)
        for (Pair& p : row)
          if (p[0] == statements[i] || p[1] == statements[i]) p = Pair{};
      ASSERT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, statements[i]), SQL_SUCCESS);
      statements.erase(statements.begin() + static_cast<long>(i));
    } else if (op == 3 && !descriptors.empty()) {
      const std::size_t i = random() % descriptors.size();
      ASSERT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DESC, descriptors[i]), SQL_SUCCESS);
      descriptors.erase(descriptors.begin() + static_cast<long>(i));
    }
    for (std::size_t i = 0; i < statements.size(); ++i) {
      for (std::size_t j = i + 1; j < statements.size(); ++j) {
        auto& a = object<STATEMENT_INFO>(statements[i]);
        auto& b = object<STATEMENT_INFO>(statements[j]);
        for (int f = 0; f < 4; ++f)
          for (int t = 0; t < 4; ++t)
            if (f != t && found[f][t][0] == SQL_NULL_HANDLE && crossed(a, b, f, t))
              found[f][t] = Pair{statements[i], statements[j]};
      }
    }
  }
  ASSERT_TRUE(allFound()) << "no slot layout crossed every pairing";
  if (statements.size() < 2) statements.push_back(alloc(SQL_HANDLE_STMT, dbc_));
  if (statements.size() < 2) statements.push_back(alloc(SQL_HANDLE_STMT, dbc_));

  constexpr int kRounds = 400;
  for (int f = 0; f < 4; ++f) {
    for (int t = 0; t < 4; ++t) {
      const std::string pairing = std::string(names[f]) + " to " + names[t];
      SCOPED_TRACE(pairing);
      // A role copied onto itself crosses no layout: any two statements.
      const Pair ab = f != t ? found[f][t] : Pair{statements[0], statements[1]};
      auto& a = object<STATEMENT_INFO>(ab[0]);
      auto& b = object<STATEMENT_INFO>(ab[1]);
      const SQLHDESC aFrom = handleOf(descOf(a, f)), aTo = handleOf(descOf(a, t));
      const SQLHDESC bFrom = handleOf(descOf(b, f)), bTo = handleOf(descOf(b, t));
      std::atomic<bool> done{false};
      std::thread watchdog([&] {
        for (int i = 0; i < 600 && !done.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!done.load()) {
          std::fprintf(stderr, "opposite copies %s deadlocked\n", pairing.c_str());
          std::_Exit(3);
        }
      });
      std::atomic<int> bad{0};
      auto copies = [&](SQLHDESC from, SQLHDESC to) {
        for (int i = 0; i < kRounds; ++i) {
          const SQLRETURN rc = odbcapi::SQLCopyDesc(from, to);
          // An unprepared implementation row descriptor is no source and
          // none is a target; everything else copies.
          const bool refused = f == kIrd || t == kIrd;
          if (rc != (refused ? SQL_ERROR : SQL_SUCCESS)) ++bad;
        }
      };
      std::thread one(copies, aFrom, bTo);
      std::thread two(copies, bFrom, aTo);
      one.join();
      two.join();
      done = true;
      watchdog.join();
      EXPECT_EQ(bad.load(), 0);
    }
  }
  for (SQLHANDLE s : statements) odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
  for (SQLHANDLE d : descriptors) odbcapi::SQLFreeHandle(SQL_HANDLE_DESC, d);
}

// Calls holding several locks at once, in the orders the entry points take
// them: SQLFreeStmt with SQL_CLOSE (connection, statement), SQLDisconnect
// (connection, every statement in the order of their locks), SQLFreeHandle (connection, statement, then
// the table to free), SQLCopyDesc (statement, user descriptor) — racing
// attach and detach. The table lock is taken under object locks and never
// held while an object lock is waited for. A watchdog ends the process when
// they deadlock.
TEST_F(DescCopyTest, AttachAndDetachRacingMultiLockCallsNeverDeadlock) {
  SQLHDESC user = allocDesc(dbc_);
  SQLHANDLE second = alloc(SQL_HANDLE_STMT, dbc_);
  // Resolved once, before any thread holds an object lock.
  CONNECT_INFO& conn = object<CONNECT_INFO>(dbc_);
  STATEMENT_INFO& s1 = stmt();
  STATEMENT_INFO& s2 = object<STATEMENT_INFO>(second);
  const SQLHDESC ard1 = handleOf(s1.appRowDesc);
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 1200 && !done.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!done.load()) {
      std::fprintf(stderr, "descriptor calls deadlocked\n");
      std::_Exit(3);
    }
  });
  constexpr int kRounds = 300;
  std::thread attacher([&] {
    for (int i = 0; i < kRounds; ++i) {
      attach(stmtHandle_, SQL_ATTR_APP_ROW_DESC, user);
      attach(second, SQL_ATTR_APP_PARAM_DESC, user);
      attach(stmtHandle_, SQL_ATTR_APP_ROW_DESC, SQL_NULL_HDESC);
      attach(second, SQL_ATTR_APP_PARAM_DESC, SQL_NULL_HDESC);
    }
  });
  std::thread closer([&] {
    for (int i = 0; i < kRounds; ++i) {
      std::lock_guard<odbcRecursiveLock> c(*conn.lock);
      std::lock_guard<odbcRecursiveLock> s(*s1.lock);
      s1.currentRow = STATEMENT_INFO::kNone;
      std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
    }
  });
  std::thread ender([&] {
    for (int i = 0; i < kRounds; ++i) {
      std::lock_guard<odbcRecursiveLock> c(*conn.lock);
      LocksInOrder both;
      both.lock({&s1, &s2});
      s2.currentRow = STATEMENT_INFO::kNone;
    }
  });
  std::thread copier([&] {
    for (int i = 0; i < kRounds; ++i) {
      odbcapi::SQLCopyDesc(ard1, user);
      odbcapi::SQLCopyDesc(user, ard1);
    }
  });
  attacher.join();
  closer.join();
  ender.join();
  copier.join();
  done = true;
  watchdog.join();
  EXPECT_EQ(&s1.ard(), &s1.appRowDesc);
  odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, second);
  odbcapi::SQLFreeHandle(SQL_HANDLE_DESC, user);
}

}  // namespace
}  // namespace odbctest
