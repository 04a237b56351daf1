#pragma once
// The driver's load-time statics, built once per process in their order:
// the trace object, the message-prefix statics of the diagnostics, the
// handle table's statics and the message catalog. libtqzodbc.so runs it when
// it is loaded (after libtqzcore.so's own start-up); unit tests call it.
namespace odbcload {
void initializeDriver();
// The driver's unload (its load-time entry's destructor, when a dlclose or a
// driver manager unloads it): frees what the load and the calls made for
// the process, once no call of the driver's can run.
void unloadDriver() noexcept;
// The same destructor as the process ends: the driver's part of the end;
// nothing is freed.
void processEnds() noexcept;
// Whether the driver is whole in this process: its start-up ran to its end
// and no unload has begun freeing. A child forked while a thread of its
// parent was inside the loader's dlopen or dlclose of the driver may find it
// listed as loaded on either side of that (the C library makes the loader's
// lock new in a child, whatever its lists held): its environments are then
// refused rather than built on what is not there.
bool whole() noexcept;
}  // namespace odbcload
