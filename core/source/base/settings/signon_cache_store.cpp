/*
 * Keeps typed values under backslash-separated key paths in one process-wide tree guarded by a
 * single mutex. The methods that touch the tree take that mutex first and then use the helpers
 * above them, which expect it to be held. Lookups go by upper-cased text, while a key also keeps
 * its first spelling and a creation number for firstSubKey. Byte data is wiped before it is
 * overwritten or dropped.
 */
#include "base/settings/signon_cache_store.hpp"

#include <cwctype>
#include <map>
#include <mutex>

#include "platform/secret_wipe.hpp"
#include "base/os/fork_guard.hpp"
#include "platform/lasting.hpp"

namespace tqz::config {
namespace {

enum class Kind { Bytes, Integer, String };

// kind tells which one of bytes, number and text holds the value; slot resets all three before a
// write, so the other two are empty or zero.
struct Value {
  Kind kind = Kind::Bytes;
  std::vector<unsigned char> bytes;
  long number = 0;
  std::wstring text;
};

struct Key {
  // Taken from Tree::counter, so a smaller number means an older key. A key removed and made again
  // gets a new number and goes behind its siblings.
  std::uint64_t created = 0;
  std::wstring name;  // as first written
  std::map<std::wstring, Value> values;
};

struct Tree {
  std::mutex lock;
  std::map<std::wstring, Key> keys;  // by upper-cased path
  std::uint64_t counter = 0;
};

Tree& tree() {
  static Tree* t = &tqz::keep<Tree>();  // outlives every static user at exit
  static const tqz::os::ForkHold forFork(t->lock);
  return *t;
}

// Changes characters one for one, so the length stays the same: "Time Stamps\sys" becomes "TIME
// STAMPS\SYS". towupper follows the C locale of the process.
std::wstring folded(const std::wstring& text) {
  std::wstring out = text;
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return out;
}

void wipe(Value& v) {
  if (!v.bytes.empty()) tqz::platform::wipeSecret(v.bytes.data(), v.bytes.size());
  v.bytes.clear();
}

void wipeKey(Key& k) {
  for (auto& entry : k.values) wipe(entry.second);
}

// The returned reference stays valid until the key is erased, as a map insert moves no entries. On
// an empty tree "A\B\C" makes "A" as 1, "A\B" as 2 and itself as 3.
Key& makeKey(Tree& t, const std::wstring& key) {
  // Every key above it exists too, as in the settings tree.
  for (std::wstring::size_type cut = key.find(L'\\'); cut != std::wstring::npos; cut = key.find(L'\\', cut + 1)) {
    std::wstring parent = key.substr(0, cut);
    auto it = t.keys.find(folded(parent));
    if (it == t.keys.end()) {
      Key& k = t.keys[folded(parent)];
      k.created = ++t.counter;
      k.name = parent;
    }
  }
  auto it = t.keys.find(folded(key));
  if (it != t.keys.end()) return it->second;
  Key& k = t.keys[folded(key)];
  k.created = ++t.counter;
  k.name = key;
  return k;
}

// The pointer leads into the tree, so it may be used only while the lock is held. Unlike slot, a
// lookup makes no key.
const Value* find(const Tree& t, const std::wstring& key, const std::wstring& value, Kind kind) {
  auto k = t.keys.find(folded(key));
  if (k == t.keys.end()) return nullptr;
  auto v = k->second.values.find(folded(value));
  if (v == k->second.values.end() || v->second.kind != kind) return nullptr;
  return &v->second;
}

// Creates what is missing and hands back an emptied value; kind is left as it was, so the caller
// has to set it.
Value& slot(Tree& t, const std::wstring& key, const std::wstring& value) {
  Value& v = makeKey(t, key).values[folded(value)];
  // Wiped before the caller assigns new bytes, since assign may free the old buffer for a larger
  // one.
  wipe(v);
  v.text.clear();
  v.number = 0;
  return v;
}

}  // namespace

SignonCacheStore& SignonCacheStore::instance() {
  static SignonCacheStore store;
  return store;
}

bool SignonCacheStore::keyExists(const std::wstring& key) const {
  Tree& t = tree();
  std::lock_guard<std::mutex> hold(t.lock);
  return t.keys.count(folded(key)) != 0;
}

bool SignonCacheStore::removeKey(const std::wstring& key) {
  Tree& t = tree();
  std::lock_guard<std::mutex> hold(t.lock);
  const std::wstring self = folded(key);
  // The closing backslash keeps siblings apart: removing "A\B" takes "A\B\C" but not "A\BC".
  const std::wstring below = self + L"\\";
  bool found = false;
  // The whole map is scanned because sub-keys need not follow their key directly: "A\B C" sorts
  // between "A\B" and "A\B\C".
  for (auto it = t.keys.begin(); it != t.keys.end();) {
    if (it->first == self || it->first.compare(0, below.size(), below) == 0) {
      found = true;
      wipeKey(it->second);
      it = t.keys.erase(it);
    } else {
      ++it;
    }
  }
  return found;
}

bool SignonCacheStore::firstSubKey(const std::wstring& key, std::wstring& name) const {
  Tree& t = tree();
  std::lock_guard<std::mutex> hold(t.lock);
  const std::wstring below = folded(key) + L"\\";
  const Key* first = nullptr;
  for (const auto& entry : t.keys) {
    const std::wstring& path = entry.first;
    if (path.size() <= below.size() || path.compare(0, below.size(), below) != 0) continue;
    if (path.find(L'\\', below.size()) != std::wstring::npos) continue;
    // The map runs in the order of the folded paths, so age has to be compared: when "K\B" was
    // made before "K\A", "K\B" wins.
    if (first == nullptr || entry.second.created < first->created) first = &entry.second;
  }
  if (first == nullptr) return false;
  name = first->name.substr(first->name.rfind(L'\\') + 1);
  return true;
}

void SignonCacheStore::writeBytes(const std::wstring& key, const std::wstring& value, const unsigned char* data,
                                  std::size_t length) {
  Tree& t = tree();
  std::lock_guard<std::mutex> hold(t.lock);
  Value& v = slot(t, key, value);
  v.kind = Kind::Bytes;
  // Length 0 stores an empty value without touching data, which may then be null.
  if (length != 0) v.bytes.assign(data, data + length);
}

void SignonCacheStore::writeInt(const std::wstring& key, const std::wstring& value, long number) {
  Tree& t = tree();
  std::lock_guard<std::mutex> hold(t.lock);
  Value& v = slot(t, key, value);
  v.kind = Kind::Integer;
  v.number = number;
}

void SignonCacheStore::writeString(const std::wstring& key, const std::wstring& value, const std::wstring& text) {
  Tree& t = tree();
  std::lock_guard<std::mutex> hold(t.lock);
  Value& v = slot(t, key, value);
  v.kind = Kind::String;
  v.text = text;
}

bool SignonCacheStore::readBytes(const std::wstring& key, const std::wstring& value,
                                 std::vector<unsigned char>& data) const {
  Tree& t = tree();
  std::lock_guard<std::mutex> hold(t.lock);
  const Value* v = find(t, key, value, Kind::Bytes);
  if (v == nullptr) return false;
  data = v->bytes;
  return true;
}

bool SignonCacheStore::readInt(const std::wstring& key, const std::wstring& value, long& number) const {
  Tree& t = tree();
  std::lock_guard<std::mutex> hold(t.lock);
  const Value* v = find(t, key, value, Kind::Integer);
  if (v == nullptr) return false;
  number = v->number;
  return true;
}

bool SignonCacheStore::readString(const std::wstring& key, const std::wstring& value, std::wstring& text) const {
  Tree& t = tree();
  std::lock_guard<std::mutex> hold(t.lock);
  const Value* v = find(t, key, value, Kind::String);
  if (v == nullptr) return false;
  text = v->text;
  return true;
}

bool SignonCacheStore::removeValue(const std::wstring& key, const std::wstring& value) {
  Tree& t = tree();
  std::lock_guard<std::mutex> hold(t.lock);
  auto k = t.keys.find(folded(key));
  if (k == t.keys.end()) return false;
  auto v = k->second.values.find(folded(value));
  if (v == k->second.values.end()) return false;
  wipe(v->second);
  // The key stays even when this was its last value.
  k->second.values.erase(v);
  return true;
}

void SignonCacheStore::clear() {
  Tree& t = tree();
  std::lock_guard<std::mutex> hold(t.lock);
  for (auto& entry : t.keys) wipeKey(entry.second);
  t.keys.clear();
}

}  // namespace tqz::config
