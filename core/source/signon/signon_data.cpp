// The sign-on data a PiSySocket keeps from its last replies: applying the
// parsed replies, the accessors, the host's return codes as text and the
// host messages the replies carried.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "base/service/PiSvMessage.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "base/util/PiNlString.hpp"
#include "nls/PiNlConverter.hpp"
#include "comm/PiCoServer.hpp"
#include "platform/return_codes.hpp"
#include "platform/secret_wipe.hpp"
#include "security/password_convert.hpp"
#include "signon/PiSySocket.hpp"

using tqz::signon::SignonReply;
using tqz::signon::SignonReplyKind;

namespace {

PiSvTrcData& trace() { return dTraceSY; }

// Host integers arrive high byte first, so the bytes 12 34 give 0x1234 whatever the byte order of
// this machine. The caller must have checked that two bytes are there.
std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
// Each byte that is shifted is widened to 32 bits unsigned first; as a plain int, a first byte of
// 0x80 or more would be shifted into the sign bit.
std::uint32_t u32(const unsigned char* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

// The target must hold 11 bytes. A longer text is cut to ten characters, and snprintf terminates
// it in either case, which the strcpy calls in the ID getters depend on.
void copyID(char* target, const std::string& text) { std::snprintf(target, 11, "%s", text.c_str()); }

// A host text in the process's code page. The text goes through UTF-16
// (CCSID 1200, big-endian), which every host code page converts to without
// a table of its own. A text in CCSID 65535 is binary: it is not converted,
// and a byte that is not printable ASCII shows as "?".
std::string hostText(const std::string& raw, std::int64_t ccsid) {
  // CCSID 0 yields an empty text. parseHostMsg reads an empty text field as "no text" and falls
  // back to the substitution data.
  if (ccsid == 0 || raw.empty()) return std::string();
  if (ccsid == 65535) {
    std::string out = raw;
    for (char& c : out)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    return out;
  }
  const PiNlString utf16 = tqz::nls::converted(PiNlString(raw, ccsid), 1200);
  // An empty UTF-16 result for a text that was not empty means the detour gave nothing, so a
  // direct conversion to 3 is tried instead.
  if (utf16.empty()) return tqz::nls::converted(PiNlString(raw, ccsid), 3);
  std::wstring wide;
  // Two bytes make one unit, high byte first. The bound i + 1 keeps the second byte inside the
  // string, so an odd last byte is dropped.
  for (std::size_t i = 0; i + 1 < utf16.size(); i += 2) {
    std::uint32_t unit = (static_cast<unsigned char>(utf16[i]) << 8) | static_cast<unsigned char>(utf16[i + 1]);
    // A high surrogate is joined with the low one behind it: D83D DE00 gives 0x10000 + (0x3D <<
    // 10) + 0x200 = 0x1F600. The extra step of i skips the second half. A high surrogate without a
    // partner is passed on as it is.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < utf16.size()) {
      const std::uint32_t low =
          (static_cast<unsigned char>(utf16[i + 2]) << 8) | static_cast<unsigned char>(utf16[i + 3]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    wide.push_back(static_cast<wchar_t>(unit));
  }
  return PiNlWString::other(wide.c_str());
}

// Shared check of the getters that have a "known" flag. A null output pointer is reported before
// an unknown value, and a getter writes its result only when this returns 0.
unsigned int guarded(bool known, const void* out) {
  if (out == nullptr) return tqz::rc::kNullPointer;
  return known ? 0 : tqz::rc::kSignonValueUnknown;
}

// Changes the text in place. The cast to unsigned char is required because toupper is undefined
// for negative values, which a plain char above 0x7F can have.
void upper(char* text) {
  for (; *text != '\0'; ++text) *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

// Trace labels indexed by the same slot numbers as dates_ and dateKnown_. A new date slot needs
// its label at the matching position here.
const char* const kDateNames[tqz::signon::kDateCount] = {
    "cp=curSignonDate", "cp=prevSignonDate", "cp=pwdExpireDate", "cp=userProfileUsageDate",
    "cp=functionUsageDate", "cp=functionHierarchyDate", "cp=localizedProfileDate", "cp=centralizedProfileDate"};

}  // namespace

// ---- replies

unsigned int PiSySocket::parseExchangeAttrSignonRP(const unsigned char* data, std::size_t length) {
  SignonReply r;
  // This kind of reply carries no verification value, so both expected values are null. On a bad
  // frame the method returns before any member is changed.
  if (tqz::signon::parseSignonReply(SignonReplyKind::ExchangeAttributes, data, length, nullptr, nullptr, r) != 0) {
    trace() << sysObjID_ << ": sock::parseHeader - invalid reply header" << std::endl;
    return tqz::rc::kSignonMalformedReply;
  }
  // The host's codes are evaluated first, but a refusal does not end the method: the attributes
  // that did arrive are still stored, and rc decides the result at the end.
  const unsigned int rc = parseRCs(r.primary, r.secondary);
  if (r.hasVRM) {
    hostVRM_ = r.vrm;
    trace() << sysObjID_ << ": sock::parseExchangeAttrSignonRP cp=serverVRM " << toHex(r.vrm) << std::endl;
  }
  if (r.hasServerLevel) {
    serverLevel_ = r.serverLevel;
    trace() << sysObjID_ << ": sock::parseExchangeAttrSignonRP cp=serverLevel " << r.serverLevel << std::endl;
  }
  // The seed belongs to the current_ object; when there is none, the seed is dropped.
  if (r.hasSeed && current_ != nullptr) current_->setServerSeed(r.serverSeed);
  if (r.hasPasswordLevel) {
    hostPasswordLevel_ = r.passwordLevel;
    trace() << sysObjID_ << ": sock::parseExchangeAttrSignonRP cp=serverPwdLevel " << hostPasswordLevel_
            << std::endl;
  }
  if (!r.jobName.empty())
    trace() << sysObjID_ << ": sock::parseExchangeAttrSignonRP cp=qualifiedJobName " << r.jobName.c_str()
            << std::endl;
  // Set for any reply whose frame could be read, even if the host refused or an item was wrong.
  // getHostPasswordLevel uses it as its "known" flag, so without a level item that getter returns
  // the value held before.
  exchangeComplete_ = true;
  return tqz::signon::signonReplyResult(r, rc);
}

// Copies the items that were present into the members and raises their "known" flags. An item
// missing from the reply leaves the earlier value and flag alone, so resetSignonInfo has to run
// where old values must not survive.
void PiSySocket::applySignonData(const SignonReply& r) {
  for (std::size_t i = 0; i < tqz::signon::kDateCount; ++i) {
    if (!r.hasDate[i]) continue;
    dates_[i] = r.dates[i];
    dateKnown_[i] = true;
    trace() << sysObjID_ << ": sock::parseGetSignonRP " << kDateNames[i] << std::endl;
  }
  if (r.hasUserID) {
    copyID(signedOnUserID_, r.userID);
    trace() << sysObjID_ << ": sock::parseGetSignonRP cp=userID" << std::endl;
  }
  if (r.hasFailedSignons) {
    failedSignons_ = r.failedSignons;
    failedSignonsKnown_ = true;
    trace() << sysObjID_ << ": sock::parseGetSignonRP cp=failedSignons " << r.failedSignons << std::endl;
  }
  if (r.hasMaxSignons) maxSignons_ = r.maxSignons;
  if (r.hasCCSID) {
    hostCCSID_ = r.ccsid;
    hostCCSIDKnown_ = true;
    // Records which server supplied hostCCSID_; parseExchangeAttrCentralRP stores into the same
    // member and clears this flag.
    ccsidFromSignon_ = true;
    trace() << sysObjID_ << ": sock::parseGetSignonRP cp=serverCCSID " << r.ccsid << std::endl;
  }
  if (r.hasTokenExpiration) tokenExpiration_ = r.tokenExpiration;
  if (r.hasAdminIndicator) adminSystemIndicator_ = r.adminIndicator;
  if (r.hasAdminProfileType) {
    adminProfileType_ = r.adminProfileType;
    adminProfileTypeKnown_ = true;
  }
  if (r.hasLocalizedID) {
    copyID(localizedProfileID_, r.localizedID);
    localizedIDKnown_ = true;
  }
  if (r.hasCentralizedID) {
    copyID(centralizedProfileID_, r.centralizedID);
    centralizedIDKnown_ = true;
  }
  if (r.hasMessageCount)
    trace() << sysObjID_ << ": sock::parseGetSignonRP message count " << r.messageCount << std::endl;
}

// Appends the raw items without decoding them. parseHostMessages decodes them later, with whatever
// host CCSID is known at that time.
void PiSySocket::queueHostMessages(const SignonReply& r) {
  for (const std::string& item : r.messages) hostMessages_.push_back(item);
}

unsigned int PiSySocket::parseGetSignonRP(const unsigned char* data, std::size_t length) {
  SignonReply r;
  // The expected verification values go into the parser, which compares them while walking the
  // items. A difference ends the walk and comes back through signonReplyResult, not through this
  // return value.
  if (tqz::signon::parseSignonReply(SignonReplyKind::GetSignon, data, length, verifyDES_, verifySHA1(), r) != 0) {
    trace() << sysObjID_ << ": sock::parseHeader - invalid reply header" << std::endl;
    return tqz::rc::kSignonMalformedReply;
  }
  const unsigned int rc = parseRCs(r.primary, r.secondary);
  // Data and messages are taken over even when rc is a refusal, so a failed-signon count sent with
  // it can still be queried. Items read before a verification mismatch are stored as well.
  applySignonData(r);
  queueHostMessages(r);
  return tqz::signon::signonReplyResult(r, rc);
}

// Checks the verification values as parseGetSignonRP does, but takes only the return codes and the
// messages from the reply; the stored dates, IDs and counts stay as they were.
unsigned int PiSySocket::parseChangePwdRP(const unsigned char* data, std::size_t length) {
  SignonReply r;
  if (tqz::signon::parseSignonReply(SignonReplyKind::ChangePassword, data, length, verifyDES_, verifySHA1(), r) !=
      0) {
    trace() << sysObjID_ << ": sock::parseHeader - invalid reply header" << std::endl;
    return tqz::rc::kSignonMalformedReply;
  }
  const unsigned int rc = parseRCs(r.primary, r.secondary);
  queueHostMessages(r);
  return tqz::signon::signonReplyResult(r, rc);
}

unsigned int PiSySocket::parseGenProfileTokenRP(const unsigned char* data, std::size_t length) {
  SignonReply r;
  if (tqz::signon::parseSignonReply(SignonReplyKind::ProfileToken, data, length, nullptr, nullptr, r) != 0) {
    trace() << sysObjID_ << ": sock::parseHeader - invalid reply header" << std::endl;
    return tqz::rc::kSignonMalformedReply;
  }
  const unsigned int rc = parseRCs(r.primary, r.secondary);
  // Without a user ID item the ID from an earlier reply remains.
  if (r.hasUserID) copyID(signedOnUserID_, r.userID);
  if (r.hasProfileToken) {
    // The size comes from the member, while the parser fills 32 bytes of the reply's token, so the
    // two arrays must be kept in step. The trace line below names the item without writing its
    // bytes.
    std::memcpy(profileToken_, r.profileToken, sizeof profileToken_);
    trace() << sysObjID_ << ": sock::parseGenProfileTokenRP cp=profileToken" << std::endl;
  }
  if (r.hasTokenExpiration) tokenExpiration_ = r.tokenExpiration;
  // The messages of a profile-token reply are reported at once.
  for (const std::string& item : r.messages) parseHostMsg(item);
  // Computed after the messages are reported, so the host's explanation is written even when the
  // call fails.
  unsigned int result = tqz::signon::signonReplyResult(r, rc);
  // A success that names no token gave the caller nothing.
  if (result == 0 && !r.hasProfileToken) result = tqz::rc::kSignonMalformedReply;
  return result;
}

unsigned int PiSySocket::parseExchangeAttrCentralRP(const unsigned char* data, std::size_t length) {
  tqz::signon::CentralReply r;
  if (tqz::signon::parseCentralReply(data, length, r) != 0) {
    trace() << sysObjID_ << ": sock::parseHeader - invalid reply header" << std::endl;
    return tqz::rc::kSignonMalformedReply;
  }
  const unsigned int rc = parseRCsCentral(r.primary, r.secondary);
  // A refusal leaves the CCSID and its flags from an earlier reply in force.
  if (rc != 0) return rc;
  hostCCSID_ = r.ccsid;
  ccsidFromSignon_ = false;
  hostCCSIDKnown_ = true;
  trace() << sysObjID_ << ": sock::parseExchangeAttrCentralRP cp=serverCCSID " << r.ccsid << std::endl;
  return 0;
}

// Every primary code other than 0 maps to the same error; the secondary code appears only in the
// trace. Unlike the sign-on replies, this does not go through parseRCs.
unsigned int PiSySocket::parseRCsCentral(std::uint16_t primary, std::uint16_t secondary) {
  trace() << sysObjID_ << ": sock::parseRCsCentral primary rc=" << toHex(primary) << " secondary rc="
          << toHex(secondary) << std::endl;
  return primary == 0 ? 0 : tqz::rc::kPasswordLevelOrConversion;
}

// Needs hostVRM_ to be set first, by the exchange reply or setHostVRM: with a Kerberos ticket, a
// value still at 0 is refused like an old host. Other credential modes pass unchecked.
unsigned int PiSySocket::validateKerberosUsage() {
  if (credentialsMode_ == KerberosTicket && hostVRM_ < 0x050200) return tqz::rc::kKerberosTooOld;
  return 0;
}

// Clears values and "known" flags together, so that the guarded getters return kSignonValueUnknown
// until new replies arrive. A new value with a flag needs both of its resets here.
void PiSySocket::resetSignonInfo() {
  std::memset(dates_, 0, sizeof dates_);
  std::memset(dateKnown_, 0, sizeof dateKnown_);
  failedSignons_ = 0;
  maxSignons_ = 0;
  // The verification values are secrets, so they go through wipeSecret and not memset.
  tqz::platform::wipeSecret(verifyDES_, sizeof verifyDES_);
  tqz::platform::wipeSecret(verifyTokens_, 20);
  serverLevel_ = 0;
  hostCCSID_ = 0;
  hostPasswordLevel_ = 0;
  // 255 is only the resting value; getAdminProfileType does not hand it out, because its flag is
  // cleared below.
  adminProfileType_ = 255;
  localizedProfileID_[0] = '\0';
  centralizedProfileID_[0] = '\0';
  signedOnUserID_[0] = '\0';
  pendingError_ = 0;
  // Messages that were queued but not yet reported are discarded.
  hostMessages_.clear();
  ccsidFromSignon_ = false;
  exchangeComplete_ = false;
  failedSignonsKnown_ = false;
  hostCCSIDKnown_ = false;
  adminProfileTypeKnown_ = false;
  localizedIDKnown_ = false;
  centralizedIDKnown_ = false;
}

// ---- names and texts

void PiSySocket::setSysObjID(const char* id) {
  // A null or overlong name is ignored and the old one stays. The test is >= because strcpy also
  // needs room for the terminator.
  if (id == nullptr || std::strlen(id) >= sizeof sysObjID_) return;
  std::strcpy(sysObjID_, id);
}

void PiSySocket::setSysObjIDW(const wchar_t* id) {
  // A first check on the count of wide characters. The narrow form can be longer than that, so
  // setSysObjID measures it again before copying.
  if (id == nullptr || std::wcslen(id) >= sizeof sysObjID_) return;
  setSysObjID(PiNlWString::other(id).c_str());
}

// Only the ASCII digits 0 to 9 count, not other Unicode digits. Null and length 0 are answered
// with false before text[0] is read.
bool PiSySocket::isLeadingNumeric(const wchar_t* text, std::size_t length) {
  return text != nullptr && length != 0 && text[0] >= L'0' && text[0] <= L'9';
}

std::wstring PiSySocket::modifyOnLeadingNumeric(const wchar_t* text) {
  std::wstring out = ::modifyOnLeadingNumeric(text);
  // The global function does the work; a changed length is how this wrapper notices that a prefix
  // was added. The null test must come first, as wcslen may not be given null.
  if (text != nullptr && out.size() != std::wcslen(text))
    trace() << ": sock::modifyOnLeadingNumeric prepend Q to input" << std::endl;
  return out;
}

std::wstring PiSySocket::modifyOnLeadingNumericPwd(const wchar_t* text) const {
  // Below level 2 a password is treated like a user ID, so one such as 1abc goes through the
  // leading-digit rule; from level 2 on it is returned unchanged. The level must therefore be
  // known before this is called, since a reset value of 0 selects the first case.
  if (hostPasswordLevel_ < 2) return ::modifyOnLeadingNumeric(text);
  return std::wstring(text != nullptr ? text : L"");
}

// The caller's buffer needs 11 bytes: up to ten characters as copyID stores them, and the
// terminator. Before any sign-on the result is an empty string, not an error.
void PiSySocket::getCredentialsUserID(char* buffer) const {
  if (buffer == nullptr) return;
  std::strcpy(buffer, signedOnUserID_);
  upper(buffer);
}

void PiSySocket::getCredentialsUserIDW(wchar_t* buffer) const {
  if (buffer == nullptr) return;
  PiNlWString wide = PiNlString::other(signedOnUserID_);
  // At most ten characters are written, so a buffer of 11 wide characters is enough whatever
  // length the conversion returns.
  std::size_t n = wide.size() < 10 ? wide.size() : 10;
  for (std::size_t i = 0; i < n; ++i) buffer[i] = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(wide[i])));
  buffer[n] = L'\0';
}

void PiSySocket::getRC(char* text) const {
  if (text == nullptr) return;
  // The secondary code is padded to at least two digits: primary 2 with secondary 3 gives 203, and
  // with secondary 11 gives 211. The caller supplies the room.
  std::sprintf(text, "%u%s%u", static_cast<unsigned>(primaryRC_), secondaryRC_ <= 9 ? "0" : "",
               static_cast<unsigned>(secondaryRC_));
}

void PiSySocket::getRCW(wchar_t* text) const {
  if (text == nullptr) return;
  char narrow[16];
  getRC(narrow);
  // Digits and terminator are plain ASCII, so widening each char is enough. The terminator is
  // copied before the loop ends.
  for (std::size_t i = 0;; ++i) {
    text[i] = static_cast<wchar_t>(narrow[i]);
    if (narrow[i] == '\0') break;
  }
}

std::wstring PiSySocket::getRCW() const {
  wchar_t text[16];
  getRCW(text);
  return text;
}

// ---- host messages

unsigned int PiSySocket::parseHostMsg(const std::string& item) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(item.data());
  const std::size_t size = item.size();
  // The item includes its 6-byte head, which is why the text CCSID is read at 6, the data CCSID at
  // 10 and the severity at 14. Anything shorter than these 16 bytes is ignored without an error.
  if (size < 16) return 0;
  const std::uint32_t textCCSID = u32(p + 6);
  const std::uint32_t dataCCSID = u32(p + 10);
  const std::uint16_t severity = u16(p + 14);
  // Seven fields of a u32 length and bytes; a field that would run past
  // the item ends the walk and stays empty with the ones after it.
  std::string raw[7];
  std::size_t at = 16;
  for (int i = 0; i < 7; ++i) {
    // at never passes size, so the subtraction cannot wrap around.
    if (size - at < 4) break;
    const std::uint32_t length = u32(p + at);
    at += 4;
    // Compared with the bytes left and not as at + length > size, so a huge length from the host
    // cannot overflow the sum.
    if (length > size - at) break;
    raw[i].assign(reinterpret_cast<const char*>(p + at), length);
    at += length;
  }
  // While the host's CCSID is unknown, the first four fields are treated as binary: hostText keeps
  // printable ASCII and turns the rest into question marks.
  const std::int64_t idCCSID = hostCCSIDKnown_ ? static_cast<std::int64_t>(hostCCSID_) : 65535;
  const std::int64_t ccsids[7] = {idCCSID, idCCSID, idCCSID, idCCSID, textCCSID, dataCCSID, textCCSID};
  std::string field[7];
  for (int i = 0; i < 7; ++i)
    field[i] = hostText(raw[i], ccsids[i]);
  PiSvMessage message("Quenlar", "Security", PiSvMessage::Information);
  // With a message text, the result is field 1 and field 4 joined, for example "ABC1234 - Some
  // text". Without one, the converted substitution data becomes the text.
  if (!field[4].empty()) {
    message.setText((field[1] + " - " + field[4]).c_str());
    // Passed on unconverted and with its length, because substitution data may contain zero bytes.
    message.setSubstitutionText(raw[5].data(), static_cast<unsigned long>(raw[5].size()));
  } else {
    message.setText(field[5].c_str());
  }
  message.setMessageClass(static_cast<unsigned int>(severity));
  message.setMessageFileName(PiNlString::other(field[2].c_str()));
  message.setMessageFileLibrary(PiNlString::other(field[3].c_str()));
  message.insertAndWrite(0);
  return 0;
}

