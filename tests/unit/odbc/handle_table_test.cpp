// The handle table: handle values, free-slot reuse, validation of every
// handle a call gets, and the allocation and release rules of each kind.
#include <chrono>
#include <optional>
#include <thread>

#include "odbc_test_util.hpp"
#include "odbc_inside.hpp"
#include "odbcmsgids.hpp"

namespace {

using namespace odbctest;

class HandleTable : public OdbcTest {};

TEST_F(HandleTable, FirstHandlesAreSlotNumbersAndAStatementTakesItsDescriptorsSlotsFirst) {
  if (!freshTable()) GTEST_SKIP() << "needs a fresh process";
  SQLHANDLE env = allocEnv();
  SQLHANDLE dbc = alloc(SQL_HANDLE_DBC, env);
  SQLHANDLE stmt = alloc(SQL_HANDLE_STMT, dbc);
  EXPECT_EQ(handleValue(env), 0x80u);
  EXPECT_EQ(handleValue(dbc), 0x180u);
  EXPECT_EQ(handleValue(stmt), 0x680u);
  auto& s = object<STATEMENT_INFO>(stmt);
  EXPECT_EQ(s.appRowDesc.handle, 0x280u);
  EXPECT_EQ(s.appParamDesc.handle, 0x380u);
  EXPECT_EQ(s.impRowDesc.handle, 0x480u);
  EXPECT_EQ(s.impParamDesc.handle, 0x580u);
  EXPECT_EQ(htoobj::size(), 33u);
  EXPECT_EQ(htoobj::inUseCount(), 7u);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_SUCCESS);
  EXPECT_EQ(htoobj::inUseCount(), 0u);
}

// Freed slots come back first-in, first-out after every slot freed before
// them, and the last free slot is never handed out: the table grows first.
TEST_F(HandleTable, FreedSlotsAreReusedInOrderAndTheLastFreeSlotIsSpared) {
  if (!freshTable()) GTEST_SKIP() << "needs a fresh process";
  SQLHANDLE env = allocEnv();
  SQLHANDLE dbc = alloc(SQL_HANDLE_DBC, env);
  std::vector<SQLHANDLE> descs;
  for (int i = 0; i < 30; ++i) descs.push_back(alloc(SQL_HANDLE_DESC, dbc));  // slots 2..31
  EXPECT_EQ(htoobj::size(), 33u);
  // Slot 32 is the last free one: the next allocation grows the table and
  // takes it (it is no longer the last), the one after takes slot 33.
  SQLHANDLE a = alloc(SQL_HANDLE_DESC, dbc);
  EXPECT_EQ(htoobj::size(), 66u);
  EXPECT_EQ(htoobj::slotOf(handleValue(a)), 32u);
  // Free slots 5, 3 and 7, in this order: they join the chain behind the
  // grown entries 33..65, in the order they were freed.
  const std::uint64_t freedOrder[] = {5, 3, 7};
  for (std::uint64_t slot : freedOrder) {
    ASSERT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DESC, descs[slot - 2]), SQL_SUCCESS);
  }
  std::vector<std::uint64_t> slots;
  std::vector<SQLHANDLE> later;
  for (int i = 0; i < 36; ++i) {
    later.push_back(alloc(SQL_HANDLE_DESC, dbc));
    slots.push_back(htoobj::slotOf(handleValue(later.back())));
  }
  std::vector<std::uint64_t> expected;
  for (std::uint64_t s = 33; s <= 65; ++s) expected.push_back(s);
  expected.push_back(5);
  expected.push_back(3);
  expected.push_back(7);
  // The table grew once more only when 7 was the last free slot left.
  EXPECT_EQ(slots, expected);
  EXPECT_EQ(htoobj::size(), 99u);
  for (std::size_t i = 0; i < descs.size(); ++i) {
    if (i + 2 == 5 || i + 2 == 3 || i + 2 == 7) continue;  // freed above
    EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DESC, descs[i]), SQL_SUCCESS);
  }
  later.push_back(a);
  for (SQLHANDLE h : later) EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DESC, h), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_SUCCESS);
  EXPECT_EQ(htoobj::inUseCount(), 0u);
}

