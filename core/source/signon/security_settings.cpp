// The settings of a security object: system name, user IDs, the scrambled
// password, the modes and the host values.
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "base/trace/PiSvTrcData.hpp"
#include "base/util/PiNlString.hpp"
#include "platform/return_codes.hpp"
#include "platform/secret_wipe.hpp"
#include "security/password_convert.hpp"
#include "security/tqzSY_scramble.hpp"
#include "signon/PiSySecurity.hpp"

namespace {

// Holds the settings that a sign-on works from and checks most of them before they are stored.
// User IDs and system names are folded to upper case and kept in wide and narrow form, and the two
// forms must change together. Changes of system, user ID or password advance
// credentialGeneration_, by which the start-server flow sees that the credentials it sent are no
// longer the held ones. The password is kept scrambled, and passwordText is the one place here
// that decodes it for the getters and the sign-on.
bool validSystemName(const std::wstring& name) {
  return !name.empty() && name.size() <= PiSySecurity::kMaxSystemName && name.find(L' ') == std::wstring::npos &&
         name.find(L'\\') == std::wstring::npos;
}

// Maps character by character, so the length stays the same and a length check made before the
// call still holds after it.
std::wstring upperWide(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return text;
}

const char* promptName(unsigned long mode) {
  switch (mode) {
    case 0: return "If_Necessary";
    case 1: return "Always";
    default: return "Never";
  }
}

const char* defaultUserName(unsigned long mode) {
  // Indexed by the mode value, so the order of the names must follow the values of the modes; the
  // bound of 5 must grow with the list.
  static const char* const kNames[] = {"NotSet", "UseDefault", "IgnoreDefault", "UseWinlogon", "UseKerberos"};
  return mode < 5 ? kNames[mode] : "?";
}

}  // namespace

// Host codes are read from the object's own socket until a start-server exchange points elsewhere
// for a while. The prompt mode passed here still ends as PromptNever, because setPromptMode forces
// it.
PiSySecurity::PiSySecurity() : reportingSocket_(&socket_) { setPromptMode(PromptIfNecessary); }

PiSySecurity::~PiSySecurity() { tqz::platform::wipeSecret(password_, sizeof password_); }

PiSvTrcData& PiSySecurity::trace() const { return dTraceSY; }

unsigned int PiSySecurity::setSystemName(const char* name) {
  if (name == nullptr) return setSystemNameW(nullptr);
  PiNlWString wide = PiNlString::other(name);
  if (wide.empty() && name[0] != '\0') wide = L" ";  // unconvertible: refused below
  return setSystemNameW(wide.c_str());
}

// A null, empty or overlong name, or one with a blank or backslash, is refused with message 1418,
// and the name held so far stays in place.
unsigned int PiSySecurity::setSystemNameW(const wchar_t* name) {
  std::wstring text = name != nullptr ? name : L"";
  if (name == nullptr || !validSystemName(text)) {
    logMsgW(1418, text.c_str(), nullptr, nullptr, nullptr, PiSvMessage::Error);
    return tqz::rc::kBadSystemName;
  }
  std::wstring upper = upperWide(text);
  if (upper != systemNameW_) {
    // A name that differs from the held one only in case means the same system, so the validation
    // and the generation survive it.
    if (upperWide(systemNameW_) != upper) {
      validated_ = 0;
      ++credentialGeneration_;
    }
    trace() << objectID_ << ": sec::setSystemName=" << PiNlWString::other(upper.c_str()).c_str() << std::endl;
    systemNameW_ = upper;
    systemName_ = PiNlWString::other(upper.c_str());
  }
  // The record holds bare pointers into the two strings, and an assignment can move their buffers.
  // The pointers must be renewed after each change of name and are good only while this object
  // lives.
  if (parms_ != nullptr) {
    parms_->systemName = systemName_.c_str();
    parms_->systemNameW = systemNameW_.c_str();
  }
  return 0;
}

// Keeps the pointer, not a copy, so the record must outlive its use here or be replaced with a
// null one.
void PiSySecurity::setSystemParms(SYSTEMPARMS* parms) {
  parms_ = parms;
  if (parms_ == nullptr) return;
  // The trace label is the last four digits without leading zeros: 123456 becomes 3456 and 20007
  // becomes 7.
  std::snprintf(objectID_, sizeof objectID_, "%u", static_cast<unsigned>(parms_->objectID % 10000));
  socket_.setSysObjID(objectID_);
  parms_->systemName = systemName_.c_str();
  parms_->systemNameW = systemNameW_.c_str();
}

