/*
 * Offers the sign-on and password-change calculations as free functions, in a DES, a SHA-1 and an
 * LVL4 form. The usual path brings the text into the host's form, makes a token from user ID and
 * password, and makes the substitute and verify token from that token and the seeds. Most hash
 * forms are thin wrappers over two templates that take the family as a parameter, stop at the
 * first failing step and wipe their outputs. In a password change one working copy of the sequence
 * number passes through the steps, so their order is part of the result.
 */
#include "security/password_substitutes.hpp"

#include <cstring>

#include "platform/return_codes.hpp"
#include "platform/secret_wipe.hpp"
#include "security/password_convert.hpp"

using namespace tqz::security;
using tqz::platform::SecretBytes;
using tqz::platform::wipeSecret;

namespace {

// Fills all kTextSize bytes of out: longer text is cut without a report, shorter text is completed
// with 0x40, and null gives blanks alone. The table folds case, so "secret" and "SECRET" lead to
// the same DES token.
void ebcdicForm(const char* text, unsigned char* out) {
  const std::size_t n = text == nullptr ? 0 : strnlen(text, PiSyDES::kTextSize);
  convert_A2E(reinterpret_cast<const unsigned char*>(text), n, out, PiSyDES::kTextSize, true);
}

// Where the password-change functions put their results; cleared first and
// wiped again when a step fails.
struct ChangeOutputs {
  // Token size of the family in use. As many bytes are wiped in substitute and verifyToken, so
  // both buffers must have that room.
  std::size_t blockSize;
  unsigned char* substitute;
  unsigned char* protectedOld;
  // Doubles as the wipe size for protectedOld when a step fails.
  unsigned long* protectedOldLength;
  unsigned long* oldPasswordLength;
  unsigned char* protectedNew;
  unsigned long* protectedNewLength;
  unsigned long* newPasswordLength;
  unsigned char* verifyToken;  // may be null

  // Has to run before the first call of fail(), which reads two of these lengths as wipe sizes; a
  // value left over in the caller's variable could make it write past the buffer.
  void clearLengths() const {
    *protectedOldLength = 0;
    *protectedNewLength = 0;
    *oldPasswordLength = 0;
    *newPasswordLength = 0;
  }
  // Wipes by the current lengths and zeroes them last; the other way round the protected passwords
  // would stay in place. The code is handed back so that a caller can return the call itself.
  unsigned fail(unsigned rc) const {
    wipeSecret(substitute, blockSize);
    wipeSecret(protectedOld, *protectedOldLength);
    wipeSecret(protectedNew, *protectedNewLength);
    if (verifyToken != nullptr) wipeSecret(verifyToken, blockSize);
    clearLengths();
    return rc;
  }
};

// encryptPassword_SHA1 and _LVL4: the family differs, the steps do not.
// With `kept`, the token is taken from it when `given`, else written to it
// once made.
template <typename Family>
unsigned encryptPasswordHash(const char* userID, const wchar_t* password, const unsigned char* sequence,
                             const unsigned char* clientSeed, const unsigned char* serverSeed,
                             unsigned char* substitute, unsigned char* verifyToken,
                             unsigned char* kept = nullptr, bool given = false) {
  // Family has to supply converters(), generateToken, generatePasswordSubstitute,
  // generateVerifyToken and kTokenSize. The first failure stays in rc, and the checks on it skip
  // the steps that follow.
  Family family;
  SecretBytes<kUnicodeUserIDSize> user;
  SecretBytes<kMaxUnicodePassword> pwd;
  SecretBytes<Family::kTokenSize> token;
  unsigned long length = 0;
  // Needed even with a given token, because the substitute takes the user ID as well.
  unsigned rc = family.converters().userID(userID, user.data());
  if (rc == tqz::rc::kOk && kept != nullptr && given) {
    // The password is not read on this path, so kept has to belong to the same user ID and
    // password; nothing here compares them.
    std::memcpy(token.data(), kept, Family::kTokenSize);
  } else {
    if (rc == tqz::rc::kOk) rc = family.converters().widePassword(password, pwd.data(), &length);
    // 256 bytes are 128 UTF-16 units: a password of 200 letters, 400 bytes, enters the token with
    // its first 128 letters alone.
    if (length > kMaxHashedPassword) length = kMaxHashedPassword;
    if (rc == tqz::rc::kOk) rc = family.generateToken(user.data(), pwd.data(), length, token.data());
    // Written once the token exists, so a failed conversion leaves the caller's bytes as they
    // were.
    if (rc == tqz::rc::kOk && kept != nullptr) std::memcpy(kept, token.data(), Family::kTokenSize);
  }
  if (rc == tqz::rc::kOk)
    rc = family.generatePasswordSubstitute(user.data(), token.data(), sequence, clientSeed, serverSeed, substitute);
  if (rc == tqz::rc::kOk) rc = family.generateVerifyToken(token.data(), clientSeed, serverSeed, verifyToken);
  if (rc != tqz::rc::kOk) {
    // The substitute may already be complete when the verify token fails, so both are wiped
    // together.
    wipeSecret(substitute, Family::kTokenSize);
    wipeSecret(verifyToken, Family::kTokenSize);
  }
  return rc;
}

// The UTF-16 forms of user ID and both passwords, with the length rules of a
// password change: the old one is cut to 256 bytes, a longer new one refused.
template <typename Family>
struct ChangeForms {
  SecretBytes<kUnicodeUserIDSize> user;
  // Twice the 256 bytes used later, because ansiPassword may write up to kMaxUnicodePassword
  // before the lengths are checked.
  SecretBytes<kMaxUnicodePassword> oldPwd, newPwd;
  unsigned long oldLength = 0, newLength = 0;

