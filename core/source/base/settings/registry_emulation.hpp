#pragma once
// A small registry interface over the two settings files: every key is one
// category of an INI file, every value one entry of it. The per-user file is
// writable and locked while a key of it is open; the machine-wide file is read
// only.
#include <cstdint>
#include <string>

#include "base/settings/tqzINI.hpp"
#include "platform/export.hpp"
#include "platform/return_codes.hpp"

namespace tqz::winapi {

constexpr std::uint32_t kRootCurrentUser = 2;
constexpr std::uint32_t kRootMachine = 3;
constexpr std::uint32_t kRootAllUsers = 4;
constexpr std::uint32_t kKeyRecord = 9999;

constexpr unsigned long REG_BINARY_VALUE = 4128;
constexpr unsigned long REG_DWORD_VALUE = 4129;
constexpr unsigned long REG_STRING_VALUE = 4130;

constexpr unsigned long kOptionNonVolatile = 4160;
constexpr unsigned long kOptionVolatile = 4161;

// The registry calls return long, as the calls they stand in for do.
constexpr long kSuccess = tqz::rc::kOk;
constexpr long kNotFound = tqz::rc::kRegistryNotFound;
constexpr long kBadPath = tqz::rc::kRegistryBadPath;
constexpr long kFailure = tqz::rc::kRegistryFailure;
constexpr long kMoreData = tqz::rc::kRegistryMoreData;

// A root (kind 2, 3 or 4) or a key record (kind 9999). A copy carries the
// kind and root name only: the copy's key is closed.
struct TQZ_EXPORT HKEY {
  std::uint32_t kind = kKeyRecord;
  std::string rootName;
  bool open = false;
  bool isVolatile = false;
  bool dirty = false;
  tqzINI file;
  std::string keyName;  // the key's category, set while open

  HKEY() = default;
  HKEY(std::uint32_t k, const char* root) : kind(k), rootName(root) {}
  HKEY(const HKEY& other) : kind(other.kind), rootName(other.rootName) {}
  HKEY& operator=(const HKEY&) = delete;
};

// The settings file behind a root kind; empty for a key record.
TQZ_EXPORT std::string settingsFileFor(std::uint32_t rootKind);
// The file of the current user's volatile section ("...\\Volatile" below the
// user's root), kept beside the per-user file for the machine's current boot.
std::string volatileSectionFile();

TQZ_EXPORT long RegOpenKeyEx(const HKEY& parent, const char* subKey, unsigned long options,
                             unsigned long access, HKEY& key);
TQZ_EXPORT long RegCreateKeyEx(const HKEY& parent, const char* subKey, unsigned long reserved,
                               const char* keyClass, unsigned long options, unsigned long access,
                               void* security, HKEY& key, unsigned long* disposition);
TQZ_EXPORT long RegCloseKey(HKEY& key);
TQZ_EXPORT long RegQueryValueEx(HKEY& key, const char* name, unsigned long* reserved, unsigned long& type,
                                unsigned char* data, unsigned long& size);
TQZ_EXPORT long RegSetValueEx(HKEY& key, const char* name, unsigned long reserved, unsigned long type,
                              const unsigned char* data, unsigned long size);
TQZ_EXPORT long RegEnumValue(HKEY& key, unsigned long index, char* name, unsigned long& nameSize,
                             unsigned long* reserved, unsigned long& type, unsigned char* data,
                             unsigned long& dataSize);
TQZ_EXPORT long RegDeleteValue(HKEY& key, const char* name);
TQZ_EXPORT long RegEnumKeyEx(HKEY& key, unsigned long index, char* name, unsigned long& nameSize,
                             unsigned long* reserved, char* keyClass, unsigned long* classSize, void* time);
TQZ_EXPORT long RegDeleteKey(HKEY& key, const char* subKey);
TQZ_EXPORT long RegDeleteKeyZemra(const HKEY& root, const char* path);

TQZ_EXPORT long RegOpenKeyExW(const HKEY& parent, const wchar_t* subKey, unsigned long options,
                              unsigned long access, HKEY& key);
TQZ_EXPORT long RegCreateKeyExW(const HKEY& parent, const wchar_t* subKey, unsigned long reserved,
                                const wchar_t* keyClass, unsigned long options, unsigned long access,
                                void* security, HKEY& key, unsigned long* disposition);
TQZ_EXPORT long RegQueryValueExW(HKEY& key, const wchar_t* name, unsigned long* reserved, unsigned long& type,
                                 unsigned char* data, unsigned long& size);
TQZ_EXPORT long RegSetValueExW(HKEY& key, const wchar_t* name, unsigned long reserved, unsigned long type,
                               const unsigned char* data, unsigned long size);
TQZ_EXPORT long RegEnumValueW(HKEY& key, unsigned long index, wchar_t* name, unsigned long& nameSize,
                              unsigned long* reserved, unsigned long& type, unsigned char* data,
                              unsigned long& dataSize);
TQZ_EXPORT long RegDeleteValueW(HKEY& key, const wchar_t* name);
TQZ_EXPORT long RegEnumKeyExW(HKEY& key, unsigned long index, wchar_t* name, unsigned long& nameSize,
                              unsigned long* reserved, wchar_t* keyClass, unsigned long* classSize, void* time);
TQZ_EXPORT long RegDeleteKeyW(HKEY& key, const wchar_t* subKey);
TQZ_EXPORT long RegDeleteKeyZemraW(const HKEY& root, const wchar_t* path);

// Wide text to the process code page; false when a character has no narrow
// form (the name would otherwise silently become another name).
TQZ_EXPORT bool narrowName(const wchar_t* text, std::string& out);
TQZ_EXPORT bool widenName(const char* text, std::wstring& out);

}  // namespace tqz::winapi