// Null and empty both clear the user ID. Other input is measured in bytes here and in characters
// again by setUserIDW.
unsigned int PiSySecurity::setUserID(const char* userID) {
  if (userID == nullptr || userID[0] == '\0') return setUserIDW(nullptr);
  if (std::strlen(userID) > kMaxUserID) {
    logMsgW(1421, nullptr, nullptr, nullptr, nullptr, PiSvMessage::Error);
    return tqz::rc::kBadUserID;
  }
  PiNlWString wide = PiNlString::other(userID);
  // The input was not empty, so an empty result means that it could not be converted. Passing it
  // on would clear the user ID and report success.
  if (wide.empty()) {
    logMsgW(1421, nullptr, nullptr, nullptr, nullptr, PiSvMessage::Error);
    return tqz::rc::kBadUserID;
  }
  return setUserIDW(wide.c_str());
}

unsigned int PiSySecurity::setUserIDW(const wchar_t* userID) {
  if (userID != nullptr && std::wcslen(userID) > kMaxUserID) {
    logMsgW(1421, nullptr, nullptr, nullptr, nullptr, PiSvMessage::Error);
    return tqz::rc::kBadUserID;
  }
  std::wstring upper = upperWide(userID != nullptr ? userID : L"");
  std::string narrow = PiNlWString::other(upper.c_str());
  // One wide character can need several bytes, so the narrow form is measured on its own. Both
  // checks come before both copies, which have no bound of their own, and a refusal leaves both
  // buffers as they were.
  if (narrow.size() > kMaxUserID) {
    logMsgW(1421, nullptr, nullptr, nullptr, nullptr, PiSvMessage::Error);
    return tqz::rc::kBadUserID;
  }
  std::wcscpy(userIDW_, upper.c_str());
  std::strcpy(userID_, narrow.c_str());
  // There is no comparison with the held user ID: setting the same one again also requires a new
  // validation. The new generation keeps an exchange already under way with the old credentials
  // from marking these as validated.
  validated_ = 0;
  ++credentialGeneration_;
  trace() << objectID_ << (upper.empty() ? ": sec::setUserID=Empty string" : ": sec::setUserID=Non-empty string")
          << std::endl;
  return 0;
}

unsigned int PiSySecurity::setUserIDEx(const char* userID) {
  trace() << objectID_ << ": sec::setUserIDEx" << std::endl;
  PiNlWString wide = PiNlString::other(userID != nullptr ? userID : "");
  if (userID != nullptr && userID[0] != '\0' && wide.empty()) {
    logMsgW(1421, nullptr, nullptr, nullptr, nullptr, PiSvMessage::Error);
    return tqz::rc::kBadUserID;
  }
  return setUserIDExW(userID != nullptr ? wide.c_str() : nullptr);
}

// The special value *KERBEROS, in any case, selects the ticket and blanks the stored user ID, so
// that signon takes its branch by default user mode. Any other value, null included, returns to
// user ID and password with UseDefault.
unsigned int PiSySecurity::setUserIDExW(const wchar_t* userID) {
  trace() << objectID_ << ": sec::setUserIDExW" << std::endl;
  unsigned int rc = 0;
  if (userID != nullptr && upperWide(userID) == L"*KERBEROS") {
    defaultUserMode_ = UseKerberos;
    trace() << objectID_ << ": sec::setDefaultUserMode=UseKerberos" << std::endl;
    socket_.setCredentialsMode(PiSySocket::KerberosTicket);
    rc = setUserIDW(nullptr);
  } else {
    socket_.setCredentialsMode(PiSySocket::UserIDPassword);
    defaultUserMode_ = UseDefault;
    trace() << objectID_ << ": sec::setDefaultUserMode=UseDefault" << std::endl;
    rc = setUserIDW(userID);
  }
  // Origin 8 stands for a user ID given through this call and 0 for none, which includes the
  // Kerberos case. It is set only after the user ID was accepted.
  if (rc == 0) userIDOrigin_ = userIDW_[0] != L'\0' ? 8 : 0;
  return rc;
}

