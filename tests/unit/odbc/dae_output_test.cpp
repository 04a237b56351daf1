// Data at execution and the outputs of a CALL on a statement whose
// connection reaches no host: SQLPutData's checks and buffer, SQLParamData's
// walk and the state a failed sequence leaves, and prmOutput over replies
// built here (well-formed and hostile).
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/util/byte_order.hpp"
#include "conv_test_util.hpp"
#include "odbc_boundary.hpp"
#include "odbcds_reader.hpp"
#include "odbcexec_dae.hpp"
#include "odbcmsgids.hpp"
#include "odbcparse.hpp"

namespace odbctest {
namespace {

using Bytes = std::vector<unsigned char>;

class DaeTest : public ConvTest {
 protected:
  // Parameter n bound for data at execution with C type cType.
  void bindAtExec(unsigned int n, SQLSMALLINT cType, SQLSMALLINT sqlType) {
    ind_[n] = SQL_DATA_AT_EXEC;
    ASSERT_EQ(stmt().bindParam(n, SQL_PARAM_INPUT, cType, sqlType, 100, 0, reinterpret_cast<void*>(0x100 * n), 0,
                               reinterpret_cast<long*>(&ind_[n])),
              0u);
    stmt().madeDataAtExecValue(n).atExec = true;
  }
  // The statement as SQLExecute leaves it when parameter n waits for data.
  void waitingFor(int n, std::uint32_t markers = 1) {
    stmt().statementKind = static_cast<std::int32_t>(sqlkind::kInsert);
    stmt().req.markerCount = markers;
    stmt().state = STATEMENT_INFO::kExecuted;
    stmt().delayedParamState = 2;
    stmt().delayedParam = n;
  }
  std::string put(const void* data, SQLLEN length) {
    lastRc_ = odbcapi::SQLPutData(stmtHandle_, const_cast<void*>(data), length);
    return takeStates();
  }
  SQLRETURN lastRc_ = SQL_SUCCESS;
  SQLLEN ind_[4] = {};
};

TEST_F(DaeTest, PutDataRefusesWhatBreaksTheDialogue) {
  const char text[] = "abcdef";
  const SQLINTEGER number = 7;
  struct Case {
    const char* what;
    SQLSMALLINT cType;
    SQLSMALLINT sqlType;
    bool waiting;
    std::vector<std::pair<const void*, SQLLEN>> before;  // parts that succeed first
    const void* data;
    SQLLEN length;
    const char* state;
  };
  const std::vector<Case> cases = {
      {"NULL after a part", SQL_C_CHAR, SQL_VARCHAR, true, {{text, 3}}, nullptr, SQL_NULL_DATA, "HY020"},
      {"a part after NULL", SQL_C_CHAR, SQL_VARCHAR, true, {{nullptr, SQL_NULL_DATA}}, text, 3, "HY020"},
      {"second part of a fixed-length type", SQL_C_SLONG, SQL_INTEGER, true, {{&number, 4}}, &number, 4, "HY019"},
      {"null pointer with length 5", SQL_C_CHAR, SQL_VARCHAR, true, {}, nullptr, 5, "HY009"},
      {"a negative length other than SQL_NTS", SQL_C_BINARY, SQL_VARBINARY, true, {}, text, -4, "HY090"},
      {"outside need data", SQL_C_CHAR, SQL_VARCHAR, false, {}, text, 3, "HY010"},
      {"2^31 bytes at once", SQL_C_BINARY, SQL_VARBINARY, true, {}, text, SQLLEN{1} << 31, "22001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stmt().dataAtExecValues.clear();
    bindAtExec(1, c.cType, c.sqlType);
    waitingFor(c.waiting ? 1 : -1);
    if (!c.waiting) stmt().delayedParamState = 0;
    for (const auto& part : c.before) EXPECT_EQ(put(part.first, part.second), "");
    EXPECT_EQ(put(c.data, c.length), c.state);
    EXPECT_EQ(lastRc_, SQL_ERROR);
  }
}

// A part the statement refuses ends the dialogue, as the driver manager
// and ODBC's state table end it after a failed SQLPutData: nothing runs, the
// statement stands as before its execute, and what comes next of the
// dialogue is out of sequence.
TEST_F(DaeTest, APartRefusedEndsTheDialogueWithoutRunningWhatCameBeforeIt) {
  const Bytes part(16, 0xAB);
  struct Case {
    const char* what;
    bool prepared;
    bool lengthRefused;  // else a NULL after a part
    const char* state;
    std::uint16_t after;
  };
  const Case cases[] = {
      {"2^31 bytes reached by a part, prepared", true, true, "22001", STATEMENT_INFO::kPrepared},
      {"2^31 bytes reached by a part, run directly", false, true, "22001", STATEMENT_INFO::kAllocated},
      {"NULL after a part, prepared", true, false, "HY020", STATEMENT_INFO::kPrepared},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stmt().dataAtExecValues.clear();
    bindAtExec(1, SQL_C_BINARY, SQL_VARBINARY);
    waitingFor(-1);
    stmt().req.prepared = c.prepared;
    stmt().req.execDirect = !c.prepared;
    SQLPOINTER token = nullptr;
    ASSERT_EQ(odbcapi::SQLParamData(stmtHandle_, &token), SQL_NEED_DATA);
    EXPECT_EQ(put(part.data(), 16), "");
    if (c.lengthRefused) {
      // The seam: the value claims all but 8 bytes of the limit.
      stmt().madeDataAtExecValue(1).length = 0x7FFFFFF8u;
      EXPECT_EQ(put(part.data(), 8), c.state);
    } else {
      EXPECT_EQ(put(nullptr, SQL_NULL_DATA), c.state);
    }
    EXPECT_EQ(lastRc_, SQL_ERROR);
    EXPECT_EQ(stmt().state, c.after);
    EXPECT_FALSE(stmt().awaitingData());
    EXPECT_EQ(stmt().dataAtExecValue(1), nullptr) << "the parts gathered outlive the dialogue";
    // This connection has no host: a run would fail with another state.
    EXPECT_EQ(put(part.data(), 4), "HY010");
    EXPECT_EQ(odbcapi::SQLParamData(stmtHandle_, &token), SQL_ERROR);
    EXPECT_EQ(takeStates(), "HY010");
  }
}

TEST_F(DaeTest, PartsGrowTheBufferByDoublingAndKeepEveryByte) {
  bindAtExec(1, SQL_C_CHAR, SQL_VARCHAR);
  waitingFor(1);
  std::string expect;
  std::vector<std::uint32_t> capacities;
  for (int i = 0; i < 40; ++i) {
    const std::string part(1000 + i, static_cast<char>('a' + i % 26));
    EXPECT_EQ(put(part.data(), SQL_NTS), "");
    expect += part;
    const odbcexec::DataAtExecValue& v = *stmt().dataAtExecValue(1);
    if (capacities.empty() || capacities.back() != v.capacity) capacities.push_back(v.capacity);
  }
  const odbcexec::DataAtExecValue& v = *stmt().dataAtExecValue(1);
  ASSERT_EQ(v.length, expect.size());
  EXPECT_EQ(std::string(static_cast<const char*>(v.buffer), v.length), expect);
  EXPECT_EQ(static_cast<const char*>(v.buffer)[v.length], '\0');
  EXPECT_TRUE(v.lengthFromParts);
  EXPECT_EQ(v.sendLength, static_cast<std::int64_t>(expect.size()));
  // The application's record keeps the octet length it was bound with: a
  // descriptor other statements share tells them nothing of this dialogue.
  EXPECT_EQ(stmt().apd().records[1].iOctetLength_, 0);
  // 1 KB at first, then doubled: 2 KB, 4 KB, ... never the exact size.
  ASSERT_FALSE(capacities.empty());
  EXPECT_EQ(capacities.front(), 1024u);
  for (std::size_t i = 1; i < capacities.size(); ++i) EXPECT_EQ(capacities[i], capacities[i - 1] * 2);
}

TEST_F(DaeTest, GrownCapacityDoublesFromOneKilobyteUpToTheLimit) {
  EXPECT_EQ(odbcexec::grownCapacity(0, 1), 1024u);
  EXPECT_EQ(odbcexec::grownCapacity(0, 1025), 2048u);
  EXPECT_EQ(odbcexec::grownCapacity(2048, 2048), 2048u);
  EXPECT_EQ(odbcexec::grownCapacity(1024, 64u << 20), 64u << 20);
  EXPECT_EQ(odbcexec::grownCapacity(1024, (64u << 20) + 1), 128u << 20);
  EXPECT_EQ(odbcexec::grownCapacity(1024, 0x80000000ull), 0x80000000ull);
  EXPECT_EQ(odbcexec::grownCapacity(1024, 0x80000001ull), 0u);
  // 64 MB in 64 KB parts: never more than the first allocation and 16
  // doublings (the first part takes 64 KB at once: 11 in all).
  odbcexec::DataAtExecValue record;
  std::uint32_t allocations = 0;
  const Bytes part(64 * 1024, 0x5A);
  for (int i = 0; i < 1024; ++i) ASSERT_TRUE(odbcexec::appendPart(record, part.data(), 65536, false, &allocations));
  EXPECT_EQ(record.length, 64u << 20);
  EXPECT_LE(allocations, 17u);
  EXPECT_EQ(allocations, 11u);
}

TEST_F(DaeTest, ParamDataWalksTheWaitingParametersAndRefusesOneWithoutData) {
  bindAtExec(1, SQL_C_CHAR, SQL_VARCHAR);
  bindAtExec(2, SQL_C_CHAR, SQL_VARCHAR);
  waitingFor(-1, 2);
  SQLPOINTER token = nullptr;
  EXPECT_EQ(odbcapi::SQLParamData(stmtHandle_, &token), SQL_NEED_DATA);
  EXPECT_EQ(token, reinterpret_cast<SQLPOINTER>(0x100));
  // No data for parameter 1 yet: out of sequence, still waiting.
  EXPECT_EQ(odbcapi::SQLParamData(stmtHandle_, &token), SQL_ERROR);
  EXPECT_EQ(takeStates(), "HY010");
  EXPECT_EQ(stmt().state, STATEMENT_INFO::kExecuted);
  EXPECT_EQ(put("x", 1), "");
  EXPECT_EQ(odbcapi::SQLParamData(stmtHandle_, &token), SQL_NEED_DATA);
  EXPECT_EQ(token, reinterpret_cast<SQLPOINTER>(0x200));
}

TEST_F(DaeTest, FailedSequenceLeavesPreparedStatementPreparedAndDirectOneAllocated) {
  for (bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "SQLExecDirect" : "SQLExecute");
    bindAtExec(1, SQL_C_CHAR, SQL_VARCHAR);
    waitingFor(-1);
    stmt().req.prepared = true;
    stmt().req.execDirect = direct;
    SQLPOINTER token = nullptr;
    ASSERT_EQ(odbcapi::SQLParamData(stmtHandle_, &token), SQL_NEED_DATA);
    EXPECT_EQ(put("abc", 3), "");
    // No host behind the connection: the execute fails.
    EXPECT_EQ(odbcapi::SQLParamData(stmtHandle_, &token), SQL_ERROR);
    takeStates();
    EXPECT_EQ(stmt().state, direct ? STATEMENT_INFO::kAllocated : STATEMENT_INFO::kPrepared);
    EXPECT_EQ(stmt().delayedParamState, 0);
    // The dialogue is over.
    EXPECT_EQ(put("abc", 3), "HY010");
  }
}

TEST_F(DaeTest, EntryPointsLetNoExceptionOut) {
  for (bool badAlloc : {true, false}) {
    for (const char* seam : {"odbcapi.SQLParamData", "odbcapi.SQLPutData"}) {
      SCOPED_TRACE(seam);
      SQLPOINTER token = nullptr;
      auto run = [&] {
        return std::string(seam) == "odbcapi.SQLParamData" ? odbcapi::cow_SQLParamData(stmtHandle_, &token)
                                                           : odbcapi::cow_SQLPutData(stmtHandle_, nullptr, 0);
      };
      odbcboundary::setThrowInsideForTesting(seam, badAlloc);
      EXPECT_EQ(run(), SQL_ERROR);
      odbcboundary::setThrowInsideForTesting(nullptr, false);
      EXPECT_EQ(takeStates(), badAlloc ? "HY001" : "HY000");
      // Afterwards the statement answers as before: not in a dialogue.
      EXPECT_EQ(run(), SQL_ERROR);
      EXPECT_EQ(takeStates(), "HY010");
    }
  }
}

// ---- prmOutput

Bytes param(std::uint16_t cp, const Bytes& body) {
  Bytes p(6 + body.size());
  tqz::base::putU32BE(p.data(), static_cast<std::uint32_t>(p.size()));
  tqz::base::putU16BE(p.data() + 4, cp);
  std::copy(body.begin(), body.end(), p.begin() + 6);
  return p;
}

Bytes sqlca(std::int32_t returnValue, std::size_t length = 142) {
  Bytes b(136, 0);
  tqz::base::putU32BE(b.data() + 96, static_cast<std::uint32_t>(returnValue));
  Bytes p = param(0x3807, b);
  p.resize(length);
  tqz::base::putU32BE(p.data(), static_cast<std::uint32_t>(length));
  return p;
}

// Result data of one row: indicators, then the row.
Bytes resultData(const std::vector<std::int16_t>& indicators, const Bytes& row, std::uint16_t indicatorSize = 2,
                 int columns = -1) {
  Bytes b(20, 0);
  tqz::base::putU32BE(b.data() + 4, 1);
  tqz::base::putU16BE(b.data() + 8, indicatorSize);
  tqz::base::putU16BE(b.data() + 10, static_cast<std::uint16_t>(columns < 0 ? indicators.size() : columns));
  for (std::int16_t i : indicators) {
    b.push_back(static_cast<unsigned char>(static_cast<std::uint16_t>(i) >> 8));
    b.push_back(static_cast<unsigned char>(i));
  }
  b.insert(b.end(), row.begin(), row.end());
  return param(0x380E, b);
}

class OutputTest : public DaeTest {
 protected:
  // {?=call p(?, ?)}: the return value into an SQLINTEGER, an INOUT INTEGER
  // into a double, an OUT VARBINARY(8) into a binary buffer of 4 bytes.
  void SetUp() override {
    DaeTest::SetUp();
    STATEMENT_INFO& s = stmt();
    s.statementKind = static_cast<std::int32_t>(sqlkind::kCall);
    s.returnValueMarker = true;
    s.req.markerCount = 3;
    ASSERT_EQ(s.bindParam(1, SQL_PARAM_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &ret_, 0, &retInd_), 0u);
    ASSERT_EQ(s.bindParam(2, SQL_PARAM_INPUT_OUTPUT, SQL_C_DOUBLE, SQL_INTEGER, 0, 0, &inout_, 0, &inoutInd_), 0u);
    ASSERT_EQ(s.bindParam(3, SQL_PARAM_OUTPUT, SQL_C_BINARY, SQL_VARBINARY, 8, 0, out_, 4, &outInd_), 0u);
    COLUMN_INFO& r = s.ipd().records[1];
    r.sqlType = 496;
    COLUMN_INFO& p2 = s.ipd().records[2];
    p2.parameterType = SQL_PARAM_INPUT_OUTPUT;
    p2.sqlType = p2.sendType = 496;
    p2.hostLength = p2.length = 4;
    p2.rowOffset = 0;
    COLUMN_INFO& p3 = s.ipd().records[3];
    p3.parameterType = SQL_PARAM_OUTPUT;
    p3.sqlType = p3.sendType = 908;
    p3.hostLength = p3.length = 10;
    p3.rowOffset = 4;
    std::memset(out_, 0xEE, sizeof out_);
  }
  void reply(const std::vector<Bytes>& params) {
    Bytes r(40, 0);
    for (const Bytes& p : params) r.insert(r.end(), p.begin(), p.end());
    ParameterPointers& pp = stmt().currentReply();
    pp.freeServerDataStream();
    pp.reply.reset(new unsigned char[r.size()]);
    std::memcpy(pp.reply.get(), r.data(), r.size());
    pp.replyLength = static_cast<std::uint32_t>(r.size());
    ASSERT_EQ(odbcds::recordParameters(pp.reply.get(), pp.replyLength, pp), 0u);
  }
  static Bytes row(std::int32_t inout, const Bytes& varbinary) {
    Bytes b(14, 0);
    tqz::base::putU32BE(b.data(), static_cast<std::uint32_t>(inout));
    tqz::base::putU16BE(b.data() + 4, static_cast<std::uint16_t>(varbinary.size()));
    if (!varbinary.empty()) std::memcpy(b.data() + 6, varbinary.data(), varbinary.size());
    return b;
  }

