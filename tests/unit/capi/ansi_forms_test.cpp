// The A forms of the communications functions give what their plain twins
// give: the same result and the same text, for text in and text out.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tqzco.h"
#include "tqzsv.h"

namespace {

// What one call gave: its result and the text it wrote (or a number it set).
using Outcome = std::pair<unsigned int, std::string>;

// Runs each table entry twice against the same system, first through the plain function and then
// through its A form, and requires equal outcomes. No expected values are written down, so the
// table tests agreement, while the last test pins actual numbers for one short buffer. An entry
// has to give the same outcome when run twice in a row, which is why lists and copied systems are
// made and deleted inside a single call. The name labels a failure.
struct Pair {
  const char* name;
  std::function<Outcome(bool ansi)> call;
};

// Each test gets a fresh system with a name, a user and an address, so the getters have text to
// return and changes made by the setters do not reach the next test.
class AnsiForms : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT here skips the test body, but TearDown still runs; system_ then holds its
    // initial 0 or what the call stored.
    ASSERT_EQ(tqzCO_CreateSystem("SYSA1", &system_), 0u);
    ASSERT_EQ(tqzCO_SetUserIDEx(system_, "QUSER"), 0u);
    ASSERT_EQ(tqzCO_SetIPAddress(system_, "127.0.0.9"), 0u);
  }
  void TearDown() override { tqzCO_DeleteSystem(system_); }

  // Runs a text getter with a buffer of size bytes, as the plain or the A form.
  template <class Plain, class Ansi>
  static Outcome getText(bool ansi, unsigned long size, Plain plain, Ansi a) {
    // size must not exceed 256, because the result string is built from size bytes of this buffer.
    char buffer[256];
    // The fill makes untouched bytes visible and gives both forms the same starting content.
    std::memset(buffer, '#', sizeof buffer);
    unsigned long length = size;
    const unsigned int rc = ansi ? a(buffer, &length) : plain(buffer, &length);
    // Takes all size bytes instead of stopping at the terminator, so bytes written after it count
    // too. For SYSA1 with size 3 the A form leaves the buffer alone and sets the length to 6,
    // which gives "###|6".
    return {rc, std::string(buffer, size) + "|" + std::to_string(length)};
  }

  unsigned long system_ = 0;
};

