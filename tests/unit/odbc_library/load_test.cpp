/*
 * Checks the built driver library from outside, as a loader sees it. One test compares the dynamic
 * symbols that nm reports with the names in the version script; the other opens the library with
 * dlopen and calls it only through pointers from dlsym. Both take their expected names from the
 * same parse of the script, so a name added there is checked without a change here.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

// The XA switch GetXaSwitch hands out (tqzxa.h); only its address is compared.
struct xa_switch_t;

namespace {

// The names the version script exports, in its order.
std::vector<std::string> listedNames() {
  std::ifstream in(TQZ_ODBC_MAP);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto global = text.find("global:");
  const auto local = text.find("local:");
  std::vector<std::string> names;
  // The 7 is the length of "global:". For "global: A; B; local: *;" global is 0 and local is 14,
  // so the 7 characters " A; B; " are split into words.
  std::istringstream part(text.substr(global + 7, local - global - 7));
  for (std::string word; part >> word;) {
    // A semicolon standing alone becomes empty here and is dropped by the next check.
    if (!word.empty() && word.back() == ';') word.pop_back();
    if (!word.empty()) names.push_back(word);
  }
  return names;
}

std::string run(const std::string& command, int* status) {
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  *status = pclose(p);
  return out;
}

TEST(DriverLibrary, ExportsExactlyTheListedNames) {
  const auto names = listedNames();
  // Keeps a parse that found next to nothing from passing as a match.
  ASSERT_GE(names.size(), 10u);
  int status = 0;
  const std::string out = run("nm -D --defined-only " TQZ_ODBC_SO, &status);
  ASSERT_EQ(status, 0) << out;
  std::vector<std::string> exported;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string address, kind, symbol;
    fields >> address >> kind >> symbol;
    if (kind == "A" || symbol.empty()) continue;  // version nodes
    exported.push_back(symbol);
  }
  // nm and the script list names in different orders; with both sorted, a missing, extra or
  // repeated name on either side fails the comparison.
  std::sort(exported.begin(), exported.end());
  auto listed = names;
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(exported, listed);
}

TEST(DriverLibrary, LoadsInAFreshProcessAndAnswersThroughItsExports) {
  // RTLD_NOW resolves undefined functions at load, so a missing one fails here and not at a later
  // call.
  void* lib = dlopen(TQZ_ODBC_SO, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const auto& name : listedNames()) EXPECT_NE(dlsym(lib, name.c_str()), nullptr) << name;
  using Alloc = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLHANDLE*);
  using Free = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE);
  using SetEnv = SQLRETURN (*)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER);
  using GetRec = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT,
                               SQLSMALLINT*);
  auto alloc = reinterpret_cast<Alloc>(dlsym(lib, "SQLAllocHandle"));
  auto release = reinterpret_cast<Free>(dlsym(lib, "SQLFreeHandle"));
  auto setEnv = reinterpret_cast<SetEnv>(dlsym(lib, "SQLSetEnvAttr"));
  auto getRec = reinterpret_cast<GetRec>(dlsym(lib, "SQLGetDiagRec"));
  ASSERT_TRUE(alloc && release && setEnv && getRec);
  SQLHANDLE env = SQL_NULL_HANDLE;
  ASSERT_EQ(alloc(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
  // Holds only while nothing earlier in this process has allocated a handle from the library.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(env), 0x80u);  // the first handle of the process
  // 5 is no ODBC version; the refusal leaves the diagnostic record read next.
  EXPECT_EQ(setEnv(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(5), 0), SQL_ERROR);
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  EXPECT_EQ(getRec(SQL_HANDLE_ENV, env, 1, state, &native, nullptr, 0, nullptr), SQL_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(state), "HY092");
  EXPECT_EQ(native, 30041);
  EXPECT_EQ(release(SQL_HANDLE_ENV, env), SQL_SUCCESS);
  EXPECT_EQ(release(SQL_HANDLE_ENV, env), SQL_INVALID_HANDLE);
  // The XA switch a transaction manager asks the driver for: the core
  // library's, and -5 (XAER_INVAL) for a null out pointer.
  using GetSwitch = int (*)(unsigned long, xa_switch_t**);
  auto getSwitch = reinterpret_cast<GetSwitch>(dlsym(lib, "GetXaSwitch"));
  ASSERT_NE(getSwitch, nullptr);
  xa_switch_t* sw = nullptr;
  EXPECT_EQ(getSwitch(0, &sw), 0);
  EXPECT_NE(sw, nullptr);
  // dlsym on a handle also searches the library's dependencies, so the switch may live in one of
  // them.
  EXPECT_EQ(static_cast<void*>(sw), dlsym(lib, "g_tqzGlobalXASwitch"));
  EXPECT_EQ(getSwitch(0, nullptr), -5);
  EXPECT_EQ(dlclose(lib), 0);
}

}  // namespace
