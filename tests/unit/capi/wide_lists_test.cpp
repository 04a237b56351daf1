// The W forms of the configured systems, environments and persistent
// configuration over a settings fixture with non-ASCII names: each text
// result agrees with its plain twin widened by glibc's iconv and keeps the
// wide output rule at the sizes where it can break; the answers agree with
// their plain twins; the argument checks and the unknown environment.
#include <gtest/gtest.h>
#include <iconv.h>

#include <clocale>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/service/PiSvMessage.hpp"
#include "comm/PiCoSystemConfig.hpp"
#include "platform/return_codes.hpp"
#include "support/message_files.hpp"
#include "system/PiCoSystem.hpp"
#include "tqzco.h"
#include "tqzsv.h"

namespace {

constexpr TQZCF_SCOPE kSystemScope = static_cast<TQZCF_SCOPE>(10);

// The reference text comes from glibc and not from the library under test, so a conversion error
// there cannot cancel itself out in a comparison. The result holds no terminator, because just the
// size() bytes of the input are converted.
std::wstring widenByIconv(const std::string& utf8) {
  iconv_t cd = iconv_open("WCHAR_T", "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // A UTF-8 byte yields at most one wchar_t, which has 4 bytes here, so this room is enough. For
  // kSystem, 5 bytes long, it is 28 bytes: 16 get written, outLeft ends at 12 and the text is cut
  // to 4 wide characters.
  std::string out(utf8.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  char* o = &out[0];
  std::size_t inLeft = utf8.size(), outLeft = out.size();
  // iconv counts both lengths down as it goes, so outLeft is afterwards the unused room. EXPECT is
  // used because ASSERT cannot stand in a function that returns a value.
  EXPECT_NE(iconv(cd, &in, &inLeft, &o, &outLeft), static_cast<std::size_t>(-1));
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return std::wstring(reinterpret_cast<const wchar_t*>(out.data()), out.size() / sizeof(wchar_t));
}

// Narrow names in UTF-8 and their wide forms.
const char kEnv[] = "Filiale-\xc3\x84";
// One wide character stands against two bytes of the narrow name, so a length counted in the wrong
// unit shows up in the comparisons.
const wchar_t kEnvW[] = L"Filiale-\u00c4";
const char kSystem[] = "SYS\xc3\x96";
const wchar_t kSystemW[] = L"SYS\u00d6";
const char kHome[] = "HEIM\xc3\x9f";
const wchar_t kHomeW[] = L"HEIM\u00df";

// The index of an environment among the environments (9999: none).
unsigned long indexOf(const char* environment) {
  char name[128];
  for (unsigned long i = 0;; ++i) {
    // Set anew in each round, because the call takes the room from it and may write a length back.
    unsigned long length = sizeof name;
    // Any code other than 0 ends the search, not just the end of the list, so 9999 also stands for
    // a call that failed.
    if (tqzCO_GetEnvironmentName(name, &length, i) != 0) return 9999;
    if (std::strcmp(name, environment) == 0) return i;
  }
}

// Puts kSystem and SYSZ into the environment kEnv, and kHome into the active environment as its
// default system with a user ID. Keeping the two sets apart lets a test see which environment a
// call really looked at. The settings are non-volatile and TearDown() takes back just the default
// system and the locale.
class WideLists : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    tqztest::installMessageFiles();
    unsigned long found = 0;
    // Asked first because TearDown() does not delete the environment, so a later test can find it
    // already there.
    ASSERT_EQ(config_.environmentExistsW(kEnvW, found), 0u);
    if (found == 0) {
      ASSERT_EQ(config_.createEnvironmentW(kEnvW), 0u);
    }
    // A fatal failure inside configure() returns from that helper alone and the lines below still
    // run. Googletest then skips the test body, as SetUp() has recorded a fatal failure.
    configure(kSystemW, kEnvW);
    configure(L"SYSZ", kEnvW);
    configure(kHomeW, nullptr);
    ASSERT_EQ(config_.setAttributeExW(L"User ID", L"J\u00dcRGEN", kSystemScope, nullptr, nullptr, kHomeW, nullptr,
                                      TQZCF_TARGET_OBJECT, TQZCF_NON_VOLATILE),
              0u);
    ASSERT_EQ(config_.setIntAttributeExW(L"Signon Mode", 1, kSystemScope, nullptr, nullptr, kHomeW, nullptr,
                                         TQZCF_TARGET_OBJECT, TQZCF_NON_VOLATILE),
              0u);
    // The default system that GetDefaultSysName answers with. A null environment means the active
    // one, where kHome was configured above.
    ASSERT_EQ(config_.setDefaultSystemNameW(kHomeW, nullptr), 0u);
  }
  void TearDown() override {
    // An empty name removes the default. This runs before the locale goes back to "C", so the call
    // still sees the locale that the test ran under.
    config_.setDefaultSystemNameW(L"", nullptr);
    std::setlocale(LC_ALL, "C");
  }
  // Storing this one attribute is enough to make the system count as configured in the
  // environment, and so to put it on that environment's list.
  void configure(const wchar_t* system, const wchar_t* environment) {
    ASSERT_EQ(config_.setIntAttributeExW(L"Port lookup mode", 2, kSystemScope, nullptr, nullptr, system,
                                         environment, TQZCF_TARGET_OBJECT, TQZCF_NON_VOLATILE),
              0u);
  }

  PiCoSystemConfig config_;
};

// A text result in its plain form (the plain rule: *length in bytes, 111
// and the need) and in its W form; each call starts from a fresh state.
struct TextResult {
  // Serves as the trace text, so that a failure names the call it belongs to.
  const char* name;
  // Both adapters bring calls with different argument orders to one shape: *length is the room in
  // bytes on entry, and with 111 it is the need on return.
  std::function<unsigned int(char*, unsigned long*)> plain;
  std::function<unsigned int(wchar_t*, unsigned long*)> wide;
};

std::vector<TextResult> textResults() {
  // A fresh list per call, so that a too-small call leaves nothing behind.
  auto nextPlain = [](char* buffer, unsigned long* length) {
    unsigned long list = 0, needed = 0;
    EXPECT_EQ(tqzCO_CreateSysListHandleEnv(&list, 0, kEnv), 0u);
    // The room goes in by value and the need lands in a local, so *length stays as it was. If
    // kSystem is not on the list, the loop ends with the end-of-list code, which the caller's
    // check for 0 then catches.
    unsigned int rc = tqzCO_GetNextSysName(list, buffer, *length, &needed);
    while (rc == 0 && std::strcmp(buffer, kSystem) != 0) rc = tqzCO_GetNextSysName(list, buffer, *length, &needed);
    tqzCO_DeleteSysListHandle(list);
    return rc;
  };
  // Every name is asked for at the caller's size; 111 keeps the position,
  // so a roomy second call tells which name did not fit.
  auto nextWide = [](wchar_t* buffer, unsigned long* length) {
    unsigned long list = 0;
    EXPECT_EQ(tqzCO_CreateSysListHandleEnvW(&list, 0, kEnvW), 0u);
    unsigned int rc = 0;
    for (;;) {
      // A copy for each name, since the call overwrites it with the need. Without it, the need of
      // one name would become the room offered for the next.
      unsigned long asked = *length;
      rc = tqzCO_GetNextSysNameW(list, buffer, &asked);
      bool ours = false;
      if (rc == 0) {
        ours = std::wcscmp(buffer, kSystemW) == 0;
      } else if (rc == tqz::rc::kBufferOverflow) {
        wchar_t probe[64];
        unsigned long room = sizeof probe;
        // This call also takes the name off the list, so the loop moves on to the next one. At
        // size 0 with SYSZ in front, SYSZ gives 111, is read here and passed over; kSystem then
        // gives 111 with asked at 20, is recognised here, and 20 goes back to the caller.
        EXPECT_EQ(tqzCO_GetNextSysNameW(list, probe, &room), 0u);
        ours = std::wcscmp(probe, kSystemW) == 0;
      } else {
        break;
      }
      // The code returned is the one from the call at the caller's size, 0 or 111, and not the one
      // from the probe.
      if (ours) {
        *length = asked;
        break;
      }
    }
    tqzCO_DeleteSysListHandle(list);
    return rc;
  };
  return {
      {"GetNextSysName", nextPlain, nextWide},
      {"GetDefaultSysName",
       [](char* b, unsigned long* l) {
         unsigned long needed = 0;
         const unsigned int rc = tqzCO_GetDefaultSysName(b, *l, &needed, 0);
         // The plain call takes the room by value and reports the need separately; this brings it
         // to the common rule for *length.
         if (rc == tqz::rc::kBufferOverflow) *l = needed;
         return rc;
       },
       [](wchar_t* b, unsigned long* l) { return tqzCO_GetDefaultSysNameW(b, l, 0); }},
      {"GetUserID", [](char* b, unsigned long* l) { return tqzCO_GetUserID(kHome, b, 0, l); },
       [](wchar_t* b, unsigned long* l) { return tqzCO_GetUserIDW(kHomeW, b, 0, l); }},
      {"GetEnvironmentName",
       [](char* b, unsigned long* l) { return tqzCO_GetEnvironmentName(b, l, indexOf(kEnv)); },
       [](wchar_t* b, unsigned long* l) { return tqzCO_GetEnvironmentNameW(b, l, indexOf(kEnv)); }},
      {"GetActiveEnvironment", [](char* b, unsigned long* l) { return tqzCO_GetActiveEnvironment(b, l); },
       [](wchar_t* b, unsigned long* l) { return tqzCO_GetActiveEnvironmentW(b, l); }},
  };
}

TEST_F(WideLists, EveryWideTextAgreesWithItsPlainTwinWidenedByIconvAtEverySize) {
  for (const TextResult& r : textResults()) {
    SCOPED_TRACE(r.name);
    char narrow[256] = {};
    unsigned long narrowLength = sizeof narrow;
    ASSERT_EQ(r.plain(narrow, &narrowLength), 0u);
    const std::wstring expected = widenByIconv(narrow);
    // An empty text would make exact 4, so the size one character short would be the same as size
    // 0 and the comparison would show nothing.
    ASSERT_FALSE(expected.empty());
    const unsigned long exact = static_cast<unsigned long>((expected.size() + 1) * 4);
    // For the user ID, 6 characters long, exact is 28. The size 24 then holds the whole text but
    // not its terminator, which is the case most easily got wrong; 0 checks that the need is
    // reported without any room.
    for (unsigned long size : {0ul, exact - 4, exact}) {
      SCOPED_TRACE(size);
      // The 16 extra bytes lie behind the largest size offered, so an overrun lands in memory that
      // the test owns and can check.
      std::vector<unsigned char> bytes(exact + 16, 0xA5);
      unsigned long length = size;
      const unsigned int rc = r.wide(reinterpret_cast<wchar_t*>(bytes.data()), &length);
      if (size < exact) {
        EXPECT_EQ(rc, 111u);
        EXPECT_EQ(length, exact);
      } else {
        ASSERT_EQ(rc, 0u);
        std::wstring got(expected.size() + 1, L'?');
        std::memcpy(&got[0], bytes.data(), exact);
        // The terminator is compared as a character of its own. As got started out full of
        // question marks, it must have come from the call.
        EXPECT_EQ(got, expected + L'\0');
      }
      // The check begins at the size offered, so at 0 the whole buffer must be untouched. Below
      // the size nothing is checked after a 111, so a partly written text is allowed there.
      for (std::size_t i = size; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0xA5) << "written past " << size;
    }
  }
}

// Walks both lists in step and asks the wide one twice for each name, first with too little room.
// If 111 moved the position on, the wide list would lose a name in each round and drift away from
// the plain one.
TEST_F(WideLists, ListGivesTheSameNamesAsThePlainListAndTheSameNameAgainAfter111) {
  unsigned long plainList = 0, wideList = 0;
  ASSERT_EQ(tqzCO_CreateSysListHandleEnv(&plainList, 0, kEnv), 0u);
  ASSERT_EQ(tqzCO_CreateSysListHandleEnvW(&wideList, 0, kEnvW), 0u);
  for (;;) {
    char narrow[64];
    unsigned long needed = 0;
    const unsigned int plainRc = tqzCO_GetNextSysName(plainList, narrow, sizeof narrow, &needed);
    wchar_t wide[64];
    unsigned long length = 4;  // room for the terminator only
    const unsigned int tooSmall = tqzCO_GetNextSysNameW(wideList, wide, &length);
    length = sizeof wide;
    const unsigned int wideRc = tqzCO_GetNextSysNameW(wideList, wide, &length);
    ASSERT_EQ(wideRc, plainRc);
    if (plainRc != 0) {
      EXPECT_EQ(plainRc, tqz::rc::kEndOfList);
      EXPECT_EQ(tooSmall, tqz::rc::kEndOfList);
      break;
    }
    EXPECT_EQ(tooSmall, 111u);
    EXPECT_EQ(std::wstring(wide), widenByIconv(narrow));
  }
  wchar_t wide[8];
  unsigned long length = sizeof wide;
  // The list is at its end by now, so 4014 instead of the end-of-list code shows that the
  // arguments are checked before the position.
  EXPECT_EQ(tqzCO_GetNextSysNameW(wideList, nullptr, &length), 4014u);
  EXPECT_EQ(tqzCO_GetNextSysNameW(wideList, wide, nullptr), 4014u);
  tqzCO_DeleteSysListHandle(plainList);
  tqzCO_DeleteSysListHandle(wideList);
  EXPECT_EQ(tqzCO_GetNextSysNameW(wideList, wide, &length), 4010u);

  // The active environment for a null or empty name; an unknown one gives
  // 6008, leaves the handle alone and reaches the error handle.
  for (const wchar_t* active : {static_cast<const wchar_t*>(nullptr), L""}) {
    ASSERT_EQ(tqzCO_CreateSysListHandleEnvW(&wideList, 0, active), 0u);
    length = sizeof wide;
    wchar_t name[32];
    length = sizeof name;
    EXPECT_EQ(tqzCO_GetNextSysNameW(wideList, name, &length), 0u);
    EXPECT_EQ(std::wstring(name), kHomeW);
    tqzCO_DeleteSysListHandle(wideList);
  }
  unsigned long error = 0;
  ASSERT_EQ(tqzSV_CreateErrHandle(&error), 0u);
  // A value that no call put there, so the check below can tell an untouched handle from one set
  // to 0.
  wideList = 77;
  EXPECT_EQ(tqzCO_CreateSysListHandleEnvW(&wideList, error, L"Nirgendwo\u00e9"), tqz::rc::kEnvironmentUnknown);
  EXPECT_EQ(wideList, 77u);
  EXPECT_EQ(tqzCO_CreateSysListHandleEnvW(nullptr, error, kEnvW), tqz::rc::kNullPointer);
  char text[256];
  ASSERT_EQ(tqzSV_GetErrText(error, text, sizeof text, nullptr), 0u);
  EXPECT_NE(std::string(text).find("tqzCO_CreateSysListHandleEnvW"), std::string::npos) << text;
  tqzSV_DeleteErrHandle(error);
}

TEST_F(WideLists, AnswersAgreeWithTheirPlainTwins) {
  struct Names {
    const char* narrow;
    const wchar_t* wide;
  };
  // Covers configured systems of both environments, an unknown one, and the empty and null names,
  // each paired with the same value in the other form.
  const Names systems[] = {{kSystem, kSystemW}, {kHome, kHomeW}, {"SYSZ", L"SYSZ"}, {"NIRGENDS", L"NIRGENDS"},
                           {"", L""},           {nullptr, nullptr}};
  const Names environments[] = {{kEnv, kEnvW}, {"", L""}, {nullptr, nullptr}, {"Weg\xc3\xa9", L"Weg\u00e9"}};
  for (const Names& s : systems) {
    SCOPED_TRACE(s.narrow != nullptr ? s.narrow : "(null)");
    EXPECT_EQ(tqzCO_IsSystemConfiguredW(s.wide), tqzCO_IsSystemConfigured(s.narrow));
    EXPECT_EQ(tqzCO_IsSystemConnectedW(s.wide), tqzCO_IsSystemConnected(s.narrow));
    EXPECT_EQ(tqzCO_GetActiveConversationsW(s.wide), tqzCO_GetActiveConversations(s.narrow));
    for (const Names& e : environments) {
      SCOPED_TRACE(e.narrow != nullptr ? e.narrow : "(null)");
      EXPECT_EQ(tqzCO_IsSystemConfiguredEnvW(s.wide, e.wide), tqzCO_IsSystemConfiguredEnv(s.narrow, e.narrow));
    }
  }
  // Agreement alone would also hold if both twins were wrong in the same way, so two answers are
  // fixed here: kSystem is configured in kEnv but not in the active environment.
  EXPECT_EQ(tqzCO_IsSystemConfiguredEnvW(kSystemW, kEnvW), 1u);
  EXPECT_EQ(tqzCO_IsSystemConfiguredW(kSystemW), 0u);
  for (const Names& e : environments)
    EXPECT_EQ(tqzCO_CanModifySystemListEnvW(e.wide), tqzCO_CanModifySystemListEnv(e.narrow));

  // The host version through a temporary object: not configured, no sign-on yet.
  unsigned int version = 0, release = 0;
  EXPECT_EQ(tqzCO_GetHostVersionW(L"NIRGENDS", &version, &release), tqz::rc::kNotConfigured);
  EXPECT_EQ(tqzCO_GetHostVersionW(kHomeW, &version, &release), tqzCO_GetHostVersion(kHome, &version, &release));
  EXPECT_EQ(tqzCO_GetHostVersionW(kHomeW, &version, &release), tqz::rc::kValueNotKnown);
  EXPECT_EQ(tqzCO_GetHostVersionW(nullptr, &version, &release), 4014u);
  wchar_t name[32];
  unsigned long length = sizeof name;
  EXPECT_EQ(tqzCO_GetConnectedSysNameW(name, &length, 0), tqz::rc::kEndOfList);
  EXPECT_EQ(tqzCO_GetConnectedSysNameW(nullptr, &length, 0), 4014u);
  // An index past the end. It is also what indexOf() returns for an environment it did not find.
  EXPECT_EQ(tqzCO_GetEnvironmentNameW(name, &length, 9999), tqz::rc::kEndOfList);
  EXPECT_EQ(tqzCO_GetActiveEnvironmentW(name, nullptr), 4014u);
}

TEST_F(WideLists, UserIDChecksEveryArgumentAndKindTwoGives87) {
  wchar_t user[32];
  unsigned long length = sizeof user;
  PiSvMessage::clearMessageList();
  EXPECT_EQ(tqzCO_GetUserIDW(kHomeW, user, 2, &length), 87u);
  // The kind is the one bad argument, and it leaves exactly one message. The list is cleared
  // beforehand because it is shared by the process and would still hold older entries.
  EXPECT_EQ(PiSvMessage::getMessageList().size(), 1u);
  // All four checks run and log; the kind's code is the last.
  PiSvMessage::clearMessageList();
  EXPECT_EQ(tqzCO_GetUserIDW(nullptr, nullptr, 5, nullptr), 87u);
  EXPECT_EQ(PiSvMessage::getMessageList().size(), 4u);
  EXPECT_EQ(tqzCO_GetUserIDW(nullptr, user, 0, &length), 4014u);
  EXPECT_EQ(tqzCO_GetUserIDW(L"NIRGENDS", user, 0, &length), tqz::rc::kNotConfigured);
  // Kind 1 asks signed-on objects of the name; there are none.
  EXPECT_EQ(tqzCO_GetUserIDW(kHomeW, user, 1, &length), tqz::rc::kValueNotKnown);
}

TEST_F(WideLists, DefaultSystemMissingGives6002WithTheBufferEmptied) {
  ASSERT_EQ(config_.setDefaultSystemNameW(L"", nullptr), 0u);
  wchar_t name[8];
  // With every place filled, the checks below can tell that the terminator alone was written: the
  // first character is cleared and the second is still an x.
  std::wmemset(name, L'x', 8);
  unsigned long length = sizeof name;
  EXPECT_EQ(tqzCO_GetDefaultSysNameW(name, &length, 0), tqz::rc::kNoDefaultSystem);
  EXPECT_EQ(name[0], L'\0');
  EXPECT_EQ(name[1], L'x');
  char narrow[8];
  unsigned long needed = 0;
  EXPECT_EQ(tqzCO_GetDefaultSysName(narrow, sizeof narrow, &needed, 0), tqz::rc::kNoDefaultSystem);
  // A buffer too small for even a terminator is left alone.
  name[0] = L'x';
  // One byte less than a wchar_t, so not even the terminator fits.
  length = 3;
  EXPECT_EQ(tqzCO_GetDefaultSysNameW(name, &length, 0), tqz::rc::kNoDefaultSystem);
  EXPECT_EQ(name[0], L'x');
  EXPECT_EQ(tqzCO_GetDefaultSysNameW(nullptr, &length, 0), 4014u);
}

TEST_F(WideLists, LoadPersistentConfigMakesAnObjectInTheEnvironmentOrNothingWhenItIsUnknown) {
  unsigned long handle = 77;
  EXPECT_EQ(tqzCO_LoadPersistentConfigW(L"Unbekannt\u00e9", &handle, L"GEISTER"), tqz::rc::kEnvironmentUnknown);
  // Here a failure sets the handle to 0, unlike tqzCO_CreateSysListHandleEnvW, which leaves it as
  // it was.
  EXPECT_EQ(handle, 0u);
  PiCoSystem* object = nullptr;
  EXPECT_NE(PiCoSystem::getObjectW(L"GEISTER", &object, 0, 1), 0u) << "a system object was made";
  // Starts at 1 so that the 0 expected below has to come from the call.
  unsigned long found = 1;
  ASSERT_EQ(config_.environmentExistsW(L"Unbekannt\u00e9", found), 0u);
  EXPECT_EQ(found, 0u) << "the environment was made";
  EXPECT_EQ(tqzCO_LoadPersistentConfigW(kEnvW, nullptr, kSystemW), 4010u);

  // kSystem is configured in kEnv alone, yet the empty and null names, which mean the active
  // environment, give an object as well. A system need not be configured there for the load to
  // succeed.
  for (const wchar_t* environment : {kEnvW, L"", static_cast<const wchar_t*>(nullptr)}) {
    handle = 0;
    ASSERT_EQ(tqzCO_LoadPersistentConfigW(environment, &handle, kSystemW), 0u);
    wchar_t name[32];
    unsigned long length = sizeof name;
    ASSERT_EQ(tqzCO_GetSystemNameW(handle, name, &length), 0u);
    EXPECT_EQ(std::wstring(name), kSystemW);
    EXPECT_EQ(tqzCO_DeleteSystem(handle), 0u);
  }
}

TEST_F(WideLists, AdministrationRecordChecksItsHandleAndSize) {
  unsigned long handle = 0;
  ASSERT_EQ(tqzCO_CreateSystemW(kHomeW, &handle), 0u);
  tqz_AppAdminInfoW info{};
  // The caller states the size of the record; the call answers 4011 to one it does not accept, as
  // checked below.
  info.size = sizeof info;
  _tqz_DateTime a{}, b{}, c{};
  // Before a sign-on: the code the plain time stamps give.
  EXPECT_EQ(tqzCO_GetAppAdminInfoW(handle, &info), tqzCO_GetAdminTimeStamps(handle, &a, &b, &c));
  info.size = 136;
  EXPECT_EQ(tqzCO_GetAppAdminInfoW(handle, &info), 4011u);
  EXPECT_EQ(tqzCO_GetAppAdminInfoW(handle, nullptr), 4014u);
  // The size is still the refused 136 from above, so 4010 shows that the handle is checked before
  // the size.
  EXPECT_EQ(tqzCO_GetAppAdminInfoW(handle + 1000, &info), 4010u);
  tqzCO_DeleteSystem(handle);
}

}  // namespace
