// Statement text the host CCSID cannot hold: prepare and execute immediate
// refuse it with 22018 before anything reaches the host (a literal would
// otherwise store substitutes); a text that fits, or any text with Unicode
// SQL, goes as written.
#include <string>

#include "ds_fixture.hpp"
#include "odbcmsgids.hpp"
#include "odbcparse.hpp"

namespace dstest {
namespace {

using tqztest::HostSim;

class StatementText : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    database(R"x("sql": ["CREATE TABLE T (B VARCHAR(10), G VARGRAPHIC(10))"])x");
    connect();
    s_ = &statement();
    std::snprintf(s_->req.statementName, sizeof s_->req.statementName, "STMT%04u", s_->statementHandleNumber);
    std::snprintf(s_->cursorName, sizeof s_->cursorName, "SQL_CUR0001");
    s_->statementKind = static_cast<std::int32_t>(sqlkind::kInsert);
  }
  // The SQL texts of the host's decoded requests of that name.
  std::vector<std::string> texts(const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& line : host.events("sql_request")) {
      if (HostSim::text(line, "name") == name) out.push_back(HostSim::text(line, "sql"));
    }
    return out;
  }
  unsigned int run(bool prepare, const std::wstring& text) {
    const std::size_t bytes = text.size() * sizeof(wchar_t);
    return prepare ? s_->prepDesc(text.data(), bytes) : s_->execImmediate(text.data(), bytes);
  }
  STATEMENT_INFO* s_ = nullptr;
};

TEST_F(StatementText, TextTheHostCcsidLacksIsRefusedBeforeSendingUnlessUnicode) {
  struct Case {
    const wchar_t* text;
    bool unicode;
    bool refused;
    const char* sent;  // as the host's log writes what it decoded (JSON escapes)
  };
  const Case cases[] = {
      {L"INSERT INTO T (B) VALUES ('caf\u00e9')", false, false, R"(INSERT INTO T (B) VALUES ('caf\u00e9'))"},
      {L"INSERT INTO T (G) VALUES ('\u4e2d')", false, true, nullptr},
      {L"INSERT INTO T (G) VALUES ('a\U0001F600')", false, true, nullptr},
      {L"INSERT INTO T (G) VALUES ('\u4e2d\U0001F600')", true, false,
       R"(INSERT INTO T (G) VALUES ('\u4e2d\ud83d\ude00'))"},
  };
  for (bool prepare : {true, false}) {
    const char* request = prepare ? "prepare_describe" : "execute_immediate";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(request) + (c.unicode ? " unicode" : " host CCSID"));
      conn().unicodeSql = c.unicode;
      s_->errList.yesclear();
      const std::size_t before = texts(request).size();
      const unsigned int rc = run(prepare, c.text);
      if (c.refused) {
        EXPECT_EQ(rc, odbcmsg::kStatementTextNotRepresentable);
        ASSERT_NE(s_->errList.record(1), nullptr);
        EXPECT_STREQ(s_->errList.record(1)->sqlState, "22018");
        EXPECT_EQ(s_->errList.record(1)->nativeError, 30270);
        // A request that fits follows; the refused one never reached the host.
        ASSERT_EQ(run(prepare, L"INSERT INTO T (B) VALUES ('x')"), 0u);
        host.waitFor([&] { return texts(request).size() > before; });
        const auto sent = texts(request);
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back(), "INSERT INTO T (B) VALUES ('x')");
      } else {
        EXPECT_EQ(rc, 0u);
        host.waitFor([&] { return texts(request).size() > before; });
        const auto sent = texts(request);
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back(), c.sent);
      }
    }
  }
}

}  // namespace
}  // namespace dstest
