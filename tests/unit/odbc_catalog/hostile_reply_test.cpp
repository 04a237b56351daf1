// Canned catalog replies, built by the simulated host's own encoder and
// broken on purpose, fed to the rebuilds directly: each is refused (30187,
// no result) or gives an empty result, and nothing is read outside the
// reply (the suite runs under AddressSanitizer).
#include <clocale>
#include <string>
#include <vector>

#include "catalog_fixture.hpp"
#include "odbc_load.hpp"
#include "odbcapi.hpp"
#include "odbccat_stmt.hpp"
#include "odbcdefines.hpp"
#include "odbcds_reader.hpp"
#include "odbchandle.hpp"
#include "odbcmsgids.hpp"
#include "support/message_files.hpp"
#include "support/odbc_unopened.hpp"
#include "support/test_support.hpp"

namespace {

// The table lock covers only the lookup and is released on return. T is not checked against the
// handle, so the caller must name the type the handle was allocated for.
template <class T>
T& object(SQLHANDLE h) {
  std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
  int rc = 0;
  odbcObject* o = htoobj::resolve(handleValue(h), kKindNone, rc);
  if (o == nullptr) throw std::runtime_error("handle does not resolve");
  return static_cast<T&>(*o);
}

std::vector<unsigned char> fromHex(const std::string& hex) {
  std::vector<unsigned char> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Provides a statement on a connection that was never opened. A test plants a reply with load()
// and then calls a rebuild directly, so no network or host request comes between the bytes and the
// code under test.
class HostileReplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The locale belongs to the whole process, which is why TearDown sets it to "C" again.
    std::setlocale(LC_ALL, "C.UTF-8");
    tqztest::installMessageFiles();
    odbcload::initializeDriver();
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_), SQL_SUCCESS);
    // ODBC wants the version set on the environment before a connection is allocated from it.
    odbcapi::SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_), SQL_SUCCESS);
    // These values are filled in by hand because no connect takes place. The code pages come
    // before setConvPtrs(), and HOSTDB returns as the first cell of a rebuilt row.
    CONNECT_INFO& c = object<CONNECT_INFO>(dbc_);
    c.clientCodePage = 1208;
    c.hostCCSID = 37;
    c.setConvPtrs();
    c.databaseName = L"HOSTDB";
    ASSERT_EQ(tqztest::allocOnUnopened(SQL_HANDLE_STMT, dbc_, &stmt_), SQL_SUCCESS);
    s_ = &object<STATEMENT_INFO>(stmt_);
  }
  // Children are freed before their parents. The null checks matter because GoogleTest runs
  // TearDown even when an ASSERT ended SetUp halfway.
  void TearDown() override {
    if (stmt_ != SQL_NULL_HANDLE) odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    if (dbc_ != SQL_NULL_HANDLE) odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    if (env_ != SQL_NULL_HANDLE) odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env_);
    std::setlocale(LC_ALL, "C");
  }

  // The reply of the host's encoder for a request description, in the statement's reply record.
  void load(const std::string& fixture) {
    const std::vector<unsigned char> params =
        fromHex(tqztest::runPython("tests/hostsim/hostsim/catalog.py", {fixture}));
    ParameterPointers& pp = s_->currentReply();
    // A test may load several replies on one statement, so the previous one is released before its
    // buffer is replaced.
    pp.freeServerDataStream();
    // The parameters follow a 40-byte head that starts out zeroed; only the total length at offset
    // 0 and 0xE006 at offset 6 are filled in.
    const std::size_t length = 40 + params.size();
    pp.reply.reset(new unsigned char[length]());
    tqz::base::putU32BE(pp.reply.get(), static_cast<std::uint32_t>(length));
    tqz::base::putU16BE(pp.reply.get() + 6, 0xE006);
    std::copy(params.begin(), params.end(), pp.reply.get() + 40);
    pp.replyLength = static_cast<std::uint32_t>(length);
    // This must succeed for the broken modes too, so that the damage reaches the rebuild.
    ASSERT_EQ(odbcds::recordParameters(pp.reply.get(), length, pp), 0u);
  }

  // Runs a rebuild and checks the outcome: refused, or a result whose every
  // cell can be read.
  void expectRefusedOrEmpty(unsigned int rc, const std::string& what) {
    // A refusal must leave a diagnostic behind. Any other error code fails, and so does success
    // with rows, which would mean the damage went unnoticed.
    if (rc == odbcmsg::kMalformedReply) {
      EXPECT_GE(s_->errList.count(), 1) << what;
      return;
    }
    ASSERT_EQ(rc, 0u) << what;
    EXPECT_EQ(s_->rowCount, 0u) << what;
  }

  SQLHANDLE env_ = SQL_NULL_HANDLE, dbc_ = SQL_NULL_HANDLE, stmt_ = SQL_NULL_HANDLE;
  STATEMENT_INFO* s_ = nullptr;
};

// The raw string needs its x delimiter because VARCHAR(20)" contains the sequence that would end a
// plain one.
const char* kColumns = R"x("columns": [["ID", "INTEGER", 1, null, 1], ["NAME", "VARCHAR(20)", 0, "x", 0],
                                      ["P", "DECIMAL(9,2)", 0, null, 0], ["T", "TIMESTAMP(6)", 0, null, 0]])x";