unsigned int PiSySocket::parseHostMessages() {
  // The queue is emptied by the swap before the first message is written, so a second call does
  // not report the same messages again.
  std::vector<std::string> items;
  items.swap(hostMessages_);
  for (const std::string& item : items) parseHostMsg(item);
  return 0;
}

// ---- accessors

unsigned int PiSySocket::getSignonDate(_tqz_DateTime* d) const {
  // The date getters share one pattern: guarded checks pointer and flag, and the caller's
  // structure is left untouched on an error. Flag and value must use the same slot.
  unsigned int rc = guarded(dateKnown_[tqz::signon::kCurrentSignon], d);
  if (rc == 0) *d = dates_[tqz::signon::kCurrentSignon];
  return rc;
}
unsigned int PiSySocket::getPrevSignonDate(_tqz_DateTime* d) const {
  unsigned int rc = guarded(dateKnown_[tqz::signon::kPreviousSignon], d);
  if (rc == 0) *d = dates_[tqz::signon::kPreviousSignon];
  return rc;
}
unsigned int PiSySocket::getPasswordExpireDate(_tqz_DateTime* d) const {
  unsigned int rc = guarded(dateKnown_[tqz::signon::kPasswordExpiration], d);
  if (rc == 0) *d = dates_[tqz::signon::kPasswordExpiration];
  return rc;
}
unsigned int PiSySocket::getUserProfileUsageChgDate(_tqz_DateTime* d) const {
  unsigned int rc = guarded(dateKnown_[tqz::signon::kUserProfileUsage], d);
  if (rc == 0) *d = dates_[tqz::signon::kUserProfileUsage];
  return rc;
}
unsigned int PiSySocket::getFuncUsageChgDate(_tqz_DateTime* d) const {
  unsigned int rc = guarded(dateKnown_[tqz::signon::kFunctionUsage], d);
  if (rc == 0) *d = dates_[tqz::signon::kFunctionUsage];
  return rc;
}
unsigned int PiSySocket::getFuncHierarchyChgDate(_tqz_DateTime* d) const {
  unsigned int rc = guarded(dateKnown_[tqz::signon::kFunctionHierarchy], d);
  if (rc == 0) *d = dates_[tqz::signon::kFunctionHierarchy];
  return rc;
}
unsigned int PiSySocket::getLocalizedProfileDate(_tqz_DateTime* d) const {
  unsigned int rc = guarded(dateKnown_[tqz::signon::kLocalizedProfile], d);
  if (rc == 0) *d = dates_[tqz::signon::kLocalizedProfile];
  return rc;
}
unsigned int PiSySocket::getCentralizedProfileDate(_tqz_DateTime* d) const {
  unsigned int rc = guarded(dateKnown_[tqz::signon::kCentralizedProfile], d);
  if (rc == 0) *d = dates_[tqz::signon::kCentralizedProfile];
  return rc;
}