// Every way a handle can be wrong gives SQL_INVALID_HANDLE, and the call
// changes nothing: no record, no freed slot, no attribute.
TEST_F(HandleTable, HandlesThatDoNotResolveAreInvalidAndChangeNothing) {
  SQLHANDLE env = allocEnv(SQL_OV_ODBC3);
  SQLHANDLE dbc = alloc(SQL_HANDLE_DBC, env);
  SQLHANDLE freedEnv = allocEnv();
  ASSERT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, freedEnv), SQL_SUCCESS);
  // The freed slot is reused by a new environment: the old handle is stale.
  SQLHANDLE reuser = SQL_NULL_HANDLE;
  std::vector<SQLHANDLE> more;
  for (std::size_t i = 0; i < htoobj::size() + 40 && htoobj::slotOf(handleValue(reuser)) != htoobj::slotOf(handleValue(freedEnv)); ++i) {
    reuser = allocEnv(SQL_OV_ODBC2);
    more.push_back(reuser);
  }
  ASSERT_EQ(htoobj::slotOf(handleValue(reuser)), htoobj::slotOf(handleValue(freedEnv)));
  ASSERT_NE(handleValue(reuser), handleValue(freedEnv));

  const std::uint64_t tableSize = htoobj::size();
  struct Case {
    const char* what;
    SQLHANDLE handle;
  } cases[] = {
      {"null", SQL_NULL_HANDLE},
      {"stale (slot reused)", freedEnv},
      {"never issued (free slot)", toHandle(htoobj::encode(tableSize - 1, 0))},
      {"beyond the table", toHandle(htoobj::encode(tableSize + 1000, 0))},
      {"far beyond the table", toHandle(htoobj::encode(0xFFFFFFF0u, 0))},
      {"wrong low byte", toHandle(handleValue(env) | 0x01)},
      {"wrong kind (a connection)", dbc},
      {"another generation", toHandle(handleValue(env) + (std::uint64_t{1} << htoobj::kGenerationShift))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint64_t inUse = htoobj::inUseCount();
    SQLINTEGER version = 0;
    EXPECT_EQ(odbcapi::SQLSetEnvAttr(c.handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(5), 0),
              SQL_INVALID_HANDLE);
    EXPECT_EQ(odbcapi::SQLGetEnvAttr(c.handle, SQL_ATTR_ODBC_VERSION, &version, 0, nullptr), SQL_INVALID_HANDLE);
    SQLHANDLE out = env;
    EXPECT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, c.handle, &out), SQL_INVALID_HANDLE);
    EXPECT_EQ(out, static_cast<SQLHANDLE>(SQL_NULL_HANDLE));
    EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, c.handle), SQL_INVALID_HANDLE);
    SQLCHAR state[6];
    EXPECT_EQ(odbcapi::SQLGetDiagRec(SQL_HANDLE_ENV, c.handle, 1, state, nullptr, nullptr, 0, nullptr),
              SQL_INVALID_HANDLE);
    EXPECT_EQ(htoobj::inUseCount(), inUse);
  }
  // The reuser kept its ODBC 2 version and got no record.
  SQLINTEGER version = 0;
  EXPECT_EQ(odbcapi::SQLGetEnvAttr(reuser, SQL_ATTR_ODBC_VERSION, &version, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(version, SQL_OV_ODBC2);
  EXPECT_TRUE(diagnostics(SQL_HANDLE_ENV, env).empty());
  // A statement handle used as a connection handle, and the reverse.
  SQLHANDLE stmt = alloc(SQL_HANDLE_STMT, dbc);
  SQLHANDLE out = SQL_NULL_HANDLE;
  EXPECT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, stmt, &out), SQL_INVALID_HANDLE);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, stmt), SQL_INVALID_HANDLE);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, dbc), SQL_INVALID_HANDLE);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt), SQL_INVALID_HANDLE);
  for (SQLHANDLE h : more) EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, h), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_SUCCESS);
}

