// Copying a key tree. The source is read whole first, one key at a time, and
// then written, one key at a time, so no two keys of the per-user file are
// ever open at once and every failure can be reported.
#include <cstring>
#include <vector>

#include "base/settings/PiCfStorage.hpp"

using namespace tqz::winapi;

namespace {

struct CopiedValue {
  std::string name;
  unsigned long type = 0;
  std::vector<unsigned char> data;
};

struct CopiedKey {
  std::string relative;  // "" for the top key, else "\" + the path below it
  std::vector<CopiedValue> values;
};

// Reads one key, closes it, then calls itself for each child, so a parent comes before its
// children in out. With a top key holding B, which holds C, the relative paths are "", "\B" and
// "\B\C".
long readKey(TQZCF_TARGET target, const std::string& key, const std::string& relative,
             std::vector<CopiedKey>& out) {
  HKEY k;
  long rc = RegOpenKeyEx(PiCfStorage::mapTargetToHKEY(target), key.c_str(), 0, 0, k);
  if (rc != kSuccess) return rc;
  CopiedKey copied;
  copied.relative = relative;
  std::vector<std::string> children;
  for (unsigned long i = 0; rc == kSuccess; ++i) {
    char name[1025];
    unsigned long nameSize = sizeof name, type = 0, needed = 0;
    if (RegEnumValue(k, i, name, nameSize, nullptr, type, nullptr, needed) != kSuccess) break;  // past the last
    CopiedValue v;
    v.name = name;
    v.data.resize(needed + 1);
    unsigned long size = static_cast<unsigned long>(v.data.size());
    rc = RegQueryValueEx(k, name, nullptr, v.type, v.data.data(), size);
    if (v.type == REG_STRING_VALUE) size += 1;  // with its terminator
    v.data.resize(std::min<size_t>(size, v.data.size()));
    copied.values.push_back(std::move(v));
  }
  for (unsigned long i = 0; rc == kSuccess; ++i) {
    char name[1025];
    unsigned long size = sizeof name;
    long e = RegEnumKeyEx(k, i, name, size, nullptr, nullptr, nullptr, nullptr);
    if (e == kNotFound) break;
    // The error is kept in rc instead of being returned, because k has no guard here and must
    // still reach the RegCloseKey below.
    if (e != kSuccess) rc = e;
    else children.push_back(name);
  }
  // Closing before the recursion is what keeps a parent and its child from being open together.
  RegCloseKey(k);
  if (rc != kSuccess) return rc;
  out.push_back(std::move(copied));
  for (const std::string& child : children) {
    rc = readKey(target, key + "\\" + child, relative + "\\" + child, out);
    if (rc != kSuccess) return rc;
  }
  return kSuccess;
}

}  // namespace

unsigned long PiCfStorage::copyKeyAndSubKeys(TQZCF_TARGET sourceTarget, const PiNlString& sourceKey,
                                             TQZCF_TARGET destinationTarget, const PiNlString& destinationKey,
                                             TQZCF_VOLATILITY volatility) {
  // Checked first because openKeyCreateIfNeeded below could otherwise create the missing
  // destination.
  if (!verifyKeyExistence(destinationTarget, destinationKey)) return kNotFound;
  std::vector<CopiedKey> tree;
  // The whole tree is in memory before the first write, so a destination that lies below the
  // source doesn't feed its own new keys back into the copy.
  long rc = readKey(sourceTarget, sourceKey, "", tree);
  if (rc != kSuccess) return rc;
  const HKEY root = mapTargetToHKEY(destinationTarget);
  for (const CopiedKey& copied : tree) {
    HKEY k;
    // A destination "Dst" and the relative path "\B" give "Dst\B", while the top key's empty path
    // gives "Dst" itself.
    PiNlString path(static_cast<const std::string&>(destinationKey) + copied.relative);
    unsigned long opened = openKeyCreateIfNeeded(destinationTarget, root, path, 4149, k, volatility);
    if (opened != 0) return opened;
    long set = kSuccess;
    for (const CopiedValue& v : copied.values) {
      set = RegSetValueEx(k, v.name.c_str(), 0, v.type, v.data.data(), static_cast<unsigned long>(v.data.size()));
      if (set != kSuccess) break;
    }
    // The key is closed after a failed set too, and the set error is returned in preference to the
    // close error.
    long closed = RegCloseKey(k);
    if (set != kSuccess) return set;
    if (closed != kSuccess) return closed;
  }
  return 0;
}
