// The system record: a system object's name, user, modes and connection
// settings in one fixed buffer of the caller's (storeMe), and a new object
// made from such a buffer (extractLike), so that a caller can copy a system
// within the process.
//
// The buffer is in the machine's byte order; wide text is in 4-byte
// characters with a terminator. A record comes back from a caller's memory,
// so nothing in it is trusted: every text is cut to its field and
// terminated, every character must be a Unicode scalar value, and every
// value passes the setter that a caller would use. Pointers of the parameter
// block are never written: their slots stay zero.
#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>

#include "base/trace/PiSvTrcData.hpp"
#include "platform/return_codes.hpp"
#include "platform/secret_wipe.hpp"
#include "system/PiCoSystem.hpp"

namespace {

// Copies a system object into a flat record and builds a new object from one. Both directions
// share the offsets in namespace field: storeMe zeroes the buffer and fills it through the put
// helpers, and extractLike reads it back through the get helpers. extractLike checks the texts
// before it creates an object, then applies the values that differ one by one, with Outcome
// deciding after each setter whether to go on. The order of these steps matters, as the validated
// state has to come last.
PiSvTrcData& trace() { return dTraceCO3; }

// Offsets and sizes (bytes) of the record's fields.
namespace field {
// Sizes are in bytes and include the terminator: at 4 bytes a character, 1024 holds a name of 255
// characters and 44 a user ID of 10. Each field starts where the one before ends, as in 1024 +
// 1028 = 2052. Moving one breaks records already written.
constexpr std::size_t kSystemName = 0, kSystemNameSize = 1024;
constexpr std::size_t kDescription = 1024, kDescriptionSize = 1028;
constexpr std::size_t kUserID = 2052, kUserIDSize = 44;
constexpr std::size_t kDefaultUserID = 2096, kDefaultUserIDSize = 44;
constexpr std::size_t kPassword = 2140, kPasswordSize = 2068;
constexpr std::size_t kValidated = 4208;
constexpr std::size_t kPasswordSet = 4212;
constexpr std::size_t kResourceSignon = 4216;
// The sign-on flag before this ends at 4220; the 4 bytes between keep the 64-bit values on
// multiples of 8.
constexpr std::size_t kPromptMode = 4224;
constexpr std::size_t kDefaultUserMode = 4232;
constexpr std::size_t kValidateMode = 4240;
constexpr std::size_t kPersistenceMode = 4248;
constexpr std::size_t kUserIDOrigin = 4256;
// The parameter block's copy.
constexpr std::size_t kIPLookupMode = 4264;
constexpr std::size_t kPortLookupMode = 4272;
constexpr std::size_t kSecureSockets = 4280;
constexpr std::size_t kAddrOverride = 4284, kAddrOverrideSize = 48;
// The address field ends at 4284 + 48 = 4332. The bytes from there to 4360 belong to no field and
// stay zero.
constexpr std::size_t kTimeout = 4360;
constexpr std::size_t kTracePrefix = 4384, kTracePrefixSize = 12;
constexpr std::size_t kObjectID = 4396;
}  // namespace field

// The security object's scrambled password, as wide characters.
constexpr std::size_t kPasswordChars = PiSySecurity::kPasswordField / sizeof(wchar_t);
static_assert(kPasswordChars * sizeof(wchar_t) == PiSySecurity::kPasswordField, "whole characters");
static_assert(PiSySecurity::kPasswordField <= field::kPasswordSize, "the scrambled password fits its field");
// The last field ends at 4396 + 4 = 4400, so the size check in storeMe covers every put only while
// kRecordSize is at least that.
static_assert(field::kObjectID + 4 <= PiCoSystem::kRecordSize, "the record holds every field");

// Cuts a long text without an error: a field of 44 bytes has room for 44 / 4 - 1 = 10 characters,
// so 14 become 10. The terminator is never written, so the buffer must have been zeroed before. A
// null text leaves the field empty.
void putText(unsigned char* record, std::size_t offset, std::size_t fieldBytes, const wchar_t* text) {
  if (text == nullptr) return;
  const std::size_t room = fieldBytes / sizeof(wchar_t) - 1;  // the terminator stays zero
  std::size_t length = std::wcslen(text);
  if (length > room) length = room;
  std::memcpy(record + offset, text, length * sizeof(wchar_t));
}

// The put and get helpers use memcpy because a caller's byte buffer need not be aligned for these
// types.
void put32(unsigned char* record, std::size_t offset, std::int32_t value) {
  std::memcpy(record + offset, &value, sizeof value);
}

void put64(unsigned char* record, std::size_t offset, std::uint64_t value) {
  std::memcpy(record + offset, &value, sizeof value);
}

std::int32_t get32(const unsigned char* record, std::size_t offset) {
  std::int32_t value = 0;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}

std::uint64_t get64(const unsigned char* record, std::size_t offset) {
  std::uint64_t value = 0;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}

bool isScalarValue(wchar_t c) {
  // Going through an unsigned type turns a negative wchar_t into a number above 0x10FFFF, so it is
  // refused too. The range 0xD800 to 0xDFFF holds the surrogates, which are no characters on their
  // own.
  const auto value = static_cast<std::uint32_t>(c);
  return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

// The text of a field up to its terminator, or up to the field's last
// character when the record holds none there. False when a character is no
// Unicode scalar value.
bool getText(const unsigned char* record, std::size_t offset, std::size_t fieldBytes, std::wstring& text) {
  text.clear();
  // One character less than the field holds, matching putText: a 44-byte field with 11 characters
  // and no terminator yields the first 10.
  const std::size_t room = fieldBytes / sizeof(wchar_t) - 1;
  for (std::size_t i = 0; i < room; ++i) {
    wchar_t c = 0;
    std::memcpy(&c, record + offset + i * sizeof(wchar_t), sizeof c);
    if (c == L'\0') break;
    // On this return text holds the characters read so far, so a caller must not use it after
    // false.
    if (!isScalarValue(c)) return false;
    text.push_back(c);
  }
  return true;
}

// Collects the outcome of the settings applied to a new object: a mandated
// setting is left out (8408 at the end), any other refusal ends it.
class Outcome {
 public:
  // Keeps the pointer, not a copy, so the object that owns the prefix has to outlive the calls to
  // apply.
  explicit Outcome(const char* tracePrefix) : tracePrefix_(tracePrefix) {}
  // False when the extraction has to stop.
  bool apply(unsigned int rc, const char* what) {
    if (rc == 0) return true;
    // A mandate already fixes this value in the new object, so the copy goes on without it and is
    // only marked as incomplete.
    if (rc == tqz::rc::kSettingMandated) {
      trace() << tracePrefix_ << " : extractLike(): mandated, not copied: " << what << std::endl;
      leftOut_ = true;
      return true;
    }
    trace() << tracePrefix_ << " : extractLike(): failed to set " << what << ", rc=" << rc << std::endl;
    failed_ = true;
    return false;
  }
  bool failed() const { return failed_; }
  // Knows about left-out settings only; failed() has to be asked first.
  unsigned int result() const { return leftOut_ ? tqz::rc::kSettingsNotCopied : 0; }

 private:
  const char* tracePrefix_;
  bool leftOut_ = false;
  bool failed_ = false;
};

}  // namespace

// A call with a null buffer or too small a size stores the needed size and returns
// kBufferOverflow, so a caller can ask first and allocate then. On success the size is left as it
// was.
unsigned int PiCoSystem::storeMe(unsigned char* buffer, unsigned long* size) const {
  if (size == nullptr) return tqz::rc::kNullPointer;
  if (buffer == nullptr || *size < kRecordSize) {
    *size = kRecordSize;
    return tqz::rc::kBufferOverflow;
  }
  // Clears the whole length the caller gave, so that length must be the real one. The zeroes serve
  // as text terminators, fill the gaps between fields and stand for values that cannot be read
  // below.
  std::memset(buffer, 0, *size);
  putText(buffer, field::kSystemName, field::kSystemNameSize, getSystemNameW());
  putText(buffer, field::kDescription, field::kDescriptionSize, getDescriptionW());
  wchar_t user[PiSySecurity::kMaxUserID + 1] = {};
  if (getUserIDW(user) == 0) putText(buffer, field::kUserID, field::kUserIDSize, user);
  wchar_t defaultUser[PiSySecurity::kMaxUserID + 1] = {};
  if (getDefaultUserIDW(defaultUser) == 0) putText(buffer, field::kDefaultUserID, field::kDefaultUserIDSize, defaultUser);
  const int passwordSet = security_.isPasswordSet() != 0 ? 1 : 0;
  if (passwordSet != 0) {
    wchar_t scrambled[kPasswordChars] = {};
    // Clears the local copy of the scrambled password when the block is left, whether or not the
    // getter succeeded.
    tqz::platform::WipeOnExit wipe(scrambled, sizeof scrambled);
    if (security_.getEncodedPasswordW(scrambled) == 0)
      std::memcpy(buffer + field::kPassword, scrambled, sizeof scrambled);
  }
  put32(buffer, field::kValidated, isValidated());
  put32(buffer, field::kPasswordSet, passwordSet);
  put32(buffer, field::kResourceSignon, getResourceSignon());
  put64(buffer, field::kPromptMode, getPromptMode());
  put64(buffer, field::kDefaultUserMode, getDefaultUserMode());
  put64(buffer, field::kValidateMode, getValidateMode());
  put64(buffer, field::kPersistenceMode, getPersistenceMode());
  put64(buffer, field::kUserIDOrigin, getUserIDOrigin());
  put64(buffer, field::kIPLookupMode, parms_.ipAddressLookupMode);
  put64(buffer, field::kPortLookupMode, parms_.portLookupMode);
  put32(buffer, field::kSecureSockets, parms_.sslEnabled);
  // At most 47 of the 48 bytes are copied, so the last one stays zero and ends the text.
  std::memcpy(buffer + field::kAddrOverride, parms_.ipAddrOverride,
              std::min(sizeof parms_.ipAddrOverride, field::kAddrOverrideSize - 1));
  put64(buffer, field::kTimeout, parms_.timeout);
  // The prefix may fill its field without a terminator. extractLike reads neither it nor the
  // object ID; the new object has its own from createW.
  std::memcpy(buffer + field::kTracePrefix, parms_.tracePrefix,
              std::min(sizeof parms_.tracePrefix, field::kTracePrefixSize));
  put32(buffer, field::kObjectID, static_cast<std::int32_t>(parms_.objectID));
  trace() << parms_.tracePrefix << " : storeMe, record of " << kRecordSize << " bytes" << std::endl;
  return 0;
}

// There is no length parameter, so the caller must pass at least kRecordSize readable bytes. On
// success the caller owns the new object and has to release it.
unsigned int PiCoSystem::extractLike(const unsigned char* record, PiCoSystem** out) {
  if (record == nullptr || out == nullptr) return tqz::rc::kNullPointer;
  *out = nullptr;
  std::wstring name, description, user, defaultUser;
  // Done before createW, so a record with a bad text costs no object.
  if (!getText(record, field::kSystemName, field::kSystemNameSize, name) ||
      !getText(record, field::kDescription, field::kDescriptionSize, description) ||
      !getText(record, field::kUserID, field::kUserIDSize, user) ||
      !getText(record, field::kDefaultUserID, field::kDefaultUserIDSize, defaultUser)) {
    trace() << "SysObj  : extractLike(): the record holds a text that is no Unicode text" << std::endl;
    return tqz::rc::kInvalidParameter;
  }
  // The extra zero byte ends the address even when the record fills its field to the last byte.
  char addrOverride[SYSTEMPARMS::kAddrOverrideLength + 1] = {};
  std::memcpy(addrOverride, record + field::kAddrOverride, SYSTEMPARMS::kAddrOverrideLength);

  PiCoSystem* object = nullptr;
  unsigned int rc = createW(&object, name.c_str(), nullptr);
  if (rc != 0) return rc;
  PiCoSystem& copy = *object;
  Outcome outcome(copy.parms_.tracePrefix);
  // Skips a value that the new object already has. If secure sockets are mandated as 1 and the
  // record says 1, the setter is not called and the copy does not count as incomplete. After the
  // first failure the remaining steps do nothing.
  auto step = [&](bool differs, const char* what, auto set) {
    if (outcome.failed() || !differs) return;
    outcome.apply(set(), what);
  };

  wchar_t current[PiSySecurity::kMaxUserID + 1] = {};
  copy.getUserIDW(current);
  step(user != current, "user ID", [&] { return copy.setUserIDW(user.c_str()); });
  // Only a flag of exactly 1 brings the password over. It is set without a comparison, and an
  // object that is already validated refuses it, which makes the copy fail.
  if (get32(record, field::kPasswordSet) == 1) {
    step(true, "password", [&] {
      wchar_t scrambled[kPasswordChars] = {};
      tqz::platform::WipeOnExit wipe(scrambled, sizeof scrambled);
      std::memcpy(scrambled, record + field::kPassword, sizeof scrambled);
      if (copy.isValidated()) return tqz::rc::kSignedOnAlready;
      return copy.security_.setEncodedPasswordW(scrambled);
    });
  }
  const wchar_t* currentDescription = copy.getDescriptionW();
  step(description != (currentDescription != nullptr ? currentDescription : L""), "description",
       [&] { return copy.setDescriptionW(description.c_str()); });
  const int resourceSignon = get32(record, field::kResourceSignon);
  step(resourceSignon != copy.getResourceSignon(), "resource sign-on",
       [&] { return copy.setResourceSignon(resourceSignon); });
  const std::uint64_t prompt = get64(record, field::kPromptMode);
  step(prompt != copy.getPromptMode(), "prompt mode", [&] { return copy.setPromptMode(prompt); });
  const std::uint64_t validate = get64(record, field::kValidateMode);
  step(validate != copy.getValidateMode(), "validate mode", [&] { return copy.setValidateMode(validate); });
  wchar_t currentDefault[PiSySecurity::kMaxUserID + 1] = {};
  copy.getDefaultUserIDW(currentDefault);
  // Compared without regard to case, unlike the user ID above: USER1 and user1 count as equal here
  // and the setter is not called.
  step(wcscasecmp(defaultUser.c_str(), currentDefault) != 0, "default user ID",
       [&] { return copy.setDefaultUserIDW(defaultUser.c_str()); });
  const std::uint64_t defaultUserMode = get64(record, field::kDefaultUserMode);
  step(defaultUserMode != copy.getDefaultUserMode(), "default user mode",
       [&] { return copy.setDefaultUserMode(defaultUserMode); });
  const std::uint64_t persistence = get64(record, field::kPersistenceMode);
  step(persistence != copy.getPersistenceMode(), "persistence mode",
       [&] { return copy.setPersistenceMode(persistence); });
  const std::uint64_t origin = get64(record, field::kUserIDOrigin);
  step(origin != copy.getUserIDOrigin(), "user ID origin", [&] { return copy.setUserIDOrigin(origin); });
  const std::uint64_t portLookup = get64(record, field::kPortLookupMode);
  step(portLookup != copy.getPortLookupMode(), "port lookup mode",
       [&] { return copy.setPortLookupMode(portLookup); });
  // Any value other than 0 counts as 1, so the comparison with the getter works on 0 and 1 alone.
  const int secure = get32(record, field::kSecureSockets) != 0 ? 1 : 0;
  step(secure != copy.getUseSecureSockets(), "secure sockets", [&] { return copy.setUseSecureSockets(secure); });
  const std::uint64_t ipLookup = get64(record, field::kIPLookupMode);
  step(ipLookup != copy.getIPAddrLookupMode(), "IP address lookup mode",
       [&] { return copy.setIPAddrLookupMode(ipLookup); });
  const std::uint64_t timeout = get64(record, field::kTimeout);
  step(timeout != copy.getConnectTimeout(), "connect time-out",
       [&] { return copy.setConnectTimeout(static_cast<unsigned long>(timeout)); });
  // An empty override is no address to set: the new object keeps its own.
  step(addrOverride[0] != '\0' &&
           strncasecmp(addrOverride, copy.parms_.ipAddrOverride, SYSTEMPARMS::kAddrOverrideLength) != 0,
       "address override", [&] { return copy.setIPAddr(addrOverride); });
  const int validated = get32(record, field::kValidated) != 0 ? 1 : 0;
  // Comes last because the password step returns kSignedOnAlready for a validated object; setting
  // the state sooner would make that step fail.
  step(validated != copy.isValidated(), "validated state",
       [&] { return copy.security_.setValidateState(validated); });

  // The object is only partly filled, so it is released and *out stays null. The caller gets one
  // code for every refusal; the setter's own code is in the trace.
  if (outcome.failed()) {
    releaseObject(object);
    return tqz::rc::kInvalidParameter;
  }
  trace() << copy.parms_.tracePrefix << " : extractLike(): created from a record" << std::endl;
  *out = object;
  // A result of kSettingsNotCopied still comes with a usable object in *out, so a caller must not
  // take every code other than 0 for a failure, or the object is never released.
  return outcome.result();
}
