// A service message: its class, its text with the message ID at its start,
// and what goes with it (substitution data, help text and help file).
#include "base/service/PiSvMessage.hpp"

#include <cstring>
#include <new>

#include "base/trace/PiSvRuntimeConfig.hpp"
#include "base/service/PiNlMriFile.hpp"

namespace {

constexpr std::size_t kShortPrefix = 7;  // TQZnnnn
constexpr std::size_t kLongPrefix = 9;   // TQZxxnnnn

bool isDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool isCapital(wchar_t c) { return c >= L'A' && c <= L'Z'; }

// Length of the message ID at the start of text, or 0 when it has none.
std::size_t messageIdLength(const PiNlWString& text) {
  if (text.compare(0, 3, L"TQZ") != 0) return 0;
  // The text must go on past the ID, which also makes text[length] a valid read. "TQZ0956 Ready"
  // gives 7 and "TQZNL0956 Ready" gives 9, but "TQZ0956" alone has no blank after it and gives 0.
  auto idOfLength = [&](std::size_t length, std::size_t firstDigit) {
    if (text.size() <= length || text[length] != L' ') return false;
    for (std::size_t i = 3; i < firstDigit; ++i)
      if (!isCapital(text[i])) return false;
    for (std::size_t i = firstDigit; i < length; ++i)
      if (!isDigit(text[i])) return false;
    return true;
  };
  // The two forms exclude each other, since the fourth character must be a digit in one and a
  // capital in the other; the order of the tests does not matter.
  if (idOfLength(kShortPrefix, 3)) return kShortPrefix;
  if (idOfLength(kLongPrefix, 5)) return kLongPrefix;
  return 0;
}

// Null stays null, so a message without help text remains distinct from one whose help text is
// empty.
std::unique_ptr<char[]> copyOf(const char* text) {
  if (text == nullptr) return nullptr;
  std::size_t n = std::strlen(text) + 1;
  std::unique_ptr<char[]> copy(new char[n]);
  std::memcpy(copy.get(), text, n);
  return copy;
}

}  // namespace

PiSvMessage::PiSvMessage() { startup(); }

PiSvMessage::PiSvMessage(const char* product, const char* component, MessageClass messageClass)
    : PiSvPWSData(product, component), class_(messageClass) {
  // During construction the virtual isQueueActive() called by startup() resolves to this class's
  // version, even when a derived object is being built.
  startup();
}

PiSvMessage::PiSvMessage(const char* product, const char* component, const PiNlMriFile* file, unsigned int id,
                         MessageClass messageClass)
    : PiSvPWSData(product, component), class_(messageClass) {
  startup();
  setText(file, id);
}

PiSvMessage::PiSvMessage(const char* product, const char* component, const wchar_t* text,
                         MessageClass messageClass)
    : PiSvPWSData(product, component), class_(messageClass) {
  startup();
  setText(text);
}

// The substitution data and help text have single owners, so they are cloned. The active flag is
// taken from the source, not recomputed by startup().
PiSvMessage::PiSvMessage(const PiSvMessage& other)
    : PiSvPWSData(other),
      class_(other.class_),
      text_(other.text_),
      prefix_(other.prefix_),
      snapshot_(other.snapshot_),
      fileName_(other.fileName_),
      fileLibrary_(other.fileLibrary_),
      substitution_(other.substitution_ ? std::make_unique<PiBbBitStream>(*other.substitution_) : nullptr),
      helpText_(copyOf(other.helpText_.get())) {
  active_ = other.active_;
}

