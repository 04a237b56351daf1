#pragma once
// What the keyword-set tests share: a connection whose diagnostics list
// receives the keyword set's warnings, and odbc.ini files of the test's own
// (ODBCINI and ODBCSYSINI point into a temporary folder, so no file of the
// machine is read).
#include <odbcinst.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "odbc_test_util.hpp"
#include "odbckwd.hpp"
#include "odbcmsgids.hpp"

namespace odbctest {

class KeywordTest : public OdbcTest {
 protected:
  void SetUp() override {
    OdbcTest::SetUp();
    dir_ = tqztest::makeTempDir("kwd");
    ::mkdir((dir_ + "/user").c_str(), 0700);
    // The installer library takes the system folder from ODBCSYSINI once a
    // process: every case shares one, emptied of what earlier cases wrote.
    ::chmod(systemDir().c_str(), 0755);
    tqztest::writeFile(systemDir() + "/odbcinst.ini", "");
    ::unlink(systemIni().c_str());
    ::setenv("ODBCSYSINI", systemDir().c_str(), 1);
    forgetIniValuesReadBefore();
    ::setenv("ODBCINI", userIni().c_str(), 1);
    env_ = allocEnv();
    dbc_ = alloc(SQL_HANDLE_DBC, env_);
    kw_ = std::make_unique<stKeyword>(&connection().errList);
  }
  void TearDown() override {
    kw_.reset();
    odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env_);
    OdbcTest::TearDown();
  }

  // The installer library keeps the values it read, by section and key,
  // for the life of the process, whatever file ODBCINI names later; any
  // write through it drops them. The write goes to a scratch file, so the
  // case's own odbc.ini is read afresh and as written.
  void forgetIniValuesReadBefore() {
    const std::string scratch = dir_ + "/scratch.ini";
    tqztest::writeFile(scratch, "");
    ::setenv("ODBCINI", scratch.c_str(), 1);
    ASSERT_TRUE(SQLWritePrivateProfileString("tqz-no-such-section", nullptr, nullptr, "odbc.ini"));
  }

  CONNECT_INFO& connection() { return object<CONNECT_INFO>(dbc_); }
  std::string userIni() const { return dir_ + "/user/odbc.ini"; }
  static const std::string& systemDir() {
    static const std::string dir = tqztest::makeTempDir("kwdsys");
    return dir;
  }
  std::string systemIni() const { return systemDir() + "/odbc.ini"; }
  void writeIni(const std::string& path, const std::string& text, mode_t mode) {
    tqztest::writeFile(path, text);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }

  unsigned int parse(const std::string& text) { return kw_->parseConnectionString(text.data(), text.size()); }
  std::string value(std::size_t row) const { return std::string(kw_->value(row), kw_->length(row)); }
  // Parses and completes a keyword set as a connect does.
  void build(const std::string& text) {
    ASSERT_EQ(parse(text), 0u) << text;
    kw_->buildKeywordStructures();
  }
  std::vector<Diag> diags() { return diagnostics(SQL_HANDLE_DBC, dbc_); }

  std::string dir_;
  SQLHANDLE env_ = nullptr, dbc_ = nullptr;
  std::unique_ptr<stKeyword> kw_;
};

}  // namespace odbctest
