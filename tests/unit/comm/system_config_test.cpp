// The communications' settings: performance overrides at the global and the
// system level, their record in the settings file, connected and configured
// systems, and the address cache.
#include <sstream>

#include "base/settings/PiCfStorage.hpp"
#include "base/settings/registry_emulation.hpp"
#include "comm_test_util.hpp"
#include "platform/build_config.hpp"
#include "support/test_support.hpp"

namespace {

using namespace commtest;

// The tests write settings through one PiCoSystemConfig and read them back through the same
// object, a fresh one or a PiCoParms, so what they share is the stored settings and not the
// object. Lasting values go to the user's settings file, volatile ones to a separate file tied to
// the current boot. SYS1 is configured before each test, because an override or a default system
// is refused with 8504 for a name that is not configured. Performance records carry numbered
// words, so a comparison shows which level a result came from.
constexpr TQZCF_SCOPE kSystemScope = static_cast<TQZCF_SCOPE>(10);

PiCoPerfSettings record(std::uint32_t seed) {
  PiCoPerfSettings r{};
  std::uint32_t* words = reinterpret_cast<std::uint32_t*>(&r);
  // Fills the 60 bytes as 15 words: seed 3 gives 3000 to 3014. Records of different seeds differ
  // in every word, and a word in the wrong place shows up as well.
  for (int i = 0; i < 15; ++i) words[i] = seed * 1000 + static_cast<std::uint32_t>(i);
  return r;
}

// The pointer lives no longer than the record. bytes(record(9)) is therefore good only within the
// call it is written in, since the temporary ends with the full expression.
const unsigned char* bytes(const PiCoPerfSettings& r) { return reinterpret_cast<const unsigned char*>(&r); }
unsigned char* bytes(PiCoPerfSettings& r) { return reinterpret_cast<unsigned char*>(&r); }

class SystemConfigTest : public CommTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, because configure already writes to the settings.
    CommTest::SetUp();
    configure(L"SYS1");
  }
  // Records the system as connected with the user, as a volatile
  // configuration object writes it.
  void connect(const wchar_t* system, const wchar_t* user) {
    // The writer is gone when this helper returns, so later reads can find only what was stored. A
    // failed ASSERT leaves just the helper, not the test that called it.
    PiCoSystemConfig writer;
    writer.isVolatile(1UL);
    ASSERT_EQ(writer.setAttributeExW(L"User ID", user, kSystemScope, nullptr, nullptr, system, L"Connected Systems",
                                     TQZCF_TARGET_CURRENT_USER, TQZCF_VOLATILE),
              0u);
  }
  // Makes the system exist in the current environment.
  void configure(const wchar_t* system) {
    // Storing one attribute under the system's name is enough to make it count as configured.
    ASSERT_EQ(config_.setIntAttributeExW(L"Port lookup mode", 2, kSystemScope, nullptr, nullptr, system, nullptr,
                                         TQZCF_TARGET_OBJECT, TQZCF_NON_VOLATILE),
              0u);
  }
  PiCoPerfSettings read(const char* system, TQZCO_PERFPARMS_LEVEL* level, unsigned int* rc = nullptr) {
    PiCoPerfSettings out{};
    // Seed 9 is used for no stored override, so words from 9000 to 9014 mean that the caller's
    // default came back.
    const PiCoPerfSettings fallback = record(9);
    unsigned int got = config_.getSrvPerfOverride("4", system, bytes(out), bytes(fallback), 60, level);
    if (rc != nullptr) *rc = got;
    return out;
  }
  std::string userSettingsFile() const { return tqztest::homeDir() + "/.TalvexAccess/tqz_userprefs.ini"; }

  PiCoSystemConfig config_;
};

