// The system record: what storeMe writes where, the object extractLike makes
// of it, and records that come back damaged or hostile from a caller's memory
// (each field cut to its size, every value through its setter's checks).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/service/PiSvMessage.hpp"
#include "platform/return_codes.hpp"
#include "support/message_files.hpp"
#include "system/PiCoSystem.hpp"

namespace {

// The record's layout, written down here on its own.
constexpr std::size_t kRecord = 4408;
// Wide text takes four bytes a character, terminator included, so the gaps between offsets give
// the room: 1024 bytes hold a name of 255 characters, 1028 a description of 256, and 44 a user ID
// of 10. The password field runs for 2068 bytes, up to kValidated.
constexpr std::size_t kName = 0, kDescription = 1024, kUser = 2052, kDefaultUser = 2096, kPassword = 2140;
constexpr std::size_t kValidated = 4208, kPasswordSet = 4212, kResource = 4216, kZero = 4220;
// The mode fields from here to kPortLookup are eight bytes wide and go through u64At and put64, as
// kTimeout does; the fields on the line above and kSecure are four bytes wide.
constexpr std::size_t kPrompt = 4224, kDefaultUserMode = 4232, kValidate = 4240, kPersistence = 4248,
                      kOrigin = 4256;
constexpr std::size_t kIPLookup = 4264, kPortLookup = 4272, kSecure = 4280, kOverride = 4284, kTimeout = 4360;

using Record = std::vector<unsigned char>;

// Reads up to a zero character or the end of the record, not the end of the field, so text without
// a terminator would run on into the next field and fail the comparison.
std::wstring wideAt(const Record& r, std::size_t offset) {
  std::wstring text;
  for (std::size_t at = offset; at + 4 <= r.size(); at += 4) {
    std::int32_t c;
    std::memcpy(&c, &r[at], 4);
    if (c == 0) break;
    text.push_back(static_cast<wchar_t>(c));
  }
  return text;
}

// Repeats one character and adds no terminator, which lets a case fill a field to the brim: 256
// characters at kName cover 1024 bytes, right up to kDescription.
void putWide(Record& r, std::size_t offset, std::size_t count, std::int32_t c) {
  for (std::size_t i = 0; i < count; ++i) std::memcpy(&r[offset + 4 * i], &c, 4);
}

std::int32_t i32At(const Record& r, std::size_t offset) {
  std::int32_t v;
  std::memcpy(&v, &r[offset], 4);
  return v;
}

std::uint64_t u64At(const Record& r, std::size_t offset) {
  std::uint64_t v;
  std::memcpy(&v, &r[offset], 8);
  return v;
}

void put32(Record& r, std::size_t offset, std::int32_t v) { std::memcpy(&r[offset], &v, 4); }
void put64(Record& r, std::size_t offset, std::uint64_t v) { std::memcpy(&r[offset], &v, 8); }

// The range is half open: the byte at `to` is not looked at.
bool allZero(const Record& r, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i)
    if (r[i] != 0) return false;
  return true;
}

// Asks for the object at position 1, 2, 3 and so on until getObject refuses; the number of
// successes is the count. Each object is given back at once, so that counting leaves no use of it
// behind.
std::size_t registered() {
  std::size_t count = 0;
  for (;;) {
    PiCoSystem* object = nullptr;
    if (PiCoSystem::getObject(static_cast<const char*>(nullptr), &object, 0, count + 1) != 0) return count;
    PiCoSystem::releaseObject(object);
    ++count;
  }
}

// Gives an object back through releaseObject when its holder goes out of scope, also when a failed
// ASSERT leaves the test early.
struct Release {
  void operator()(PiCoSystem* object) const { PiCoSystem::releaseObject(object); }
};
using Held = std::unique_ptr<PiCoSystem, Release>;

class SystemRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    tqztest::installMessageFiles();
    PiSvMessage::clearMessageList();
    PiCoSystem* object = nullptr;
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use `source`
    // without a null check. The name is given in lower case and expected back as RECHOST.
    ASSERT_EQ(PiCoSystem::create(&object, "rechost", nullptr), 0u);
    source.reset(object);
  }

  // A source with a value in every field.
  void fill() {
    // An ASSERT in a helper leaves only the helper. The calling test is marked as failed but still
    // runs on with a partly filled source.
    ASSERT_EQ(source->setUserID("alice"), 0u);
    ASSERT_EQ(source->setPassword("Pass w0rd"), 0u);
    ASSERT_EQ(source->setDescriptionW(L"the record's system"), 0u);
    ASSERT_EQ(source->setDefaultUserIDW(L"dflt"), 0u);
    ASSERT_EQ(source->setValidateMode(1), 0u);
    ASSERT_EQ(source->setDefaultUserMode(2), 0u);
    ASSERT_EQ(source->setPersistenceMode(1), 0u);
    ASSERT_EQ(source->setPortLookupMode(1), 0u);
    ASSERT_EQ(source->setUseSecureSockets(1), 0u);
    ASSERT_EQ(source->setIPAddr("10.1.2.3"), 0u);
    ASSERT_EQ(source->setConnectTimeout(77), 0u);
    ASSERT_EQ(source->setResourceSignon(3), 0u);
  }

  // The buffer has exactly the record's size, so a write past it would leave the allocation. The
  // check is an EXPECT because ASSERT needs a function that returns void.
  Record store() {
    Record r(kRecord);
    unsigned long size = kRecord;
    EXPECT_EQ(source->storeMe(r.data(), &size), 0u);
    return r;
  }

  Held source;
};

