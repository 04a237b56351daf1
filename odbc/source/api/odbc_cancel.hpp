#pragma once
// The cancel of a statement (RequestWatch), made by SQLCancel from the
// program, or begun for a cancel a signal handler noted by the driver's own
// thread (odbc_cancel_noted). A signal handler that interrupted the driver
// never runs it: the thread it interrupted may hold any lock it takes.
#include <sql.h>

#include <mutex>

#include "statements/odbcstmt.hpp"

namespace odbccancel {

// The caller holds a reference on the statement. noted: the begin of a
// cancel a handler noted (nothing when another begin took it already).
SQLRETURN run(STATEMENT_INFO& s, bool noted);

}  // namespace odbccancel

namespace odbcnoted {

// The driver's thread that begins the cancels handlers note, and the
// threads it runs them on: started with the process's first statement
// (again in a child after fork), stopped with the last environment the
// application frees, and ended by itself once every thread of the
// program's has ended (so that the process ends as the C library ends it
// after its last thread). They take no signal, so a signal sent to the
// process goes to the program's own threads. A statement made inside exit
// starts none. Throws std::system_error when the thread cannot start.
void start();

// The environments the application made through the exports: the last one
// freed stops the driver's threads (the cancels under way give up their
// connections to the host) and joins them, so the driver may be unloaded.
// Called with no lock of the driver's held.
void applicationEnvironmentMade() noexcept;
void applicationEnvironmentFreed() noexcept;

// At the driver's load: what a fork and the process's end do to the
// threads and the cancels under way (see odbc_cancel_noted.cpp).
void installProcessHooks();
// A process-wide lock of a higher layer of the driver (the exports'), which
// a fork takes with the others while the driver is loaded.
void guardAcrossFork(std::mutex& lock);

// As the driver's start-up ends: its part of the process's end is attached
// to the fork guard library, whose own atexit function runs it (an atexit
// function of a library that can be unloaded could run while another
// thread's dlclose unmaps it).
void attachEnd() noexcept;

// The driver's unload (a dlclose unloads it): its locks leave the fork's
// list, its part of the end is taken back from exit (waiting for it, if exit
// is running it), and the answer tells whether what the driver made for the
// process may be freed: nothing of the driver's can run any more (the
// application freed every environment) and the end has not run.
bool unloads() noexcept;

// The driver's part of the process's end, once, whichever comes first: the
// fork guard's atexit function, or the driver's destructor as the process
// ends (a program that links the driver attaches it before exit's own
// handler that runs the libraries' destructors is registered, so there the
// destructor comes first). No cancel begins any more, those under way give
// up, and nothing is freed.
void processEnds() noexcept;

// SQLCancel in a signal handler that interrupted the driver on its thread,
// and any SQLCancel once the process's end has begun: the handle resolved
// without a lock, the cancel noted on the statement and the driver's thread
// woken. Atomics, getpid and a futex wake alone: no lock, no allocation.
// SQL_SUCCESS once noted; SQL_INVALID_HANDLE for a handle that is not a
// statement's; SQL_ERROR (no record can be made here) when no thread of the
// driver's runs in this process to begin it, or the statement is one a
// parent process made before it forked this one. Once the process's end
// has begun nothing is noted: SQL_SUCCESS for a statement no call works on
// (as a cancel of an idle statement answers), SQL_ERROR for one whose call
// it would have to end.
SQLRETURN note(SQLHSTMT stmt) noexcept;

// Test seam: while paused, the driver's thread begins no noted cancel.
void setPausedForTesting(bool paused) noexcept;

// Test seam: called at these moments of the driver's threads (null:
// nothing): a worker whose last look found no note of its statement
// waiting, before it lets the statement go (on the worker's thread, which
// waits there until the hook returns); the driver's thread after each of
// its looks, with the bell it looked for (bellForTesting: the bell now).
enum class Moment { kWorkerLeaves, kLooked };
void setMomentHookForTesting(void (*hook)(Moment moment, unsigned bell)) noexcept;
unsigned bellForTesting() noexcept;

}  // namespace odbcnoted