TEST_F(SystemConfigTest, SystemOverrideBeatsGlobalBeatsDefault) {
  // Starts at a level other than the expected one, so a call that leaves it untouched fails the
  // check.
  TQZCO_PERFPARMS_LEVEL level = TQZCO_PERFPARMS_SYSTEM;
  PiCoPerfSettings got = read("SYS1", &level);
  EXPECT_EQ(level, TQZCO_PERFPARMS_NONE);
  EXPECT_EQ(std::memcmp(&got, bytes(record(9)), 60), 0);

  const PiCoPerfSettings global = record(1), own = record(2);
  // A null system name addresses the global level.
  ASSERT_EQ(config_.setSrvPerfOverride("4", nullptr, bytes(global), 60), 0u);
  got = read("SYS1", &level);
  EXPECT_EQ(level, TQZCO_PERFPARMS_GLOBAL);
  EXPECT_EQ(std::memcmp(&got, &global, 60), 0);

  ASSERT_EQ(config_.setSrvPerfOverride("4", "SYS1", bytes(own), 60), 0u);
  got = read("SYS1", &level);
  EXPECT_EQ(level, TQZCO_PERFPARMS_SYSTEM);
  EXPECT_EQ(std::memcmp(&got, &own, 60), 0);

  // Another system, and no system, still see the global value.
  got = read("SYS2", &level);
  // SYS2 was never configured: reading asks for no configured system, only writing an override
  // does.
  EXPECT_EQ(level, TQZCO_PERFPARMS_GLOBAL);
  got = read(nullptr, &level);
  EXPECT_EQ(level, TQZCO_PERFPARMS_GLOBAL);
  EXPECT_EQ(std::memcmp(&got, &global, 60), 0);

  // Removing the system's value falls back to the global one.
  ASSERT_EQ(config_.setSrvPerfOverride("4", "SYS1", nullptr, 60), 0u);
  got = read("SYS1", &level);
  EXPECT_EQ(level, TQZCO_PERFPARMS_GLOBAL);
  EXPECT_EQ(std::memcmp(&got, &global, 60), 0);
}

TEST_F(SystemConfigTest, RecordRoundTripsThroughTheSettingsFileWordForWord) {
  const PiCoPerfSettings own = record(3), global = record(4);
  ASSERT_EQ(config_.setSrvPerfOverride("4", "SYS1", bytes(own), 60), 0u);
  ASSERT_EQ(config_.setSrvPerfOverride("4", nullptr, bytes(global), 60), 0u);
  const std::uint32_t* ownWords = reinterpret_cast<const std::uint32_t*>(&own);
  const std::uint32_t* globalWords = reinterpret_cast<const std::uint32_t*>(&global);
  struct Case {
    const char* section;
    const std::uint32_t* words;
  };
  // A system's record sits below its environment, the global one below CurrentVersion. Different
  // seeds show it if the two were swapped.
  for (Case c : {Case{"\\My Connections\\SYS1\\Communication", ownWords},
                 Case{"CurrentVersion\\Communication", globalWords}}) {
    SCOPED_TRACE(c.section);
    std::istringstream words(
        tqztest::runPython("tests/unit/comm/comm_oracle.py", {"perf-record", userSettingsFile(), c.section, "4"}));
    for (int i = 0; i < 15; ++i) {
      std::uint32_t word = 0;
      // Extraction fails when fewer than 15 words come back, and the test stops there.
      ASSERT_TRUE(words >> word) << "the file holds no 60-byte record: " << words.str();
      EXPECT_EQ(word, c.words[i]) << "word " << i;
    }
  }
  // A fresh reader, as another process would be, gets the same record.
  PiCoSystemConfig fresh;
  PiCoPerfSettings got{};
  TQZCO_PERFPARMS_LEVEL level;
  ASSERT_EQ(fresh.getSrvPerfOverride("4", "SYS1", bytes(got), bytes(record(9)), 60, &level), 0u);
  EXPECT_EQ(level, TQZCO_PERFPARMS_SYSTEM);
  EXPECT_EQ(std::memcmp(&got, &own, 60), 0);
}

