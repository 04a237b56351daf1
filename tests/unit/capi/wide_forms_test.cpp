// The W forms of the system-object functions: each text getter agrees with
// its plain twin widened by glibc's iconv, the wide output rule of byte
// lengths holds at the sizes where it can break, and the three functions
// that go through their plain twins (address and server name) reach them.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <iconv.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tqzco.h"

namespace {

std::wstring widenByIconv(const std::string& utf8) {
  iconv_t cd = iconv_open("WCHAR_T", "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string out(utf8.size() * 4 + 8, '\0');
  // iconv takes a non-const pointer but does not change the input text.
  char* in = const_cast<char*>(utf8.data());
  char* o = &out[0];
  std::size_t inLeft = utf8.size(), outLeft = out.size();
  EXPECT_NE(iconv(cd, &in, &inLeft, &o, &outLeft), static_cast<std::size_t>(-1));
  iconv_close(cd);
  // outLeft is what iconv did not use; cutting it off leaves only converted bytes.
  out.resize(out.size() - outLeft);
  return std::wstring(reinterpret_cast<const wchar_t*>(out.data()), out.size() / sizeof(wchar_t));
}

// A text getter in its plain and W form.
struct Getter {
  const char* name;
  std::function<unsigned int(unsigned long, char*, unsigned long*)> plain;
  std::function<unsigned int(unsigned long, wchar_t*, unsigned long*)> wide;
};

// Built once on first use. The tests loop over this table, so a getter added here is covered by
// both the size checks and the copy test.
const std::vector<Getter>& getters() {
  static const std::vector<Getter> table = {
      {"GetSystemName", tqzCO_GetSystemName, tqzCO_GetSystemNameW},
      {"GetUserIDEx", tqzCO_GetUserIDEx, tqzCO_GetUserIDExW},
      {"GetDescription", tqzCO_GetDescription, tqzCO_GetDescriptionW},
      {"GetIPAddress", tqzCO_GetIPAddress, tqzCO_GetIPAddressW},
  };
  return table;
}

class WideForms : public ::testing::Test {
 protected:
  void SetUp() override {
    // widenByIconv reads the plain texts as UTF-8, so the process locale has to use that encoding
    // as well. TearDown sets "C" again because the locale is shared by the whole process.
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    ASSERT_EQ(tqzCO_CreateSystemW(L"SYS\u00c4\u00dfW", &system_), 0u);
    ASSERT_EQ(tqzCO_SetUserIDExW(system_, L"QUSER"), 0u);
    // The text mixes characters of one, two and three UTF-8 bytes, so a byte count taken for a
    // character count gives a wrong length.
    ASSERT_EQ(tqzCO_SetDescriptionW(system_, L"Caf\u00e9 \u65e5\u672c"), 0u);
    ASSERT_EQ(tqzCO_SetIPAddressW(system_, L"127.0.0.9"), 0u);
  }
  void TearDown() override {
    tqzCO_DeleteSystem(system_);
    std::setlocale(LC_ALL, "C");
  }
  unsigned long system_ = 0;
};

TEST_F(WideForms, EveryWideGetterAgreesWithItsPlainTwinWidenedByIconv) {
  for (const Getter& g : getters()) {
    SCOPED_TRACE(g.name);
    char narrow[256] = {};
    unsigned long narrowLength = sizeof narrow;
    ASSERT_EQ(g.plain(system_, narrow, &narrowLength), 0u);
    const std::wstring expected = widenByIconv(narrow);
    const unsigned long exact = static_cast<unsigned long>((expected.size() + 1) * 4);

    // Sizes 0, one character short and exact, each with guard bytes after it.
    for (unsigned long size : {0ul, exact - 4, exact}) {
      SCOPED_TRACE(size);
      // The buffer is 16 bytes longer than the text needs, and the fill value shows any write
      // beyond the size passed in.
      std::vector<unsigned char> bytes(exact + 16, 0xA5);
      unsigned long length = size;
      const unsigned int rc = g.wide(system_, reinterpret_cast<wchar_t*>(bytes.data()), &length);
      if (size < exact) {
        EXPECT_EQ(rc, 111u);
        // The need reported does not depend on how much was offered: size 0 and one character
        // short give the same value.
        EXPECT_EQ(length, exact);
      } else {
        ASSERT_EQ(rc, 0u);
        // The bytes are copied into real wide characters before comparing, with the terminator
        // included, so a missing one is noticed.
        std::wstring got(expected.size() + 1, L'?');
        std::memcpy(&got[0], bytes.data(), exact);
        EXPECT_EQ(got, expected + L'\0');
      }
      // GetIPAddressW writes its narrow twin's text into a buffer that then
      // turns out too small; nothing ever goes past the size.
      for (std::size_t i = size; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0xA5) << "written past " << size;
    }
    wchar_t any[64];
    unsigned long length = sizeof any;
    EXPECT_EQ(g.wide(system_, nullptr, &length), 4014u);
    EXPECT_EQ(g.wide(system_, any, nullptr), 4014u);
    // No object has this handle. Text and length are valid here, so the code can only come from
    // the handle.
    EXPECT_EQ(g.wide(system_ + 1000, any, &length), 4010u);
  }
}

TEST_F(WideForms, FourCharacterNameNeedsTwentyBytes) {
  unsigned long handle = 0;
  ASSERT_EQ(tqzCO_CreateSystemW(L"ABCD", &handle), 0u);
  wchar_t name[8];
  // 12 bytes hold three characters, but "ABCD" needs (4 + 1) * 4 = 20. The failed call leaves 20
  // in length, and the next call passes that on as its size.
  unsigned long length = 12;
  EXPECT_EQ(tqzCO_GetSystemNameW(handle, name, &length), 111u);
  EXPECT_EQ(length, 20u);
  EXPECT_EQ(tqzCO_GetSystemNameW(handle, name, &length), 0u);
  EXPECT_EQ(std::wstring(name), L"ABCD");
  tqzCO_DeleteSystem(handle);
}

TEST_F(WideForms, AddressTooSmallGivesFourTimesTheNarrowNeed) {
  char narrow[4];
  unsigned long narrowLength = sizeof narrow;
  ASSERT_EQ(tqzCO_GetIPAddress(system_, narrow, &narrowLength), 111u);
  wchar_t wide[4];
  unsigned long length = sizeof narrow;
  EXPECT_EQ(tqzCO_GetIPAddressW(system_, wide, &length), 111u);
  EXPECT_EQ(length, narrowLength * 4);
}

// The conversion of these three once took the ANSI code page as its flags
// and failed every call; they now reach their plain twins.
TEST_F(WideForms, AddressAndServerNameReachTheirPlainTwins) {
  for (const wchar_t* address : {L"10.20.30.40", L"192.168.0.1", L"127.0.0.1"}) {
    ASSERT_EQ(tqzCO_SetIPAddressW(system_, address), 0u);
    wchar_t back[64];
    unsigned long length = sizeof back;
    ASSERT_EQ(tqzCO_GetIPAddressW(system_, back, &length), 0u);
    EXPECT_EQ(std::wstring(back), address);
    char narrow[64];
    unsigned long narrowLength = sizeof narrow;
    ASSERT_EQ(tqzCO_GetIPAddress(system_, narrow, &narrowLength), 0u);
    EXPECT_EQ(widenByIconv(narrow), address);
  }
  // Only agreement between the two forms is required, so the test does not fix which code a bad
  // address gives.
  EXPECT_EQ(tqzCO_SetIPAddressW(system_, L"not an address"), tqzCO_SetIPAddress(system_, "not an address"));

  // A loopback listener that accepts one connection.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  // The port stays 0, which lets the system choose a free one; getsockname below reads it back for
  // the connect call.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t size = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  std::atomic<bool> accepted{false};
  std::thread peer([&] {
    const int s = accept(listener, nullptr, nullptr);
    // accept fails when the listener is shut down after a failed connect, and the thread then ends
    // with accepted still false.
    if (s < 0) return;
    accepted = true;
    close(s);
  });
  unsigned long handle = 0;
  ASSERT_EQ(tqzCO_CreateSystemW(L"127.0.0.1", &handle), 0u);
  ASSERT_EQ(tqzCO_SetValidateMode(handle, 101), 0u);
  ASSERT_EQ(tqzCO_SetConnectTimeout(handle, 10), 0u);
  const unsigned int connected = tqzCO_ConnectTCPW(handle, L"raw", ntohs(address.sin_port));
  EXPECT_EQ(connected, 0u);
  const unsigned long server = tqzCO_GetSrvHandle(handle, 0);
  EXPECT_NE(server, 0u);
  tqzCO_ReleaseSrvHandle(handle, server);
  tqzCO_DeleteSystem(handle);
  // A made connection waits in the backlog until the peer takes it.
  if (connected != 0) shutdown(listener, SHUT_RDWR);
  peer.join();
  close(listener);
  EXPECT_TRUE(accepted);
}

TEST_F(WideForms, PasswordOnlyForAValidatedObjectAndWithinItsSize) {
  ASSERT_EQ(tqzCO_SetPasswordW(system_, L"S\u00e9CRET"), 0u);
  wchar_t user[TQZCO_USERID_SIZE + 4];
  wchar_t password[TQZCO_PASSWORD_CHARS + 4];
  // The fill shows how much is written: only the first character may change, to the terminator.
  std::wmemset(password, L'X', TQZCO_PASSWORD_CHARS + 4);
  EXPECT_EQ(tqzCO_GetUserIDPasswordW(system_, user, password), 8022u);
  // The user ID is delivered even though the call returns an error for the password.
  EXPECT_EQ(std::wstring(user), L"QUSER");
  EXPECT_EQ(password[0], L'\0') << "no password before the host accepted it";
  EXPECT_EQ(password[1], L'X');
  // Null for both outputs gives the same code as real buffers, not the null-pointer code.
  EXPECT_EQ(tqzCO_GetUserIDPasswordW(system_, nullptr, nullptr), 8022u);
  EXPECT_EQ(tqzCO_GetUserIDPasswordW(system_ + 1000, user, password), 4010u);

  // Exactly the declared size with no spare room, unlike the buffers above.
  wchar_t defaultUser[TQZCO_USERID_SIZE];
  EXPECT_EQ(tqzCO_SetDefaultUserIDW(system_, L"DEFUSR"), 0u);
  EXPECT_EQ(tqzCO_GetDefaultUserIDW(system_, defaultUser), 0u);
  char narrowDefault[TQZCO_USERID_SIZE];
  EXPECT_EQ(tqzCO_GetDefaultUserID(system_, narrowDefault), 0u);
  EXPECT_EQ(std::wstring(defaultUser), widenByIconv(narrowDefault));
  EXPECT_EQ(tqzCO_GetDefaultUserIDW(system_, nullptr), 4014u);
  EXPECT_EQ(tqzCO_SetDescriptionW(system_, nullptr), 4014u);
}

TEST_F(WideForms, CreateLikeCopiesUnderTheWideNameAsThePlainTwinDoes) {
  unsigned long wideCopy = 0, plainCopy = 0;
  ASSERT_EQ(tqzCO_CreateSystemLikeW(system_, L"N\u00e9W", &wideCopy), 0u);
  ASSERT_EQ(tqzCO_CreateSystemLike(system_, "N\xc3\xa9W", &plainCopy), 0u);
  for (const Getter& g : getters()) {
    SCOPED_TRACE(g.name);
    char narrow[256] = {};
    unsigned long narrowLength = sizeof narrow;
    const unsigned int plainRc = g.plain(plainCopy, narrow, &narrowLength);
    wchar_t wide[64] = {};
    unsigned long length = sizeof wide;
    // The codes are compared first, so a getter that fails on a copy passes only if both forms
    // fail alike; the texts are compared only after success.
    EXPECT_EQ(g.wide(wideCopy, wide, &length), plainRc);
    if (plainRc == 0) {
      EXPECT_EQ(std::wstring(wide), widenByIconv(narrow));
    }
  }
  // TearDown deletes only system_, so the copies have to be released here.
  tqzCO_DeleteSystem(wideCopy);
  tqzCO_DeleteSystem(plainCopy);
  EXPECT_EQ(tqzCO_CreateSystemLikeW(system_, L"X", nullptr), 4014u);
  EXPECT_EQ(tqzCO_CreateSystemW(L"X", nullptr), 4014u);
}

}  // namespace
