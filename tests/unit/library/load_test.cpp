#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Entry points the driver and the tools resolve from libtqzcore.so: one file
// per area in tests/library/entry_points/, one symbol a line ("#" comments).
std::vector<std::string> coreEntryPoints() {
  std::vector<std::string> names;
  const std::string dir = std::string(TQZ_TEST_SOURCE_DIR) + "/tests/library/entry_points";
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".txt") continue;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line[0] != '#') names.push_back(line);
    }
  }
  return names;
}

TEST(CoreLibrary, LoadsInFreshProcessAndResolvesEntryPoints) {
  void* lib = dlopen(TQZ_CORE_SO, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  const auto names = coreEntryPoints();
  ASSERT_FALSE(names.empty());
  for (const auto& name : names) {
    EXPECT_NE(dlsym(lib, name.c_str()), nullptr) << "missing export " << name;
  }
  EXPECT_EQ(dlclose(lib), 0);
}

// What check_exports.py says of a library against its list (source-relative),
// empty when they agree.
std::string exportsDifferFrom(const char* list, const char* library) {
  std::string cmd = std::string(TQZ_TEST_PYTHON) + " " + TQZ_TEST_SOURCE_DIR + "/tests/library/check_exports.py " +
                    TQZ_TEST_SOURCE_DIR + "/" + list + " " + library + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return "the check did not start";
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = pclose(p);
  return rc == 0 ? std::string() : out + " (status " + std::to_string(rc) + ")";
}

// The library's dynamic symbol table equals core/tqzcore_exports.txt: nothing
// listed is missing, nothing unlisted (a test hook, a leaked instantiation of
// the standard library) is exported.
TEST(CoreLibrary, ExportsExactlyItsExportList) {
  EXPECT_EQ(exportsDifferFrom("core/tqzcore_exports.txt", TQZ_CORE_SO), "");
}

// The fork guard: exactly its calls exported, and still mapped after its
// last dlclose (it holds the process's fork handlers, which the C library
// never lets go, and the libraries' part of the end).
TEST(ForkGuardLibrary, ExportsItsCallsAndStaysLoadedAfterItsLastClose) {
  void* lib = dlopen(TQZ_FORKGUARD_SO, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  EXPECT_NE(dlsym(lib, "tqzBB_AttachForkHandlers"), nullptr);
  EXPECT_NE(dlsym(lib, "tqzBB_DetachForkHandlers"), nullptr);
  ASSERT_EQ(dlclose(lib), 0);
  void* still = dlopen(TQZ_FORKGUARD_SO, RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(still, nullptr) << "unmapped at its last dlclose";
  if (still != nullptr) dlclose(still);

  EXPECT_EQ(exportsDifferFrom("core/forkguard/exports.txt", TQZ_FORKGUARD_SO), "");
}

// exit calls an atexit function without its lock while a dlclose on another
// thread may unmap the function's library: neither library that can be
// unloaded puts anything on exit's list (not even the empty destructors of
// its never-destroyed statics, which gcc registers).
TEST(UnloadableLibraries, ImportNothingThatRegistersWithExit) {
  for (const char* library : {TQZ_CORE_SO, TQZ_ODBC_SO}) {
    const std::string cmd = std::string("nm -D --undefined-only ") + library + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string imports;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) imports.append(buf, n);
    ASSERT_EQ(pclose(p), 0) << imports;
    for (const char* name : {" __cxa_atexit@", " atexit@", " on_exit@"}) {
      EXPECT_EQ(imports.find(name), std::string::npos) << library << " imports" << name;
    }
  }
}

}  // namespace