// The flag separates a count of 0 sent by the host from no count received.
unsigned int PiSySocket::getFailedSignons(unsigned short* count) const {
  unsigned int rc = guarded(failedSignonsKnown_, count);
  if (rc == 0) *count = failedSignons_;
  return rc;
}

// The value may come from the sign-on reply or from the central server, whichever was applied
// last.
unsigned int PiSySocket::getHostCCSID(unsigned long* ccsid) const {
  unsigned int rc = guarded(hostCCSIDKnown_, ccsid);
  if (rc == 0) *ccsid = hostCCSID_;
  return rc;
}

unsigned int PiSySocket::getHostPasswordLevel(unsigned int* level) const {
  // There is no flag for the level itself; a completed attribute exchange counts as known.
  unsigned int rc = guarded(exchangeComplete_, level);
  if (rc == 0) *level = hostPasswordLevel_;
  return rc;
}

unsigned int PiSySocket::getAdminProfileType(unsigned char* type) const {
  unsigned int rc = guarded(adminProfileTypeKnown_, type);
  if (rc == 0) *type = adminProfileType_;
  return rc;
}

// The buffer needs 11 bytes. Upper case is applied to the caller's copy, so the stored ID keeps
// the host's spelling.
unsigned int PiSySocket::getLocalizedProfileID(char* id) const {
  unsigned int rc = guarded(localizedIDKnown_, id);
  if (rc == 0) {
    std::strcpy(id, localizedProfileID_);
    upper(id);
  }
  return rc;
}

