/*
 * Checks the registry-style key paths PiAdConfiguration builds and how it picks the active
 * environment. Key parts a caller leaves out come from the object itself, and the environment from
 * the store, so the expected paths depend on both. A Python model supplies the expected path for
 * every combination, while literal paths pin single cases. The environment tests build a new
 * object after each change to the store, so that the choice is made afresh.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/settings/PiAdConfiguration.hpp"
#include "base/settings/PiCfStorage.hpp"
#include "settings_test_util.hpp"

using settingstest::userFile;

namespace {

// Every target, scope, location and volatility against a model of the key
// layout written apart from the code, with and without a user name.
void compareWithModel(PiAdConfiguration& cfg, const std::string& user) {
  // The model gets the same name, component and system as the calls below. It is told "My
  // Connections" as well, because the calls pass no environment and so use the active one; if
  // another were active, the paths holding it would differ.
  const std::string out =
      tqztest::runPython("tests/unit/settings/keypath_model.py", {user, "Cfg", "NLS", "SYS1", "My Connections"});
  std::istringstream lines(out);
  std::string line;
  int compared = 0;
  // A line holds four numbers, a bar and the expected path: "0 2 0 1|X" means target 0, scope 2,
  // location 0, volatility 1 and path X.
  while (std::getline(lines, line)) {
    int target, scope, location, vol;
    std::istringstream head(line.substr(0, line.find('|')));
    head >> target >> scope >> location >> vol;
    const std::string expected = line.substr(line.find('|') + 1);
    PiNlString narrow = cfg.generateKeyName(static_cast<TQZCF_TARGET>(target), static_cast<TQZCF_SCOPE>(scope), "Cfg",
                                            "NLS", "SYS1", nullptr, static_cast<TQZCF_LOCATION>(location),
                                            static_cast<TQZCF_VOLATILITY>(vol));
    // An ASSERT in a helper leaves only the helper, so the first mismatch ends the comparison and
    // the count below is not checked.
    ASSERT_EQ(narrow, expected) << line;
    PiNlWString wide = cfg.generateKeyNameW(static_cast<TQZCF_TARGET>(target), static_cast<TQZCF_SCOPE>(scope),
                                            L"Cfg", L"NLS", L"SYS1", nullptr, static_cast<TQZCF_LOCATION>(location),
                                            static_cast<TQZCF_VOLATILITY>(vol));
    ASSERT_EQ(PiNlWString::other(wide.c_str()), expected) << line;
    ++compared;
  }
  // 4 targets, 18 scopes, 6 locations and 2 volatilities make 864 lines. Without this count, empty
  // or shortened script output would pass, as the loop would simply compare less.
  EXPECT_EQ(compared, 4 * 18 * 6 * 2);
}

TEST(KeyPaths, EveryCombinationMatchesTheLayout) {
  PiAdConfiguration cfg;
  ASSERT_EQ(cfg.getActiveEnvironment(), "My Connections");
  compareWithModel(cfg, "");
}

TEST(KeyPaths, UserNameTurnsCurrentUserIntoThatUsersTree) {
  PiAdConfiguration cfg;
  cfg.setHKUUserName("bob");
  // The named user's tree lives in the read-only machine file, so the active
  // environment cannot be created there; the keys name it from the
  // environment argument instead.
  PiNlString k = cfg.generateKeyName(TQZCF_TARGET_CURRENT_USER, TQZCF_SCOPE_ROOT, nullptr, nullptr, nullptr, nullptr,
                                     TQZCF_LOCATION_CONFIGURED, TQZCF_NON_VOLATILE);
  EXPECT_EQ(k, "bob\\Software\\QEV\\Quenlar Express\\CurrentVersion");
  EXPECT_EQ(cfg.getTarget(), TQZCF_TARGET_NAMED_USER);
  // Dropping the name returns the object to the current user's tree, without setTarget being
  // called.
  cfg.resetHKUUserName();
  EXPECT_EQ(cfg.getTarget(), TQZCF_TARGET_CURRENT_USER);
}

TEST(KeyPaths, DocumentedExamples) {
  PiAdConfiguration nls(L"", L"NLS", TQZCF_TARGET_CURRENT_USER, static_cast<TQZCF_SCOPE>(2), TQZCF_NON_VOLATILE);
  // Component and environment are passed as nullptr, so "NLS" comes from the object and "My
  // Connections" is the active environment. TQZCF_TARGET_OBJECT likewise stands for the object's
  // own target.
  auto key = [&](int scope, const wchar_t* name, const wchar_t* sys, int location, int vol) {
    return PiNlWString::other(nls.generateKeyNameW(TQZCF_TARGET_OBJECT, static_cast<TQZCF_SCOPE>(scope), name, nullptr,
                                                   sys, nullptr, static_cast<TQZCF_LOCATION>(location),
                                                   static_cast<TQZCF_VOLATILITY>(vol))
                                      .c_str());
  };
  EXPECT_EQ(key(2, nullptr, nullptr, 0, 1), "Software\\QEV\\Quenlar Express\\CurrentVersion\\NLS");
  // Volatility 0 puts "Volatile" directly behind CurrentVersion; volatility 1 adds nothing.
  EXPECT_EQ(key(2, nullptr, nullptr, 0, 0), "Software\\QEV\\Quenlar Express\\CurrentVersion\\Volatile\\NLS");
  // Location 2 leaves out the whole root, yet the path keeps its leading backslash.
  EXPECT_EQ(key(2, nullptr, nullptr, 2, 1), "\\NLS");
  EXPECT_EQ(key(9, L"Cfg", L"SYS1", 0, 1),
            "Software\\QEV\\Quenlar Express\\CurrentVersion\\Environments\\My Connections\\SYS1\\Cfg");
  EXPECT_EQ(key(13, L"Cfg", L"SYS1", 0, 1),
            "Software\\QEV\\Quenlar Express\\CurrentVersion\\Global System Information\\SYS1\\Cfg");
  EXPECT_EQ(key(11, L"N", L"S", 6, 1), "\\Environments\\My Connections\\Mandates\\S\\NLS\\Mandates\\N");
  EXPECT_EQ(key(0, nullptr, nullptr, 0, 0), "Software\\QEV\\Quenlar Express\\CurrentVersion\\Volatile");
  // Scope -1 adds no part to the root, not even the object's own component.
  EXPECT_EQ(key(-1, nullptr, nullptr, 0, 1), "Software\\QEV\\Quenlar Express\\CurrentVersion");
  PiAdConfiguration bare;
  // Neither the object nor the call names a component, so "UNNAMED" takes its place and the name
  // keeps its level in the path.
  EXPECT_EQ(bare.generateKeyName(TQZCF_TARGET_OBJECT, static_cast<TQZCF_SCOPE>(3), "Cfg", nullptr, nullptr, nullptr,
                                 TQZCF_LOCATION_CONFIGURED, TQZCF_NON_VOLATILE),
            "Software\\QEV\\Quenlar Express\\CurrentVersion\\UNNAMED\\Cfg");
}

TEST(ActiveEnvironment, FreshHomeGetsMyConnectionsAndCurrentEnvironment) {
  PiAdConfiguration cfg;
  EXPECT_EQ(cfg.getActiveEnvironmentW(), L"My Connections");
  // Asking for the active environment is enough to write both the environment's section and the
  // value naming it to the user's file.
  const std::string text = tqztest::readFile(userFile());
  EXPECT_NE(text.find("[TQZ_CURRUSER\\Software\\QEV\\Quenlar Express\\CurrentVersion\\Environments\\My Connections]"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Current Environment=attr_str:My Connections\n"), std::string::npos) << text;
}

TEST(ActiveEnvironment, VanishedCurrentEnvironmentFallsBack) {
  {
    PiAdConfiguration cfg;
    ASSERT_EQ(cfg.createEnvironmentW(L"Zeta"), 0u);
    ASSERT_EQ(cfg.createEnvironmentW(L"Alpha"), 0u);
    ASSERT_EQ(cfg.setActiveEnvironmentW(L"Zeta"), 0u);
  }
  {
    PiAdConfiguration cfg;
    EXPECT_EQ(cfg.getActiveEnvironmentW(), L"Zeta");
    // The key is removed through the storage and not through PiAdConfiguration, so the next object
    // meets a chosen environment that is gone.
    ASSERT_EQ(PiCfStorage().removeKeyAndSubKeys(
                  TQZCF_TARGET_CURRENT_USER, "Software\\QEV\\Quenlar Express\\CurrentVersion\\Environments\\Zeta"),
              0u);
  }
  {
    PiAdConfiguration cfg;  // "My Connections" still exists
    EXPECT_EQ(cfg.getActiveEnvironmentW(), L"My Connections");
    ASSERT_EQ(cfg.renameEnvironmentW(L"My Connections", L"Beta"), 0u);
  }
  PiAdConfiguration cfg;  // neither exists: the first listed one
  std::vector<PiNlWString> list;
  cfg.getEnvironmentListW(list, TQZCF_LOOKUP_ALL);
  // Alpha and Beta remain at this point. Comparing with the first listed entry keeps the test free
  // of the listing order, and the check before it guards the index.
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(cfg.getActiveEnvironmentW(), list[0]);
}

// Scope 1 leaves the component out of the path, so CompA and CompB compare equal. Scope 3 puts the
// component in, and the objects differ.
TEST(ConfigurationObject, EqualityComparesOwnKeyPathsOnly) {
  PiAdConfiguration a("Cfg", "CompA", TQZCF_TARGET_CURRENT_USER, static_cast<TQZCF_SCOPE>(1), TQZCF_NON_VOLATILE);
  PiAdConfiguration b("Cfg", "CompB", TQZCF_TARGET_CURRENT_USER, static_cast<TQZCF_SCOPE>(1), TQZCF_NON_VOLATILE);
  EXPECT_TRUE(a == b);
  b.setScope(static_cast<TQZCF_SCOPE>(3));
  EXPECT_TRUE(a != b);
  PiAdConfiguration c(a);
  EXPECT_TRUE(c == a);
  const PiAdConfiguration& itself = c;
  c = itself;  // self-assignment keeps the object whole
  EXPECT_TRUE(c == a);
}

TEST(ConfigurationObject, SettersIgnoreNullAndMarkerValues) {
  // The OBJECT markers mean "take it from the object", which a constructor cannot do, so they
  // become current user, root scope and non-volatile.
  PiAdConfiguration cfg("N", "C", TQZCF_TARGET_OBJECT, TQZCF_SCOPE_OBJECT, TQZCF_VOLATILITY_OBJECT);
  EXPECT_EQ(cfg.getTarget(), TQZCF_TARGET_CURRENT_USER);
  EXPECT_EQ(cfg.getScope(), TQZCF_SCOPE_ROOT);
  EXPECT_EQ(cfg.getVolatility(), TQZCF_NON_VOLATILE);
  cfg.setTarget(TQZCF_TARGET_OBJECT);
  cfg.setName(nullptr);
  cfg.setHKUUserNameW(L"a\\b");  // no single user
  EXPECT_EQ(cfg.getTarget(), TQZCF_TARGET_CURRENT_USER);
  // The plain number 1 means volatile here, whereas 1 cast to TQZCF_VOLATILITY gives the
  // non-volatile paths above; the two must not be swapped.
  EXPECT_EQ(cfg.isVolatile(1UL), TQZCF_VOLATILE);
  EXPECT_TRUE(cfg.isVolatile(TQZCF_VOLATILITY_OBJECT));
  // A non-empty argument wins, then the environment set on the object, then the active one. Null
  // and empty both count as not given.
  EXPECT_EQ(std::wstring(cfg.calculateEnvironmentW(nullptr)), L"My Connections");
  cfg.setEnvironmentW(L"Other");
  EXPECT_EQ(std::wstring(cfg.calculateEnvironmentW(L"")), L"Other");
  EXPECT_EQ(std::wstring(cfg.calculateEnvironmentW(L"Given")), L"Given");
}

}  // namespace
