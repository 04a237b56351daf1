// The sign-on decision: the default-user modes, the validate modes, and the
// password cache with an injected clock. Whether the sign-on server was
// asked is read from the simulated host's log.
#include <atomic>
#include <future>
#include <thread>

#include "base/settings/signon_cache_store.hpp"
#include "platform/return_codes.hpp"
#include "security/PiSySecurityConfig.hpp"
#include "security/PiSyVolatilePwdCache.hpp"
#include "security/signon_types.hpp"
#include "system_test_util.hpp"

namespace systest {
namespace {

using tqztest::HostSim;

// Each test prepares what the decision reads (cached entry, modes, credentials), signs on, and
// compares the return code with isValidated, the messages or the count of get_signon events. Once
// cacheEarlierSignon has installed fakeNow, g_now is the time the cache is judged by. Cached
// entries sit in the SignonCacheStore singleton, so SetUp and the table loops clear it.
// askSignonServer turns the sign-on into one that may ask the sign-on server; without it signon()
// can succeed unvalidated and leave the check to the first connection.
std::atomic<std::int64_t> g_now{0};
std::int64_t fakeNow() { return g_now.load(); }
// The moment from which ages are counted: an age of 86400 puts the clock at 1800086400.
constexpr std::int64_t kStored = 1800000000;

class SignonDecision : public SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    tqz::config::SignonCacheStore::instance().clear();
  }
  // The clock is set outside the fixture object, so it is undone here, which also runs when a test
  // stopped at a failed assertion.
  void TearDown() override { tqz::security::setSignonClockForTesting(nullptr); }

  static void askSignonServer(PiCoSystem& system) {
    system.setResourceSignon(1);
    system.setResourceTextW(L"*SIGNON");
  }
  std::wstring systemName() const { return PiNlString::other(host.address().c_str()); }
  // What an earlier sign-on of this process left in the cache for the user:
  // the password stored at kStored, the sign-on date and the host version.
  void cacheEarlierSignon(const wchar_t* password) {
    // The clock must be in place before setPasswordW, so that the entry is stamped kStored and a
    // test can age it by moving g_now alone.
    tqz::security::setSignonClockForTesting(fakeNow);
    g_now = kStored;
    PiSyVolatilePwdCache cache;
    const std::wstring system = systemName();
    // A failed ASSERT here leaves this helper but not the test that called it.
    ASSERT_EQ(cache.setPasswordW(system.c_str(), L"TQZUSER", password, nullptr, 1), 0u);
    _tqz_DateTime date{2024, 5, 6, 7, 8, 9, 0};
    ASSERT_EQ(cache.setSignonDateW(system.c_str(), L"TQZUSER", &date), 0u);
    ASSERT_EQ(cache.setHostVRM(system.c_str(), 0x070500), 0u);
  }
  // The count covers the host's log so far, so a test that signs on repeatedly compares it with an
  // earlier count.
  std::size_t signonsAsked() const {
    std::size_t n = 0;
    for (const std::string& line : host.events("get_signon")) n += line.empty() ? 0 : 1;
    return n;
  }
  bool logged(unsigned int id) const {
    for (const PiSvMessage& m : PiSvMessage::getMessageList())
      if (m.getHelpID() == id) return true;
    return false;
  }
};

