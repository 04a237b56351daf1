// Writing a service message (history log and detail trace, or standard
// output) and the per-thread message list behind the error handles.
#include <iostream>

#include "base/service/PiSvMessage.hpp"
#include "platform/lasting.hpp"
#include "platform/thread_own.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "base/util/winapi.hpp"
#include "base/service/PiSvLogMessage.hpp"
#include "base/service/PiNlMriFile.hpp"
#include "platform/constant_init.hpp"
#include "base/os/fork_guard.hpp"

// Taken in setSnapshotList for the swap of snapshot_. The thread's own message list is
// thread_local and needs no lock.
TQZ_CONSTINIT std::recursive_mutex PiSvMessage::xlockID;
namespace {
const tqz::os::ForkHold xlockIDForFork(PiSvMessage::xlockID);
}  // namespace

namespace {

// The calling thread's message list.
thread_local tqz::ThreadOwn<std::vector<PiSvMessage>> t_messages;

std::vector<PiSvMessage>& threadMessageList() { return t_messages.get(); }

// ";" and the current user's name; just ";" when the name cannot be had.
PiNlString userPart() {
  PiNlString part(";");
  char name[256];
  unsigned int size = sizeof name;
  if (tqz::winapi::GetUserName(name, &size) != 0) part += name;
  return part;
}

}  // namespace

PiNlString PiSvMessage::linePrefix() const {
  switch (class_) {
    case Information: return "I - ";
    case Warning: return "W - ";
    case Error: return "E - ";
    default: return prefix_.empty() ? "I - " : "E - ";  // a host's severity
  }
}

void PiSvMessage::write() {
  // A message with no text, or with active_ at 0, reaches neither the trace nor the log.
  // displayAndWrite has printed its line by then, and insertAndWrite has already kept its entry.
  if (text_.empty() || active_ == 0) return;
  PiNlString line = linePrefix();
  line += PiNlWString::other(text_.c_str());
  line += userPart();
  // The same line goes into the detail trace, as a record of its own.
  dTraceCO.write(line.data(), static_cast<unsigned long>(line.size()));
  setDataBuffer(line.data(), line.size());
  setDataBufferPrepend(createHeader());
  PiSvPWSData::write();
}

void PiSvMessage::write(const PiNlMriFile* file, unsigned int id) {
  setText(file, id);
  write();
}

void PiSvMessage::write(const PiNlString& text) {
  setText(text);
  write();
}

void PiSvMessage::write(const char* text) {
  // Null returns before setText, so the text left by an earlier call is not written a second time.
  if (text == nullptr) return;
  setText(text);
  write();
}

void PiSvMessage::write(const char* text, std::size_t length) {
  if (text == nullptr) return;
  setText(text, length);
  write();
}

void PiSvMessage::write(const wchar_t* text) {
  if (text == nullptr) return;
  setText(text);
  write();
}

void PiSvMessage::write(const wchar_t* text, std::size_t length) {
  if (text == nullptr) return;
  setText(text, length);
  write();
}

int PiSvMessage::display() {
  // An empty text still gives an empty line, since the line end is printed either way.
  if (!text_.empty()) std::cout << text_;
  std::cout << '\n' << std::flush;
  return 0;
}

int PiSvMessage::displayAndWrite() {
  display();
  write();
  return 0;
}

void PiSvMessage::insert(int limit) {
  std::vector<PiSvMessage>& list = threadMessageList();
  // A limit of 0 means no limit. At the limit the new message is dropped and the older ones stay:
  // with limit 3 and three entries, the fourth is not added. A negative limit turns into a huge
  // size in the cast, so it does not restrict the list either.
  if (limit != 0 && list.size() >= static_cast<std::size_t>(limit)) return;
  list.push_back(*this);
  // The time stamp goes on the list's copy; this object keeps the one it had.
  list.back().setTimeStamp();
}

void PiSvMessage::insertAndWrite(int limit) {
  // A full list stops just the insert; the message is still written.
  insert(limit);
  write();
}

// Returns a copy, so a later clear or insert on the thread does not change what the caller holds.
std::vector<PiSvMessage> PiSvMessage::getMessageList() { return threadMessageList(); }

void PiSvMessage::clearMessageList() { threadMessageList().clear(); }

void PiSvMessage::restoreMessageList(std::vector<PiSvMessage> list) { threadMessageList() = std::move(list); }

void PiSvMessage::setSnapshotList() {
  // Copied before the lock is taken, so the lock covers just the swap. The copy is also declared
  // before the lock guard, so the old snapshot it receives is destroyed after the lock is
  // released.
  std::vector<PiSvMessage> copy = threadMessageList();
  std::lock_guard<std::recursive_mutex> hold(xlockID);
  snapshot_.swap(copy);
}

PiSvMessage* PiSvMessage::convertErrorHandle(unsigned long handle) {
  return tqzSV_errorMessageHandleMgr.find(handle);
}

bool PiSvMessage::validErrorHandle(unsigned long handle) { return convertErrorHandle(handle) != nullptr; }
