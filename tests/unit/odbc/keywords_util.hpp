#pragma once
// What the keyword-set tests share: a connection whose diagnostics list
// receives the keyword set's warnings, and odbc.ini files of the test's own
// (ODBCINI and ODBCSYSINI point into a temporary folder, so no file of the
// machine is read).
#include <sys/stat.h>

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
    ::mkdir((dir_ + "/sys").c_str(), 0755);
    tqztest::writeFile(dir_ + "/sys/odbcinst.ini", "");
    ::setenv("ODBCINI", userIni().c_str(), 1);
    ::setenv("ODBCSYSINI", (dir_ + "/sys").c_str(), 1);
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

  CONNECT_INFO& connection() { return object<CONNECT_INFO>(dbc_); }
  std::string userIni() const { return dir_ + "/user/odbc.ini"; }
  std::string systemIni() const { return dir_ + "/sys/odbc.ini"; }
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