PiSvMessage& PiSvMessage::operator=(const PiSvMessage& other) {
  if (this == &other) return *this;
  // Copies first, so a failed allocation leaves this message as it was.
  std::unique_ptr<PiBbBitStream> substitution =
      other.substitution_ ? std::make_unique<PiBbBitStream>(*other.substitution_) : nullptr;
  std::unique_ptr<char[]> help = copyOf(other.helpText_.get());
  std::vector<PiSvMessage> snapshot = other.snapshot_;
  PiSvPWSData::operator=(other);
  active_ = other.active_;
  class_ = other.class_;
  text_ = other.text_;
  prefix_ = other.prefix_;
  // Swapping keeps the old list alive in the local until return, so other may itself be an element
  // of this message's snapshot list.
  snapshot_.swap(snapshot);
  fileName_ = other.fileName_;
  fileLibrary_ = other.fileLibrary_;
  substitution_ = std::move(substitution);
  helpText_ = std::move(help);
  return *this;
}

PiSvMessage::~PiSvMessage() = default;

// Help text and snapshot lists are not compared, so messages that differ only in these count as
// equal.
bool PiSvMessage::operator==(const PiSvMessage& other) const {
  if (!PiSvPWSData::operator==(other)) return false;
  if (class_ != other.class_ || text_ != other.text_ || prefix_ != other.prefix_ || fileName_ != other.fileName_ ||
      fileLibrary_ != other.fileLibrary_)
    return false;
  unsigned long length = 0, otherLength = 0;
  const unsigned char* bytes = getSubstitutionText(&length);
  const unsigned char* otherBytes = other.getSubstitutionText(&otherLength);
  // Without substitution data both pointers are null; testing the length first keeps them away
  // from memcmp.
  return length == otherLength && (length == 0 || std::memcmp(bytes, otherBytes, length) == 0);
}

bool PiSvMessage::isQueueActive() const {
  return PiSvRuntimeConfig::queues()[PiSvRuntimeConfig::HistoryLog].active != 0;
}

bool PiSvMessage::startup() {
  active_ = isQueueActive() && PiSvRuntimeConfig::isComponentActive(PiSvRuntimeConfig::HistoryLog, getComponentID())
                ? 1
                : 0;
  return active_ != 0;
}

// As the prefix survives, getHelpID() still reports the earlier message's number until a text with
// a new ID is set. The active flag is not touched either.
void PiSvMessage::reset() {
  class_ = Information;
  text_.clear();
  snapshot_.clear();
  fileName_.clear();
  fileLibrary_.clear();
  substitution_.reset();
  helpText_.reset();
}

void PiSvMessage::setMessageClass(unsigned int messageClass) {
  switch (messageClass) {
    // Plain numbers 1 and 2 fall to the default and become Information, as does 25; Warning and
    // Error are stored through the overload that takes the enum.
    case 10: case 20: case 30: case 40: case 50: case 60: case 70: case 80: case 90: case 99:
      class_ = messageClass;
      break;
    default:
      class_ = Information;
  }
}

void PiSvMessage::setTextWide(PiNlWString text) {
  // Callers may count the terminator in their length; just one trailing NUL is removed.
  if (!text.empty() && text.back() == L'\0') text.pop_back();
  text_ = std::move(text);
  // Must come after the assignment, because it looks for the ID in text_.
  setMessagePrefix();
}

void PiSvMessage::setText(const PiNlMriFile* file, unsigned int id) {
  if (file == nullptr) return;
  // The reading subclass widens its text itself (at most 4,000 characters).
  setTextWide(file->getw(id));
}

void PiSvMessage::setText(const wchar_t* text) { setTextWide(PiNlWString(text)); }

void PiSvMessage::setText(const wchar_t* text, std::size_t length) { setTextWide(PiNlWString(text, length)); }

void PiSvMessage::setText(const char* text) { setTextWide(PiNlString::other(text)); }

// The bytes pass through a std::string because text need not have a terminator within length,
// while the widening relies on one.
void PiSvMessage::setText(const char* text, std::size_t length) {
  if (text == nullptr) {
    setTextWide(PiNlWString());
    return;
  }
  // The widening stops at the first NUL, which drops a last NUL as well.
  setTextWide(PiNlString::other(std::string(text, length).c_str()));
}