TEST_F(HandleTable, AHandleTypeOutsideOneToFourIsHY092AndAllocatesNothing) {
  SQLHANDLE env = allocEnv();
  SQLHANDLE dbc = alloc(SQL_HANDLE_DBC, env);
  for (SQLSMALLINT type : {SQLSMALLINT{0}, SQLSMALLINT{5}, SQLSMALLINT{-1}, SQLSMALLINT{99}}) {
    SCOPED_TRACE(type);
    const std::uint64_t inUse = htoobj::inUseCount();
    SQLHANDLE out = env;
    EXPECT_EQ(odbcapi::SQLAllocHandle(type, dbc, &out), SQL_ERROR);
    EXPECT_EQ(out, static_cast<SQLHANDLE>(SQL_NULL_HANDLE));
    EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "HY092");
    EXPECT_EQ(htoobj::inUseCount(), inUse);
  }
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_SUCCESS);
}

// An environment with connections, or a connection with statements or
// descriptors, stays until its children are freed (HY010); a statement's own
// descriptor cannot be freed on its own (HY017).
TEST_F(HandleTable, FreeingAParentWithChildrenIsRefusedWithHY010) {
  SQLHANDLE env = allocEnv();
  SQLHANDLE dbc = alloc(SQL_HANDLE_DBC, env);
  SQLHANDLE stmt = alloc(SQL_HANDLE_STMT, dbc);
  SQLHANDLE desc = alloc(SQL_HANDLE_DESC, dbc);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_ENV, env), "HY010");
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "HY010");
  SQLHANDLE implicitRow = toHandle(object<STATEMENT_INFO>(stmt).appRowDesc.handle);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DESC, implicitRow), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_DESC, implicitRow), "HY017");
  // The statement's list is the implicit descriptor's list.
  EXPECT_EQ(firstState(SQL_HANDLE_STMT, stmt), "HY017");
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc), SQL_ERROR);  // the descriptor is left
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DESC, desc), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DESC, implicitRow), SQL_INVALID_HANDLE);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_SUCCESS);
}

TEST_F(HandleTable, TheHandleCountWarningIsTracedFor1024To1028HandlesInUseOnly) {
  traceOn();
  SQLHANDLE env = allocEnv();
  SQLHANDLE dbc = alloc(SQL_HANDLE_DBC, env);
  std::vector<SQLHANDLE> filler;
  for (std::uint64_t target = 1022; target <= 1029; ++target) {
    // target handles in use once the statement (5 slots) is allocated.
    while (htoobj::inUseCount() + 5 < target) filler.push_back(alloc(SQL_HANDLE_DESC, dbc));
    ASSERT_EQ(htoobj::inUseCount() + 5, target);
    const std::size_t before = trace().size();
    SQLHANDLE stmt = alloc(SQL_HANDLE_STMT, dbc);
    const std::string added = trace().substr(before);
    const std::string warning = "WARNING:  Handle count is getting large!  Count is:  " + std::to_string(target);
    EXPECT_EQ(added.find(warning) != std::string::npos, target >= 1024 && target <= 1028) << target;
    EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt), SQL_SUCCESS);
  }
  for (SQLHANDLE h : filler) EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DESC, h), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_SUCCESS);
}

