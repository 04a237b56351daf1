/*
 * Checks how settings are read, written and cleared through a configuration object, and how
 * environments and systems are managed on top of it. Values go in through the object under test or
 * straight through the storage class, which lets a test place policy values and bare keys; results
 * are read back through the object, the storage or the text of the user's settings file. Many
 * refusals are tested by comparing the whole file before and after. Output variables often start
 * with a value the call must not leave, so an untouched one shows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings/PiAdConfiguration.hpp"
#include "base/settings/PiCfStorage.hpp"
#include "settings_test_util.hpp"

using settingstest::userFile;

namespace {

constexpr TQZCF_SCOPE kComponent = static_cast<TQZCF_SCOPE>(2);
const char* const kRoot = "Software\\QEV\\Quenlar Express\\CurrentVersion";

// The rest must bring its own leading backslash, as nothing is put between the two parts.
std::string under(const std::string& rest) { return std::string(kRoot) + rest; }

// Gives each test an object bound to component Comp for the current user, next to a raw storage
// object that reaches the same settings by key path.
class Attributes : public ::testing::Test {
 protected:
  // The calls below that pass the _OBJECT constants and null names fall back on the target,
  // component, scope and volatility given here.
  PiAdConfiguration cfg{L"", L"Comp", TQZCF_TARGET_CURRENT_USER, kComponent, TQZCF_NON_VOLATILE};
  PiCfStorage storage;
};

TEST_F(Attributes, StringReadReportsWhereTheValueCameFrom) {
  ASSERT_EQ(cfg.setAttribute("Name", "stored"), 0u);
  TQZCF_LOCATION loc = TQZCF_LOCATION_DEFAULT;
  // The flags choose which places are searched, and loc reports the one that supplied the value.
  // It starts as the default location, so the configured one can only come from the call.
  PiNlString v = cfg.getAttributeEx(loc, "Name", "def", TQZCF_LOOKUP_CONFIGURED, TQZCF_SCOPE_OBJECT, nullptr, nullptr,
                                    nullptr, nullptr, TQZCF_TARGET_OBJECT, TQZCF_VOLATILITY_OBJECT);
  EXPECT_EQ(v, "stored");
  EXPECT_EQ(loc, TQZCF_LOCATION_CONFIGURED);
  v = cfg.getAttributeEx(loc, "Name", "def", 0, TQZCF_SCOPE_OBJECT, nullptr, nullptr, nullptr, nullptr,
                         TQZCF_TARGET_OBJECT, TQZCF_VOLATILITY_OBJECT);
  EXPECT_EQ(v, "def");  // flags 0: the default even though the value is stored
  EXPECT_EQ(loc, TQZCF_LOCATION_DEFAULT);
  // A null default is read as empty text; the call still reports the default location when no
  // place holds the value.
  v = cfg.getAttributeEx(loc, "Missing", nullptr, TQZCF_LOOKUP_ALL, TQZCF_SCOPE_OBJECT, nullptr, nullptr, nullptr,
                         nullptr, TQZCF_TARGET_OBJECT, TQZCF_VOLATILITY_OBJECT);
  EXPECT_EQ(v, "");
  EXPECT_EQ(loc, TQZCF_LOCATION_DEFAULT);
}

TEST_F(Attributes, IntegerPolicyWinsOverConfiguredValue) {
  ASSERT_EQ(cfg.setIntAttribute("Level", 5), 0u);
  // The policy value goes to the key \Comp without the kRoot prefix, where the policy lookup finds
  // it apart from the configured 5.
  ASSERT_EQ(storage.writeIntToStorage(TQZCF_TARGET_CURRENT_USER, "\\Comp", "Level", 2, TQZCF_NON_VOLATILE), 0u);
  TQZCF_LOCATION loc;
  // With both places allowed, the policy's 2 hides the configured 5. The second read leaves out
  // the policy flag and gets 5 again, so the configured value was not overwritten.
  long v = cfg.getIntAttributeEx(loc, "Level", 9, TQZCF_LOOKUP_CONFIGURED | TQZCF_LOOKUP_POLICY, TQZCF_SCOPE_OBJECT,
                                 nullptr, nullptr, nullptr, nullptr, TQZCF_TARGET_OBJECT, TQZCF_VOLATILITY_OBJECT);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(loc, TQZCF_LOCATION_POLICY);
  v = cfg.getIntAttributeEx(loc, "Level", 9, TQZCF_LOOKUP_CONFIGURED, TQZCF_SCOPE_OBJECT, nullptr, nullptr, nullptr,
                            nullptr, TQZCF_TARGET_OBJECT, TQZCF_VOLATILITY_OBJECT);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(loc, TQZCF_LOCATION_CONFIGURED);
  // A negative default must come back signed, although integers are stored as unsigned values.
  EXPECT_EQ(cfg.getIntAttribute("None", -3, TQZCF_LOOKUP_ALL), -3);
}

TEST_F(Attributes, PolicyValuesOutsideTheirRangeAreRefused) {
  // 0 forbids, 1 and 2 allow, and other numbers are an error that leaves the output alone, so 77
  // is expected to survive. The -1 is stored as a large unsigned number and refused like 3.
  struct {
    long stored;
    unsigned long rc, allowed;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 1}, {3, 8999, 77}, {-1, 8999, 77}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    ASSERT_EQ(storage.writeIntToStorage(TQZCF_TARGET_CURRENT_USER, "\\Comp", "Pol",
                                        static_cast<unsigned long>(c.stored), TQZCF_NON_VOLATILE),
              0u);
    // Set again in each round, so a result from the case before cannot pass for this one.
    unsigned long allowed = 77;
    EXPECT_EQ(cfg.checkAPolicy(allowed, "Pol", "Comp", nullptr, nullptr), c.rc);
    EXPECT_EQ(allowed, c.allowed);
  }
  // Starting from 0 shows that a missing policy actively allows and does not merely leave the
  // variable alone.
  unsigned long allowed = 0;
  EXPECT_EQ(cfg.checkAPolicy(allowed, "NoPolicy", "Comp", nullptr, nullptr), 0u);
  EXPECT_EQ(allowed, 1u);
}

TEST_F(Attributes, MandatedAndSuggestedLocations) {
  // Without a value in the policy key the attribute is not mandated; the string written next is
  // all it takes to make it so.
  EXPECT_EQ(cfg.attrIsMandatedEx("M", TQZCF_SCOPE_OBJECT, nullptr, nullptr, nullptr, nullptr, TQZCF_TARGET_OBJECT), 0);
  ASSERT_EQ(storage.writeStringToStorage(TQZCF_TARGET_CURRENT_USER, "\\Comp", "M", "x", TQZCF_NON_VOLATILE), 0u);
  EXPECT_EQ(cfg.attrIsMandatedEx("M", TQZCF_SCOPE_OBJECT, nullptr, nullptr, nullptr, nullptr, TQZCF_TARGET_OBJECT), 1);
  unsigned long type = 0;
  // Reads the type of the same value through the mandated location, which shows that this location
  // and the policy key written above are one place.
  EXPECT_EQ(cfg.getValTypeEx("M", type, nullptr, nullptr, nullptr, nullptr, TQZCF_SCOPE_OBJECT,
                             TQZCF_LOCATION_MANDATED, TQZCF_TARGET_OBJECT),
            0u);
  EXPECT_EQ(type, 4130u);
}

TEST_F(Attributes, BinaryDefaultMustFitTheBuffer) {
  unsigned char buf[4];
  unsigned long size = sizeof buf;
  const unsigned char def[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Eight default bytes do not fit into four. The call fails with 111 and puts the size needed
  // into the size variable, so a caller can try again with a larger buffer.
  EXPECT_EQ(cfg.getBinAttribute("B", buf, size, def, 8, TQZCF_LOOKUP_ALL), 111u);
  EXPECT_EQ(size, 8u);
  const unsigned char stored[6] = {9, 9, 9, 9, 9, 9};
  ASSERT_EQ(cfg.setBinAttribute("B", stored, 6), 0u);
  // The size is both input and output. The last call left 8 in it, which would claim more room
  // than the buffer has, so it must be set before each call.
  size = sizeof buf;
  EXPECT_EQ(cfg.getBinAttribute("B", buf, size, def, 2, TQZCF_LOOKUP_ALL), 111u);  // stored, bigger than the buffer
  EXPECT_EQ(size, 6u);
  unsigned char big[8];
  size = sizeof big;
  EXPECT_EQ(cfg.getBinAttribute("B", big, size, def, 2, TQZCF_LOOKUP_ALL), 0u);
  EXPECT_EQ(size, 6u);
  // A null buffer is a bad parameter, 87, even though size still says 6; it is not taken as a
  // question for the size.
  EXPECT_EQ(cfg.getBinAttribute("B", nullptr, size, def, 2, TQZCF_LOOKUP_ALL), 87u);
}

TEST_F(Attributes, ClearRemovesOneValue) {
  ASSERT_EQ(cfg.setAttribute("A", "1"), 0u);
  ASSERT_EQ(cfg.setAttribute("B", "2"), 0u);
  EXPECT_EQ(cfg.clearAttribute("A"), 0u);
  // Clearing a value that is no longer there is an error, not a silent success.
  EXPECT_EQ(cfg.clearAttribute("A"), 8999u);
  EXPECT_EQ(cfg.getAttribute("B", "", TQZCF_LOOKUP_ALL), "2");
}

TEST_F(Attributes, SystemValueWinsOverComponentValue) {
  ASSERT_EQ(cfg.setAttribute("Opt", "component"), 0u);
  unsigned long changeable = 9;
  // SYS1 has no value of its own yet, so the lookup falls back on the one stored for the component
  // and reports it as changeable.
  PiNlString v = cfg.getSystemAttribute(changeable, "Opt", "def", 0, TQZCF_SCOPE_OBJECT, nullptr, "Comp", "SYS1",
                                        nullptr, TQZCF_TARGET_OBJECT, TQZCF_VOLATILITY_OBJECT);
  EXPECT_EQ(v, "component");
  EXPECT_EQ(changeable, 1u);
  // Scope 10 here takes both a component and a system, and its value is the more specific one. The
  // component value is still stored when the second read returns the system's.
  ASSERT_EQ(cfg.setAttributeEx("Opt", "system", static_cast<TQZCF_SCOPE>(10), nullptr, "Comp", "SYS1", nullptr,
                               TQZCF_TARGET_OBJECT, TQZCF_VOLATILITY_OBJECT),
            0u);
  v = cfg.getSystemAttribute(changeable, "Opt", "def", 0, TQZCF_SCOPE_OBJECT, nullptr, "Comp", "SYS1", nullptr,
                             TQZCF_TARGET_OBJECT, TQZCF_VOLATILITY_OBJECT);
  EXPECT_EQ(v, "system");
}

TEST_F(Attributes, ExistsLooksAtTheVolatileSection) {
  // The key outside the volatile section is not enough for exists, although the fixture object
  // itself is non-volatile.
  ASSERT_EQ(storage.forceKeyExistence(TQZCF_TARGET_CURRENT_USER, under("\\Comp"), TQZCF_NON_VOLATILE), 0u);
  EXPECT_EQ(cfg.exists(TQZCF_TARGET_OBJECT, TQZCF_SCOPE_OBJECT, nullptr, nullptr, nullptr, nullptr), 0);
  // Only the path places this key in the volatile section; the write is an ordinary one.
  ASSERT_EQ(storage.forceKeyExistence(TQZCF_TARGET_CURRENT_USER, under("\\Volatile\\Comp"), TQZCF_NON_VOLATILE), 0u);
  EXPECT_EQ(cfg.exists(TQZCF_TARGET_OBJECT, TQZCF_SCOPE_OBJECT, nullptr, nullptr, nullptr, nullptr), 1);
}

TEST_F(Attributes, VolatileWritesNeverReachTheFile) {
  const std::string before = tqztest::readFile(userFile());
  // The volatility argument overrides the non-volatile setting of the fixture for this one write.
  // Comparing the whole file would also show a new empty section.
  EXPECT_EQ(cfg.setIntAttributeEx("V", 1, TQZCF_SCOPE_OBJECT, nullptr, nullptr, nullptr, nullptr, TQZCF_TARGET_OBJECT,
                                  TQZCF_VOLATILE),
            0u);
  EXPECT_EQ(tqztest::readFile(userFile()), before);
}

// ---- environments

TEST(Environments, ListCreateRenameRemove) {
  PiAdConfiguration cfg;
  unsigned long n = 0;
  ASSERT_EQ(cfg.getNumEnvironments(&n), 0u);
  // One environment is there from the start, so creating Test makes two and the valid indexes are
  // 0 and 1.
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(cfg.getNumEnvironments(nullptr), 87u);
  EXPECT_EQ(cfg.createEnvironmentW(L"Test"), 0u);
  // Names are compared without regard to case, so test collides with Test and returns 8506.
  EXPECT_EQ(cfg.createEnvironmentW(L"test"), 8506u);
  EXPECT_EQ(cfg.createEnvironmentW(L""), 87u);
  PiNlWString env;
  EXPECT_EQ(cfg.getEnvironmentW(0, env), 0u);
  EXPECT_EQ(std::wstring(env), L"Test");  // a new key stands at the top of the file
  // Index 2 is one past the last environment and returns 8505, the code also used for an unknown
  // name.
  EXPECT_EQ(cfg.getEnvironmentW(2, env), 8505u);

  // Values and sub-keys move with a rename; the old name is gone.
  ASSERT_EQ(cfg.setAttributeEx("Note", "kept", static_cast<TQZCF_SCOPE>(4), nullptr, nullptr, nullptr, "Test",
                               TQZCF_TARGET_OBJECT, TQZCF_NON_VOLATILE),
            0u);
  // This value lies in a deeper key, below a system and a component of the environment. Together
  // with the Note above, it shows that the rename moves the whole tree.
  ASSERT_EQ(cfg.setIntAttributeEx("Port", 8471, static_cast<TQZCF_SCOPE>(9), "Cfg",
                                  nullptr, "SYS1", "Test", TQZCF_TARGET_OBJECT, TQZCF_NON_VOLATILE),
            0u);
  EXPECT_EQ(cfg.renameEnvironmentW(L"Test", L"My Connections"), 8506u);  // onto a configured one
  // An unknown source name gives 8505, where a taken target name gives 8506.
  EXPECT_EQ(cfg.renameEnvironmentW(L"Nope", L"X"), 8505u);
  ASSERT_EQ(cfg.renameEnvironmentW(L"Test", L"Renamed"), 0u);
  // Starts at 1, so the 0 expected below must have been written by the call.
  unsigned long found = 1;
  cfg.environmentIsAvailableW(L"Test", found);
  EXPECT_EQ(found, 0u);
  TQZCF_LOCATION loc;
  EXPECT_EQ(cfg.getAttributeEx(loc, "Note", "", TQZCF_LOOKUP_ALL, static_cast<TQZCF_SCOPE>(4), nullptr,
                               nullptr, nullptr, "Renamed", TQZCF_TARGET_OBJECT, TQZCF_NON_VOLATILE),
            "kept");
  EXPECT_EQ(cfg.getIntAttributeEx(loc, "Port", 0, TQZCF_LOOKUP_ALL, static_cast<TQZCF_SCOPE>(9), "Cfg", nullptr, "SYS1",
                                  "Renamed", TQZCF_TARGET_OBJECT, TQZCF_NON_VOLATILE),
            8471);
}

TEST(Environments, SetActiveWritesOnlyWhenTheNameChanges) {
  PiAdConfiguration cfg;
  const std::string before = tqztest::readFile(userFile());
  // The name differs from the active one in case only. That counts as no change, so the file must
  // stay the same to the byte.
  EXPECT_EQ(cfg.setActiveEnvironmentW(L"MY CONNECTIONS"), 0u);
  EXPECT_EQ(tqztest::readFile(userFile()), before);
  EXPECT_EQ(cfg.setActiveEnvironmentW(L"Missing"), 8505u);
  EXPECT_EQ(cfg.setActiveEnvironmentW(nullptr), 87u);
}

// A rename copies the keys first and removes the source afterwards. When the copy fails, the
// source must stay whole and the half-made target must be gone.
TEST(Environments, FailedCopyOfARenameKeepsTheSource) {
  PiAdConfiguration cfg;
  ASSERT_EQ(cfg.createEnvironmentW(L"Src"), 0u);
  ASSERT_EQ(cfg.setAttributeEx("Keep", "me", static_cast<TQZCF_SCOPE>(4), nullptr, nullptr, nullptr, "Src",
                               TQZCF_TARGET_OBJECT, TQZCF_NON_VOLATILE),
            0u);
  // A value the copy cannot read back whole: written into the file by hand.
  std::string text = tqztest::readFile(userFile());
  // Must match the section line in the file exactly, since the text is searched for it and the
  // test stops if it is not found.
  const std::string header = "[TQZ_CURRUSER\\" + std::string(kRoot) + "\\Environments\\Src]\n";
  size_t at = text.find(header);
  ASSERT_NE(at, std::string::npos);
  // Inserted directly behind the section line, so the value belongs to Src and not to the section
  // that follows.
  text.insert(at + header.size(), "Huge=attr_str:" + std::string(3000, 'h') + "\n");
  tqztest::writeFile(userFile(), text);
  EXPECT_EQ(cfg.renameEnvironmentW(L"Src", L"Dst"), 8999u);
  unsigned long found = 0;
  cfg.environmentIsAvailableW(L"Src", found);
  EXPECT_EQ(found, 1u);
  // The check before left 1 in found, so the 0 expected now shows that no target was left behind.
  cfg.environmentIsAvailableW(L"Dst", found);
  EXPECT_EQ(found, 0u);
  // Even the value that could not be copied is still in the file.
  EXPECT_NE(tqztest::readFile(userFile()).find("Huge=attr_str:hhh"), std::string::npos);
}

TEST(Environments, PathComponentsWithBackslashOrLineBreaksAreRefused) {
  PiAdConfiguration cfg;
  const std::string before = tqztest::readFile(userFile());
  // A backslash in a name would add a level to the key path, and a line break would end the line
  // in the settings file early. Both are refused before anything is written.
  EXPECT_EQ(cfg.createEnvironmentW(L"a\\b"), 87u);
  EXPECT_EQ(cfg.createEnvironmentW(L"a\nb"), 87u);
  EXPECT_EQ(cfg.renameEnvironmentW(L"My Connections", L"x\\y"), 87u);
  EXPECT_EQ(cfg.setDefaultSystemW(L"S\\T", nullptr), 87u);
  EXPECT_EQ(cfg.removeSystemW(L"S\\T", nullptr), 87u);
  // The same rule holds for names passed as arguments of an attribute call: here the system, and
  // next the environment.
  EXPECT_EQ(cfg.setAttributeEx("v", "1", static_cast<TQZCF_SCOPE>(8), nullptr, nullptr, "S\\T", nullptr,
                               TQZCF_TARGET_OBJECT, TQZCF_NON_VOLATILE),
            87u);
  EXPECT_EQ(cfg.setAttributeEx("v", "1", static_cast<TQZCF_SCOPE>(4), nullptr, nullptr, nullptr, "E\\F",
                               TQZCF_TARGET_OBJECT, TQZCF_NON_VOLATILE),
            87u);
  // Attribute names and values may not contain line breaks either. Only failure is asked for, not
  // a particular code.
  EXPECT_NE(cfg.setAttribute("v\n[x]", "1"), 0u);
  EXPECT_NE(cfg.setAttribute("v", "1\r\nInjected=attr_str:1"), 0u);
  // One comparison at the end covers all the refused calls above.
  EXPECT_EQ(tqztest::readFile(userFile()), before);
}

TEST(Environments, ClearingThroughABackslashInAPartIsRefusedLikeWriting) {
  // A system or environment holding a backslash would name another key: the
  // value removed would be another system's.
  PiAdConfiguration cfg;
  ASSERT_EQ(cfg.setAttributeEx("v", "kept", static_cast<TQZCF_SCOPE>(8), nullptr, nullptr, "SYS1", nullptr,
                               TQZCF_TARGET_OBJECT, TQZCF_NON_VOLATILE),
            0u);
  // At environment scope this name would lead to the key of SYS1 inside My Connections, where v
  // was stored. The system comes before the environment in this call, while setAttributeEx takes
  // them after the component.
  EXPECT_EQ(cfg.clearAttributeEx("v", TQZCF_TARGET_OBJECT, static_cast<TQZCF_SCOPE>(4), nullptr,
                                 "My Connections\\SYS1", nullptr, nullptr),
            87u);
  EXPECT_EQ(cfg.clearAttributeEx("v", TQZCF_TARGET_OBJECT, static_cast<TQZCF_SCOPE>(8), "X\\..", nullptr, nullptr,
                                 nullptr),
            87u);
  TQZCF_LOCATION loc;
  // The default text differs from the stored one, so a value removed by mistake would be read as
  // gone.
  EXPECT_EQ(cfg.getAttributeEx(loc, "v", "gone", TQZCF_LOOKUP_CONFIGURED, static_cast<TQZCF_SCOPE>(8), nullptr,
                               nullptr, "SYS1", nullptr, TQZCF_TARGET_OBJECT, TQZCF_NON_VOLATILE),
            "kept");
  // The same call with a plain system name succeeds, so the refusals above came from the backslash
  // and not from a missing value.
  EXPECT_EQ(cfg.clearAttributeEx("v", TQZCF_TARGET_OBJECT, static_cast<TQZCF_SCOPE>(8), "SYS1", nullptr, nullptr,
                                 nullptr),
            0u);
}

TEST(Environments, RenamingFromANameThatReachesIntoAnotherKeyIsRefused) {
  // "My Connections\\SYS1" names a system's key, not an environment: the
  // rename would move that system out of its environment.
  PiAdConfiguration cfg;
  PiCfStorage storage;
  // The key is really created, so the rename is refused for its name and not because the source is
  // missing; that would be 8505.
  const std::string sys = std::string(kRoot) + "\\Environments\\My Connections\\SYS1";
  ASSERT_EQ(storage.forceKeyExistence(TQZCF_TARGET_CURRENT_USER, sys, TQZCF_NON_VOLATILE), 0u);
  EXPECT_EQ(cfg.renameEnvironmentW(L"My Connections\\SYS1", L"Moved"), 87u);
  unsigned long found = 0;
  // The system must still be found in its own environment after the refusal.
  cfg.systemIsAvailableW(L"SYS1", found, L"My Connections");
  EXPECT_EQ(found, 1u);
  cfg.environmentIsAvailableW(L"Moved", found);
  EXPECT_EQ(found, 0u);
}

// ---- systems

TEST(Systems, DefaultSystemIsStoredInCapitalsAndClearedWhenRemoved) {
  PiAdConfiguration cfg;
  PiCfStorage storage;
  const std::string env = std::string(kRoot) + "\\Environments\\My Connections";
  // The key is made directly in the storage with mixed case, so the later checks can tell the
  // spelling of the key from that of the default system.
  ASSERT_EQ(storage.forceKeyExistence(TQZCF_TARGET_CURRENT_USER, env + "\\Sys1", TQZCF_NON_VOLATILE), 0u);
  // An unknown system gives 8504; a null name or one of 256 characters is a bad parameter, 87,
  // instead.
  EXPECT_EQ(cfg.setDefaultSystemW(L"nosuch", nullptr), 8504u);
  EXPECT_EQ(cfg.setDefaultSystemW(nullptr, nullptr), 87u);
  EXPECT_EQ(cfg.setDefaultSystemW(std::wstring(256, L'a').c_str(), nullptr), 87u);
  ASSERT_EQ(cfg.setDefaultSystemW(L"sys1", nullptr), 0u);
  PiNlString stored;
  // Reads the raw value, so the capitals are shown to be stored and not just produced when
  // getDefaultSystem reads it.
  ASSERT_EQ(storage.readStringFromStorage(TQZCF_TARGET_CURRENT_USER, env, "DefaultSystem", stored), 0u);
  EXPECT_EQ(stored, "SYS1");
  PiNlString def;
  EXPECT_EQ(cfg.getDefaultSystem(def, nullptr), 0u);
  EXPECT_EQ(def, "SYS1");
  std::vector<PiNlWString> systems;
  EXPECT_EQ(cfg.getConfigSystemListW(systems, nullptr), 0u);
  ASSERT_EQ(systems.size(), 1u);
  // The list returns the key as it was written; only the default system's name is put into
  // capitals.
  EXPECT_EQ(systems[0], L"Sys1");
  // Removal finds the key without regard to case. It must also clear the default, which would
  // otherwise name a system that is gone.
  EXPECT_EQ(cfg.removeSystemW(L"SYS1", nullptr), 0u);
  // Having no default is not an error: the call succeeds and overwrites the old name with empty
  // text.
  EXPECT_EQ(cfg.getDefaultSystem(def, nullptr), 0u);
  EXPECT_EQ(def, "");
  unsigned long found = 1;
  EXPECT_EQ(cfg.systemIsAvailableW(L"Sys1", found, nullptr), 0u);
  EXPECT_EQ(found, 0u);
  EXPECT_EQ(cfg.systemIsAvailableW(L"", found, nullptr), 87u);
}

}  // namespace
