// Host errors reach diagnostics with the host's own message texts, asked of
// the database server with request 0x1F00.
#include "ds_fixture.hpp"
#include "odbcmsgids.hpp"
#include "support/odbc_settings.hpp"

namespace dstest {
namespace {

using tqztest::HostSim;

class HostMessages : public DsTest {
 protected:
  // A plain request the host answers with class 1 and the SQLCODE, keeping
  // the given texts for the message request that follows.
  unsigned int failingRequest(int sqlcode, const std::string& first, const std::string& second) {
    database(R"("force": {"request_id": )" + std::to_string(kPlainRequest) + R"(, "class": 1, "rc": )" +
             std::to_string(sqlcode) + R"(, "message_id": "SQL0204", "first": ")" + first + R"(", "second": ")" +
             second + "\"}");
    conn().errList.yesclear();
    ParameterPointers pp;
    conn().beginRequest(0xE004, kPlainRequest, 0x80000000u, 40);
    return conn().issueDataStream(pp);
  }
};

TEST_F(HostMessages, AnUndefinedTableBrings42S02WithTheHostsTexts) {
  connect();
  conn().secondLevelText = true;
  tqztest::settingsChanged(conn());
  EXPECT_EQ(failingRequest(-204, "T1 in LIB1 type *FILE not found.", "Cause . . . : T1 is not there."), 30176u);
  auto asks = events("db_request", 0x1F00);
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(HostSim::text(asks[0], "bitmap").substr(0, 2), "f0");
  auto d = records(conn().errList);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].state, "42S02");
  EXPECT_EQ(d[0].native, -204);
  EXPECT_NE(d[0].text.find("SQL0204 - T1 in LIB1 type *FILE not found."), std::string::npos) << d[0].text;
  EXPECT_EQ(d[1].text, "Cause . . . : T1 is not there.");
  // The error's codes stay those of the failing reply, not of the message request.
  EXPECT_EQ(conn().errList.hostCodes.errorClass, 1u);
  EXPECT_EQ(conn().errList.hostCodes.returnCode, -204);
}

TEST_F(HostMessages, WithoutTheSecondLevelAttributeOnlyIdAndFirstLevelAreAsked) {
  connect();
  EXPECT_EQ(failingRequest(-204, "T1 not found.", "never asked"), 30176u);
  auto asks = events("db_request", 0x1F00);
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(HostSim::text(asks[0], "bitmap").substr(0, 2), "e0");
  auto d = records(conn().errList);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_NE(d[0].text.find("SQL0204 - T1 not found."), std::string::npos) << d[0].text;
}

TEST_F(HostMessages, ASecondLevelTextThatGrowsInUtf8ArrivesWhole) {
  connect(273);
  database(R"("ccsid": 273)");
  conn().secondLevelText = true;
  tqztest::settingsChanged(conn());
  // 600 characters of one EBCDIC byte each, 2 bytes each in UTF-8.
  std::string second;
  for (int i = 0; i < 300; ++i) second += "\xC3\xA4\xC3\xB6";  // "äö"
  EXPECT_EQ(failingRequest(-204, "short", second), 30176u);
  auto d = records(conn().errList);
  ASSERT_GE(d.size(), 4u);
  std::string joined;
  for (std::size_t i = 1; i < d.size(); ++i) {
    EXPECT_LE(d[i].text.size(), 510u);
    joined += d[i].text;
  }
  EXPECT_EQ(joined, second);
}

TEST_F(HostMessages, ABrokenMessageReplyKeepsTheErrorAndReports30187) {
  for (const char* mode : {"text_length", "ll_past_end"}) {
    SCOPED_TRACE(mode);
    if (system == nullptr) connect();
    conn().attachServer(system, conn().queue);
    database(std::string(R"("malformed": {"request_id": 7936, "mode": ")") + mode + "\"}");
    EXPECT_EQ(failingRequest(-204, "T1 not found.", ""), 30176u);
    auto d = records(conn().errList);
    // The error itself is kept with its state; the broken reply is reported too.
    bool sawMalformed = false, sawError = false;
    for (const Diag& r : d) {
      sawMalformed = sawMalformed || r.native == 30187;
      sawError = sawError || (r.native == -204 && r.state == "42S02");
      EXPECT_EQ(r.text.find("T1 not found"), std::string::npos) << "a text read past its parameter";
    }
    EXPECT_TRUE(sawMalformed);
    EXPECT_TRUE(sawError);
    EXPECT_FALSE(conn().isConnected());
  }
}

// A statement whose connection asks for the host's own SQLSTATEs takes the
// one in the SQLCA of its failing reply rather than the one its SQLCODE maps
// to; the simulated host fills that SQLCA as the host does (42601 for a
// statement it cannot parse, SQLCODE -104).
TEST_F(HostMessages, AStatementReportsTheSqlStateOfItsReplysSqlcaWhenAsked) {
  connect();
  STATEMENT_INFO& s = statement();
  const std::wstring sql = L"SELEC * FROM T";
  const struct {
    bool hostStates;
    const char* state;
  } cases[] = {{false, "42000"}, {true, "42601"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.hostStates ? "host SQLSTATEs" : "mapped SQLSTATEs");
    s.errList.yesclear();
    if (k.hostStates)
      s.errList.flags |= ERROR_LIST_INFO::kHostSqlState;
    else
      s.errList.flags &= static_cast<std::uint8_t>(~ERROR_LIST_INFO::kHostSqlState);
    // Execute immediate, asking for the SQLCA.
    ASSERT_EQ(s.beginRequest(0xE004, 0x1806, 0x82000000u, 200), 0u);
    ASSERT_EQ(s.addLongVarStrParam(0x3831, sql.c_str(), sql.size() * sizeof(wchar_t), false), 0u);
    EXPECT_EQ(s.issueDataStream(), 30176u);
    auto d = records(s.errList);
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d[0].state, k.state);
    EXPECT_EQ(d[0].native, -104);
  }
  s.errList.flags &= static_cast<std::uint8_t>(~ERROR_LIST_INFO::kHostSqlState);
}

}  // namespace
}  // namespace dstest