// No size is passed, so the buffer must have room for kMaxUserID characters and the terminator.
unsigned int PiSySecurity::getUserID(char* buffer) const {
  if (buffer == nullptr) return tqz::rc::kNullPointer;
  std::strcpy(buffer, userID_);
  return 0;
}

unsigned int PiSySecurity::getUserIDW(wchar_t* buffer) const {
  if (buffer == nullptr) return tqz::rc::kNullPointer;
  std::wcscpy(buffer, userIDW_);
  return 0;
}

// Leaves validated_ and the generation alone: the default user is no credential until signon makes
// it the user through setUserIDW.
unsigned int PiSySecurity::setDefaultUserIDW(const wchar_t* userID) {
  if (userID != nullptr && std::wcslen(userID) > kMaxUserID) {
    logMsgW(1421, nullptr, nullptr, nullptr, nullptr, PiSvMessage::Error);
    return tqz::rc::kBadUserID;
  }
  std::wstring upper = upperWide(userID != nullptr ? userID : L"");
  std::string narrow = PiNlWString::other(upper.c_str());
  if (narrow.size() > kMaxUserID) return tqz::rc::kBadUserID;
  std::wcscpy(defaultUserIDW_, upper.c_str());
  std::strcpy(defaultUserID_, narrow.c_str());
  return 0;
}

unsigned int PiSySecurity::getDefaultUserID(char* buffer) const {
  if (buffer == nullptr) return tqz::rc::kNullPointer;
  std::strcpy(buffer, defaultUserID_);
  return 0;
}

unsigned int PiSySecurity::getDefaultUserIDW(wchar_t* buffer) const {
  if (buffer == nullptr) return tqz::rc::kNullPointer;
  std::wcscpy(buffer, defaultUserIDW_);
  return 0;
}

void PiSySecurity::setErrorUserIDW(const wchar_t* userID) {
  std::string narrow = PiNlWString::other(upperWide(userID != nullptr ? userID : L"").c_str());
  // Cuts an overlong name instead of refusing it, since this field only serves as an insert in
  // messages.
  std::snprintf(errorUserID_, sizeof errorUserID_, "%s", narrow.c_str());
}

// ---- password

unsigned int PiSySecurity::setPassword(const char* password) {
  if (password != nullptr && std::strlen(password) > kMaxPassword) {
    logMsgW(1422, nullptr, nullptr, nullptr, nullptr, PiSvMessage::Error);
    return tqz::rc::kPasswordTooLong;
  }
  std::wstring wide = A2W_password(password);
  unsigned int rc = setPasswordW(wide.c_str());
  // Runs whether or not the password was accepted, so the clear wide copy does not outlast the
  // call.
  tqz::platform::wipeSecret(wide);
  return rc;
}

unsigned int PiSySecurity::setPasswordW(const wchar_t* password) {
  const wchar_t* text = password != nullptr ? password : L"";
  const std::size_t length = std::wcslen(text);
  if (length > kMaxPassword) {
    logMsgW(1422, nullptr, nullptr, nullptr, nullptr, PiSvMessage::Error);
    return tqz::rc::kPasswordTooLong;
  }
  // The whole field is zeroed first so that nothing of a longer earlier password remains behind a
  // shorter one. With a four-byte wchar_t, 8 characters fill the first 32 bytes and the zeros
  // after them end the text once decoded.
  std::memset(password_, 0, sizeof password_);
  std::memcpy(password_, text, length * sizeof(wchar_t));
  // Scrambles in place, because the clear text was just copied into the field itself. The full
  // field is always processed, so no length has to be stored for decoding.
  tqzSY_Encode(tqzSY_GetSessionMask(), tqzSY_GetSessionAdder(), password_, password_, sizeof password_);
  // An empty password counts as held too. This lets signon tell a password set to empty from one
  // that was never set.
  passwordHeld_ = 1;
  validated_ = 0;
  ++credentialGeneration_;
  trace() << objectID_ << (length == 0 ? ": sec::setPassword=Empty string" : ": sec::setPassword=Non-empty string")
          << std::endl;
  return 0;
}