  SQLINTEGER ret_ = -99;
  SQLLEN retInd_ = 0;
  double inout_ = 0;
  SQLLEN inoutInd_ = 0;
  unsigned char out_[8];
  SQLLEN outInd_ = 0;
};

TEST_F(OutputTest, ReturnValueInoutAndOutReachTheirBuffersAndNoFurther) {
  reply({resultData({0, 0}, row(-41, {1, 2, 3, 4, 5, 6})), sqlca(42)});
  EXPECT_EQ(stmt().prmOutput(), 0u);  // the cut is a warning on the list
  EXPECT_EQ(ret_, 42);
  EXPECT_EQ(retInd_, 4);
  EXPECT_EQ(inout_, -41.0);
  EXPECT_EQ(inoutInd_, 8);
  EXPECT_EQ(hexOf(out_, sizeof out_), "01020304eeeeeeee");  // 4 bytes of room, the rest untouched
  EXPECT_EQ(outInd_, 6);
  EXPECT_EQ(takeStates(), "01004");
  // The same reply read again gives the same values: nothing of the last
  // read (the bytes a piecewise read handed out) carries over.
  std::memset(out_, 0xEE, sizeof out_);
  ret_ = 0;
  EXPECT_EQ(stmt().prmOutput(), 0u);
  EXPECT_EQ(ret_, 42);
  EXPECT_EQ(hexOf(out_, sizeof out_), "01020304eeeeeeee");
  takeStates();
}

TEST_F(OutputTest, NullOutputsAreMinusOne) {
  reply({resultData({-1, -1}, row(0, {})), sqlca(0)});
  EXPECT_EQ(stmt().prmOutput(), 0u);
  EXPECT_EQ(inoutInd_, SQL_NULL_DATA);
  EXPECT_EQ(outInd_, SQL_NULL_DATA);
  EXPECT_EQ(hexOf(out_, sizeof out_), "eeeeeeeeeeeeeeee");
}

TEST_F(OutputTest, RepliesThatBreakTheirLayoutAre30187AndWriteNothing) {
  Bytes prefixPast = row(1, {9});
  tqz::base::putU16BE(prefixPast.data() + 4, 9);  // 9 bytes in a field of 8
  Bytes cut = resultData({0, 0}, row(1, {9}));
  cut.resize(cut.size() - 3);
  tqz::base::putU32BE(cut.data(), static_cast<std::uint32_t>(cut.size()));
  const std::vector<std::pair<const char*, std::vector<Bytes>>> cases = {
      {"no SQLCA for the return value", {resultData({0, 0}, row(1, {9}))}},
      {"an SQLCA too short for SQLERRD(1)", {resultData({0, 0}, row(1, {9})), sqlca(1, 105)}},
      {"no result data", {sqlca(1)}},
      {"result data shorter than its header", {param(0x380E, Bytes(12, 0)), sqlca(1)}},
      {"fewer columns than markers", {resultData({0}, row(1, {9}), 2, 1), sqlca(1)}},
      {"indicators of 1 byte", {resultData({0, 0}, row(1, {9}), 1), sqlca(1)}},
      {"indicators past the end", {resultData({0, 0}, {}, 2, 4000), sqlca(1)}},
      {"a row cut short", {cut, sqlca(1)}},
      {"a prefix past its field", {resultData({0, 0}, prefixPast), sqlca(1)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    std::memset(out_, 0xEE, sizeof out_);
    outInd_ = 77;
    reply(c.second);
    EXPECT_EQ(stmt().prmOutput(), odbcmsg::kMalformedReply);
    EXPECT_EQ(takeStates(), "HY000");
    EXPECT_EQ(hexOf(out_, sizeof out_), "eeeeeeeeeeeeeeee");
    EXPECT_EQ(outInd_, 77);
  }
}

}  // namespace
}  // namespace odbctest