TEST_F(SystemConfigTest, StoredValueOfTheWrongSizeIsPassedOverForTheDefault) {
  // One byte too few, one too many, and sizes well off on both sides: only exactly 60 bytes count
  // as a record.
  for (unsigned long size : {10ul, 59ul, 61ul, 200ul}) {
    SCOPED_TRACE(size);
    std::vector<unsigned char> odd(size, 0xAB);
    // Written as a plain binary value under the service's number, the place where the global
    // override is looked up.
    ASSERT_EQ(config_.setBinAttributeExW(L"4", odd.data(), size, static_cast<TQZCF_SCOPE>(2), nullptr, nullptr, nullptr,
                                         nullptr, TQZCF_TARGET_CURRENT_USER, TQZCF_NON_VOLATILE),
              0u);
    TQZCO_PERFPARMS_LEVEL level = TQZCO_PERFPARMS_SYSTEM;
    PiCoPerfSettings got = read(nullptr, &level);
    EXPECT_EQ(level, TQZCO_PERFPARMS_NONE);
    EXPECT_EQ(std::memcmp(&got, bytes(record(9)), 60), 0) << "part of the record came from the odd value";
  }
}

TEST_F(SystemConfigTest, OverrideForASystemNotConfiguredIsRefusedAndWritesNothing) {
  const PiCoPerfSettings own = record(5);
  EXPECT_EQ(config_.setSrvPerfOverride("4", "NOSUCH", bytes(own), 60), 8504u);
  TQZCO_PERFPARMS_LEVEL level;
  read("NOSUCH", &level);
  EXPECT_EQ(level, TQZCO_PERFPARMS_NONE);
  // The refusal must come before anything is written, so not even an empty section for the name
  // may appear.
  EXPECT_EQ(tqztest::readFile(userSettingsFile()).find("NOSUCH"), std::string::npos);
}

TEST_F(SystemConfigTest, ConnectionParametersTakeTheOverrideOfTheirServiceAndSystem) {
  const PiCoPerfSettings global = record(6), own = record(7);
  ASSERT_EQ(config_.setSrvPerfOverride("4", nullptr, bytes(global), 60), 0u);
  TestSystem sys1("SYS1");
  TestSystem sys2("SYS2");
  {
    // The record is taken when the object is built, so each change of the settings below is
    // checked with a new one.
    PiCoParms parms(4, sys1.parms);
    EXPECT_EQ(std::memcmp(&parms.perf(), &global, 60), 0);
  }
  ASSERT_EQ(config_.setSrvPerfOverride("4", "SYS1", bytes(own), 60), 0u);
  PiCoParms database(4, sys1.parms);
  EXPECT_EQ(std::memcmp(&database.perf(), &own, 60), 0);
  PiCoParms other(4, sys2.parms);
  EXPECT_EQ(std::memcmp(&other.perf(), &global, 60), 0);
  PiCoParms odbc(5, sys1.parms);  // service 5 has no override: its factory row
  // The factory table is not indexed by service number: service 5 has row 1, service 4 row 2 and
  // service 18 row 7.
  EXPECT_EQ(std::memcmp(&odbc.perf(), &PiCoParms::factoryPerfSettings[1], 60), 0);
}

TEST_F(SystemConfigTest, FactoryRecordIsCopiedAsFarAsTheBufferGoes) {
  unsigned char out[60];
  std::memset(out, 0xCC, sizeof out);
  // A buffer of 40 bytes gets the first 40 of the 60, and 111 reports the cut. The 0xCC at index
  // 40 shows that nothing was written beyond them.
  EXPECT_EQ(PiCoSystemConfig::getSrvPerfDefaults(4, out, 40), 111u);
  EXPECT_EQ(std::memcmp(out, &PiCoParms::factoryPerfSettings[2], 40), 0);
  EXPECT_EQ(out[40], 0xCC);
  EXPECT_EQ(PiCoSystemConfig::getSrvPerfDefaults(4, out, 60), 0u);
  EXPECT_EQ(PiCoSystemConfig::getSrvPerfDefaults(4, nullptr, 60), 4014u);
  EXPECT_EQ(PiCoSystemConfig::getSrvPerfDefaults(18, out, 60), 0u);
  EXPECT_EQ(std::memcmp(out, &PiCoParms::factoryPerfSettings[7], 60), 0);
}