unsigned int PiSySecurity::setPasswordEx(const char* password) {
  trace() << objectID_ << ": sec::setPasswordEx" << std::endl;
  unsigned int rc = setPassword(password);
  // Only the Ex setters record that the password came from the caller; the plain ones, which the
  // sign-on code uses itself, leave the flag alone.
  if (rc == 0) passwordFromCaller_ = 1;
  return rc;
}

unsigned int PiSySecurity::setPasswordExW(const wchar_t* password) {
  trace() << objectID_ << ": sec::setPasswordExW" << std::endl;
  unsigned int rc = setPasswordW(password);
  if (rc == 0) passwordFromCaller_ = 1;
  return rc;
}

// Returns clear text, or an empty string if no password is held. The caller owns the copy and has
// to wipe it, as the getters below do.
std::wstring PiSySecurity::passwordText() const {
  if (!passwordHeld_) return std::wstring();
  unsigned char clear[kPasswordField];
  tqzSY_Decode(tqzSY_GetSessionMask(), tqzSY_GetSessionAdder(), const_cast<unsigned char*>(password_), clear,
               sizeof clear);
  wchar_t* text = reinterpret_cast<wchar_t*>(clear);
  // setEncodedPasswordW takes a block without decoding it, so the decoded text might have no
  // terminator. Forcing one into the last character keeps the string construction inside the
  // field.
  text[kPasswordField / sizeof(wchar_t) - 1] = L'\0';
  std::wstring out(text);
  tqz::platform::wipeSecret(clear, sizeof clear);
  return out;
}

// The buffer must hold kPasswordField / sizeof(wchar_t) characters, the longest text passwordText
// can return with its terminator.
unsigned int PiSySecurity::getPasswordW(wchar_t* buffer) const {
  if (buffer == nullptr) return tqz::rc::kNullPointer;
  std::wstring text = passwordText();
  std::wcscpy(buffer, text.c_str());
  tqz::platform::wipeSecret(text);
  return 0;
}

// The converted text can have more bytes than the password has characters, and the caller's buffer
// must allow for that because no size is passed.
unsigned int PiSySecurity::getPassword(char* buffer) const {
  if (buffer == nullptr) return tqz::rc::kNullPointer;
  std::wstring text = passwordText();
  std::string narrow = PiNlWString::other(text.c_str());
  std::strcpy(buffer, narrow.c_str());
  tqz::platform::wipeSecret(text);
  tqz::platform::wipeSecret(narrow);
  return 0;
}

unsigned int PiSySecurity::getEncodedPasswordW(wchar_t* buffer) const {
  if (buffer == nullptr) return tqz::rc::kNullPointer;
  if (!passwordHeld_) return tqz::rc::kPasswordTooLong;
  // Copies the full scrambled block, not a string: it may contain zero characters anywhere, so it
  // must not be measured or copied with string functions. The buffer needs sizeof password_ bytes.
  std::memcpy(buffer, password_, sizeof password_);
  return 0;
}

// Expects a block as getEncodedPasswordW gives it, made with the same session mask and adder, and
// reads the full field size. Null leaves the held password as it is, whereas setPasswordW stores
// an empty one for null.
unsigned int PiSySecurity::setEncodedPasswordW(const wchar_t* scrambled) {
  if (scrambled == nullptr) return 0;
  std::memcpy(password_, scrambled, sizeof password_);
  passwordHeld_ = 1;
  ++credentialGeneration_;
  return 0;
}

// ---- modes

unsigned int PiSySecurity::setPromptMode(unsigned long mode) {
  unsigned int rc = 0;
  if (mode <= 2) {
    trace() << objectID_ << ": sec::setPromptMode=" << promptName(mode) << std::endl;
  } else {
    logMsgW(87, L"tqzCO_PromptMode", nullptr, nullptr, nullptr, PiSvMessage::Error);
    rc = tqz::rc::kInvalidParameter;
  }
  // The argument decides only the trace, the message and the result; the stored mode is the same
  // for each value. As a result signonCouldCure answers false, and the prompt condition of a
  // resource sign-on is met.
  promptMode_ = PromptNever;
  trace() << objectID_ << ": sec::setPromptMode=Never (**FORCED** because no visible desktop!)" << std::endl;
  return rc;
}