TEST_F(AnsiForms, EveryAFormGivesWhatItsPlainTwinGives) {
  // A local copy lets the lambdas capture the handle by value instead of the fixture.
  const unsigned long sys = system_;
  std::vector<Pair> pairs = {
      {"GetSystemName", [sys](bool a) {
         return getText(a, 64, [sys](char* b, unsigned long* l) { return tqzCO_GetSystemName(sys, b, l); },
                        [sys](char* b, unsigned long* l) { return tqzCO_GetSystemNameA(sys, b, l); });
       }},
      {"GetSystemName short", [sys](bool a) {
         // Three bytes cannot hold SYSA1 and its terminator, so this compares the result, the
         // needed length and the buffer on the short path.
         return getText(a, 3, [sys](char* b, unsigned long* l) { return tqzCO_GetSystemName(sys, b, l); },
                        [sys](char* b, unsigned long* l) { return tqzCO_GetSystemNameA(sys, b, l); });
       }},
      {"GetUserIDEx", [sys](bool a) {
         return getText(a, 32, [sys](char* b, unsigned long* l) { return tqzCO_GetUserIDEx(sys, b, l); },
                        [sys](char* b, unsigned long* l) { return tqzCO_GetUserIDExA(sys, b, l); });
       }},
      {"GetIPAddress", [sys](bool a) {
         return getText(a, 32, [sys](char* b, unsigned long* l) { return tqzCO_GetIPAddress(sys, b, l); },
                        [sys](char* b, unsigned long* l) { return tqzCO_GetIPAddressA(sys, b, l); });
       }},
      {"GetIPAddress short", [sys](bool a) {
         return getText(a, 4, [sys](char* b, unsigned long* l) { return tqzCO_GetIPAddress(sys, b, l); },
                        [sys](char* b, unsigned long* l) { return tqzCO_GetIPAddressA(sys, b, l); });
       }},
      {"GetDescription", [sys](bool a) {
         return getText(a, 32, [sys](char* b, unsigned long* l) { return tqzCO_GetDescription(sys, b, l); },
                        [sys](char* b, unsigned long* l) { return tqzCO_GetDescriptionA(sys, b, l); });
       }},
      {"GetDescription bad handle", [](bool a) {
         // 999 is not a handle made here; both forms must report it alike and treat the buffer and
         // length alike.
         return getText(a, 32, [](char* b, unsigned long* l) { return tqzCO_GetDescription(999, b, l); },
                        [](char* b, unsigned long* l) { return tqzCO_GetDescriptionA(999, b, l); });
       }},
      {"GetActiveEnvironment", [](bool a) {
         return getText(a, 64, [](char* b, unsigned long* l) { return tqzCO_GetActiveEnvironment(b, l); },
                        [](char* b, unsigned long* l) { return tqzCO_GetActiveEnvironmentA(b, l); });
       }},
      {"GetEnvironmentName", [](bool a) {
         return getText(a, 64, [](char* b, unsigned long* l) { return tqzCO_GetEnvironmentName(b, l, 0); },
                        [](char* b, unsigned long* l) { return tqzCO_GetEnvironmentNameA(b, l, 0); });
       }},
      {"GetConnectedSysName", [](bool a) {
         return getText(a, 64, [](char* b, unsigned long* l) { return tqzCO_GetConnectedSysName(b, l, 0); },
                        [](char* b, unsigned long* l) { return tqzCO_GetConnectedSysNameA(b, l, 0); });
       }},
      {"GetDefaultSysName", [](bool a) {
         // This function takes the capacity by value and the needed length by pointer, so the one
         // variable is passed both ways.
         return getText(a, 64,
                        [](char* b, unsigned long* l) { return tqzCO_GetDefaultSysName(b, *l, l, 0); },
                        [](char* b, unsigned long* l) { return tqzCO_GetDefaultSysNameA(b, *l, l, 0); });
       }},
      {"GetUserID", [](bool a) {
         return getText(a, 32, [](char* b, unsigned long* l) { return tqzCO_GetUserID("NOSUCH", b, 1, l); },
                        [](char* b, unsigned long* l) { return tqzCO_GetUserIDA("NOSUCH", b, 1, l); });
       }},
      {"IsSystemConfigured", [](bool a) {
         return Outcome{a ? tqzCO_IsSystemConfiguredA("SYSA1") : tqzCO_IsSystemConfigured("SYSA1"), ""};
       }},
      {"IsSystemConfiguredEnv", [](bool a) {
         return Outcome{a ? tqzCO_IsSystemConfiguredEnvA("SYSA", "NOENV") : tqzCO_IsSystemConfiguredEnv("SYSA", "NOENV"),
                        ""};
       }},
      {"IsSystemConnected", [](bool a) {
         return Outcome{a ? tqzCO_IsSystemConnectedA("SYSA1") : tqzCO_IsSystemConnected("SYSA1"), ""};
       }},
      {"GetActiveConversations", [](bool a) {
         return Outcome{a ? tqzCO_GetActiveConversationsA("SYSA1")
                          : tqzCO_GetActiveConversations("SYSA1"),
                        ""};
       }},
      {"GetHostVersion", [](bool a) {
         // The 7s show whether a failed lookup leaves the version alone or overwrites it; either
         // is accepted if both forms do the same.
         unsigned int v = 7, r = 7;
         const unsigned int rc = a ? tqzCO_GetHostVersionA("NOSUCH", &v, &r) : tqzCO_GetHostVersion("NOSUCH", &v, &r);
         return Outcome{rc, std::to_string(v) + "." + std::to_string(r)};
       }},
      {"CanModifySystemListEnv", [](bool a) {
         return Outcome{a ? tqzCO_CanModifySystemListEnvA("") : tqzCO_CanModifySystemListEnv(""), ""};
       }},
      {"CreateSysListHandleEnv unknown", [](bool a) {
         // Starts at 5 so that a handle cleared on failure differs from one left alone.
         unsigned long list = 5;
         const unsigned int rc =
             a ? tqzCO_CreateSysListHandleEnvA(&list, 0, "NOENV") : tqzCO_CreateSysListHandleEnv(&list, 0, "NOENV");
         return Outcome{rc, std::to_string(list)};
       }},
      {"GetNextSysName", [](bool a) {
         unsigned long list = 0;
         // The list comes from the plain function in both runs, so only the reading step differs.
         unsigned int rc = tqzCO_CreateSysListHandleEnv(&list, 0, nullptr);
         char b[64] = {};
         unsigned long needed = 0;
         // Packs two results into one number: creation 0 and reading 111 give 111, while creation
         // 4014 and reading 0 would give 401400000.
         rc = rc * 100000 + (a ? tqzCO_GetNextSysNameA(list, b, sizeof b, &needed)
                               : tqzCO_GetNextSysName(list, b, sizeof b, &needed));
         // Deleting the list makes the second run read the first entry of a new list rather than
         // continue.
         tqzCO_DeleteSysListHandle(list);
         return Outcome{rc, std::string(b) + "|" + std::to_string(needed)};
       }},
      {"SetIPAddress", [sys](bool a) {
         unsigned int rc = a ? tqzCO_SetIPAddressA(sys, "10.1.2.3") : tqzCO_SetIPAddress(sys, "10.1.2.3");
         char b[32] = {};
         unsigned long l = sizeof b;
         // Read back through the plain getter in both runs, so the texts compare what the system
         // holds after the call.
         tqzCO_GetIPAddress(sys, b, &l);
         return Outcome{rc, b};
       }},
      {"SetUserIDEx", [sys](bool a) {
         // The user stays OTHER for the entries that follow.
         unsigned int rc = a ? tqzCO_SetUserIDExA(sys, "OTHER") : tqzCO_SetUserIDEx(sys, "OTHER");
         char b[32] = {};
         unsigned long l = sizeof b;
         tqzCO_GetUserIDEx(sys, b, &l);
         return Outcome{rc, b};
       }},
      {"SetPassword", [sys](bool a) {
         // Only the result is compared; the password is not read back.
         return Outcome{a ? tqzCO_SetPasswordA(sys, "SECRET1") : tqzCO_SetPassword(sys, "SECRET1"), ""};
       }},
      {"VerifyUserIDPassword bad handle", [](bool a) {
         return Outcome{a ? tqzCO_VerifyUserIDPasswordA(999, "U", "P", 0) : tqzCO_VerifyUserIDPassword(999, "U", "P", 0),
                        ""};
       }},
      {"ChangePassword bad handle", [](bool a) {
         return Outcome{a ? tqzCO_ChangePasswordA(999, "U", "P", "Q", 0) : tqzCO_ChangePassword(999, "U", "P", "Q", 0),
                        ""};
       }},
      {"CreateSystemLike", [sys](bool a) {
         // The copy is a system of its own, so each run reads its name and deletes it before
         // returning.
         unsigned long copy = 0;
         const unsigned int rc = a ? tqzCO_CreateSystemLikeA(sys, "NEW1", &copy)
                                   : tqzCO_CreateSystemLike(sys, "NEW1", &copy);
         char b[32] = {};
         unsigned long l = sizeof b;
         tqzCO_GetSystemName(copy, b, &l);
         tqzCO_DeleteSystem(copy);
         return Outcome{rc, b};
       }},
      {"CreateSystem null name", [](bool a) {
         unsigned long made = 0;
         const unsigned int rc = a ? tqzCO_CreateSystemA(nullptr, &made) : tqzCO_CreateSystem(nullptr, &made);
         // A lone # survives if the getter writes nothing, which tells that case from an empty
         // name.
         char b[32] = {'#', 0};
         unsigned long l = sizeof b;
         // The getter's result goes into the text, so the outcome also shows whether the handle
         // made from a null name can be used.
         const unsigned int nameRc = tqzCO_GetSystemName(made, b, &l);
         tqzCO_DeleteSystem(made);
         return Outcome{rc, std::to_string(nameRc) + "|" + b};
       }},
      {"CreateSystem without handle", [](bool a) {
         return Outcome{a ? tqzCO_CreateSystemA("X", nullptr) : tqzCO_CreateSystem("X", nullptr), ""};
       }},
  };
  // Both runs of an entry are adjacent, so they see the same system even after earlier setters
  // changed it. EXPECT lets the remaining entries run after a mismatch.
  for (const Pair& p : pairs) {
    const Outcome plain = p.call(false);
    const Outcome ansi = p.call(true);
    EXPECT_EQ(ansi.first, plain.first) << p.name;
    EXPECT_EQ(ansi.second, plain.second) << p.name;
  }
}

TEST_F(AnsiForms, ShortBufferGivesTheTwinsNeededBytesAndConvertsNothing) {
  // One byte longer than the length passed, so a write just past the stated capacity would show as
  // well.
  char buffer[4] = {'#', '#', '#', '#'};
  unsigned long length = 3;
  EXPECT_EQ(tqzCO_GetSystemNameA(system_, buffer, &length), 111u);
  // Five characters and one terminator, the full need and not the three bytes offered.
  EXPECT_EQ(length, 6u) << "SYSA1 and the terminator";
  EXPECT_EQ(std::string(buffer, 4), "####");
}

}  // namespace