  // The lengths compared are those after trimming, so trailing blanks do not count. 150 letters
  // take 300 bytes: as the old password they are cut to 256, as the new one they give
  // kNewPasswordTooLong. 128 letters fit either way.
  unsigned make(Family& family, const char* userID, const char* oldPassword, const char* newPassword) {
    unsigned rc = family.converters().userID(userID, user.data());
    if (rc == tqz::rc::kOk) rc = family.converters().ansiPassword(oldPassword, oldPwd.data(), &oldLength);
    if (rc == tqz::rc::kOk) rc = family.converters().ansiPassword(newPassword, newPwd.data(), &newLength);
    if (rc != tqz::rc::kOk) return rc;
    // The same cut as in encryptPasswordHash, so that the old password enters its token with the
    // length it has at sign-on.
    if (oldLength > kMaxHashedPassword) oldLength = kMaxHashedPassword;
    return newLength > kMaxHashedPassword ? tqz::rc::kNewPasswordTooLong : tqz::rc::kOk;
  }
};

// The password-change steps from the two tokens (made here from the
// passwords unless given): substitute and protected new password under the
// old token, protected old password under the new one, continuing the
// sequence number; the verify token, when wanted, from the new token.
template <typename Family>
unsigned encryptNewPasswordHash(const char* userID, const char* oldPassword, const char* newPassword,
                                const unsigned char* givenOldToken, const unsigned char* givenNewToken,
                                const unsigned char* sequence, const unsigned char* clientSeed,
                                const unsigned char* serverSeed, const ChangeOutputs& out) {
  out.clearLengths();
  Family family;
  ChangeForms<Family> forms;
  // Nothing is protected yet and the lengths are still zero, so fail() has just the substitute and
  // the verify token to wipe.
  if (unsigned rc = forms.make(family, userID, oldPassword, newPassword)) return out.fail(rc);
  *out.oldPasswordLength = forms.oldLength;
  *out.newPasswordLength = forms.newLength;

  // The two lengths reported above are UTF-16 bytes after trimming and cutting, not characters:
  // eight letters give 16.
  SecretBytes<Family::kTokenSize> oldToken, newToken;
  SecretBytes<kSeedSize> q;
  // A working copy, so that the caller's number stays as it was while the protection steps move
  // this one on. With one step per block, as in hashProtectedPassword, and SHA-1's 20-byte blocks,
  // a new password of 12 letters (24 bytes) uses S+1 and S+2, and an old one of 8 letters (16
  // bytes) uses S+3.
  std::memcpy(q.data(), sequence, kSeedSize);
  const unsigned char* user = forms.user.data();
  unsigned rc = tqz::rc::kOk;
  // A given token is used as it is and not compared with the password, which is still needed below
  // for its protected form.
  if (givenOldToken != nullptr)
    std::memcpy(oldToken.data(), givenOldToken, Family::kTokenSize);
  else
    rc = family.generateToken(user, forms.oldPwd.data(), forms.oldLength, oldToken.data());
  // Comes before both protected passwords, because it needs the sequence number the caller gave
  // and not an advanced one.
  if (rc == tqz::rc::kOk)
    rc = family.generatePasswordSubstitute(user, oldToken.data(), q.data(), clientSeed, serverSeed, out.substitute);
  // Leaves q advanced, and the old password continues from there. Swapping the two steps would
  // give both passwords other sequence numbers and so other masks.
  if (rc == tqz::rc::kOk)
    rc = family.generateProtectedPassword(user, forms.newPwd.data(), forms.newLength, oldToken.data(), q.data(),
                                          clientSeed, serverSeed, out.protectedNew, out.protectedNewLength);
  if (rc == tqz::rc::kOk) {
    if (givenNewToken != nullptr)
      std::memcpy(newToken.data(), givenNewToken, Family::kTokenSize);
    else
      rc = family.generateToken(user, forms.newPwd.data(), forms.newLength, newToken.data());
  }
  if (rc == tqz::rc::kOk)
    rc = family.generateProtectedPassword(user, forms.oldPwd.data(), forms.oldLength, newToken.data(), q.data(),
                                          clientSeed, serverSeed, out.protectedOld, out.protectedOldLength);
  // Belongs to newToken, while the substitute belongs to oldToken. encryptNewToken_SHA1 passes
  // null and gets none.
  if (rc == tqz::rc::kOk && out.verifyToken != nullptr)
    rc = family.generateVerifyToken(newToken.data(), clientSeed, serverSeed, out.verifyToken);
  // A late failure also takes back what earlier steps delivered, so the caller gets either the
  // full set or zero lengths and wiped buffers.
  return rc == tqz::rc::kOk ? rc : out.fail(rc);
}

}  // namespace

