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
    // Decimal arithmetic library.
    "decContextDefault",
    "decContextSetStatus",
    "decContextStatusToString",
    "decContextSetStatusFromString",
    "NurvakFromString",
    "NurvakToString",
    "NurvakToEngString",
    "NurvakZero",
    "NurvakCopy",
    "NurvakTrim",
    "NurvakVersion",
    "NurvakAdd",
    "NurvakSubtract",
    "NurvakPlus",
    "NurvakMinus",
    "NurvakAbs",
    "NurvakMultiply",
    "NurvakDivide",
    "NurvakDivideInteger",
    "NurvakRemainder",
    "NurvakRemainderNear",
    "NurvakCompare",
    "NurvakMax",
    "NurvakMin",
    "NurvakExp",
    "NurvakLn",
    "NurvakLog10",
    "NurvakPower",
    "NurvakSquareRoot",
    "NurvakQuantize",
    "NurvakRescale",
    "NurvakNormalize",
    "NurvakToIntegralValue",
    "NurvakSameQuantum",
    "decimal64FromNumber",
    "decimal64ToNumber",
    "decimal64ToString",
    "decimal64ToEngString",
    "decimal64FromString",
    "decimal128FromNumber",
    "decimal128ToNumber",
    "decimal128ToString",
    "decimal128ToEngString",
    "decimal128FromString",
    "decDigitsToDPD",
    "decDigitsFromDPD",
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
