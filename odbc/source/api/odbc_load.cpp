#include "api/odbc_load.hpp"

#include "api/odbc_cancel.hpp"

#include <atomic>
#include <mutex>

#include "frame/odbchandle.hpp"
#include "frame/odbctrcd.hpp"
#include "catalog/odbctypeinfo.hpp"
#include "frame/odbcutil.hpp"
#include "platform/lasting.hpp"

void initializeDiagnosticStatics();

namespace odbcload {

namespace {
std::atomic<bool> g_whole{false};
}  // namespace

bool whole() noexcept { return g_whole.load(std::memory_order_acquire); }

void initializeDriver() {
  static std::once_flag once;
  std::call_once(once, [] {
    // 1. The trace object takes its trace ID and active state from the
    //    settings the core library read at its own start-up.
    dTraceODBC.startup();
    // 2. The SQLGetTypeInfo rows, in the host's data format.
    (void)odbctypeinfo::getTypeDataTable();
    // 3. The message-prefix statics and the shared empty record.
    initializeDiagnosticStatics();
    // 4. The handle table, its lock and the placeholder object.
    initializeHandleTable();
    // 5. The message catalog: constant-initialised, opened on first use.
    (void)OD_MsgFile;
    // 6. What a fork and the process's end do to the driver's threads and
    //    the cancels under way.
    odbcnoted::installProcessHooks();
    g_whole.store(true, std::memory_order_release);
  });
}

void processEnds() noexcept { odbcnoted::processEnds(); }

void unloadDriver() noexcept {
  g_whole.store(false, std::memory_order_release);
  if (!odbcnoted::unloads()) return;
  tqz::freeKept();
  OD_MsgFileObject.destroyAtUnload();
  dTraceODBCObject.destroyAtUnload();
}

}  // namespace odbcload