void PiSvMessage::setText(const PiNlString& text) { setText(text.data(), text.size()); }

void PiSvMessage::setMessagePrefix() {
  std::size_t length = messageIdLength(text_);
  if (length != 0) prefix_.assign(text_, 0, length);
}

PiNlWString PiSvMessage::getTextNoPrefix() const {
  if (prefix_.empty()) return text_;
  // A prefix left over from an earlier text (reset keeps it) may be longer
  // than the text now held.
  if (prefix_.size() >= text_.size()) return PiNlWString();
  PiNlWString rest(text_.substr(prefix_.size()));
  // With prefix "TQZ0956", the text "TQZ0956 - Ready" leaves " - Ready" and then "Ready". For
  // "TQZ0956 Ready" there is no dash to remove, so the result keeps its leading blank.
  if (rest.compare(0, 3, L" - ") == 0) rest.erase(0, 3);
  return rest;
}

void PiSvMessage::setInsertText(const PiNlString& find, const PiNlString& replacement) {
  setInsertText(PiNlString::other(find.c_str()), PiNlString::other(replacement.c_str()));
}

// The prefix is not looked for again after the change. Successive calls see each other's results:
// if "%1" is replaced by a text holding "%2", a later call for "%2" can hit that one first.
void PiSvMessage::setInsertText(const PiNlWString& find, const PiNlWString& replacement) {
  text_.replace2(find.c_str(), replacement.c_str());
}

void PiSvMessage::setSubstitutionText(const void* bytes, unsigned long length) {
  if (bytes == nullptr || length == 0) {
    substitution_.reset();
    return;
  }
  // The new stream is filled before the old one is given up, so a failure, reported as bad_alloc,
  // leaves the earlier data in place.
  auto stream = std::make_unique<PiBbBitStream>();
  if (!stream->allocateBuffer(length) || !stream->writeData(bytes, length, 0)) throw std::bad_alloc();
  substitution_ = std::move(stream);
}

// The pointer refers to this message's own buffer and must not be used once the substitution data
// is replaced or released. A stream without data counts as none, and length may be null.
const unsigned char* PiSvMessage::getSubstitutionText(unsigned long* length) const {
  const bool any = substitution_ && substitution_->dataLength() != 0;
  if (length != nullptr) *length = any ? static_cast<unsigned long>(substitution_->dataLength()) : 0;
  return any ? substitution_->buffer() : nullptr;
}

// The copy is made before the old text is freed, so passing this message's own getHelpText()
// pointer works.
void PiSvMessage::setHelpText(const char* text) { helpText_ = copyOf(text); }

unsigned int PiSvMessage::getHelpID() const {
  if (prefix_.size() < 2) return 0;
  // The digits start after "TQZ" or after "TQZ" and two capitals. For "TQZ0956" the loop runs from
  // index 3 through 0, 9, 95 to 956.
  std::size_t first = prefix_.size() == kShortPrefix ? 3 : 5;
  unsigned int id = 0;
  for (std::size_t i = first; i < first + 4 && i < prefix_.size() && isDigit(prefix_[i]); ++i)
    id = id * 10 + static_cast<unsigned int>(prefix_[i] - L'0');
  return id;
}

PiNlWString PiSvMessage::getHelpFileName() const {
  if (prefix_.size() < 2) return PiNlWString();
  // Asking the core message file for its folder settles the language folder.
  const PiNlMriFile* core = tqz::service::coreMessageFile();
  // The folder already ends in "/", so the name is appended directly; without a core message file
  // the result is the bare file name.
  PiNlWString name = PiNlString::other(core != nullptr ? core->folder().c_str() : "");
  // Keeps the letters and drops the digits: "TQZ0956" leads to "TQZer.chm", "TQZNL0956" to
  // "TQZNLer.chm".
  name += prefix_.substr(0, prefix_.size() == kShortPrefix ? 3 : 5);
  name += L"er.chm";
  return name;
}