TEST_F(SystemRecord, StoreNeedsRoomForTheWholeRecordAndZeroesTheRest) {
  // The buffer is 592 bytes longer than the record and starts as 0xAA, so both an untouched byte
  // and a zeroed tail can be told from what was there before.
  Record r(5000, 0xAA);
  EXPECT_EQ(source->storeMe(r.data(), nullptr), tqz::rc::kNullPointer);
  unsigned long size = 100;
  EXPECT_EQ(source->storeMe(r.data(), &size), tqz::rc::kBufferOverflow);
  EXPECT_EQ(size, kRecord);
  size = 5000;
  // A null buffer is answered like one that is too small, even with a size of 5000, and the size
  // comes back as 4408: a caller can ask for the room needed this way. A null size pointer gets
  // kNullPointer instead.
  EXPECT_EQ(source->storeMe(nullptr, &size), tqz::rc::kBufferOverflow);
  EXPECT_EQ(size, kRecord);
  EXPECT_EQ(r[0], 0xAA);  // nothing written by a refused call
  size = 5000;
  ASSERT_EQ(source->storeMe(r.data(), &size), 0u);
  // On success the size stays as the caller gave it; it is not lowered to 4408.
  EXPECT_EQ(size, 5000u);
  EXPECT_TRUE(allZero(r, kRecord, r.size()));
}

TEST_F(SystemRecord, StoreWritesEachSettingAtItsOffsetAndNoPointers) {
  fill();
  const Record r = store();
  EXPECT_EQ(wideAt(r, kName), L"RECHOST");
  EXPECT_EQ(wideAt(r, kDescription), L"the record's system");
  wchar_t user[16] = {};
  // Compared twice: with the getter's answer, so record and object agree, and with the literal,
  // which pins the change to upper case.
  source->getUserIDW(user);
  EXPECT_EQ(wideAt(r, kUser), user);
  EXPECT_EQ(wideAt(r, kUser), L"ALICE");
  source->getDefaultUserIDW(user);
  EXPECT_EQ(wideAt(r, kDefaultUser), user);
  EXPECT_EQ(i32At(r, kValidated), 0);
  EXPECT_EQ(i32At(r, kPasswordSet), 1);
  EXPECT_EQ(i32At(r, kResource), 3);
  EXPECT_EQ(i32At(r, kZero), 0);
  EXPECT_EQ(u64At(r, kPrompt), 2u);  // every prompt mode is stored as "never"
  EXPECT_EQ(u64At(r, kDefaultUserMode), 2u);
  EXPECT_EQ(u64At(r, kValidate), 1u);
  EXPECT_EQ(u64At(r, kPersistence), 1u);
  EXPECT_EQ(u64At(r, kOrigin), 8u);  // set through the interface
  // fill() never sets this mode itself; 4 is what the record holds after setIPAddr.
  EXPECT_EQ(u64At(r, kIPLookup), 4u);
  EXPECT_EQ(u64At(r, kPortLookup), 1u);
  EXPECT_EQ(i32At(r, kSecure), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[kOverride])), "10.1.2.3");
  EXPECT_EQ(u64At(r, kTimeout), 77u);
  // The parameter block's pointers (call-back, security, configuration,
  // system names) are not copied out.
  EXPECT_TRUE(allZero(r, 4336, kTimeout));
  EXPECT_TRUE(allZero(r, 4368, 4384));
  // The password is there, scrambled: not as its wide characters.
  EXPECT_FALSE(allZero(r, kPassword, kPassword + 1028));
  // The nine characters are searched for as 36 raw bytes at any byte position in the field.
  // std::search returns `last` when it finds nothing, so equality with `last` means the clear text
  // is absent.
  const std::wstring clear = L"Pass w0rd";
  const auto* first = &r[kPassword];
  const auto* last = first + 2068;
  EXPECT_EQ(std::search(first, last, reinterpret_cast<const unsigned char*>(clear.data()),
                        reinterpret_cast<const unsigned char*>(clear.data() + clear.size())),
            last);
}

