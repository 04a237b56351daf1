// No freed memory keeps a password: while a connection is made through each
// text form of SQLDriverConnect (with an out buffer, with none), then
// disconnected and freed, the allocator's free hook looks into every block
// given back for the password in any of the encodings the driver uses.
#include <atomic>
#include <cstring>
#include <string>

#include "connect_fixture.hpp"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TQZ_TEST_FREE_HOOKS 1
#include <sanitizer/allocator_interface.h>
#endif
#endif

namespace connecttest {
namespace {

#ifdef TQZ_TEST_FREE_HOOKS
constexpr char kSecret[] = "Zq7pw5Xk";
constexpr std::size_t kSecretLength = sizeof kSecret - 1;
std::atomic<bool> watching{false};
std::atomic<int> blocksWithSecret{0};
std::atomic<std::size_t> lastSize{0};

// The password in one byte, two bytes and four bytes a character.
struct Needles {
  unsigned char narrow[kSecretLength];
  char16_t utf16[kSecretLength];
  char32_t utf32[kSecretLength];
  Needles() {
    for (std::size_t i = 0; i < kSecretLength; ++i) {
      narrow[i] = static_cast<unsigned char>(kSecret[i]);
      utf16[i] = static_cast<char16_t>(kSecret[i]);
      utf32[i] = static_cast<char32_t>(kSecret[i]);
    }
  }
};
const Needles needles;

void onMalloc(const volatile void*, std::size_t) {}

void onFree(const volatile void* block) {
  if (!watching.load(std::memory_order_relaxed) || block == nullptr) return;
  const void* p = const_cast<const void*>(block);
  const std::size_t size = __sanitizer_get_allocated_size(p);
  if (memmem(p, size, needles.narrow, sizeof needles.narrow) != nullptr ||
      memmem(p, size, needles.utf16, sizeof needles.utf16) != nullptr ||
      memmem(p, size, needles.utf32, sizeof needles.utf32) != nullptr) {
    blocksWithSecret.fetch_add(1);
    lastSize.store(size);
  }
}

const bool hooked = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
#endif

enum class Form { Narrow, Utf16, Wide };

TEST_F(ConnectTest, NoFreedBlockHoldsThePasswordAfterConnectDisconnectAndFree) {
#ifndef TQZ_TEST_FREE_HOOKS
  GTEST_SKIP() << "the free hook needs the address sanitizer's allocator";
#else
  ASSERT_TRUE(hooked);
  security(2, kSecret);
  const std::string text = "SYSTEM=" + host.address() + ";UID=" + kUser + ";PWD=" + kSecret + ";";
  // The application's own texts live on the stack, out of the hook's sight.
  char narrowIn[256] = {};
  SQLWCHAR utf16In[256] = {};
  wchar_t wideIn[256] = {};
  ASSERT_LT(text.size(), sizeof narrowIn);
  for (std::size_t i = 0; i < text.size(); ++i) {
    narrowIn[i] = text[i];
    utf16In[i] = static_cast<SQLWCHAR>(text[i]);
    wideIn[i] = static_cast<wchar_t>(text[i]);
  }
  for (Form form : {Form::Narrow, Form::Utf16, Form::Wide}) {
    for (bool withOut : {true, false}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(form)) + (withOut ? " with an out buffer" : " without"));
      char narrowOut[512] = {};
      SQLWCHAR utf16Out[512] = {};
      wchar_t wideOut[512] = {};
      SQLSMALLINT length = 0;
      blocksWithSecret = 0;
      watching = true;
      SQLHDBC h = SQL_NULL_HANDLE;
      ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env, &h), SQL_SUCCESS);
      SQLRETURN rc = SQL_ERROR;
      switch (form) {
        case Form::Narrow:
          rc = odbcapi::SQLDriverConnect(h, nullptr, reinterpret_cast<SQLCHAR*>(narrowIn), SQL_NTS,
                                         withOut ? reinterpret_cast<SQLCHAR*>(narrowOut) : nullptr,
                                         withOut ? sizeof narrowOut : 0, withOut ? &length : nullptr,
                                         SQL_DRIVER_NOPROMPT);
          break;
        case Form::Utf16:
          rc = odbcapi::SQLDriverConnectW(h, nullptr, utf16In, SQL_NTS, withOut ? utf16Out : nullptr,
                                          withOut ? 512 : 0, withOut ? &length : nullptr, SQL_DRIVER_NOPROMPT);
          break;
        case Form::Wide:
          rc = odbcapi::cow_SQLDriverConnect(h, nullptr, wideIn, SQL_NTS, withOut ? wideOut : nullptr,
                                             withOut ? 512 : 0, withOut ? &length : nullptr, SQL_DRIVER_NOPROMPT);
          break;
      }
      EXPECT_EQ(rc, SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, h);
      EXPECT_EQ(odbcapi::SQLDisconnect(h), SQL_SUCCESS);
      EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, h), SQL_SUCCESS);
      watching = false;
      EXPECT_EQ(blocksWithSecret.load(), 0) << "last such block: " << lastSize.load() << " bytes";
      if (withOut) {
        EXPECT_EQ(length, static_cast<SQLSMALLINT>(text.size()));
      }
    }
  }
#endif
}

}  // namespace
}  // namespace connecttest
