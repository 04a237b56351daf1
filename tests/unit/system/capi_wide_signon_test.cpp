// The W forms of password check and change, and of the connected-system
// queries, against the simulated host, which recomputes every substitute
// and takes changed passwords apart with its own implementation. Each W form
// gives its plain twin's code and fills the error handle as it does, with a
// password that holds a non-ASCII character.
#include <clocale>
#include <string>
#include <vector>

#include "platform/return_codes.hpp"
#include "system_test_util.hpp"
#include "tqzco.h"
#include "tqzsv.h"

namespace systest {
namespace {

using tqztest::HostSim;

// The host's password for kUser: an e with acute accent, UTF-8 and wide.
const char kAccented[] = "S\xc3\xa9kret12";
const wchar_t kAccentedW[] = L"S\u00e9kret12";
const char kFresh[] = "N\xc3\xb6uveau34";
const wchar_t kFreshW[] = L"N\u00f6uveau34";

class WideSignon : public SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    host.command(R"("cmd": "security", "level": 2, "users": {")" + std::string(kUser) + R"(": "S\u00e9kret12"})");
    ASSERT_EQ(tqzSV_CreateErrHandle(&error_), 0u);
    system_ = makeSystem(nullptr, nullptr);
    ASSERT_TRUE(system_);
    ASSERT_EQ(PiCoSystem::getHandle(system_.get(), &handle_), 0u);
  }
  void TearDown() override {
    tqzSV_DeleteErrHandle(error_);
    system_.reset();
    std::setlocale(LC_ALL, "C");
  }
  // What a call left in the error handle: each message's text.
  std::vector<std::string> errorTexts() const {
    unsigned long count = 0;
    EXPECT_EQ(tqzSV_GetErrCount(error_, &count), 0u);
    std::vector<std::string> texts;
    for (unsigned long i = 1; i <= count; ++i) {
      char text[1024] = {};
      tqzSV_GetErrTextIndexed(error_, i, text, sizeof text, nullptr);
      texts.emplace_back(text);
    }
    return texts;
  }
  struct Outcome {
    unsigned int rc;
    std::vector<std::string> texts;
  };
  Outcome verify(bool wide, const char* password, const wchar_t* passwordW) {
    const unsigned int rc = wide ? tqzCO_VerifyUserIDPasswordW(handle_, L"tqzuser", passwordW, error_)
                                 : tqzCO_VerifyUserIDPassword(handle_, kUser, password, error_);
    return {rc, errorTexts()};
  }
  Outcome change(bool wide, const char* from, const wchar_t* fromW, const char* to, const wchar_t* toW) {
    const unsigned int rc = wide ? tqzCO_ChangePasswordW(handle_, L"tqzuser", fromW, toW, error_)
                                 : tqzCO_ChangePassword(handle_, kUser, from, to, error_);
    return {rc, errorTexts()};
  }

  unsigned long error_ = 0;
  unsigned long handle_ = 0;
  SystemPtr system_;
};

TEST_F(WideSignon, VerifyGivesThePlainTwinsCodeAndErrorHandle) {
  const struct {
    const char* what;
    const char* password;
    const wchar_t* passwordW;
    unsigned int rc;
  } cases[] = {
      {"right, accented", kAccented, kAccentedW, 0},
      {"accent dropped", "Sekret12", L"Sekret12", tqz::rc::kSignonPasswordIncorrect},
      {"wrong", "Wrong999", L"Wrong999", tqz::rc::kSignonPasswordIncorrect},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome plain = verify(false, c.password, c.passwordW);
    const Outcome wide = verify(true, c.password, c.passwordW);
    EXPECT_EQ(plain.rc, c.rc);
    EXPECT_EQ(wide.rc, plain.rc);
    EXPECT_EQ(wide.texts, plain.texts);
    if (c.rc != 0) {
      EXPECT_FALSE(wide.texts.empty()) << "a refusal reaches the error handle";
    } else {
      EXPECT_TRUE(wide.texts.empty()) << "a success resets the error handle";
    }
  }
  // The host checked the accented password itself and found it right.
  bool accepted = false;
  for (const std::string& line : host.events("signon_credentials")) accepted |= HostSim::text(line, "ok") == "true";
  EXPECT_TRUE(accepted);
  // A handle that names nothing: 4010 in both forms.
  EXPECT_EQ(tqzCO_VerifyUserIDPasswordW(handle_ + 1000, L"tqzuser", kAccentedW, error_),
            tqzCO_VerifyUserIDPassword(handle_ + 1000, kUser, kAccented, error_));
}