TEST_F(SignonDecision, TheCacheIsTakenAtItsLimitAndRefusedPastItOrInTheFuture) {
  hostSecurity(2);
  // The limit is one day in seconds: 86400 is still a hit and 86401 is not. At -1 the clock stands
  // before the moment of storing, and such an entry is refused too.
  struct Case {
    std::int64_t age;
    bool asks;
  } cases[] = {{0, false}, {86400, false}, {86401, true}, {-1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("age " + std::to_string(c.age));
    // Each case starts from an entry of its own, not from what the sign-on of the case before
    // left.
    tqz::config::SignonCacheStore::instance().clear();
    cacheEarlierSignon(L"Secret12");
    g_now = kStored + c.age;
    SystemPtr system = makeSystem(kUser, kPassword);
    askSignonServer(*system);
    const std::size_t before = signonsAsked();
    EXPECT_EQ(system->signon(), 0u);
    // The host writes its log in its own time, so a case that should ask waits up to three seconds
    // for the event. A case that should not ask makes the condition true at once.
    host.waitFor([&] { return !c.asks || signonsAsked() > before; }, std::chrono::milliseconds(3000));
    EXPECT_EQ(signonsAsked() > before, c.asks);
    // A cache hit proves nothing: only the host's check validates.
    EXPECT_EQ(system->isValidated() != 0, c.asks);
  }
}

TEST_F(SignonDecision, ACachedPasswordIsComparedExactlyAndNeverTakenInsteadOfTheCallers) {
  hostSecurity(2);
  cacheEarlierSignon(L"Secret12");
  // The same letters in other case are another password at this level.
  SystemPtr other = makeSystem(kUser, "SECRET12");
  askSignonServer(*other);
  EXPECT_EQ(other->signon(), tqz::rc::kSignonPasswordIncorrect);
  EXPECT_EQ(signonsAsked(), 1u);
  // No password from the caller: the cached one is not used.
  SystemPtr none = makeSystem(kUser, nullptr);
  askSignonServer(*none);
  EXPECT_EQ(none->signon(), tqz::rc::kSignonPasswordIncorrect);
  auto checks = host.waitForEvents("signon_credentials", 2);
  ASSERT_EQ(checks.size(), 2u);
  // Had the cached password been filled in, the substitute would equal the one the host expects.
  // The empty password held afterwards shows the same from the object's side.
  EXPECT_NE(HostSim::bytes(checks[1], "substitute"), HostSim::bytes(checks[1], "expected"));
  wchar_t held[300];
  none->getPasswordW(held);
  EXPECT_STREQ(held, L"");
}

TEST_F(SignonDecision, WithPasswordCachingOffTheCacheSparesNoExchange) {
  hostSecurity(2);
  cacheEarlierSignon(L"Secret12");
  // Switched off after the entry was written, since with caching off nothing would have been
  // stored. The entry is there and must be passed over.
  ASSERT_EQ(PiSySecurityConfig().disablePasswordCache(), 0u);
  SystemPtr system = makeSystem();
  askSignonServer(*system);
  EXPECT_EQ(system->signon(), 0u);
  EXPECT_EQ(signonsAsked(), 1u);
  EXPECT_TRUE(system->isValidated());
}

TEST_F(SignonDecision, DefaultUserModesDecideWhoSignsOn) {
  hostSecurity(2);
  // Mode 0 falls back to the mode cached for the system. Cached mode 1 with a cached user signs
  // on; cached mode 2, or 9, which is no known mode, ends in 8015 just as if nothing were cached.
  struct Case {
    const char* name;
    unsigned long mode;
    long cachedMode;  // -1: none cached
    const wchar_t* cachedUser;
    bool resource;
    unsigned int rc;
    unsigned int message;  // 0: none
    const wchar_t* user;   // the user ID afterwards
  } cases[] = {
      {"not set, nothing cached", 0, -1, nullptr, false, 8015, 1421, L""},
      {"not set, cached use-default", 0, 1, L"TQZUSER", false, 0, 0, L"TQZUSER"},
      {"not set, cached ignore-default", 0, 2, nullptr, false, 8015, 1421, L""},
      {"not set, cached nonsense", 0, 9, nullptr, false, 8015, 1421, L""},
      {"use default", 1, -1, nullptr, false, 0, 0, L"TQZUSER"},
      {"use default, asked", 1, -1, nullptr, true, 0, 0, L"TQZUSER"},
      {"ignore default", 2, -1, nullptr, false, 8015, 1421, L""},
      {"use winlogon", 3, -1, nullptr, false, 8007, 0, L""},
      {"use kerberos, asked", 4, -1, nullptr, true, 8055, 1474, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tqz::config::SignonCacheStore::instance().clear();
    PiSvMessage::clearMessageList();
    // The object gets a password but no user ID, so the user has to come from the default-user
    // mode.
    SystemPtr system = makeSystem(nullptr, kPassword);
    const std::wstring name = systemName();
    if (c.cachedMode >= 0) {
      PiSyVolatilePwdCache cache;
      cache.setDefaultUserMode(name.c_str(), static_cast<unsigned long>(c.cachedMode));
      if (c.cachedUser != nullptr) cache.setDefaultUserIDW(name.c_str(), c.cachedUser);
    }
    ASSERT_EQ(system->security().setDefaultUserMode(c.mode), 0u);
    if (c.mode == 1) {
      // Given in lower case; the table expects TQZUSER afterwards.
      ASSERT_EQ(system->setDefaultUserIDW(L"tqzuser"), 0u);
    }
    if (c.resource) askSignonServer(*system);
    EXPECT_EQ(system->security().signon(), c.rc);
    if (c.message != 0) {
      EXPECT_TRUE(logged(c.message)) << c.message;
    } else if (c.rc != 0) {
      // A refusal listed without a message, as 8007 for mode 3, must leave the list empty.
      EXPECT_TRUE(PiSvMessage::getMessageList().empty());
    }
    wchar_t user[11];
    system->getUserIDW(user);
    EXPECT_STREQ(user, c.user);
    // Success alone is not validation: "use default" returns 0 in both rows, but only the one that
    // asks the sign-on server ends validated.
    EXPECT_EQ(system->isValidated() != 0, c.rc == 0 && c.resource);
  }
}

TEST_F(SignonDecision, AfterWinlogonRefusalAnotherThreadIsNotBlocked) {
  SystemPtr system = makeSystem(nullptr, nullptr);
  ASSERT_EQ(system->security().setDefaultUserMode(3), 0u);
  EXPECT_EQ(system->security().signon(), tqz::rc::kPasswordLevelOrConversion);
  // The refusal must give up the object's lock on its way out. If it did not, this second thread
  // would wait for it and the five-second limit would fail the test.
  auto other = std::async(std::launch::async, [&] { return system->security().signon(); });
  ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(other.get(), tqz::rc::kPasswordLevelOrConversion);
}

TEST_F(SignonDecision, ValidateModesNeverAndAlways) {
  hostSecurity(2);
  SystemPtr never = makeSystem();
  // With mode 101 the sign-on succeeds without an exchange, although askSignonServer would
  // otherwise cause one.
  ASSERT_EQ(never->setValidateMode(101), 0u);
  askSignonServer(*never);
  EXPECT_EQ(never->signon(), 0u);
  EXPECT_FALSE(never->isValidated());
  EXPECT_EQ(signonsAsked(), 0u);
  // Always: a fresh cache entry does not spare the sign-on server.
  cacheEarlierSignon(L"Secret12");
  SystemPtr always = makeSystem();
  ASSERT_EQ(always->setValidateMode(1), 0u);
  askSignonServer(*always);
  EXPECT_EQ(always->signon(), 0u);
  EXPECT_EQ(signonsAsked(), 1u);
  // A second sign-on takes the validated state; forceValidate decides again.
  EXPECT_EQ(always->signon(), 0u);
  EXPECT_EQ(signonsAsked(), 1u);
  always->security().forceValidate();
  EXPECT_EQ(always->signon(), 0u);
  EXPECT_EQ(signonsAsked(), 2u);
}

TEST_F(SignonDecision, OnlyTheHostsAcceptanceOfTheCredentialsValidates) {
  hostSecurity(2);
  SystemPtr system = makeSystem(kUser, "Wrong000");
  EXPECT_EQ(system->signon(), 0u);  // nothing asked: the first connection checks
  EXPECT_FALSE(system->isValidated());
  EXPECT_EQ(system->connect(kDatabase, nullptr), tqz::rc::kSignonPasswordIncorrect);
  EXPECT_FALSE(system->isValidated());
  // The same object goes on with the new password; the refused connect leaves nothing behind that
  // blocks the next one.
  ASSERT_EQ(system->setPassword(kPassword), 0u);
  ASSERT_EQ(system->connect(kDatabase, nullptr), 0u);
  EXPECT_TRUE(system->isValidated());
}

}  // namespace
}  // namespace systest