// This is the baseline: since the undamaged reply is accepted, a refusal in the tests below can be
// put down to the mode.
TEST_F(HostileReplyTest, AWellFormedReplyIsRebuiltAndReadable) {
  load(std::string(R"({"request": "columns", )") + kColumns + "}");
  ASSERT_EQ(odbccat::odbcColumnsExtended(*s_), 0u);
  const auto rows = cattest::rows(*s_);
  ASSERT_EQ(rows.size(), 4u);
  // Cells count from 0 in SQLColumns order: 3 is COLUMN_NAME, 5 TYPE_NAME, 6 COLUMN_SIZE and 12
  // COLUMN_DEF. The 9 is the precision of DECIMAL(9,2).
  EXPECT_EQ(cattest::str(rows[1][3]), "NAME");
  EXPECT_EQ(cattest::str(rows[1][12]), "x");
  EXPECT_EQ(cattest::str(rows[2][6]), "9");
  EXPECT_EQ(cattest::str(rows[3][5]), "TIMESTAMP");
  EXPECT_EQ(cattest::str(rows[0][0]), "HOSTDB");
  // The new data format describes 18 fields and replaces the reply's.
  const ParameterPointers& pp = s_->currentReply();
  EXPECT_TRUE(pp.dataFormatOwned);
  // The format has a 22-byte head and 64 bytes for each field, 1174 bytes for 18 fields, with the
  // field count at offset 10.
  EXPECT_EQ(tqz::base::getU32BE(pp.dataFormat), 22u + 18 * 64);
  EXPECT_EQ(tqz::base::getU32BE(pp.dataFormat + 10), 18u);
}

TEST_F(HostileReplyTest, BrokenColumnsRepliesAreRefusedOrEmpty) {
  // A mode marked false may end in success or in a malformed reply, but in no other code.
  const struct {
    const char* mode;
    bool refused;
  } cases[] = {{"rows_beyond", true},     {"indicators_4", true}, {"field_longer", true},
               {"short_format_ll", true}, {"sx_format", true},    {"varying_long", true},
               {"graphic_fake_long", true}, {"no_rows", false},   {"indicators_0", false}};
  for (const auto& c : cases) {
    load(std::string(R"({"request": "columns", "mode": ")") + c.mode + R"(", )" + kColumns + "}");
    s_->errList.yesclear();
    const unsigned int rc = odbccat::odbcColumnsExtended(*s_);
    if (c.refused) {
      EXPECT_EQ(rc, odbcmsg::kMalformedReply) << c.mode;
    } else if (rc == 0) {
      cattest::rows(*s_);  // every cell inside the reply or the side buffer
    } else {
      EXPECT_EQ(rc, odbcmsg::kMalformedReply) << c.mode;
    }
  }
}

TEST_F(HostileReplyTest, BrokenIndexAndSpecialRepliesAreRefusedOrEmpty) {
  for (const char* mode : {"rows_beyond", "indicators_4", "field_longer", "short_format_ll", "sx_format",
                           "varying_long", "graphic_fake_long", "no_rows"}) {
    load(std::string(R"({"request": "indexes", "indexes": [["IX", "U", "A", 1], ["IX", "U", "B", 2]], "mode": ")") +
         mode + R"("})");
    // Cleared before each rebuild, so that the diagnostic counted afterwards comes from this call
    // and not from an earlier mode.
    s_->errList.yesclear();
    unsigned int rc = odbccat::odbcStatsExt(*s_);
    expectRefusedOrEmpty(rc, std::string("indexes ") + mode);
    load(std::string(R"({"request": "special", "names": ["ID"], "mode": ")") + mode + R"("})");
    s_->errList.yesclear();
    rc = odbccat::odbcSpecColumnsExt(*s_);
    expectRefusedOrEmpty(rc, std::string("special ") + mode);
  }
}

TEST_F(HostileReplyTest, AReplyWithoutFormatOrDataIsAnEmptyResult) {
  ParameterPointers& pp = s_->currentReply();
  pp.freeServerDataStream();
  ASSERT_EQ(odbccat::odbcColumnsExtended(*s_), 0u);
  EXPECT_EQ(s_->rowCount, 0u);
  // The 18 columns are described even without rows, so an application can still inspect the
  // result. Descriptor records count from 1 here, which makes COLUMN_NAME record 4 although it is
  // cell 3 in a row.
  EXPECT_EQ(s_->ird().records.count, 18u);
  EXPECT_EQ(s_->ird().records[4].nameText(), L"COLUMN_NAME");
}

// No mode is set, so the type itself causes the failure, and it has its own code instead of the
// one for malformed replies.
TEST_F(HostileReplyTest, AFourByteDecfloatEndsTheRebuild) {
  load(R"({"request": "columns", "columns": [["D", "DECFLOAT4", 0, null, 0]]})");
  EXPECT_EQ(odbccat::odbcColumnsExtended(*s_), odbcmsg::kDecFloatTooShort);
}

}  // namespace
