// The library's load-time construction, in one place and in its fixed order
// (the linker orders static constructors of different files arbitrarily).
//
// By source unit, in load order:
//   1 tqzco (system-list handle table), 2 tqzipc (IPC client handle table),
//   3 tqznlnlv (language finder handle table), 4 tqzsv (message-text handle
//   tables), 5 tqzsyapi (security handle table)
//   6 the process-wide objects below, in their order
//   7 picoparm (FIPS-mode lock), 8 picosys (system-object list and lock),
//   9 picoxa (XA resource-manager map and lock), 10 pinlcdpg (code-page
//   tables), 11 pinlcntb (conversion-table cache), 12 pinlconv (converter
//   cache), 13 pinlconx (CCSID/code-set pairs), 14 pinlkeyw (national-language
//   caches), 15 pisvmsg (process-wide message list)
// Tables, locks, caches and lists of units 1-5 and 7-15 hold nothing at load:
// they are constant-initialised, or built by their own file's initialiser,
// which the shared library runs before this one (its load-time entry is
// linked last). None of them needs a step here.
// PLACE: a unit of 7-13 (or a C-interface table of 1-5) that comes with a
// later subsystem and needs code at load gets its step after the objects
// below, in the order above.
#include "shared/startup.hpp"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <mutex>

#include "base/os/fork_guard.hpp"
#include "base/service/PiNlMriFile.hpp"
#include "base/service/settings_lock_message.hpp"
#include "base/settings/PiBbProduct.hpp"
#include "base/settings/ini_file_lock.hpp"
#include "base/settings/trace_settings.hpp"
#include "base/trace/PiSvRuntimeConfig.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "base/trace/escape_trace.hpp"
#include "capi/tqzco_system.hpp"
#include "nls/PiNlKeyWord.hpp"
#include "nls/PiNlStrFile.hpp"
#include "platform/build_config.hpp"
#include "platform/hash.hpp"
#include "platform/c_boundary.hpp"
#include "security/tqzSY_scramble.hpp"
#include "system/nls_link.hpp"
#include "platform/lasting.hpp"

namespace {

constexpr std::size_t kMaxSteps = 32;
const char* g_steps[kMaxSteps] = {};
std::size_t g_stepCount = 0;

void ran(const char* step) {
  if (g_stepCount < kMaxSteps) g_steps[g_stepCount++] = step;
}

// The process-wide objects. Function-local statics, so they are built here
// in this order; none is destroyed as the process ends (platform/lasting.hpp).
void buildProcessObjects() {
  // Before anything of the library traces or reads a message: which storage
  // its own code reaches for the objects it exports by name (the trace
  // objects and queues, the core message file), its own or a program's copy
  // made from it (platform/program_copy.hpp).
  tqz::trace::chooseTraceObjectsInUse();
  tqz::nls::chooseMessageFileInUse();

  // 0. libcrypto, before anything of the library uses it, without its own
  //    clean-up at the process's end.
  tqz::platform::keepCryptoToTheEnd();

  // 1. The two trace queues: constant-initialised (closed, inactive), never
  //    destroyed, so trace calls are safe at any time.
  (void)PiSvRuntimeConfig::queues();
  ran("cfg_");

  // 2. The trace configuration: reads the trace and history-log settings and
  //    opens the files of the active queues.
  tqz::settings::readTraceSettings();
  ran("svRuntimeConfig");

  // 3. The seven component trace objects take their trace IDs in order and
  //    their active state from the settings just read.
  tqz::trace::startGlobalTraceObjects();
  ran("dTraceCO,dTraceCO1,dTraceCO2,dTraceCO3,dTraceNL,dTraceSY,dTraceCF");
  //    From now on an exception stopped at the C boundary leaves a trace line.
  tqz::boundary::setEscapeReporter(&tqz::trace::traceEscapedException);

  // 4. The product keyword, then the national-language settings keyword.
  static PiBbProduct& pibbprod = tqz::keep<PiBbProduct>();
  (void)pibbprod;
  ran("pibbprod");
  (void)pinlkeyword();
  ran("pinlkeyword");

  // 5. PLACE: pisykerb, the holder of the Kerberos library (nothing loaded at
  //    start-up), is built here once sign-on with Kerberos exists.

  // 6. The core message files: constant-initialised, opened on first use.
  //    The service layer takes the core file's texts through it.
  tqz::service::setCoreMessageFile(&CO_MsgFile);
  ran("CO_MsgFile");
  //    A settings file locked past the wait limit is told with a message of
  //    the core file.
  tqz::ini::FileLock::setTimeoutReporter(&tqz::service::reportSettingsFileLocked);
  (void)CO_DlgFile;
  ran("CO_DlgFile");

  // 7. The session keys of the password scrambler.
  syinit = tqzSY_InitSessionKeys();
  ran("syinit");

  // 8. The registry of system objects, reachable from the C interface.
  tqz::capi::installSystemObjects();
  ran("instList_");

  // 9. The national-language support reaches system objects and the central
  //    server (conversion-table downloads) through this link.
  tqz::system::installNlsSystemLink();
  ran("nlsSystemLink");

  // 10. A fork takes the process-wide locks first, so that a child never
  //     finds one held by a thread it does not have. Those of the objects
  //     above that are constant-initialised are listed here; the others
  //     list themselves as they are made.
  using tqz::os::ForkHold;
  static const ForkHold forFork[] = {
      ForkHold(PiSvRuntimeConfig::queues()[0].mutex), ForkHold(PiSvRuntimeConfig::queues()[1].mutex),
      ForkHold(dTraceCO.lockForFork()),           ForkHold(dTraceCO1.lockForFork()),
      ForkHold(dTraceCO2.lockForFork()),          ForkHold(dTraceCO3.lockForFork()),
      ForkHold(dTraceNL.lockForFork()),           ForkHold(dTraceSY.lockForFork()),
      ForkHold(dTraceCF.lockForFork()),           ForkHold(CO_MsgFile.lockForFork()),
      ForkHold(CO_DlgFile.lockForFork()),         ForkHold(tqz::platform::installDirLock())};
  (void)forFork;
  tqz::os::installForkHandlers();
  ran("forkHandlers");
}

}  // namespace

namespace tqz::platform {

namespace {
// From the end of the start-up to the start of the unload's frees. A child
// forked while another thread of its parent was inside the loader's dlopen or
// dlclose of the library may find it listed as loaded either side of that.
std::atomic<bool> g_whole{false};
}  // namespace

void initializeLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    buildProcessObjects();
    g_whole.store(true, std::memory_order_release);
  });
}

bool libraryWhole() noexcept { return g_whole.load(std::memory_order_acquire); }

// Nothing of the library runs any more: whatever used it (the driver) was
// unloaded first, its threads joined. Objects go newest first, then the
// message files and trace objects their destructors may still use, then the
// trace queues.
void libraryUnloads() noexcept {
  g_whole.store(false, std::memory_order_release);
  tqz::os::forgetForkLocksAtUnload();
  tqz::freeKept();
  CO_DlgFile.~PiNlStrFile();
  CO_MsgFile.~PiNlStrFile();
  tqz::trace::destroyGlobalTraceObjectsAtUnload();
  tqz::trace::closeQueuesAtUnload();
}

}  // namespace tqz::platform

extern "C" const char* tqz_StartupStep(unsigned int index) {
  return index < g_stepCount ? g_steps[index] : nullptr;
}