unsigned int PiSySocket::getCentralizedProfileID(char* id) const {
  unsigned int rc = guarded(centralizedIDKnown_, id);
  if (rc == 0) {
    std::strcpy(id, centralizedProfileID_);
    upper(id);
  }
  return rc;
}

unsigned int PiSySocket::getLocalizedProfileIDW(wchar_t* id) const {
  char narrow[11];
  // The null test must be made here: the narrow call receives the local array and could not notice
  // a null id. 11 bytes match what copyID writes at most.
  unsigned int rc = id == nullptr ? tqz::rc::kNullPointer : getLocalizedProfileID(narrow);
  if (rc == 0) std::wcscpy(id, PiNlString::other(narrow).c_str());
  return rc;
}

unsigned int PiSySocket::getCentralizedProfileIDW(wchar_t* id) const {
  char narrow[11];
  unsigned int rc = id == nullptr ? tqz::rc::kNullPointer : getCentralizedProfileID(narrow);
  if (rc == 0) std::wcscpy(id, PiNlString::other(narrow).c_str());
  return rc;
}

// No "known" flag exists for this value, so the call succeeds before any exchange and returns what
// the member holds.
unsigned int PiSySocket::getHostVRM(unsigned long* vrm) const {
  if (vrm == nullptr) return tqz::rc::kNullPointer;
  *vrm = hostVRM_;
  return 0;
}

unsigned int PiSySocket::getAdminSystemIndicator(int* indicator) const {
  if (indicator == nullptr) return tqz::rc::kNullPointer;
  *indicator = adminSystemIndicator_;
  return 0;
}

// Overrides the stored value until the next exchange reply that carries one; validateKerberosUsage
// then judges by it.
unsigned int PiSySocket::setHostVRM(unsigned long vrm) {
  hostVRM_ = vrm;
  return 0;
}

// A later sign-on reply with an admin indicator item replaces this value.
unsigned int PiSySocket::setAdminSystemIndicator(int indicator) {
  adminSystemIndicator_ = indicator;
  return 0;
}