TEST_F(SystemConfigTest, SystemStatusTellsConfiguredFromConnected) {
  // Neither 0 nor 1, so the call has to set it.
  unsigned long found = 9;
  EXPECT_EQ(config_.getSystemStatusW(L"SYS1", PiCoScfg_Configured, found, nullptr), 0u);
  EXPECT_EQ(found, 1u);
  EXPECT_EQ(config_.getSystemStatusW(L"NOSUCH", PiCoScfg_Configured, found, nullptr), 0u);
  EXPECT_EQ(found, 0u);
  // The two statuses answer differently: a system that is not configured gives 0 with found at 0,
  // while one that is not connected also gives a nonzero return code.
  EXPECT_NE(config_.getSystemStatusW(L"SYS1", PiCoScfg_Connected, found, nullptr), 0u);
  EXPECT_EQ(found, 0u);
  EXPECT_EQ(config_.getSystemStatusW(L"", PiCoScfg_Configured, found, nullptr), 0u);
  EXPECT_EQ(found, 0u);
  EXPECT_EQ(config_.getSystemStatusW(L"SYS1", static_cast<PiCoScfg_System_Status>(7), found, nullptr), 1u);
  unsigned long exists = 0;
  // A null environment stands for the current one, while an unknown one is no error and simply
  // holds no system.
  EXPECT_EQ(config_.systemExists(nullptr, "SYS1", exists), 0u);
  EXPECT_EQ(exists, 1u);
  EXPECT_EQ(config_.systemExists("No Such Environment", "SYS1", exists), 0u);
  EXPECT_EQ(exists, 0u);
}

TEST_F(SystemConfigTest, UserIDAndModesReadTheirDefaultsAndRefuseAnUnknownType) {
  // Starts non-empty to show that a missing user ID clears the string while the call still returns
  // 0.
  PiNlString user("x");
  EXPECT_EQ(config_.getUserID("SYS1", user, PiCoScfg_DefaultUserID, nullptr), 0u);
  EXPECT_EQ(user, "");
  EXPECT_EQ(config_.getUserID("SYS1", user, PiCoScfg_ConnectedUserID, nullptr), 0u);
  EXPECT_EQ(user, "");
  EXPECT_EQ(config_.getUserID("SYS1", user, static_cast<PiCoScfg_UserID_type>(2), nullptr), 4011u);

  // Written without the "Connected Systems" environment, so this is the default user and not a
  // connected one.
  ASSERT_EQ(config_.setAttributeExW(L"User ID", L"JOE", kSystemScope, nullptr, nullptr, L"SYS1", nullptr,
                                    TQZCF_TARGET_OBJECT, TQZCF_NON_VOLATILE),
            0u);
  EXPECT_EQ(config_.getUserID("SYS1", user, PiCoScfg_DefaultUserID, nullptr), 0u);
  EXPECT_EQ(user, "JOE");

  unsigned long mode = 9;
  EXPECT_EQ(config_.getDefaultUserMode("SYS1", mode), 0u);
  EXPECT_EQ(mode, 0u);
  EXPECT_EQ(config_.getPasswordMode("SYS1", mode), 0u);
  EXPECT_EQ(mode, 0u);
  // The mode is not kept as given: 5 reads back as 1.
  EXPECT_EQ(config_.setPasswordMode("SYS1", 5), 0u);
  EXPECT_EQ(config_.getPasswordMode("SYS1", mode), 0u);
  EXPECT_EQ(mode, 1u);
}