// The answer is kOk for any input: text that is too long is cut by ebcdicForm and not refused. The
// token stays local and is not given back.
unsigned encryptPassword_DES(const char* userID, const char* password, const unsigned char* sequence,
                             const unsigned char* clientSeed, const unsigned char* serverSeed,
                             unsigned char* substitute, unsigned char* verifyToken) {
  SecretBytes<PiSyDES::kTextSize> user, pwd;
  SecretBytes<PiSyDES::kBlockSize> token;
  ebcdicForm(userID, user.data());
  ebcdicForm(password, pwd.data());
  PiSyDES des;
  des.generateToken(user.data(), pwd.data(), token.data());
  // One call yields both results here, while the hash families make the verify token in a step of
  // its own.
  des.generatePasswordSubstitute(user.data(), token.data(), sequence, clientSeed, serverSeed, substitute,
                                 verifyToken);
  return tqz::rc::kOk;
}

unsigned encryptNewPassword_DES(const char* userID, const char* oldPassword, const char* newPassword,
                                const unsigned char* sequence, const unsigned char* clientSeed,
                                const unsigned char* serverSeed, unsigned char* substitute,
                                unsigned char* protectedOld, unsigned long* protectedOldLength,
                                unsigned char* protectedNew, unsigned long* protectedNewLength,
                                unsigned char* verifyToken) {
  *protectedOldLength = 0;
  *protectedNewLength = 0;
  SecretBytes<PiSyDES::kTextSize> user, oldPwd, newPwd;
  ebcdicForm(userID, user.data());
  ebcdicForm(oldPassword, oldPwd.data());
  ebcdicForm(newPassword, newPwd.data());

  PiSyDES des;
  // The buffer named unused takes the verify tokens of the first two steps; the caller gets the
  // one from the last step.
  SecretBytes<PiSyDES::kBlockSize> q, oldToken, newToken, unused;
  // The steps below work on this copy, so the caller's sequence number stays unchanged whatever
  // they do to q.
  std::memcpy(q.data(), sequence, PiSyDES::kBlockSize);
  des.generateToken(user.data(), oldPwd.data(), oldToken.data());
  // Runs first, while q still holds the caller's number.
  des.generatePasswordSubstitute(user.data(), oldToken.data(), q.data(), clientSeed, serverSeed, substitute,
                                 unused.data());
  des.generateProtectedPassword(user.data(), newPwd.data(), oldToken.data(), q.data(), clientSeed, serverSeed,
                                protectedNew, protectedNewLength, unused.data());
  des.generateToken(user.data(), newPwd.data(), newToken.data());
  // The old password goes under the new token, the reverse of the protection step before, and
  // starts from whatever q holds after it. The verify token it returns therefore goes with
  // newToken.
  des.generateProtectedPassword(user.data(), oldPwd.data(), newToken.data(), q.data(), clientSeed, serverSeed,
                                protectedOld, protectedOldLength, verifyToken);
  return tqz::rc::kOk;
}

