/*
 * Prints the lines that identify a command-line tool by loading one message object again and
 * again: set a text, fill its inserts, show it. Only the version line and the tool's own line go
 * through displayAndWrite(); the rest is just displayed. The setters merely store their values, so
 * they have to run before display(), and a message with a nonzero id takes precedence over a
 * title, whichever was set last.
 */
#include "base/service/PiBbBanner.hpp"

#include "base/service/PiNlMriFile.hpp"
#include "base/service/PiSvMessage.hpp"

namespace {
// Texts of the core message file.
constexpr unsigned int kVersionLine = 956;
constexpr unsigned int kNoticeLines[] = {955, 961, 962, 964};
}  // namespace

PiBbBanner::PiBbBanner(const char* programName) : programName_(programName ? programName : "") {}

PiBbBanner::~PiBbBanner() = default;

void PiBbBanner::setProgramTitle(const char* title) { description_ = PiNlString::other(title); }

void PiBbBanner::setProgramMessage(const PiNlMriFile& messageFile, unsigned int id) {
  messageFile_ = &messageFile;
  messageFileName_ = PiNlString(messageFile.name());
  messageId_ = id;
}

void PiBbBanner::display() {
  PiSvMessage message("", programName_.c_str(), PiSvMessage::Information);

  message.setText(L"");
  message.display();
  message.setText(L"Morvanta");
  message.display();

  message.setText(tqz::service::coreMessageFile(), kVersionLine);
  // Inserts work on the text already loaded, so they must follow setText, which replaces the whole
  // text. A text holding "%1.%2.%3" would become "1.1.0".
  message.setInsertText(PiNlString("%1"), PiNlString("1"));
  message.setInsertText(PiNlString("%2"), PiNlString("1"));
  message.setInsertText(PiNlString("%3"), PiNlString("0"));
  message.displayAndWrite();

  if (messageId_ != 0 && messageFile_ != nullptr) {
    message.setText(messageFile_, messageId_);
  } else {
    message.setText(description_.c_str());
  }
  message.displayAndWrite();

  for (unsigned int id : kNoticeLines) {
    message.setText(tqz::service::coreMessageFile(), id);
    message.display();
  }
  message.setText(L"");
  message.display();
}
