#pragma once
// The driver's load-time statics, built once per process in their order:
// the trace object, the message-prefix statics of the diagnostics, the
// handle table's statics and the message catalog. libtqzodbc.so runs it when
// it is loaded (after libtqzcore.so's own start-up); unit tests call it.
namespace odbcload {
void initializeDriver();
// The driver's unload (its load-time entry's destructor): frees what the
// load and the calls made for the process, once no call of the driver's can
// run; leaves everything alone as the process ends.
void unloadDriver() noexcept;
}  // namespace odbcload