// The token is made afresh on each call and not given back. To keep one, a caller can use
// generateToken_SHA1 and then encryptToken_SHA1.
unsigned encryptPassword_SHA1(const char* userID, const wchar_t* password, const unsigned char* sequence,
                              const unsigned char* clientSeed, const unsigned char* serverSeed,
                              unsigned char* substitute, unsigned char* verifyToken) {
  return encryptPasswordHash<PiSySHA1>(userID, password, sequence, clientSeed, serverSeed, substitute, verifyToken);
}

// Takes the same steps as the SHA-1 form; the family sets the token size and with it the room that
// substitute and verifyToken need.
unsigned encryptPassword_LVL4(const char* userID, const wchar_t* password, const unsigned char* sequence,
                              const unsigned char* clientSeed, const unsigned char* serverSeed,
                              unsigned char* substitute, unsigned char* verifyToken) {
  return encryptPasswordHash<PiSyLVL4>(userID, password, sequence, clientSeed, serverSeed, substitute, verifyToken);
}

// With keyGiven false the token is made and stored in key; with true, a later call for the same
// user ID and password reads it back and skips generateToken. key needs PiSyLVL4::kTokenSize
// bytes. When key is null, keyGiven has no effect and the token is made from the password.
unsigned encryptPassword_LVL4Key(const char* userID, const wchar_t* password, const unsigned char* sequence,
                                 const unsigned char* clientSeed, const unsigned char* serverSeed,
                                 unsigned char* substitute, unsigned char* verifyToken, unsigned char* key,
                                 bool keyGiven) {
  return encryptPasswordHash<PiSyLVL4>(userID, password, sequence, clientSeed, serverSeed, substitute, verifyToken,
                                       key, keyGiven);
}

unsigned encryptNewPassword_SHA1(const char* userID, const char* oldPassword, const char* newPassword,
                                 const unsigned char* sequence, const unsigned char* clientSeed,
                                 const unsigned char* serverSeed, unsigned char* substitute,
                                 unsigned char* protectedOld, unsigned long* protectedOldLength,
                                 unsigned long* oldPasswordLength, unsigned char* protectedNew,
                                 unsigned long* protectedNewLength, unsigned long* newPasswordLength,
                                 unsigned char* verifyToken) {
  // Filled by position, so the order has to follow the fields of ChangeOutputs. The old and the
  // new group have the same types, and swapping them would still compile.
  const ChangeOutputs out{PiSySHA1::kTokenSize, substitute,      protectedOld,      protectedOldLength, oldPasswordLength,
                          protectedNew,         protectedNewLength, newPasswordLength, verifyToken};
  // The two nulls ask for both tokens to be made from the passwords.
  return encryptNewPasswordHash<PiSySHA1>(userID, oldPassword, newPassword, nullptr, nullptr, sequence, clientSeed,
                                          serverSeed, out);
}