TEST_F(HandleTable, RequestParameterBlockIdsAreReusedAndTheirExhaustionRefusesAStatementWithHY001) {
  SQLHANDLE env = allocEnv();
  SQLHANDLE dbc = alloc(SQL_HANDLE_DBC, env);
  auto& conn = object<CONNECT_INFO>(dbc);
  SQLHANDLE s1 = alloc(SQL_HANDLE_STMT, dbc);
  SQLHANDLE s2 = alloc(SQL_HANDLE_STMT, dbc);
  EXPECT_EQ(object<STATEMENT_INFO>(s1).rpbId, 2);
  EXPECT_EQ(object<STATEMENT_INFO>(s2).rpbId, 3);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s1), SQL_SUCCESS);
  SQLHANDLE s3 = alloc(SQL_HANDLE_STMT, dbc);
  EXPECT_EQ(object<STATEMENT_INFO>(s3).rpbId, 2);

  // Take every id that is left; the next statement is refused.
  std::vector<std::uint16_t> taken;
  for (std::uint16_t id = conn.findRPB(); id != 0; id = conn.findRPB()) taken.push_back(id);
  EXPECT_EQ(taken.size(), CONNECT_INFO::kMaxRpbIds - 2);
  EXPECT_EQ(taken.back(), 32766);
  const std::uint64_t inUse = htoobj::inUseCount();
  const std::size_t tableSize = htoobj::size();
  SQLHANDLE out = dbc;
  EXPECT_EQ(tqztest::allocOnUnopened(SQL_HANDLE_STMT, dbc, &out), SQL_ERROR);
  EXPECT_EQ(out, static_cast<SQLHANDLE>(SQL_NULL_HANDLE));
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "HY001");
  EXPECT_EQ(htoobj::inUseCount(), inUse);  // nothing half-registered
  EXPECT_EQ(htoobj::size(), tableSize);
  EXPECT_EQ(conn.statements.size(), 2u);
  EXPECT_EQ(conn.rpbIdsInUse(), CONNECT_INFO::kMaxRpbIds);
  // One id back: the next statement gets exactly it.
  conn.freeRPB(1000);
  SQLHANDLE s4 = alloc(SQL_HANDLE_STMT, dbc);
  EXPECT_EQ(object<STATEMENT_INFO>(s4).rpbId, 1000);
  // Freeing an id below 2, beyond the set or twice only traces.
  conn.freeRPB(1);
  conn.freeRPB(40000);
  conn.freeRPB(2000);
  conn.freeRPB(2000);
  EXPECT_EQ(conn.rpbIdsInUse(), CONNECT_INFO::kMaxRpbIds - 1);
  for (std::uint16_t id : taken) {
    if (id != 1000 && id != 2000) conn.freeRPB(id);
  }
  for (SQLHANDLE s : {s2, s3, s4}) EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s), SQL_SUCCESS);
  EXPECT_EQ(conn.rpbIdsInUse(), 0u);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_SUCCESS);
}

TEST_F(HandleTable, CursorNamesComeFromACounterOfTheConnection) {
  SQLHANDLE env = allocEnv();
  SQLHANDLE dbc1 = alloc(SQL_HANDLE_DBC, env);
  SQLHANDLE dbc2 = alloc(SQL_HANDLE_DBC, env);
  SQLHANDLE a = alloc(SQL_HANDLE_STMT, dbc1);
  SQLHANDLE b = alloc(SQL_HANDLE_STMT, dbc1);
  SQLHANDLE c = alloc(SQL_HANDLE_STMT, dbc2);
  EXPECT_STREQ(object<STATEMENT_INFO>(a).cursorName, "SQL_CUR00000001");
  EXPECT_STREQ(object<STATEMENT_INFO>(b).cursorName, "SQL_CUR00000002");
  EXPECT_STREQ(object<STATEMENT_INFO>(c).cursorName, "SQL_CUR00000001");
  ASSERT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, a), SQL_SUCCESS);
  SQLHANDLE d = alloc(SQL_HANDLE_STMT, dbc1);  // may reuse a's memory: the name does not repeat
  EXPECT_STREQ(object<STATEMENT_INFO>(d).cursorName, "SQL_CUR00000003");
  for (SQLHANDLE s : {b, c, d}) EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s), SQL_SUCCESS);
  for (SQLHANDLE h : {dbc1, dbc2}) EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, h), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_SUCCESS);
}