TEST_F(SystemRecord, ExtractLikeMakesANewRegisteredObjectWithTheSameSettings) {
  fill();
  const Record r = store();
  // Counted before the call, so that a rise of exactly one shows that the new object was
  // registered and nothing else was.
  const std::size_t before = registered();
  PiCoSystem* made = nullptr;
  ASSERT_EQ(PiCoSystem::extractLike(r.data(), &made), 0u);
  Held copy(made);
  EXPECT_EQ(registered(), before + 1);
  EXPECT_NE(copy.get(), source.get());
  EXPECT_NE(copy->handle(), source->handle());
  EXPECT_STREQ(copy->getSystemName(), "RECHOST");
  EXPECT_STREQ(copy->getDescription(), "the record's system");
  // One buffer serves the user ID, the password and the address in turn; each getter overwrites
  // the text before it.
  char text[1100] = {};
  copy->getUserID(text);
  EXPECT_STREQ(text, "ALICE");
  // The clear password comes back from the copy, although the record holds it only scrambled:
  // extractLike must undo what storeMe did.
  copy->getPassword(text);
  EXPECT_STREQ(text, "Pass w0rd");
  wchar_t a[16] = {}, b[16] = {};
  copy->getDefaultUserIDW(a);
  source->getDefaultUserIDW(b);
  EXPECT_STREQ(a, b);
  EXPECT_EQ(copy->getValidateMode(), 1u);
  EXPECT_EQ(copy->getDefaultUserMode(), 2u);
  EXPECT_EQ(copy->getPersistenceMode(), 1u);
  EXPECT_EQ(copy->getUserIDOrigin(), 8u);
  EXPECT_EQ(copy->getPortLookupMode(), 1u);
  EXPECT_EQ(copy->getUseSecureSockets(), 1);
  EXPECT_EQ(copy->getIPAddrLookupMode(), 4u);
  ASSERT_EQ(copy->getIPAddr(text), 0u);
  EXPECT_STREQ(text, "10.1.2.3");
  EXPECT_EQ(copy->getConnectTimeout(), 77u);
  EXPECT_EQ(copy->getResourceSignon(), 3);
  EXPECT_EQ(copy->isValidated(), 0);
  // `made` is just an argument here. `copy` already owns the object through its own pointer, so
  // these refused calls cannot affect its release.
  EXPECT_EQ(PiCoSystem::extractLike(nullptr, &made), tqz::rc::kNullPointer);
  EXPECT_EQ(PiCoSystem::extractLike(r.data(), nullptr), tqz::rc::kNullPointer);
}

TEST_F(SystemRecord, ValidatedStateComesLastAndFreezesTheCopy) {
  Record r = store();
  // An object that is validated refuses setUserID, as the last check shows. If extractLike took
  // over this state before the other fields, its own setters would be refused in the same way.
  put32(r, kValidated, 1);
  PiCoSystem* made = nullptr;
  ASSERT_EQ(PiCoSystem::extractLike(r.data(), &made), 0u);
  Held copy(made);
  EXPECT_EQ(copy->isValidated(), 1);
  EXPECT_EQ(copy->setUserID("other"), tqz::rc::kSignedOnAlready);
}

