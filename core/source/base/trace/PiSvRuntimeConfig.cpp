/*
 * Keeps the two queues and writes their records to ring files. activateQueue() opens the file,
 * stores the settings and writes the column line; after that write() places each record at the
 * queue's own position, and isComponentActive() answers from the stored filter list. All of them
 * work under the queue's recursive mutex, which lets activateQueue() call write() while holding
 * it.
 */
#include "base/trace/PiSvRuntimeConfig.hpp"

#include <unistd.h>

#include <cctype>
#include <cstring>

#include "platform/constant_init.hpp"
#include "platform/file_env.hpp"
#include "platform/lasting.hpp"
#include "platform/program_copy.hpp"

TQZ_CONSTINIT PiSvRuntimeConfig::TRC_CFG PiSvRuntimeConfig::cfg_[2];

namespace {
// The same storage under a name of this library's only: cfg_ itself is
// exported, and a reference to it may bind to another library's.
extern TQZ_LIBRARY_OWN PiSvRuntimeConfig::TRC_CFG ownQueues[2] __attribute__((alias("_ZN17PiSvRuntimeConfig4cfg_E")));
}  // namespace

// Starts at the library's own storage, so queues() is valid even before chooseQueuesInUse() has
// run.
TQZ_CONSTINIT PiSvRuntimeConfig::TRC_CFG* PiSvRuntimeConfig::queuesInUse_ = ownQueues;

void PiSvRuntimeConfig::chooseQueuesInUse() noexcept {
  queuesInUse_ = static_cast<TRC_CFG*>(tqz::platform::objectInUse("_ZN17PiSvRuntimeConfig4cfg_E", ownQueues));
}

namespace {

std::string upperCased(const char* text) {
  std::string out = text ? text : "";
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

void PiSvRuntimeConfig::write(QueueType queue, const char* text, std::size_t length) {
  TRC_CFG& q = queues()[queue];
  std::lock_guard<std::recursive_mutex> hold(q.mutex);
  if (q.active == 0 || q.fd < 0) return;
  // Checked before the write only, so a record that starts at or below the maximum may run past
  // it.
  if (q.writePosition > q.maxFileSize) q.writePosition = 0;
  std::string record;
  // sizeof counts the marker's terminating null, which makes room for the line feed instead.
  record.reserve(length + sizeof tqz::trace::kEndMarker);
  record.append(text, length);
  record += '\n';
  record += tqz::trace::kEndMarker;
  // A record that cannot be written is lost without notice, as a failed open loses them.
  (void)tqz::platform::writeAllAt(q.fd, record.data(), record.size(), q.writePosition);
  // The marker is not counted, so the next record overwrites it. A 10-byte text at position 0 puts
  // 16 bytes in the file and moves the position to 11, where "<EOF>" begins.
  q.writePosition += length + 1;
}

bool PiSvRuntimeConfig::isComponentActive(QueueType queue, const char* component) {
  TRC_CFG& q = queues()[queue];
  std::lock_guard<std::recursive_mutex> hold(q.mutex);
  if (q.UseFilter == 0) return true;
  if (q.components == nullptr) return false;
  // The list entries were upper-cased when stored, so a plain comparison ignores case.
  const std::string wanted = upperCased(component);
  for (const PiNlString& entry : *q.components) {
    if (entry == wanted) return true;
  }
  return false;
}

namespace tqz::trace {

bool activateQueue(PiSvRuntimeConfig::QueueType queue, const std::string& path, const QueueSettings& settings) {
  PiSvRuntimeConfig::TRC_CFG& q = PiSvRuntimeConfig::queues()[queue];
  {
    std::lock_guard<std::recursive_mutex> hold(q.mutex);
    // A queue that already has a file open keeps it, and path is not used.
    if (q.fd < 0) {
      // Owner-only, also when a file left from an earlier run is refilled.
      (void)tqz::platform::createOwnerOnly(path, q.fd);
    }
    q.active = settings.active;
    q.UseTicks = settings.UseTicks;
    q.UseFilter = settings.UseFilter;
    q.ShowSSL = settings.ShowSSL;
    q.Format = settings.Format;
    // Widened before multiplying: in 32 bits the product would wrap from a setting of 4195 on.
    q.maxFileSize = static_cast<std::uint64_t>(settings.MaxFileSize) * kFileSizeUnit;
    q.writePosition = 0;
    if (q.components == nullptr) q.components = new std::vector<PiNlString>();
    q.components->clear();
    if (settings.UseFilter != 0) {
      for (const std::string& c : settings.components) q.components->emplace_back(upperCased(c.c_str()));
    }
    // Comes after the limit and position are set, since write() uses both; the null of the literal
    // is left out.
    if (q.active != 0) PiSvRuntimeConfig::write(queue, kColumnLine, sizeof kColumnLine - 1);
  }
  return q.fd >= 0;
}

void closeQueuesAtUnload() noexcept {
  for (int i = 0; i < 2; ++i) {
    PiSvRuntimeConfig::TRC_CFG& q = PiSvRuntimeConfig::queues()[i];
    std::lock_guard<std::recursive_mutex> hold(q.mutex);
    // Cleared under the lock together with fd, so a later write() returns at its first test.
    q.active = 0;
    if (q.fd >= 0) ::close(q.fd);
    q.fd = -1;
    delete q.components;
    q.components = nullptr;
  }
}

}  // namespace tqz::trace