unsigned encryptNewPassword_LVL4(const char* userID, const char* oldPassword, const char* newPassword,
                                 const unsigned char* sequence, const unsigned char* clientSeed,
                                 const unsigned char* serverSeed, unsigned char* substitute,
                                 unsigned char* protectedOld, unsigned long* protectedOldLength,
                                 unsigned long* oldPasswordLength, unsigned char* protectedNew,
                                 unsigned long* protectedNewLength, unsigned long* newPasswordLength,
                                 unsigned char* verifyToken) {
  // The token size has to come from the same family as the template argument below, since fail()
  // wipes that many bytes.
  const ChangeOutputs out{PiSyLVL4::kTokenSize, substitute,      protectedOld,      protectedOldLength, oldPasswordLength,
                          protectedNew,         protectedNewLength, newPasswordLength, verifyToken};
  return encryptNewPasswordHash<PiSyLVL4>(userID, oldPassword, newPassword, nullptr, nullptr, sequence, clientSeed,
                                          serverSeed, out);
}

// First half of a split sign-on: the token can be kept and passed to encryptToken_SHA1 later,
// without the password. The buffer needs PiSySHA1::kTokenSize bytes.
unsigned generateToken_SHA1(const char* userID, const char* password, unsigned char* token) {
  PiSySHA1 family;
  SecretBytes<kUnicodeUserIDSize> user;
  SecretBytes<kMaxUnicodePassword> pwd;
  unsigned long length = 0;
  unsigned rc = family.converters().userID(userID, user.data());
  if (rc == tqz::rc::kOk) rc = family.converters().ansiPassword(password, pwd.data(), &length);
  if (rc == tqz::rc::kOk) rc = family.generateToken(user.data(), pwd.data(), length, token);
  // Also reached when a conversion fails before anything was written, so that earlier content of
  // the buffer is not mistaken for a token.
  if (rc != tqz::rc::kOk) wipeSecret(token, PiSySHA1::kTokenSize);
  return rc;
}

// The user ID has to be the one the token was made for. It goes into the substitute again, and a
// mismatch brings no error here, just a different substitute.
unsigned encryptToken_SHA1(const char* userID, const unsigned char* token, const unsigned char* sequence,
                           const unsigned char* clientSeed, const unsigned char* serverSeed,
                           unsigned char* substitute) {
  PiSySHA1 family;
  SecretBytes<kUnicodeUserIDSize> user;
  unsigned rc = family.converters().userID(userID, user.data());
  if (rc == tqz::rc::kOk)
    rc = family.generatePasswordSubstitute(user.data(), token, sequence, clientSeed, serverSeed, substitute);
  if (rc != tqz::rc::kOk) wipeSecret(substitute, PiSySHA1::kTokenSize);
  return rc;
}

// Both passwords are still required with the tokens at hand, since each is protected under the
// other one's token. They also pass the length rules of ChangeForms, so a new one over 256 bytes
// is refused here too.
unsigned encryptNewToken_SHA1(const char* userID, const char* oldPassword, const char* newPassword,
                              const unsigned char* oldToken, const unsigned char* newToken,
                              const unsigned char* sequence, const unsigned char* clientSeed,
                              const unsigned char* serverSeed, unsigned char* substitute,
                              unsigned char* protectedOld, unsigned long* protectedOldLength,
                              unsigned long* oldPasswordLength, unsigned char* protectedNew,
                              unsigned long* protectedNewLength, unsigned long* newPasswordLength) {
  const ChangeOutputs out{PiSySHA1::kTokenSize, substitute,      protectedOld,      protectedOldLength, oldPasswordLength,
                          protectedNew,         protectedNewLength, newPasswordLength, nullptr};
  // Null tokens would make the tokens from the passwords instead; a caller of
  // this function gives both.
  if (oldToken == nullptr || newToken == nullptr) {
    // fail() wipes by these lengths, and encryptNewPasswordHash, which otherwise clears them, has
    // not run yet.
    out.clearLengths();
    return out.fail(tqz::rc::kNullPointer);
  }
  return encryptNewPasswordHash<PiSySHA1>(userID, oldPassword, newPassword, oldToken, newToken, sequence, clientSeed,
                                          serverSeed, out);
}
