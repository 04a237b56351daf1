/*
 * Drives the registry emulation through its C-style calls and checks both the return codes and the
 * exact text of the two ini files behind it. A test either writes a file and then opens keys on
 * it, or makes keys and reads the file once they are closed, since changes made through an open
 * key are written at RegCloseKey. An open key also holds the file's lock, so it must be closed
 * before another thread can go on. The tests share the per-user file; those that compare its whole
 * text first remove it, overwrite it or take a snapshot.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <atomic>
#include <chrono>
#include <thread>

#include "base/settings/PiCfStorage.hpp"
#include "base/settings/registry_emulation.hpp"
#include "settings_test_util.hpp"

using namespace tqz::winapi;
using settingstest::machineFile;
using settingstest::userFile;

namespace {

// Paths given with this root are relative to it: "A" is the section [TQZ_CURRUSER\A] of the user
// file.
HKEY user() { return PiCfStorage::mapTargetToHKEY(TQZCF_TARGET_CURRENT_USER); }
HKEY machine() { return PiCfStorage::mapTargetToHKEY(TQZCF_TARGET_ALL_USERS); }

// Opens the key if it exists, otherwise makes it with its missing parents. After success the key
// is open and holds the lock, so the caller has to close it.
long create(const char* path, HKEY& key, unsigned long option = kOptionNonVolatile) {
  return RegCreateKeyEx(user(), path, 0, nullptr, option, 0, nullptr, key, nullptr);
}

// The bytes are copied in the machine's own order; on a little-endian machine 1 is passed as 01 00
// 00 00.
long setDword(HKEY& k, const char* name, std::uint32_t v) {
  unsigned char b[4];
  std::memcpy(b, &v, 4);
  return RegSetValueEx(k, name, 0, REG_DWORD_VALUE, b, 4);
}

// The size passed counts the terminator, so "x" goes in as 2 bytes.
long setString(HKEY& k, const char* name, const std::string& s) {
  return RegSetValueEx(k, name, 0, REG_STRING_VALUE, reinterpret_cast<const unsigned char*>(s.c_str()),
                       static_cast<unsigned long>(s.size() + 1));
}

// The library's start-up reads the trace settings, which writes the user's
// current environment; tests of the exact file text start from no file.
void startFromEmptyUserFile() { std::remove(userFile().c_str()); }

TEST(Registry, NewKeyChainIsWrittenParentsFirst) {
  startFromEmptyUserFile();
  HKEY k;
  // One call makes four sections, because the missing root gets a header of its own besides A, B
  // and C.
  ASSERT_EQ(create("A\\B\\C", k), kSuccess);
  ASSERT_EQ(RegCloseKey(k), kSuccess);
  EXPECT_EQ(tqztest::readFile(userFile()),
            "[TQZ_CURRUSER]\n[TQZ_CURRUSER\\A]\n[TQZ_CURRUSER\\A\\B]\n[TQZ_CURRUSER\\A\\B\\C]\n");
  // A later chain goes to the top, ahead of the older keys.
  ASSERT_EQ(create("X", k), kSuccess);
  ASSERT_EQ(RegCloseKey(k), kSuccess);
  // The root header already exists, so only the section for X is new.
  EXPECT_EQ(tqztest::readFile(userFile()),
            "[TQZ_CURRUSER\\X]\n[TQZ_CURRUSER]\n[TQZ_CURRUSER\\A]\n[TQZ_CURRUSER\\A\\B]\n[TQZ_CURRUSER\\A\\B\\C]\n");
}

TEST(Registry, ValueTextFormsAreExactBothWays) {
  startFromEmptyUserFile();
  HKEY k;
  ASSERT_EQ(create("V", k), kSuccess);
  ASSERT_EQ(setDword(k, "Active", 1), kSuccess);
  // Each byte becomes two lower-case hex digits with the leading zero kept: 0x0A, 0xFF is stored
  // as 0aff.
  const unsigned char bin[] = {0x0A, 0xFF};
  ASSERT_EQ(RegSetValueEx(k, "Bytes", 0, REG_BINARY_VALUE, bin, 2), kSuccess);
  ASSERT_EQ(setString(k, "Components", "Comm-API"), kSuccess);
  ASSERT_EQ(setDword(k, "Big", 0xDEADBEEF), kSuccess);
  ASSERT_EQ(RegCloseKey(k), kSuccess);
  // New values stand at the top of their section, the last created first.
  EXPECT_EQ(tqztest::readFile(userFile()),
            "[TQZ_CURRUSER]\n[TQZ_CURRUSER\\V]\nBig=attr_dwd:0xdeadbeef\nComponents=attr_str:Comm-API\n"
            "Bytes=attr_bin:0aff\nActive=attr_dwd:0x00000001\n");
}

TEST(Registry, ValueTextsReadBackAsTheirTypes) {
  // The number texts follow C notation: 12 is decimal, 010 is octal and gives 8, 0x1F is hex, and
  // junk gives 0 without an error. The type prefix is matched without regard to case, as d3 shows.
  tqztest::writeFile(userFile(),
                     "[TQZ_CURRUSER\\R]\nd1=attr_dwd:12\nd2=attr_dwd:010\nd3=ATTR_DWD:0x1F\nd4=attr_dwd:junk\n"
                     "b1=attr_bin:0aFF\nb2=attr_bin:\ns1=attr_str:hello\nother=plain\n");
  HKEY k;
  ASSERT_EQ(RegOpenKeyEx(user(), "R", 0, 0, k), kSuccess);
  struct {
    const char* name;
    unsigned long type;
    // Built with explicit lengths where the bytes contain zeros, which would otherwise end the
    // literal early.
    std::string bytes;
  } cases[] = {
      {"d1", REG_DWORD_VALUE, std::string("\x0c\0\0\0", 4)}, {"d2", REG_DWORD_VALUE, std::string("\x08\0\0\0", 4)},
      {"d3", REG_DWORD_VALUE, std::string("\x1f\0\0\0", 4)}, {"d4", REG_DWORD_VALUE, std::string("\0\0\0\0", 4)},
      {"b1", REG_BINARY_VALUE, "\x0a\xff"},                  {"b2", REG_BINARY_VALUE, ""},
      {"s1", REG_STRING_VALUE, std::string("hello\0", 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned char buf[16] = {};
    unsigned long type = 0, size = sizeof buf;
    ASSERT_EQ(RegQueryValueEx(k, c.name, nullptr, type, buf, size), kSuccess);
    EXPECT_EQ(type, c.type);
    // Only the expected bytes are compared. For the empty b2 this compares nothing, so its return
    // code and type carry the check.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), c.bytes.size()), c.bytes);
  }
  // The type is preset to 77 so that an untouched output can be told from a written one.
  unsigned long type = 77, size = 5;
  unsigned char buf[8] = {9};
  EXPECT_EQ(RegQueryValueEx(k, "other", nullptr, type, buf, size), kSuccess);
  EXPECT_EQ(type, 77u);  // unknown text: nothing reported
  // An absent value fails, while a value with unknown text succeeds without a type, so the return
  // code alone does not tell a caller that it got data.
  EXPECT_EQ(RegQueryValueEx(k, "missing", nullptr, type, buf, size), kFailure);
  RegCloseKey(k);
}

TEST(Registry, StringQueryIsBoundedByTheCallersSize) {
  tqztest::writeFile(userFile(), "[TQZ_CURRUSER\\R]\ns=attr_str:abcde\nb=attr_bin:010203\n");
  HKEY k;
  ASSERT_EQ(RegOpenKeyEx(user(), "R", 0, 0, k), kSuccess);
  char buf[8];
  std::memset(buf, '#', sizeof buf);
  // Six bytes are just enough for "abcde" and its terminator.
  unsigned long type = 0, size = 6;
  EXPECT_EQ(RegQueryValueEx(k, "s", nullptr, type, reinterpret_cast<unsigned char*>(buf), size), kSuccess);
  EXPECT_STREQ(buf, "abcde");
  // The size that comes back leaves out the terminator, although the buffer needs room for it: 6
  // offered, 5 reported.
  EXPECT_EQ(size, 5u);
  // Exactly the text's length leaves no room for the terminator: the text is
  // cut, and that is reported, not passed off as the whole value.
  std::memset(buf, '#', sizeof buf);
  size = 5;
  EXPECT_EQ(RegQueryValueEx(k, "s", nullptr, type, reinterpret_cast<unsigned char*>(buf), size), kMoreData);
  EXPECT_STREQ(buf, "abcd");
  // A cut read still reports the full text length, not the 4 characters delivered.
  EXPECT_EQ(size, 5u);
  std::memset(buf, '#', sizeof buf);
  size = 4;
  EXPECT_EQ(RegQueryValueEx(k, "s", nullptr, type, reinterpret_cast<unsigned char*>(buf), size), kMoreData);
  EXPECT_EQ(buf[4], '#');  // nothing past the given size
  std::memset(buf, '#', sizeof buf);
  // Binary data has no terminator, so the 3 reported for the 2 offered is exactly the size a
  // second call needs.
  size = 2;
  EXPECT_EQ(RegQueryValueEx(k, "b", nullptr, type, reinterpret_cast<unsigned char*>(buf), size), kMoreData);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(buf[2], '#');
  RegCloseKey(k);
}

TEST(Registry, SubKeyEnumerationListsDirectChildrenOnly) {
  // Only Direct and Second are children of A here. A\B\C lies two levels down and gives no entry
  // for B, AB merely starts with the same letter, and a\Direct counts because key names ignore
  // case.
  tqztest::writeFile(userFile(),
                     "[TQZ_CURRUSER\\A]\n[TQZ_CURRUSER\\A\\B\\C]\n[TQZ_CURRUSER\\AB]\n[TQZ_CURRUSER\\a\\Direct]\n"
                     "[TQZ_CURRUSER\\A\\Second]\n");
  HKEY k;
  ASSERT_EQ(RegOpenKeyEx(user(), "A", 0, 0, k), kSuccess);
  char name[32];
  unsigned long size = sizeof name;
  ASSERT_EQ(RegEnumKeyEx(k, 0, name, size, nullptr, nullptr, nullptr, nullptr), kSuccess);
  EXPECT_STREQ(name, "Direct");
  // The size is both input and output, so it is set again before each call.
  size = sizeof name;
  ASSERT_EQ(RegEnumKeyEx(k, 1, name, size, nullptr, nullptr, nullptr, nullptr), kSuccess);
  EXPECT_STREQ(name, "Second");
  size = sizeof name;
  EXPECT_EQ(RegEnumKeyEx(k, 2, name, size, nullptr, nullptr, nullptr, nullptr), kNotFound);
  char small[4] = {'#', '#', '#', '#'};
  // With room for 3 the call copies "Dir" without a terminator, leaves the fourth byte alone and
  // reports 6, the length of "Direct".
  size = 3;
  EXPECT_EQ(RegEnumKeyEx(k, 0, small, size, nullptr, nullptr, nullptr, nullptr), kFailure);
  EXPECT_EQ(std::string(small, 4), "Dir#");
  EXPECT_EQ(size, 6u);
  RegCloseKey(k);
}

TEST(Registry, ErrorsOfOpeningKeysAndValues) {
  HKEY k, inner;
  ASSERT_EQ(create("E", k), kSuccess);
  EXPECT_EQ(RegOpenKeyEx(k, "x", 0, 0, inner), kFailure);  // a key record is no parent
  RegCloseKey(k);
  EXPECT_EQ(RegOpenKeyEx(user(), "Missing", 0, 0, k), kNotFound);
  // The failed open left the key closed, and closing a key that is not open is an error, not a
  // silent success.
  EXPECT_EQ(RegCloseKey(k), kFailure);
  unsigned long type = 0, size = 0;
  EXPECT_EQ(RegQueryValueEx(k, "v", nullptr, type, nullptr, size), kFailure);  // not open
  // An empty path names no key below the root, and it gets a code of its own instead of kNotFound.
  EXPECT_EQ(RegDeleteKeyZemra(user(), ""), kBadPath);
  EXPECT_EQ(RegDeleteKeyZemra(user(), "Missing"), kNotFound);
}

TEST(Registry, VolatileKeyValuesVanishAtClose) {
  HKEY k;
  ASSERT_EQ(create("P", k), kSuccess);
  ASSERT_EQ(RegCloseKey(k), kSuccess);
  // P is made as a lasting key before the snapshot, so the comparisons below see only what the
  // volatile opens would add.
  const std::string before = tqztest::readFile(userFile());
  ASSERT_EQ(create("P\\Volatile", k, kOptionVolatile), kSuccess);
  ASSERT_EQ(setString(k, "secret", "x"), kSuccess);
  ASSERT_EQ(RegCloseKey(k), kSuccess);
  EXPECT_EQ(tqztest::readFile(userFile()), before);
  // P itself is in the file, yet the value is dropped: the option of this open decides, not how
  // the key was first made.
  ASSERT_EQ(create("P", k, kOptionVolatile), kSuccess);
  ASSERT_EQ(setString(k, "gone", "y"), kSuccess);
  ASSERT_EQ(RegCloseKey(k), kSuccess);
  EXPECT_EQ(tqztest::readFile(userFile()), before);
}

TEST(Registry, WritesToTheReadOnlyMachineFileAreRefused) {
  tqztest::writeFile(machineFile(), "[TQZ_MACHINE\\M]\nv=attr_dwd:0x00000002\n");
  const std::string before = tqztest::readFile(machineFile());
  HKEY k;
  // Making New would need a write and fails, while the same call on the existing M just opens it
  // and succeeds.
  EXPECT_EQ(RegCreateKeyEx(machine(), "New", 0, nullptr, kOptionNonVolatile, 0, nullptr, k, nullptr), kFailure);
  ASSERT_EQ(RegCreateKeyEx(machine(), "M", 0, nullptr, kOptionNonVolatile, 0, nullptr, k, nullptr), kSuccess);
  EXPECT_EQ(setDword(k, "v", 3), kFailure);
  EXPECT_EQ(RegDeleteValue(k, "v"), kFailure);
  unsigned char b[4];
  unsigned long type = 0, size = 4;
  // The open key still reads 2 after the refused set and delete, so a refusal leaves its contents
  // unchanged as well as the file.
  EXPECT_EQ(RegQueryValueEx(k, "v", nullptr, type, b, size), kSuccess);
  EXPECT_EQ(b[0], 2);
  EXPECT_EQ(RegCloseKey(k), kSuccess);
  EXPECT_EQ(RegDeleteKeyZemra(machine(), "M"), kFailure);
  EXPECT_EQ(tqztest::readFile(machineFile()), before);
}

TEST(Registry, TextsThatWouldInjectIntoTheFileAreRefused) {
  HKEY k;
  ASSERT_EQ(create("I", k), kSuccess);
  ASSERT_EQ(RegCloseKey(k), kSuccess);
  const std::string before = tqztest::readFile(userFile());
  // Written as it stands, this name would close its header and start a second section on the next
  // line.
  EXPECT_EQ(create("I]\n[TQZ_CURRUSER\\Evil", k), kFailure);
  EXPECT_EQ(create("I\\x]y", k), kFailure);
  ASSERT_EQ(create("I", k), kSuccess);
  EXPECT_EQ(setString(k, "a\nb", "v"), kFailure);
  // In the file '=' separates name from value, so a name containing it could not be read back as
  // the same name.
  EXPECT_EQ(setString(k, "a=b", "v"), kFailure);
  EXPECT_EQ(setString(k, "ok", "v\r\n[Evil]"), kFailure);
  const char embedded[] = "ab\0cd";
  // The array holds 6 bytes with its final terminator; it is the zero in the middle that is
  // refused, not the one at the end.
  EXPECT_EQ(RegSetValueEx(k, "nul", 0, REG_STRING_VALUE, reinterpret_cast<const unsigned char*>(embedded), 6),
            kFailure);
  // The stored text includes the nine characters of attr_str:, so 1014 characters make 1023 and
  // are accepted, and one more is refused.
  EXPECT_EQ(setString(k, "long", std::string(1015, 'x')), kFailure);  // would not fit the value text
  EXPECT_EQ(setString(k, "fits", std::string(1014, 'x')), kSuccess);
  // The one accepted value is removed again, so that the file can be compared with the snapshot.
  EXPECT_EQ(RegDeleteValue(k, "fits"), kSuccess);
  ASSERT_EQ(RegCloseKey(k), kSuccess);
  EXPECT_EQ(tqztest::readFile(userFile()), before);
}

TEST(Registry, TreeDeletionRemovesTheKeyAndEverythingBelow) {
  tqztest::writeFile(userFile(),
                     "[TQZ_CURRUSER\\T]\n[TQZ_CURRUSER\\T\\A]\nx=attr_str:1\n[TQZ_CURRUSER\\T\\A\\B]\n"
                     "[TQZ_CURRUSER\\TX]\n[TQZ_CURRUSER\\t\\C]\n");
  // Everything below T goes, with its values, including t\C, which is spelled in the other case
  // and stands after TX. TX stays because it is a different key that only starts with the same
  // letter.
  EXPECT_EQ(RegDeleteKeyZemra(user(), "T"), kSuccess);
  EXPECT_EQ(tqztest::readFile(userFile()), "[TQZ_CURRUSER\\TX]\n");
}

TEST(Registry, SingleSubKeyDeletion) {
  tqztest::writeFile(userFile(), "[TQZ_CURRUSER\\D]\n[TQZ_CURRUSER\\D\\Gone]\n[TQZ_CURRUSER\\D\\Kept]\n");
  HKEY k;
  ASSERT_EQ(RegOpenKeyEx(user(), "D", 0, 0, k), kSuccess);
  // The child is found without regard to case. Success writes the file at once and leaves the
  // parent key closed, so no RegCloseKey follows.
  EXPECT_EQ(RegDeleteKey(k, "gone"), kSuccess);
  EXPECT_FALSE(k.open);
  EXPECT_EQ(RegDeleteKey(k, "Missing"), kFailure);  // reopens the file by itself
  EXPECT_EQ(tqztest::readFile(userFile()), "[TQZ_CURRUSER\\D]\n[TQZ_CURRUSER\\D\\Kept]\n");
  tqztest::writeFile(machineFile(), "[TQZ_MACHINE\\M]\n[TQZ_MACHINE\\M\\S]\n");
  HKEY m;
  ASSERT_EQ(RegOpenKeyEx(machine(), "M", 0, 0, m), kSuccess);
  ASSERT_EQ(RegCloseKey(m), kSuccess);
  // The closed m still tells the call which file and key it belonged to.
  EXPECT_EQ(RegDeleteKey(m, "S"), kFailure);  // the machine file stays read only
  EXPECT_EQ(tqztest::readFile(machineFile()), "[TQZ_MACHINE\\M]\n[TQZ_MACHINE\\M\\S]\n");
}

TEST(Registry, KeyOpenedTwiceByOneThreadDoesNotWaitForItself) {
  HKEY a, b;
  // This key stays open, holding the lock, while the same thread opens and closes the second one.
  ASSERT_EQ(create("One", a), kSuccess);
  ASSERT_EQ(create("Two", b), kSuccess);  // would wait for ever on its own lock
  ASSERT_EQ(setString(b, "v", "2"), kSuccess);
  ASSERT_EQ(RegCloseKey(b), kSuccess);
  // The outer key read the file before the inner one rewrote it: writing its
  // older text back would lose "Two", so its close is refused instead.
  EXPECT_EQ(RegCloseKey(a), kFailure);
  HKEY c;
  // Shows that the refused close left the inner key's write in the file.
  EXPECT_EQ(RegOpenKeyEx(user(), "Two", 0, 0, c), kSuccess);
  RegCloseKey(c);
  // Nested opens that only read leave the outer key free to write.
  ASSERT_EQ(create("Three", a), kSuccess);
  ASSERT_EQ(RegOpenKeyEx(user(), "Two", 0, 0, b), kSuccess);
  ASSERT_EQ(RegCloseKey(b), kSuccess);
  EXPECT_EQ(RegCloseKey(a), kSuccess);
}

TEST(Registry, AnotherThreadWaitsForTheKeyToClose) {
  HKEY a;
  ASSERT_EQ(create("Held", a), kSuccess);
  // Set by the other thread as soon as its open returns, and atomic because this thread reads it
  // while the other may still be running.
  std::atomic<bool> opened{false};
  std::thread other([&] {
    HKEY b;
    EXPECT_EQ(RegOpenKeyEx(user(), "Held", 0, 0, b), kSuccess);
    opened = true;
    RegCloseKey(b);
  });
  // Gives the other thread time to reach its open; a slow start cannot make the next check fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(opened.load());
  // The close has to come before the join: the other thread cannot finish until the lock is free.
  RegCloseKey(a);
  other.join();
  EXPECT_TRUE(opened.load());
}

TEST(Registry, WideFormsConvertNamesAndStrings) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExW(user(), L"Wide\\Key", 0, nullptr, kOptionNonVolatile, 0, nullptr, k, nullptr), kSuccess);
  const wchar_t text[] = L"hello";
  // Sizes of the wide calls are in bytes, so with 4-byte characters "hello" and its terminator
  // make 24.
  ASSERT_EQ(RegSetValueExW(k, L"S", 0, REG_STRING_VALUE, reinterpret_cast<const unsigned char*>(text), sizeof text),
            kSuccess);
  // A size of 0 has no room even for a terminator and is refused; the file check below shows that
  // the earlier value stays.
  EXPECT_EQ(RegSetValueExW(k, L"S", 0, REG_STRING_VALUE, reinterpret_cast<const unsigned char*>(text), 0), kMoreData);
  ASSERT_EQ(RegCloseKey(k), kSuccess);
  EXPECT_NE(tqztest::readFile(userFile()).find("[TQZ_CURRUSER\\Wide\\Key]\nS=attr_str:hello\n"), std::string::npos);
  // Key and value names are found in the other case through the wide calls too.
  ASSERT_EQ(RegOpenKeyExW(user(), L"wide\\key", 0, 0, k), kSuccess);
  wchar_t out[8];
  unsigned long type = 0, size = sizeof out;
  ASSERT_EQ(RegQueryValueExW(k, L"s", nullptr, type, reinterpret_cast<unsigned char*>(out), size), kSuccess);
  EXPECT_STREQ(out, L"hello");
  // Five characters of 4 bytes each, again without the terminator.
  EXPECT_EQ(size, 20u);
  size = 20;  // the text's length, no room for the terminator
  EXPECT_EQ(RegQueryValueExW(k, L"s", nullptr, type, reinterpret_cast<unsigned char*>(out), size), kMoreData);
  EXPECT_STREQ(out, L"hell");
  size = 16;  // room for three characters and the terminator
  EXPECT_EQ(RegQueryValueExW(k, L"s", nullptr, type, reinterpret_cast<unsigned char*>(out), size), kMoreData);
  EXPECT_STREQ(out, L"hel");
  RegCloseKey(k);
  // A character without a narrow form is refused, not dropped to another name.
  EXPECT_EQ(RegOpenKeyExW(user(), L"Wide\\\x4e2d", 0, 0, k), kFailure);
}

}  // namespace
