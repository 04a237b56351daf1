#pragma once
// The cancel of a statement (RequestWatch), made by SQLCancel from the
// program, or begun for a cancel a signal handler noted by the driver's own
// thread (odbc_cancel_noted). A signal handler that interrupted the driver
// never runs it: the thread it interrupted may hold any lock it takes.
#include <sql.h>

#include "statements/odbcstmt.hpp"

namespace odbccancel {

// The caller holds a reference on the statement. noted: the begin of a
// cancel a handler noted (nothing when another begin took it already).
SQLRETURN run(STATEMENT_INFO& s, bool noted);

}  // namespace odbccancel

namespace odbcnoted {

// The driver's thread that begins the cancels handlers note, and the
// threads it runs them on: started with the process's first statement
// (again in a child after fork), stopped as the library goes. They take no
// signal, so a signal sent to the process goes to the program's own
// threads. Throws std::system_error when the thread cannot start.
void start();

// SQLCancel in a signal handler that interrupted the driver on its thread:
// the handle resolved without a lock, the cancel noted on the statement and
// the driver's thread woken. Atomics, getpid and a futex wake alone: no
// lock, no allocation. SQL_SUCCESS once noted; SQL_INVALID_HANDLE for a
// handle that is not a statement's; SQL_ERROR (no record can be made here)
// when no thread of the driver's runs in this process to begin it.
SQLRETURN note(SQLHSTMT stmt) noexcept;

// Test seam: while paused, the driver's thread begins no noted cancel.
void setPausedForTesting(bool paused) noexcept;

}  // namespace odbcnoted
