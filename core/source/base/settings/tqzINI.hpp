#pragma once
// One INI settings file held in memory as ordered categories of ordered
// entries, written back whole. The line forms are shared with every other
// process that reads the same file.
#include <sys/stat.h>

#include <list>
#include <memory>
#include <string>

#include "platform/export.hpp"
#include "platform/return_codes.hpp"

struct s_valdata {
  std::string name;
  std::string data;
  bool comment = false;
};

struct s_category {
  std::string name;
  std::list<s_valdata> entries;
};

namespace tqz::ini {
// One parse of a settings file: its categories and the text they write back as.
struct ParsedFile {
  std::list<s_category> categories;
  std::string text;
};
}  // namespace tqz::ini

class TQZ_EXPORT tqzINI {
 public:
  static constexpr int kFailed = tqz::rc::kIniFailed;

  tqzINI();
  explicit tqzINI(const char* fileName);
  ~tqzINI();
  tqzINI(const tqzINI&) = delete;
  tqzINI& operator=(const tqzINI&) = delete;

  void setFileName(const char* name);
  const char* getFileName() const { return fileName_.c_str(); }
  bool isOpen() const { return open_; }
  bool isReadOnly() const { return readOnly_; }
  // Opened for change under a settings snapshot (ini_snapshot.hpp): the text
  // is the snapshot's, and the lock is not held yet.
  bool awaitsLock() const { return awaitsLock_; }

  // lock: the file is opened for change and held under its lock until Close.
  // Under a settings snapshot the lock waits for lockForChange.
  int Open(bool lock, bool readOnly);
  // Before the first change to a file that awaits its lock: takes the lock
  // and reads the file again as it is now (from the parse cache when it has
  // not changed), with the cursor on its first category. 0 at once when the
  // lock is held already; kFailed for a read-only open.
  int lockForChange();
  int Close(bool write);
  int Write();

  int FirstCategory(std::string& name);
  int NextCategory(std::string& name);
  int FindCategory(const char* name);
  int CurrentCategory(std::string& name) const;
  int CreateCategory(const char* name, bool after);
  int DeleteCategory();

  int FirstValue(std::string& name, std::string& data);
  int NextValue(std::string& name, std::string& data);
  int FindValue(const char* name, std::string& data);
  int CurrentValue(std::string& name, std::string& data) const;
  int ChangeValueData(const char* data);
  int CreateValue(const char* name, const char* data, bool after);
  int DeleteValue();

  // Texts that would change the file's structure when written: a line break or
  // NUL anywhere; a "]" in a category name; a "=" in a value name, or one that
  // would read back as a comment or a header.
  static bool isSafeCategoryName(const std::string& name);
  static bool isSafeValueName(const std::string& name);
  static bool isSafeValueData(const std::string& data);

  // The file's text as Write puts it on disk.
  std::string serialize() const;
  // False while the categories still write back as the text that was read.
  bool changedSinceOpen() const;

  // The parsed form of a text, as Open reads a file.
  static std::list<s_category> parseText(const std::string& text);
  static std::string serializeCategories(const std::list<s_category>& categories);

 private:
  using CategoryIt = std::list<s_category>::const_iterator;
  using EntryIt = std::list<s_valdata>::const_iterator;

  void reset();
  int load(bool readOnly, const struct stat* known);
  int openFromSnapshot(bool lock, bool readOnly);
  void attach(std::shared_ptr<const tqz::ini::ParsedFile> parsed);
  void finishOpen(bool readOnly);
  const std::list<s_category>& categories() const { return owned_ ? own_ : read_->categories; }
  // Before any change: the shared parse becomes this object's own copy.
  void makeOwned();
  std::list<s_category>::iterator mutableCurrent() { return own_.erase(current_, current_); }
  void moveCategoryCursor(CategoryIt to);
  bool hasCurrentCategory() const { return current_ != categories().end(); }

  std::string fileName_;
  bool open_ = false;
  bool locked_ = false;
  bool awaitsLock_ = false;
  bool readOnly_ = false;
  unsigned long generation_ = 0;  // of the locked file when it was read
  // The parse of the file as read (shared with other opens of the same
  // file); the categories are read from it until the first change.
  std::shared_ptr<const tqz::ini::ParsedFile> read_;
  std::list<s_category> own_;
  bool owned_ = true;
  CategoryIt current_;
  EntryIt value_;
};