// The connected-systems record lives in the current user's volatile section,
// which every key's close keeps for the machine's current boot: another
// configuration object (as another process would) finds it until it is removed.
TEST_F(SystemConfigTest, ConnectedSystemsRecordOutlivesTheKeyThatWroteIt) {
  connect(L"SYS1", L"ALICE");
  PiCoSystemConfig reader;
  // The return code is the answer here: 0 means connected.
  EXPECT_EQ(reader.systemIsConnectedW(L"SYS1"), 0u);
  EXPECT_NE(reader.systemIsConnectedW(L"SYS2"), 0u);
  unsigned long found = 0;
  EXPECT_EQ(reader.getSystemStatusW(L"SYS1", PiCoScfg_Connected, found, nullptr), 0u);
  EXPECT_EQ(found, 1u);
  PiNlString user;
  EXPECT_EQ(reader.getUserID("SYS1", user, PiCoScfg_ConnectedUserID, nullptr), 0u);
  EXPECT_EQ(user, "ALICE");
  // Kept beside the settings, never in them.
  EXPECT_EQ(tqztest::readFile(tqz::winapi::settingsFileFor(tqz::winapi::kRootCurrentUser)).find("ALICE"),
            std::string::npos);
  EXPECT_NE(tqztest::readFile(tqz::winapi::volatileSectionFile()).find("User ID=attr_str:ALICE"), std::string::npos);

  // Removed by an object that did not write it; the check after it uses yet another one, so the
  // removal must have reached the stored record.
  EXPECT_EQ(reader.removeSystem("SYS1", PiCoScfg_Connected, nullptr), 0u);
  EXPECT_NE(PiCoSystemConfig().systemIsConnectedW(L"SYS1"), 0u);
}

TEST_F(SystemConfigTest, VolatileSectionOfAnotherBootIsGone) {
  connect(L"SYS1", L"ALICE");
  const std::string file = tqz::winapi::volatileSectionFile();
  std::string text = tqztest::readFile(file);
  const std::string marker = "Boot=attr_str:";
  const std::size_t at = text.find(marker);
  ASSERT_NE(at, std::string::npos);
  // Replaces only the value between the marker and the line's end. With the marker at 100 and the
  // line end at 150, 150 - 100 - 14 gives 36 characters, and the line break stays.
  text.replace(at + marker.size(), text.find('\n', at) - at - marker.size(), "an-earlier-boot");
  tqztest::writeFile(file, text);
  // Reading already ignores a section whose boot mark does not match, before anything rewrites the
  // file.
  EXPECT_NE(PiCoSystemConfig().systemIsConnectedW(L"SYS1"), 0u);
  // The first change of this boot starts the section afresh.
  ASSERT_EQ(config_.setIntAttributeExW(L"IP address lookup done", 1, kSystemScope, nullptr, nullptr, L"SYS1", nullptr,
                                       TQZCF_TARGET_OBJECT, TQZCF_VOLATILE),
            0u);
  EXPECT_EQ(tqztest::readFile(file).find("ALICE"), std::string::npos);
  EXPECT_EQ(tqztest::readFile(file).find("an-earlier-boot"), std::string::npos);
}

TEST_F(SystemConfigTest, RemovingASystemNeedsAKnownStatus) {
  EXPECT_EQ(config_.removeSystem("SYS1", static_cast<PiCoScfg_System_Status>(5), nullptr), 87u);
  EXPECT_EQ(config_.removeSystem("SYS1", PiCoScfg_Connected, nullptr), 0u);  // not connected: still 0
  // Removing the connected entry must leave the configured system alone, so its status is read
  // before it is removed as well.
  unsigned long found = 0;
  config_.getSystemStatusW(L"SYS1", PiCoScfg_Configured, found, nullptr);
  EXPECT_EQ(found, 1u);
  EXPECT_EQ(config_.removeSystem("SYS1", PiCoScfg_Configured, nullptr), 0u);
  config_.getSystemStatusW(L"SYS1", PiCoScfg_Configured, found, nullptr);
  EXPECT_EQ(found, 0u);
}

