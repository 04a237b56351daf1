#pragma once
// The in-memory home of the sign-on cache. The cache's keys belong to the
// volatile section of the settings tree, whose keys the registry emulation
// never writes to a file and forgets when the key is closed; the cache must
// outlive a single key's open and close within the process, so its keys and
// values live here instead, for the life of the process and never on disk.
//
// Keys are paths below the cache's keyword ("Time Stamps\SYS\USER"), matched
// without regard to case; a write creates the key and every key above it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.hpp"

namespace tqz::config {

class TQZ_EXPORT SignonCacheStore {
 public:
  static SignonCacheStore& instance();

  bool keyExists(const std::wstring& key) const;
  // Removes the key with every key below it; false when it did not exist.
  bool removeKey(const std::wstring& key);
  // The name of the first sub-key created below the key (the part after
  // "key\"); false when it has none.
  bool firstSubKey(const std::wstring& key, std::wstring& name) const;

  void writeBytes(const std::wstring& key, const std::wstring& value, const unsigned char* data, std::size_t length);
  void writeInt(const std::wstring& key, const std::wstring& value, long number);
  void writeString(const std::wstring& key, const std::wstring& value, const std::wstring& text);
  // false when the key or the value does not exist or is of another kind.
  bool readBytes(const std::wstring& key, const std::wstring& value, std::vector<unsigned char>& data) const;
  bool readInt(const std::wstring& key, const std::wstring& value, long& number) const;
  bool readString(const std::wstring& key, const std::wstring& value, std::wstring& text) const;
  bool removeValue(const std::wstring& key, const std::wstring& value);

  // Forgets everything (tests).
  void clear();

 private:
  SignonCacheStore() = default;
};

}  // namespace tqz::config
