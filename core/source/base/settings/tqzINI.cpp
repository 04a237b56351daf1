/*
 * Loads an INI file into ordered lists, lets a caller walk and edit them with a category cursor
 * and a value cursor, and writes the whole text back by replacing the file. Open attaches a parse
 * that other opens may share; the first change copies it through makeOwned, so the shared one
 * stays as read. The first category in the list has no name and holds the lines before the first
 * header. Under a settings snapshot an open for change takes no lock yet, so lockForChange has to
 * run before the edits: it reads the file again, and Write refuses without it.
 */
#include "base/settings/tqzINI.hpp"

#include <errno.h>
#include <strings.h>
#include <sys/stat.h>

#include "base/settings/ini_file_lock.hpp"
#include "base/settings/ini_parse_cache.hpp"
#include "base/settings/ini_snapshot.hpp"
#include "platform/file_env.hpp"
#include "platform/lasting.hpp"

namespace {

bool sameName(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

// The length 3 is given because a string built from the bare literal would stop at the NUL.
bool hasLineBreakOrNul(const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

// No settings file comes near this (a value holds at most 1023 characters);
// a larger one is refused instead of being read into memory whole.
constexpr std::size_t kMaxFileSize = 64u << 20;

// Other errors, such as a refused permission, do not count as missing, so load does not create a
// file and openFromSnapshot does not show an empty one in their place.
bool isMissing(const tqz::platform::FileResult& read) {
  return read.step == tqz::platform::FileStep::kOpen && read.error == ENOENT;
}

std::shared_ptr<const tqz::ini::ParsedFile> emptyFile() {
  using Parsed = std::shared_ptr<const tqz::ini::ParsedFile>;
  static const Parsed& empty = tqz::keep<Parsed>([] {
    auto parsed = std::make_shared<tqz::ini::ParsedFile>();
    // Even an empty text gives the one unnamed category, so std::next(categories().begin()) is
    // valid on this parse too.
    parsed->categories = tqzINI::parseText(std::string());
    return std::shared_ptr<const tqz::ini::ParsedFile>(std::move(parsed));
  }());
  return empty;
}

// The parse of the file at the path: from the parse cache while the file
// there is the one it was read as, else read, parsed and kept for the next
// open. known: the status of the file at the path, when the caller has it.
tqz::platform::FileResult readParsed(const std::string& path, const struct stat* known,
                                     std::shared_ptr<const tqz::ini::ParsedFile>& out) {
  using tqz::ini::FileIdentity;
  using tqz::ini::ParseCache;
  struct stat atPath {};
  if (known != nullptr) atPath = *known;
  if (known != nullptr || ::stat(path.c_str(), &atPath) == 0) {
    if ((out = ParseCache::find(path, FileIdentity::of(atPath)))) return {};
  }
  std::string text;
  struct stat readFrom {};
  tqz::platform::ReadOptions options;
  // The parse is kept under the status handed over during the read, not under atPath: if the file
  // is replaced between stat and read, the new text must not be filed under the old identity.
  options.accept = [&readFrom](const struct stat& st) {
    readFrom = st;
    return true;
  };
  const tqz::platform::FileResult read = tqz::platform::readWholeFile(path, kMaxFileSize, text, options);
  if (!read.ok()) return read;
  auto parsed = std::make_shared<tqz::ini::ParsedFile>();
  parsed->categories = tqzINI::parseText(text);
  // This is the parse written out again, not the bytes read, so changedSinceOpen compares like
  // with like: "a = 1" in the file is held as "a=1", and that alone counts as no change.
  parsed->text = tqzINI::serializeCategories(parsed->categories);
  ParseCache::keep(path, FileIdentity::of(readFrom), parsed);
  out = std::move(parsed);
  return read;
}

}  // namespace

tqzINI::tqzINI() { reset(); }

tqzINI::tqzINI(const char* fileName) {
  reset();
  setFileName(fileName);
}

// An object dropped while open must not keep the file locked for the rest of
// the process; nothing is written.
tqzINI::~tqzINI() {
  if (open_) Close(false);
}

void tqzINI::setFileName(const char* name) { fileName_ = name ? name : ""; }

// The shared empty parse until the first change: an open and a close make
// nothing of their own.
void tqzINI::reset() {
  own_.clear();
  attach(emptyFile());
  // value_ is not set here, so it must not be used before hasCurrentCategory has answered true.
  current_ = read_->categories.cend();
}

// The cursors keep their places by position: the copy has the same shape.
void tqzINI::makeOwned() {
  if (owned_) return;
  const std::list<s_category>& shared = read_->categories;
  // Positions are counted while the iterators still belong to the shared list. With current_ at
  // the end, value_ points at nothing usable and is left out.
  const bool atEnd = current_ == shared.cend();
  const auto categoryIndex = std::distance(shared.cbegin(), current_);
  const auto valueIndex = atEnd ? 0 : std::distance(current_->entries.cbegin(), value_);
  own_ = shared;
  owned_ = true;
  current_ = std::next(own_.cbegin(), categoryIndex);
  if (!atEnd) value_ = std::next(current_->entries.cbegin(), valueIndex);
}

// Without a copy of its own the object has changed nothing, and no text is built. A value changed
// from 5 to 6 and back to 5 counts as unchanged.
bool tqzINI::changedSinceOpen() const { return owned_ && (!read_ || serialize() != read_->text); }

bool tqzINI::isSafeCategoryName(const std::string& name) {
  return !hasLineBreakOrNul(name) && name.find(']') == std::string::npos;
}

bool tqzINI::isSafeValueName(const std::string& name) {
  if (hasLineBreakOrNul(name) || name.find('=') != std::string::npos) return false;
  return name.empty() || (name[0] != ';' && name[0] != '[');
}

bool tqzINI::isSafeValueData(const std::string& data) { return !hasLineBreakOrNul(data); }

void tqzINI::moveCategoryCursor(CategoryIt to) {
  current_ = to;
  if (current_ == categories().end()) return;
  value_ = current_->entries.begin();
  while (value_ != current_->entries.end() && value_->comment) ++value_;
}

// Lines end at "\n"; a line is never split however long it is. Within a line
// the text up to a NUL counts, as a C reader of the file would see it.
std::list<s_category> tqzINI::parseText(const std::string& text) {
  std::list<s_category> parsed(1);
  // A placeholder: being a comment it is passed over when the cursor looks for a value, and having
  // no name it is left out of the written text.
  parsed.front().entries.push_back(s_valdata{"", "", true});
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    size_t nul = line.find('\0');
    if (nul != std::string::npos) line.resize(nul);
    if (line.empty()) continue;
    if (line[0] == ';') {
      parsed.back().entries.push_back(s_valdata{line, "", true});
    } else if (line[0] == '[') {
      size_t close = line.rfind(']');
      // "[Log]" gives close 4 and the name "Log"; "[Log" without a closing bracket gives "Log" as
      // well. Text after the last bracket is dropped.
      std::string name = close == std::string::npos ? line.substr(1) : line.substr(1, close - 1);
      parsed.push_back(s_category{std::move(name), {}});
      parsed.back().entries.push_back(s_valdata{"", "", true});
    } else {
      // The first "=" divides the line: "Path = a=b" gives "Path" and "a=b". Spaces beside it are
      // dropped, spaces at the end of the data stay.
      size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      size_t nameEnd = eq;
      while (nameEnd > 0 && line[nameEnd - 1] == ' ') --nameEnd;
      size_t dataStart = eq + 1;
      while (dataStart < line.size() && line[dataStart] == ' ') ++dataStart;
      parsed.back().entries.push_back(s_valdata{line.substr(0, nameEnd), line.substr(dataStart), false});
    }
  }
  return parsed;
}

int tqzINI::Open(bool lock, bool readOnly) {
  if (open_) return 0;
  if (fileName_.empty()) return kFailed;
  // True for a plain read and for a locked change. A locked read and an unlocked change go to the
  // file itself.
  if (lock != readOnly && tqz::ini::SnapshotScope::active()) return openFromSnapshot(lock, readOnly);
  struct stat atPath {};
  bool known = false;
  // The lock comes before the read, so that the text edited is the one read under the lock.
  if (lock && tqz::ini::FileLock::acquire(fileName_, !readOnly, &atPath, &known) != 0) return kFailed;
  if (load(readOnly, known ? &atPath : nullptr) != 0) {
    if (lock) tqz::ini::FileLock::release(fileName_);
    return kFailed;
  }
  open_ = true;
  locked_ = lock;
  if (lock) generation_ = tqz::ini::FileLock::generation(fileName_);
  finishOpen(readOnly);
  return 0;
}

void tqzINI::finishOpen(bool readOnly) {
  readOnly_ = readOnly;
  moveCategoryCursor(std::next(categories().begin()));
}

// The cursors still point into the former lists afterwards; the caller has to set them.
void tqzINI::attach(std::shared_ptr<const tqz::ini::ParsedFile> parsed) {
  read_ = std::move(parsed);
  owned_ = false;
}

// A missing file is read as an empty one only when it may be created; the
// file itself is made under the lock, by the first change.
int tqzINI::openFromSnapshot(bool lock, bool readOnly) {
  using Seen = tqz::ini::SnapshotScope::Seen;
  std::shared_ptr<const tqz::ini::ParsedFile> parsed;
  Seen seen = tqz::ini::SnapshotScope::find(fileName_, parsed);
  if (seen == Seen::kNotYet) {
    const tqz::platform::FileResult read = readParsed(fileName_, nullptr, parsed);
    seen = read.ok() ? Seen::kParsed : isMissing(read) ? Seen::kMissing : Seen::kUnreadable;
    tqz::ini::SnapshotScope::keep(fileName_, seen, parsed);
  }
  if (seen == Seen::kUnreadable || (seen == Seen::kMissing && !lock)) return kFailed;
  reset();
  attach(seen == Seen::kParsed ? std::move(parsed) : emptyFile());
  open_ = true;
  locked_ = false;
  awaitsLock_ = lock;
  finishOpen(readOnly);
  return 0;
}

int tqzINI::lockForChange() {
  if (!open_ || readOnly_) return kFailed;
  if (locked_) return 0;
  if (!awaitsLock_) return kFailed;
  struct stat atPath {};
  bool fresh = false;
  if (tqz::ini::FileLock::acquire(fileName_, true, &atPath, &fresh) != 0) return kFailed;
  // load resets the object first, so edits made before this call are lost.
  if (load(false, fresh ? &atPath : nullptr) != 0) {
    tqz::ini::FileLock::release(fileName_);
    return kFailed;
  }
  locked_ = true;
  awaitsLock_ = false;
  generation_ = tqz::ini::FileLock::generation(fileName_);
  moveCategoryCursor(std::next(categories().begin()));
  // Gives the snapshot the text read under the lock in place of the one this object was opened
  // with.
  tqz::ini::SnapshotScope::keep(fileName_, tqz::ini::SnapshotScope::Seen::kParsed, read_);
  return 0;
}

// known: the status of the file at the path, when the caller has it.
int tqzINI::load(bool readOnly, const struct stat* known) {
  reset();
  std::shared_ptr<const tqz::ini::ParsedFile> parsed;
  const tqz::platform::FileResult read = readParsed(fileName_, known, parsed);
  if (!read.ok()) {
    bool created = !readOnly && isMissing(read) && tqz::platform::createFile(fileName_, 0, 0600).ok();
    if (!created) return kFailed;
    parsed = emptyFile();
  }
  attach(std::move(parsed));
  return 0;
}

int tqzINI::Close(bool write) {
  if (!open_) return kFailed;
  // The write comes before the release because it needs the lock. When it fails, the file is still
  // released and closed, the edits are dropped and rc tells the caller.
  int rc = write ? Write() : 0;
  if (locked_) tqz::ini::FileLock::release(fileName_);
  locked_ = false;
  awaitsLock_ = false;
  open_ = false;
  reset();
  return rc;
}

std::string tqzINI::serialize() const { return serializeCategories(categories()); }

std::string tqzINI::serializeCategories(const std::list<s_category>& categories) {
  std::string out;
  bool first = true;
  for (const s_category& c : categories) {
    if (!first) out += "[" + c.name + "]\n";
    first = false;
    for (const s_valdata& v : c.entries) {
      // Leaves out the placeholder, and also an entry read from a line such as "=x", which has no
      // name.
      if (v.name.empty()) continue;
      if (v.comment)
        out += v.name + "\n";
      else
        out += v.name + "=" + v.data + "\n";
    }
  }
  return out;
}

// The new text goes to a temporary file beside the old one, reaches the disk,
// and only then replaces the old file by rename: a crash or a full disk leaves
// the old file or the new one, never a part of either.
int tqzINI::Write() {
  if (!open_ || readOnly_ || awaitsLock_) return kFailed;
  // The generation was noted when the file was read. If it differs now, the lists here rest on an
  // older state, and writing them would undo what came after.
  if (locked_ && tqz::ini::FileLock::generation(fileName_) != generation_) return kFailed;
  tqz::platform::ReplaceOptions options;
  options.mode = 0600;
  options.keepExistingMode = true;
  if (locked_) {
    // The lock passes to the new file with the rename (see ini_file_lock.hpp).
    options.beforeRename = [this](int fd) { return tqz::ini::FileLock::prepareReplacement(fileName_, fd) == 0; };
    options.afterRename = [this](bool renamed) {
      if (renamed)
        tqz::ini::FileLock::commitReplacement(fileName_);
      else
        tqz::ini::FileLock::abandonReplacement(fileName_);
    };
  }
  const std::string text = serialize();
  tqz::ini::ParseCache::countWrite(fileName_);
  if (!tqz::platform::replaceFile(fileName_, text.data(), text.size(), options).ok()) return kFailed;
  // The write may have moved the generation; without this a second Write in the same open could be
  // refused.
  if (locked_) generation_ = tqz::ini::FileLock::generation(fileName_);
  if (tqz::ini::SnapshotScope::active()) {
    auto written = std::make_shared<tqz::ini::ParsedFile>();
    written->categories = categories();
    written->text = text;
    tqz::ini::SnapshotScope::keep(fileName_, tqz::ini::SnapshotScope::Seen::kParsed, std::move(written));
  }
  return 0;
}

int tqzINI::FirstCategory(std::string& name) {
  auto it = std::next(categories().begin());
  if (it == categories().end()) return kFailed;
  moveCategoryCursor(it);
  name = it->name;
  return 0;
}

int tqzINI::NextCategory(std::string& name) {
  if (!hasCurrentCategory()) return kFailed;
  auto it = std::next(current_);
  moveCategoryCursor(it);
  if (it == categories().end()) return kFailed;
  name = it->name;
  return 0;
}

// A miss leaves the cursor where it was, and CreateCategory inserts at that place.
int tqzINI::FindCategory(const char* name) {
  if (name == nullptr) return kFailed;
  for (auto it = std::next(categories().begin()); it != categories().end(); ++it) {
    if (sameName(it->name, name)) {
      moveCategoryCursor(it);
      return 0;
    }
  }
  return kFailed;
}

int tqzINI::CurrentCategory(std::string& name) const {
  if (!hasCurrentCategory()) return kFailed;
  name = current_->name;
  return 0;
}

int tqzINI::CreateCategory(const char* name, bool after) {
  if (name == nullptr || !isSafeCategoryName(name)) return kFailed;
  if (FindCategory(name) == 0) return 0;
  // Has to come before where is taken, as current_ must point into own_ for the insert. With A and
  // C and the cursor on A, adding B gives A, B, C when after is true and B, A, C when it is false.
  makeOwned();
  auto where = current_;
  if (after && where != own_.cend()) ++where;
  auto it = own_.insert(where, s_category{name, {}});
  it->entries.push_back(s_valdata{"", "", true});
  moveCategoryCursor(it);
  return 0;
}

int tqzINI::DeleteCategory() {
  if (!hasCurrentCategory() || current_ == categories().begin()) return kFailed;
  makeOwned();
  moveCategoryCursor(own_.erase(current_));
  return 0;
}

int tqzINI::FirstValue(std::string& name, std::string& data) {
  if (!hasCurrentCategory()) return kFailed;
  // Moving to the same category puts value_ back on its first value.
  moveCategoryCursor(current_);
  return CurrentValue(name, data);
}

int tqzINI::NextValue(std::string& name, std::string& data) {
  if (!hasCurrentCategory() || value_ == current_->entries.end()) return kFailed;
  ++value_;
  while (value_ != current_->entries.end() && value_->comment) ++value_;
  return CurrentValue(name, data);
}

// Comment entries are compared too, so an empty name finds the placeholder, and CreateValue then
// refuses it as existing. Of several entries with the same name the first one wins.
int tqzINI::FindValue(const char* name, std::string& data) {
  if (!hasCurrentCategory() || name == nullptr) return kFailed;
  for (auto it = current_->entries.begin(); it != current_->entries.end(); ++it) {
    if (sameName(it->name, name)) {
      value_ = it;
      data = it->data;
      return 0;
    }
  }
  return kFailed;
}

int tqzINI::CurrentValue(std::string& name, std::string& data) const {
  if (!hasCurrentCategory() || value_ == current_->entries.end()) return kFailed;
  name = value_->name;
  data = value_->data;
  return 0;
}

int tqzINI::ChangeValueData(const char* data) {
  if (!hasCurrentCategory() || value_ == current_->entries.end()) return kFailed;
  if (data == nullptr || !isSafeValueData(data)) return kFailed;
  // Returns before makeOwned, so setting the same data makes no copy.
  if (value_->data == data) return 0;
  makeOwned();
  auto category = mutableCurrent();
  // Erasing an empty range removes nothing but turns the const value_ into an iterator that can
  // change the entry; mutableCurrent does the same for the category.
  category->entries.erase(value_, value_)->data = data;
  return 0;
}

int tqzINI::CreateValue(const char* name, const char* data, bool after) {
  if (!hasCurrentCategory() || name == nullptr || data == nullptr) return kFailed;
  std::string ignored;
  // Unlike in CreateCategory, an existing name is an error, and the cursor is then on that value.
  if (FindValue(name, ignored) == 0) return kFailed;
  if (!isSafeValueName(name) || !isSafeValueData(data)) return kFailed;
  makeOwned();
  auto category = mutableCurrent();
  auto where = value_;
  if (after && where != category->entries.cend()) ++where;
  value_ = category->entries.insert(where, s_valdata{name, data, false});
  return 0;
}

int tqzINI::DeleteValue() {
  if (!hasCurrentCategory() || value_ == current_->entries.end()) return kFailed;
  makeOwned();
  value_ = mutableCurrent()->entries.erase(value_);
  while (value_ != current_->entries.end() && value_->comment) ++value_;
  return 0;
}
