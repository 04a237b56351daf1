/*
 * Declares the storage class in pairs: a call taking narrow text and a W call that converts its
 * text and passes it to the narrow one. Status codes are returned as unsigned long with 0 for
 * success, and results come back through reference parameters. The class has no data members, so a
 * temporary object serves as well as a kept one, and calls share no state except the store itself.
 * Only openKeyCreateIfNeeded and its W form leave a key open for the caller to close.
 */
#pragma once
// Stateless access to the settings store: each call opens one key under the
// target's root, does one read, write, listing or removal, and closes it.
#include <vector>

#include "base/util/PiNlString.hpp"
#include "base/settings/config_types.hpp"
#include "base/settings/registry_emulation.hpp"
#include "platform/export.hpp"
#include "platform/return_codes.hpp"

class TQZ_EXPORT PiCfStorage {
 public:
  static constexpr unsigned long kReadBufferSize = 2049;

  virtual ~PiCfStorage();

  // Gives only the root. The key path passed to the other calls is relative to it, so the same
  // path under two targets can mean two different keys.
  static tqz::winapi::HKEY mapTargetToHKEY(TQZCF_TARGET target);

  // Succeeds only for a value stored as a string. A number or binary value under the same name
  // gives a failure code and leaves out unchanged.
  unsigned long readStringFromStorage(TQZCF_TARGET target, const PiNlString& key, const char* name,
                                      PiNlString& out);
  unsigned long readStringFromStorageW(TQZCF_TARGET target, const PiNlWString& key, const wchar_t* name,
                                       PiNlWString& out);
  // The stored type must be the 32-bit number type, and out is assigned only on success, so a
  // caller may preset it.
  unsigned long readIntFromStorage(TQZCF_TARGET target, const PiNlString& key, const char* name,
                                   unsigned long& out);
  unsigned long readIntFromStorageW(TQZCF_TARGET target, const PiNlWString& key, const wchar_t* name,
                                    unsigned long& out);
  // length: the buffer's size in, the value's length out. A value longer than
  // the buffer gives 34 with the length it needs, and nothing is copied.
  unsigned long readBinFromStorage(TQZCF_TARGET target, const PiNlString& key, const char* name,
                                   unsigned char* buffer, unsigned long& length);
  unsigned long readBinFromStorageW(TQZCF_TARGET target, const PiNlWString& key, const wchar_t* name,
                                    unsigned char* buffer, unsigned long& length);
  // Tells the type and size without fetching the data. Both parameters are written only on
  // success.
  unsigned long valInfoInStorage(TQZCF_TARGET target, const PiNlString& key, const char* name,
                                 unsigned long& type, unsigned long& size);
  unsigned long valInfoInStorageW(TQZCF_TARGET target, const PiNlWString& key, const wchar_t* name,
                                  unsigned long& type, unsigned long& size);

  // The writers create a missing key on the way, using volatility for that creation. Null text is
  // stored as an empty string.
  unsigned long writeStringToStorage(TQZCF_TARGET target, const PiNlString& key, const char* name,
                                     const char* text, TQZCF_VOLATILITY volatility);
  unsigned long writeStringToStorageW(TQZCF_TARGET target, const PiNlWString& key, const wchar_t* name,
                                      const wchar_t* text, TQZCF_VOLATILITY volatility);
  unsigned long writeIntToStorage(TQZCF_TARGET target, const PiNlString& key, const char* name,
                                  unsigned long value, TQZCF_VOLATILITY volatility);
  unsigned long writeIntToStorageW(TQZCF_TARGET target, const PiNlWString& key, const wchar_t* name,
                                   unsigned long value, TQZCF_VOLATILITY volatility);
  unsigned long writeBinToStorage(TQZCF_TARGET target, const PiNlString& key, const char* name,
                                  const unsigned char* bytes, unsigned long length, TQZCF_VOLATILITY volatility);
  unsigned long writeBinToStorageW(TQZCF_TARGET target, const PiNlWString& key, const wchar_t* name,
                                   const unsigned char* bytes, unsigned long length, TQZCF_VOLATILITY volatility);

  // Removes one value and leaves its key in place, even when that was the last value.
  unsigned long removeValue(TQZCF_TARGET target, const PiNlString& key, const char* name);
  unsigned long removeValueW(TQZCF_TARGET target, const PiNlWString& key, const wchar_t* name);

  // True means the key could be opened. An open that fails for another reason than absence also
  // gives false.
  bool verifyKeyExistence(TQZCF_TARGET target, const PiNlString& key);
  bool verifyKeyExistenceW(TQZCF_TARGET target, const PiNlWString& key);
  unsigned long forceKeyExistence(TQZCF_TARGET target, const PiNlString& key, TQZCF_VOLATILITY volatility);
  unsigned long forceKeyExistenceW(TQZCF_TARGET target, const PiNlWString& key, TQZCF_VOLATILITY volatility);

  // Empties list before it opens the key, so after a failure list never shows names from an
  // earlier call.
  unsigned long getSubKeysFromStorage(std::vector<PiNlString>& list, TQZCF_TARGET target, const PiNlString& key);
  unsigned long getSubKeysFromStorageW(std::vector<PiNlWString>& list, TQZCF_TARGET target,
                                       const PiNlWString& key);
  // Keeps the entries already in list and adds only names that differ from them by more than case.
  unsigned long mergeSubKeysFromStorage(std::vector<PiNlString>& list, TQZCF_TARGET target,
                                        const PiNlString& key);
  unsigned long mergeSubKeysFromStorageW(std::vector<PiNlWString>& list, TQZCF_TARGET target,
                                         const PiNlWString& key);

  // Unlike removeValue, this takes the key itself and what lies below it.
  unsigned long removeKeyAndSubKeys(TQZCF_TARGET target, const PiNlString& key);
  unsigned long removeKeyAndSubKeysW(TQZCF_TARGET target, const PiNlWString& key);
  // Copies every value and sub-key of the source key to the destination key,
  // which must exist. Any failure to read or write is returned; what was
  // copied before it stays.
  unsigned long copyKeyAndSubKeys(TQZCF_TARGET sourceTarget, const PiNlString& sourceKey,
                                  TQZCF_TARGET destinationTarget, const PiNlString& destinationKey,
                                  TQZCF_VOLATILITY volatility);
  unsigned long copyKeyAndSubKeysW(TQZCF_TARGET sourceTarget, const PiNlWString& sourceKey,
                                   TQZCF_TARGET destinationTarget, const PiNlWString& destinationKey,
                                   TQZCF_VOLATILITY volatility);

  // On success the caller owns out and must close it with RegCloseKey. The root is passed in and
  // not derived from target, which only decides whether an existing key is tried first.
  unsigned long openKeyCreateIfNeeded(TQZCF_TARGET target, const tqz::winapi::HKEY& root, const PiNlString& key,
                                      unsigned long access, tqz::winapi::HKEY& out, TQZCF_VOLATILITY volatility);
  unsigned long openKeyCreateIfNeededW(TQZCF_TARGET target, const tqz::winapi::HKEY& root,
                                       const PiNlWString& key, unsigned long access, tqz::winapi::HKEY& out,
                                       TQZCF_VOLATILITY volatility);
};

#include "tqzcf.h"  // tqzCF_GetInstallPath(W)