unsigned int PiSySecurity::setDefaultUserMode(unsigned long mode) {
  // Password mode is the starting point and UseKerberos alone switches on to the ticket, so
  // leaving Kerberos needs no branch of its own.
  socket_.setCredentialsMode(PiSySocket::UserIDPassword);
  if (mode > UseKerberos) {
    logMsgW(87, L"tqzCO_DefaultUserMode", nullptr, nullptr, nullptr, PiSvMessage::Error);
    return tqz::rc::kInvalidParameter;
  }
  defaultUserMode_ = mode;
  if (mode == UseKerberos) socket_.setCredentialsMode(PiSySocket::KerberosTicket);
  trace() << objectID_ << ": sec::setDefaultUserMode=" << defaultUserName(mode) << std::endl;
  return 0;
}

unsigned int PiSySecurity::setValidateMode(unsigned long mode) {
  if (mode != ValidateIfNecessary && mode != ValidateAlways && mode != ValidateNever) {
    logMsgW(87, L"tqzCO_ValidateMode", nullptr, nullptr, nullptr, PiSvMessage::Error);
    return tqz::rc::kInvalidParameter;
  }
  validateMode_ = mode;
  trace() << objectID_ << ": sec::setValidateMode="
          << (mode == 0 ? "If_Necessary" : mode == 1 ? "Always" : "Never") << std::endl;
  return 0;
}

// The values read the other way round from a flag: 0 means that data persists and 1 that it does
// not.
unsigned int PiSySecurity::setPersistenceMode(unsigned long mode) {
  if (mode > 1) {
    logMsgW(87, L"tqzCO_PersistenceMode", nullptr, nullptr, nullptr, PiSvMessage::Error);
    return tqz::rc::kInvalidParameter;
  }
  persistenceMode_ = mode;
  trace() << objectID_ << ": sec::setPersistenceMode=" << (mode == 0 ? "Yes" : "No") << std::endl;
  return 0;
}

unsigned int PiSySecurity::setUserIDOrigin(unsigned long origin) {
  // Accepts 0 to 4 and 8, while 5, 6 and 7 are refused. signon stores 1, 2 or 4 by its default
  // user mode, and setUserIDExW stores 8 or 0.
  if (origin > 4 && origin != 8) {
    logMsgW(87, L"tqzCO_UserIDOrigin", nullptr, nullptr, nullptr, PiSvMessage::Error);
    return tqz::rc::kInvalidParameter;
  }
  userIDOrigin_ = origin;
  trace() << objectID_ << ": sec::setUserIDOrigin=" << origin << std::endl;
  return 0;
}

// Any value is stored, but validateSignonInfoW asks the sign-on server only for exactly 1 together
// with a resource text that begins with an asterisk.
unsigned int PiSySecurity::setResourceSignon(int value) {
  resourceSignon_ = value;
  trace() << objectID_ << ": sec::setResourceSignon=" << value << std::endl;
  return 0;
}

unsigned int PiSySecurity::setResourceTextW(const wchar_t* text) {
  resourceText_ = text != nullptr ? text : L"";
  trace() << objectID_ << ": sec::setResourceTextW" << std::endl;
  return 0;
}

unsigned int PiSySecurity::setWindowHandle(void* window) {
  window_ = window;
  trace() << objectID_ << ": sec::setWindowHandle" << std::endl;
  return 0;
}

unsigned int PiSySecurity::setValidateState(int validated) {
  validated_ = validated;
  trace() << objectID_ << ": sec::setValidateState=" << validated << std::endl;
  return 0;
}

// Makes the next signon decide anew even if the object is validated; signon clears the flag again.
// Under ValidateNever it has no effect, because signon tests that mode first.
unsigned int PiSySecurity::forceValidate() {
  trace() << objectID_ << ": sec::forceValidate" << std::endl;
  forceValidate_ = 1;
  // With a ticket the stored user ID is one the host reported earlier. Left in place, it would
  // lead signon into its user ID branch, which switches the socket back to password mode.
  if (socket_.getCredentialsMode() == PiSySocket::KerberosTicket) {
    userID_[0] = '\0';
    userIDW_[0] = L'\0';
    ++credentialGeneration_;
  }
  return 0;
}