TEST_F(WideSignon, ChangeGivesThePlainTwinsCodeAndTheHostTheSameNewPassword) {
  // A wrong old password: refused alike, nothing changed.
  const Outcome plainWrong = change(false, "Wrong999", L"Wrong999", kFresh, kFreshW);
  const Outcome wideWrong = change(true, "Wrong999", L"Wrong999", kFresh, kFreshW);
  EXPECT_EQ(plainWrong.rc, tqz::rc::kSignonPasswordIncorrect);
  EXPECT_EQ(wideWrong.rc, plainWrong.rc);
  EXPECT_EQ(wideWrong.texts, plainWrong.texts);
  EXPECT_FALSE(wideWrong.texts.empty());

  // Plain there and back, then wide there: the host reads the same new password.
  ASSERT_EQ(change(false, kAccented, kAccentedW, kFresh, kFreshW).rc, 0u);
  const std::string plainNew = HostSim::text(host.waitForEvents("change_password", 3).back(), "new_password");
  ASSERT_EQ(change(false, kFresh, kFreshW, kAccented, kAccentedW).rc, 0u);
  const Outcome wide = change(true, kAccented, kAccentedW, kFresh, kFreshW);
  ASSERT_EQ(wide.rc, 0u);
  EXPECT_TRUE(wide.texts.empty());
  auto changes = host.waitForEvents("change_password", 5);
  ASSERT_EQ(changes.size(), 5u);
  EXPECT_EQ(HostSim::text(changes.back(), "old_ok"), "true");
  EXPECT_EQ(HostSim::text(changes.back(), "new_password"), plainNew);
  // The host now takes the new password and refuses the old one.
  EXPECT_EQ(verify(true, kFresh, kFreshW).rc, 0u);
  EXPECT_EQ(verify(true, kAccented, kAccentedW).rc, tqz::rc::kSignonPasswordIncorrect);
}

TEST_F(WideSignon, ConnectedSystemQueriesAgreeWithTheirPlainTwins) {
  ASSERT_EQ(tqzCO_SetUserIDExW(handle_, L"tqzuser"), 0u);
  ASSERT_EQ(tqzCO_SetPasswordW(handle_, kAccentedW), 0u);
  ASSERT_EQ(system_->connect(kDatabase, nullptr), 0u);
  const std::string name = host.address();
  const std::wstring nameW(name.begin(), name.end());

  EXPECT_EQ(tqzCO_IsSystemConnectedW(nameW.c_str()), 1u);
  EXPECT_EQ(tqzCO_IsSystemConnectedW(nameW.c_str()), tqzCO_IsSystemConnected(name.c_str()));
  EXPECT_EQ(tqzCO_GetActiveConversationsW(nameW.c_str()), tqzCO_GetActiveConversations(name.c_str()));
  EXPECT_GE(tqzCO_GetActiveConversationsW(nameW.c_str()), 1u);

  // The connected object's name, found by its index.
  bool found = false;
  for (unsigned long index = 0; !found; ++index) {
    wchar_t wide[64];
    unsigned long length = sizeof wide;
    const unsigned int rc = tqzCO_GetConnectedSysNameW(wide, &length, index);
    char narrow[64];
    unsigned long narrowLength = sizeof narrow;
    ASSERT_EQ(rc, tqzCO_GetConnectedSysName(narrow, &narrowLength, index));
    if (rc != 0) break;
    EXPECT_EQ(std::wstring(wide), std::wstring(narrow, narrow + std::strlen(narrow)));
    found = std::wstring(wide) == nameW;
    if (found) {
      length = static_cast<unsigned long>(nameW.size()) * 4;
      EXPECT_EQ(tqzCO_GetConnectedSysNameW(wide, &length, index), 111u);
      EXPECT_EQ(length, (nameW.size() + 1) * 4);
    }
  }
  EXPECT_TRUE(found);

  // Kind 1: the user ID of the signed-on object, as the plain twin gives it.
  wchar_t user[16];
  unsigned long length = sizeof user;
  ASSERT_EQ(tqzCO_GetUserIDW(nameW.c_str(), user, 1, &length), 0u);
  char narrowUser[16];
  unsigned long narrowLength = sizeof narrowUser;
  ASSERT_EQ(tqzCO_GetUserID(name.c_str(), narrowUser, 1, &narrowLength), 0u);
  EXPECT_EQ(std::wstring(user), std::wstring(narrowUser, narrowUser + std::strlen(narrowUser)));
  EXPECT_EQ(std::wstring(user), L"TQZUSER");
  system_->disconnect(kDatabase, 0);
}

}  // namespace
}  // namespace systest