// A handle freed while a call on it is in progress on another thread stays
// alive (with its parents) until that call ends.
TEST_F(HandleTable, AnObjectFreedDuringACallLivesUntilTheCallEnds) {
  SQLHANDLE env = allocEnv();
  SQLHANDLE dbc = alloc(SQL_HANDLE_DBC, env);
  SQLHANDLE stmt = alloc(SQL_HANDLE_STMT, dbc);
  auto* s = &object<STATEMENT_INFO>(stmt);
  auto* c = &object<CONNECT_INFO>(dbc);
  int rc = 0;
  std::optional<LockDownObj> call;
  call.emplace(stmt, kKindStmt, rc);  // a call in progress
  ASSERT_TRUE(call->valid());
  EXPECT_EQ(s->refCount.load(), 2u);
  EXPECT_EQ(c->refCount.load(), 2u);
  std::thread freer([&] { EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt), SQL_SUCCESS); });
  // SQLFreeHandle waits for the statement's lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(c->statements.size(), 1u);
  EXPECT_EQ(c->rpbIdsInUse(), 1u);
  call.reset();  // the call ends: the statement goes with its last reference
  freer.join();
  EXPECT_EQ(c->rpbIdsInUse(), 0u);  // its destructor gave its id back
  EXPECT_TRUE(c->statements.empty());
  EXPECT_EQ(c->refCount.load(), 1u);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_SUCCESS);
}

// A signal handler resolves a handle without the table's lock: it finds the
// object of a live handle of its kind, through the table's growth, and
// nothing for a handle of another kind, one freed, or one whose slot another
// object took since.
TEST_F(HandleTable, AHandlersLookUpWithoutTheLockFindsOnlyLiveHandlesThroughGrowthAndReuse) {
  SQLHANDLE env = allocEnv();
  SQLHANDLE dbc = alloc(SQL_HANDLE_DBC, env);
  SQLHANDLE first = alloc(SQL_HANDLE_DESC, dbc);
  const auto inHandler = [](SQLHANDLE h, odbcKind kind) {
    const odbcinside::HandlerReads reading;
    return htoobj::resolveInHandler(handleValue(h), kind);
  };
  const auto underLock = [](SQLHANDLE h) {
    std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
    int rc = 0;
    return htoobj::resolve(handleValue(h), kKindDesc, rc);
  };
  odbcObject* const firstObject = underLock(first);
  ASSERT_NE(firstObject, nullptr);
  EXPECT_EQ(inHandler(first, kKindDesc), firstObject);
  EXPECT_EQ(inHandler(first, kKindNone), firstObject);
  EXPECT_EQ(inHandler(first, kKindStmt), nullptr);
  EXPECT_EQ(inHandler(toHandle(handleValue(first) | 1), kKindDesc), nullptr);
  EXPECT_EQ(inHandler(toHandle(htoobj::encode(1u << 20, 0)), kKindDesc), nullptr);
  // The table grows (its storage moves) three times over.
  const std::size_t before = htoobj::size();
  std::vector<SQLHANDLE> more;
  while (htoobj::size() < before + 3 * htoobj::kGrowth) more.push_back(alloc(SQL_HANDLE_DESC, dbc));
  EXPECT_EQ(inHandler(first, kKindDesc), firstObject);
  for (SQLHANDLE h : more) ASSERT_EQ(inHandler(h, kKindDesc), underLock(h));
  // Freed, then its slot taken by another descriptor.
  ASSERT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DESC, first), SQL_SUCCESS);
  EXPECT_EQ(inHandler(first, kKindDesc), nullptr);
  SQLHANDLE reuser = SQL_NULL_HANDLE;
  for (std::size_t i = 0; i < htoobj::size() + 40; ++i) {
    reuser = alloc(SQL_HANDLE_DESC, dbc);
    more.push_back(reuser);
    if (htoobj::slotOf(handleValue(reuser)) == htoobj::slotOf(handleValue(first))) break;
  }
  ASSERT_EQ(htoobj::slotOf(handleValue(reuser)), htoobj::slotOf(handleValue(first)));
  EXPECT_EQ(inHandler(first, kKindDesc), nullptr);
  EXPECT_EQ(inHandler(reuser, kKindDesc), underLock(reuser));
  for (SQLHANDLE h : more) EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DESC, h), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_SUCCESS);
}

}  // namespace