TEST_F(SystemRecord, DamagedOrHostileRecordsAreBoundedOrRefused) {
  fill();
  // Every case starts from a copy of this full record and damages one field, so a refusal can be
  // traced to that field alone.
  const Record good = store();
  struct Case {
    const char* what;
    std::function<void(Record&)> damage;
    unsigned int rc;
    std::function<void(PiCoSystem&)> check;  // when made
  };
  // Three outcomes are expected. Overlong text, a huge time-out and odd flags are brought into
  // range with code 0; bad characters, modes and addresses give 87; a name of valid characters
  // that is no system name gives kBadSystemName. Values such as 1ull << 40 and 0x100 have zero low
  // bits, so a reader that narrowed them too early would take them for 0.
  const Case cases[] = {
      {"system name without terminator is cut to 255 characters", [](Record& r) { putWide(r, kName, 256, 'A'); }, 0,
       [](PiCoSystem& s) { EXPECT_EQ(std::strlen(s.getSystemName()), 255u); }},
      {"description without terminator is cut to 256 characters",
       [](Record& r) { putWide(r, kDescription, 257, 'd'); }, 0,
       [](PiCoSystem& s) { EXPECT_EQ(std::wcslen(s.getDescriptionW()), 256u); }},
      {"user ID without terminator is cut to 10 characters", [](Record& r) { putWide(r, kUser, 11, 'U'); }, 0,
       [](PiCoSystem& s) {
         // Eleven characters fill all 44 bytes from 2052 to 2096, where the default user ID
         // begins. Ten must come out, with nothing of the neighbour behind them.
         char user[32] = {};
         s.getUserID(user);
         EXPECT_STREQ(user, "UUUUUUUUUU");
       }},
      {"default user ID without terminator is cut to 10 characters",
       [](Record& r) { putWide(r, kDefaultUser, 11, 'D'); }, 0,
       [](PiCoSystem& s) {
         wchar_t user[32] = {};
         s.getDefaultUserIDW(user);
         EXPECT_EQ(std::wcslen(user), 10u);
       }},
      {"surrogate in the system name", [](Record& r) { putWide(r, kName + 4, 1, 0xD800); }, 87, nullptr},
      {"character past Unicode in the description", [](Record& r) { putWide(r, kDescription, 1, 0x110000); }, 87,
       nullptr},
      {"negative character in the user ID", [](Record& r) { putWide(r, kUser, 1, -1); }, 87, nullptr},
      {"empty system name", [](Record& r) { putWide(r, kName, 1, 0); }, tqz::rc::kBadSystemName, nullptr},
      {"system name with a blank", [](Record& r) { putWide(r, kName + 4, 1, ' '); }, tqz::rc::kBadSystemName,
       nullptr},
      {"prompt mode out of range", [](Record& r) { put64(r, kPrompt, 7); }, 87, nullptr},
      {"validate mode out of range", [](Record& r) { put64(r, kValidate, 5); }, 87, nullptr},
      {"default user mode out of range", [](Record& r) { put64(r, kDefaultUserMode, 1ull << 40); }, 87, nullptr},
      {"persistence mode out of range", [](Record& r) { put64(r, kPersistence, 9); }, 87, nullptr},
      {"user ID origin out of range", [](Record& r) { put64(r, kOrigin, 5); }, 87, nullptr},
      {"port lookup mode out of range", [](Record& r) { put64(r, kPortLookup, 3); }, 87, nullptr},
      {"IP lookup mode out of range", [](Record& r) { put64(r, kIPLookup, 6); }, 87, nullptr},
      {"address override without terminator", [](Record& r) { std::memset(&r[kOverride], '1', 48); }, 87,
       nullptr},
      {"address override that is no address", [](Record& r) { std::strcpy(reinterpret_cast<char*>(&r[kOverride]), "a.b"); },
       87, nullptr},
      {"huge connect time-out is clamped", [](Record& r) { put64(r, kTimeout, 1ull << 40); }, 0,
       [](PiCoSystem& s) { EXPECT_EQ(s.getConnectTimeout(), 3600u); }},
      {"any non-zero secure-sockets value means on", [](Record& r) { put32(r, kSecure, 0x100); }, 0,
       [](PiCoSystem& s) { EXPECT_EQ(s.getUseSecureSockets(), 1); }},
      {"any non-zero validated state means validated", [](Record& r) { put32(r, kValidated, -7); }, 0,
       [](PiCoSystem& s) { EXPECT_EQ(s.isValidated(), 1); }},
      {"password flag other than 1 brings no password", [](Record& r) { put32(r, kPasswordSet, 2); }, 0,
       [](PiCoSystem& s) { EXPECT_EQ(s.security().isPasswordSet(), 0); }},
      {"scrambled password of noise reads back as at most 256 characters",
       [](Record& r) { std::memset(&r[kPassword], 0x5A, 2068); }, 0,
       [](PiCoSystem& s) {
         // Room for 256 characters and a terminator, then 16 guard cells. Index 257 is the first
         // that getPasswordW must leave alone, and a changed '#' there shows a write past the
         // limit.
         std::vector<wchar_t> password(257 + 16, L'#');
         ASSERT_EQ(s.getPasswordW(password.data()), 0u);
         EXPECT_LE(std::wcslen(password.data()), 256u);
         for (std::size_t i = 257; i < password.size(); ++i) EXPECT_EQ(password[i], L'#');
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Record r = good;  // exactly the record's size: a read past it is caught
    c.damage(r);
    // Taken anew for each case, since a refused record must leave the count where it was and a
    // successful one is released at the end of its round.
    const std::size_t before = registered();
    PiCoSystem* made = nullptr;
    const unsigned int rc = PiCoSystem::extractLike(r.data(), &made);
    EXPECT_EQ(rc, c.rc);
    if (rc != 0) {
      EXPECT_EQ(made, nullptr);
      EXPECT_EQ(registered(), before);  // nothing half made is left behind
      continue;
    }
    // Fatal, because the check below dereferences the object.
    ASSERT_NE(made, nullptr);
    Held copy(made);
    // Cases that expect a refusal carry a null check; this test keeps an unexpected success from
    // calling an empty function.
    if (c.check) c.check(*copy);
  }
}

}  // namespace
