#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <string>

namespace {

// Entry points the driver and the tools resolve from libtqzcore.so. Each later
// area adds the ones it exports.
const char* const kCoreEntryPoints[] = {
    "_ZN3tqz8platform17initializeLibraryEv",
    "_ZN3tqz6winapi12GetTickCountEv",
    "_ZN3tqz6winapi11GetUserNameEPcPj",
    "_ZN3tqz6winapi5mb2wcEPKciPwi",
    "_ZN3tqz6winapi5wc2mbEPKwiPci",
    "_ZN3tqz6winapi14FormatMessageAEjPKvjjPcjPA1_13__va_list_tagPKm",
    "_ZN3tqz6winapi15WSAGetLastErrorEv",
    "tqzBB_CompressRLE",
    "tqzBB_DecompressRLE",
    "tqzNL_CodePageGet",
    "tqzNL_ANSICodePageGet",
    "tqzNL_CodePageToCCSID",
    "tqzNL_GetHostCCSID",
    "tqzNL_CreateConverter",
    "tqzNL_CreateConverterEx",
    "tqzNL_Convert",
    "tqzNL_DeleteConverter",
    "tqzNL_ConvertCodePages",
    "tqzNL_ConvertCodePagesEx",
};

TEST(CoreLibrary, LoadsInFreshProcessAndResolvesEntryPoints) {
  void* lib = dlopen(TQZ_CORE_SO, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* name : kCoreEntryPoints) {
    EXPECT_NE(dlsym(lib, name), nullptr) << "missing export " << name;
  }
  EXPECT_EQ(dlclose(lib), 0);
}

TEST(CoreLibrary, ExportsOnlyItsOwnInterface) {
  std::string cmd = std::string(TQZ_TEST_PYTHON) + " " + TQZ_TEST_SOURCE_DIR +
                    "/tests/library/check_exports.py " + TQZ_CORE_SO + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  EXPECT_EQ(rc, 0) << out;
}

}  // namespace