TEST_F(SystemConfigTest, EnvironmentsAndTheDefaultSystemAreThoseOfTheSettings) {
  PiNlString current;
  EXPECT_EQ(config_.getCurrentEnvironment(current), 0u);
  EXPECT_EQ(current, "My Connections");
  unsigned long count = 0;
  EXPECT_EQ(config_.getNumEnvironments(&count), 0u);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(config_.createEnvironmentW(L"Second"), 0u);
  // The first call made the environment, so the same name again is refused with 8506.
  EXPECT_EQ(config_.createEnvironmentW(L"Second"), 8506u);
  PiNlWString name;
  // Only two environments exist by now, so index 5 is out of range.
  EXPECT_EQ(config_.getEnvironmentW(5, name), 8505u);
  unsigned long exists = 0;
  EXPECT_EQ(config_.environmentExistsW(L"Second", exists), 0u);
  EXPECT_EQ(exists, 1u);

  // Given in small letters, the name is matched to SYS1 and comes back in capitals.
  EXPECT_EQ(config_.setDefaultSystemNameW(L"sys1", nullptr), 0u);
  PiNlWString system;
  EXPECT_EQ(config_.getDefaultSystemNameW(system, nullptr), 0u);
  EXPECT_EQ(system, L"SYS1");
  EXPECT_EQ(config_.setDefaultSystemNameW(L"NOSUCH", nullptr), 8504u);
}

TEST_F(SystemConfigTest, AddressCacheIsWrittenOnlyForAConfiguredSystem) {
  // A fixed time lets the stamp be compared exactly, both as saveIPAddrW hands it out and as it is
  // read back.
  FixedClock clock(1700000123);
  std::int64_t when = 0;
  EXPECT_EQ(config_.saveIPAddrW(L"10.9.8.7", L"SYS1", nullptr, &when), 0u);
  EXPECT_EQ(when, 1700000123);
  char address[PiCoSystemConfig::kAddrTextSize] = {};
  std::int64_t stamp = 0;
  unsigned long mayChange = 7;
  EXPECT_EQ(config_.fillIPAddr(address, "SYS1", nullptr, &stamp, &mayChange, nullptr), 0u);
  EXPECT_STREQ(address, "10.9.8.7");
  EXPECT_EQ(stamp, 1700000123);
  EXPECT_EQ(mayChange, 1u);

  // Cleared because it still holds the stamp of the first save. An unconfigured system gives 0 as
  // well, so only the untouched time tells that nothing was saved.
  when = 0;
  EXPECT_EQ(config_.saveIPAddrW(L"10.9.8.6", L"NOSUCH", nullptr, &when), 0u);
  EXPECT_EQ(when, 0);
  EXPECT_EQ(config_.fillIPAddr(address, "NOSUCH", nullptr, &stamp, nullptr, nullptr), 0u);
  EXPECT_STREQ(address, "");
  EXPECT_EQ(stamp, 0);
}

TEST_F(SystemConfigTest, CachedAddressTextIsCutToItsBuffer) {
  const std::wstring longText(80, L'1');
  config_.saveIPAddrW(longText.c_str(), L"SYS1", nullptr, nullptr);
  // The 8 extra bytes are a guard: the text may use kAddrTextSize bytes with its terminator, and
  // the X right behind them must survive.
  char address[PiCoSystemConfig::kAddrTextSize + 8];
  std::memset(address, 'X', sizeof address);
  // The stamp and the other results are optional here and are passed as null.
  config_.fillIPAddr(address, "SYS1", nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(std::strlen(address), PiCoSystemConfig::kAddrTextSize - 1);
  EXPECT_EQ(address[PiCoSystemConfig::kAddrTextSize], 'X');
}

}  // namespace
