#pragma once
// A message meant for the user and for the history log: an information,
// warning or error text, usually taken from a message file and completed with
// insert texts. Writing it puts one line into the detail trace and one into
// the history log. The thread's message list collects copies of the
// messages raised, so an error handle can later hand them to its caller.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/stream/PiBbBitStream.hpp"
#include "base/util/PiNlString.hpp"
#include "base/trace/PiSvPWSData.hpp"
#include "platform/export.hpp"

class PiNlMriFile;

class TQZ_EXPORT PiSvMessage : public PiSvPWSData {
 public:
  // 0 information, 1 warning, 2 error; a host's severities 10, 20, ... 90
  // and 99 are kept as they come.
  enum MessageClass : std::uint32_t { Information = 0, Warning = 1, Error = 2 };

  PiSvMessage();
  // The product is not kept.
  PiSvMessage(const char* product, const char* component, MessageClass messageClass);
  PiSvMessage(const char* product, const char* component, const PiNlMriFile* file, unsigned int id,
              MessageClass messageClass);
  PiSvMessage(const char* product, const char* component, const wchar_t* text, MessageClass messageClass);
  PiSvMessage(const PiSvMessage& other);
  PiSvMessage& operator=(const PiSvMessage& other);
  ~PiSvMessage() override;

  bool operator==(const PiSvMessage& other) const;
  bool operator!=(const PiSvMessage& other) const { return !(*this == other); }

  void write() override;
  int whichQueue() const override { return 0; }
  virtual const char* getServiceType() const { return "SVMSG"; }
  virtual bool isQueueActive() const;

  // Recomputes the active flag (history log on and this component not
  // filtered out) and returns it.
  bool startup();
  // Class 0; text, snapshot list, message file name and library emptied;
  // substitution data and help text released. The prefix stays.
  void reset();

  void setMessageClass(MessageClass messageClass) { class_ = messageClass; }
  // 10, 20, ... 90 and 99 are stored as given; anything else stores 0.
  void setMessageClass(unsigned int messageClass);
  std::uint32_t getMessageClass() const { return class_; }

  // Text id of the file; nothing happens for a null file.
  void setText(const PiNlMriFile* file, unsigned int id);
  // Every form drops a last character that is NUL and then looks for a
  // message ID at the start of the text; narrow texts are widened in the
  // process locale. A null text gives the empty text.
  void setText(const wchar_t* text);
  void setText(const wchar_t* text, std::size_t length);
  void setText(const char* text);
  void setText(const char* text, std::size_t length);
  void setText(const PiNlString& text);
  const PiNlWString& getText() const { return text_; }
  const PiNlWString& getMessagePrefix() const { return prefix_; }
  // The text without its message ID and the " - " after it.
  PiNlWString getTextNoPrefix() const;
  // When the text starts with a message ID ("TQZ" and four digits, or "TQZ",
  // two capitals and four digits, then a blank), it becomes the prefix;
  // otherwise the prefix keeps its value.
  void setMessagePrefix();

  // Replaces the first occurrence of find in the text.
  void setInsertText(const PiNlString& find, const PiNlString& replacement);
  void setInsertText(const PiNlWString& find, const PiNlWString& replacement);

  // A copy of the bytes; null or length 0 releases them.
  void setSubstitutionText(const void* bytes, unsigned long length);
  // The bytes and their length, or null and 0.
  const unsigned char* getSubstitutionText(unsigned long* length) const;

  void setHelpText(const char* text);
  const char* getHelpText() const { return helpText_.get(); }

  void setMessageFileName(const PiNlWString& name) { fileName_ = name; }
  const PiNlWString& getMessageFileName() const { return fileName_; }
  void setMessageFileLibrary(const PiNlWString& library) { fileLibrary_ = library; }
  const PiNlWString& getMessageFileLibrary() const { return fileLibrary_; }

  // The four digits of the prefix as a number; 0 without a prefix.
  unsigned int getHelpID() const;
  // The help file of the prefix in the language folder, e.g.
  // ".../mri2924/TQZNLer.chm"; empty without a prefix.
  PiNlWString getHelpFileName() const;

  // Each form but the first sets the text as setText does and then writes;
  // a null text pointer does nothing at all.
  void write(const PiNlMriFile* file, unsigned int id);
  void write(const PiNlString& text);
  void write(const char* text);
  void write(const char* text, std::size_t length);
  void write(const wchar_t* text);
  void write(const wchar_t* text, std::size_t length);

  // The text (process code page) and a line feed to standard output.
  int display();
  int displayAndWrite();

  // The message list collects the messages raised by the calling thread:
  // an error handle receives those of the calls made with it, never another
  // thread's (whose messages may name another caller's system and user).
  // Appends a time-stamped copy to the list, unless limit is not 0 and the
  // list already holds limit or more messages.
  void insert(int limit);
  void insertAndWrite(int limit);
  static std::vector<PiSvMessage> getMessageList();
  static void clearMessageList();
  // Puts back a list taken with getMessageList.
  static void restoreMessageList(std::vector<PiSvMessage> list);
  // This message's snapshot list becomes a copy of the thread's list.
  void setSnapshotList();
  const std::vector<PiSvMessage>& getSnapshotList() const { return snapshot_; }

  // The message behind an error handle of the service C interface, or null
  // for 0, a handle past the table and an empty slot.
  static PiSvMessage* convertErrorHandle(unsigned long handle);
  static bool validErrorHandle(unsigned long handle);

  // Guards the snapshot copies (an error handle's message may be read by
  // another thread while a call fills it).
  static std::recursive_mutex xlockID;

 private:
  void setTextWide(PiNlWString text);
  PiNlString linePrefix() const;

  std::uint32_t class_ = Information;
  PiNlWString text_;
  PiNlWString prefix_;
  std::vector<PiSvMessage> snapshot_;
  PiNlWString fileName_;
  PiNlWString fileLibrary_;
  std::unique_ptr<PiBbBitStream> substitution_;
  std::unique_ptr<char[]> helpText_;
};
