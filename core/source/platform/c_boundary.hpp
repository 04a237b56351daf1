// The one boundary every exported C function passes through: no C++ exception
// may cross into a C caller (it would terminate the caller's process). An
// allocation failure becomes "not enough memory", anything else the general
// failure code; both are reported through the escape reporter, which the
// trace layer installs at start-up.
#pragma once

#include <exception>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/return_codes.hpp"

namespace tqz::boundary {

// Receives the name of the exported function an exception escaped from and a
// short description of it. Must not throw.
using EscapeReporter = void (*)(const char* function, const char* what) noexcept;

void setEscapeReporter(EscapeReporter reporter) noexcept;
void reportEscape(const char* function, const char* what) noexcept;

// Hidden in every library that compiles this file: each library has its own
// reporter and seam, and none of it is part of an exported interface.
//
// Test seam: when set, guarded() throws this before running the body of the
// function whose name it equals (nullptr: never). Lets a test drive every
// exported family through the boundary.
void setThrowBeforeForTesting(const char* function, bool badAlloc) noexcept;
void throwIfAskedForTesting(const char* function);

// Runs body() and returns its result; an escaping exception yields onBadAlloc
// or onOther instead. For functions that return codes use guarded(name, body).
template <typename R, typename Body>
R guardedOr(const char* function, R onBadAlloc, R onOther, Body&& body) noexcept {
  try {
    throwIfAskedForTesting(function);
    return static_cast<R>(std::forward<Body>(body)());
  } catch (const std::bad_alloc&) {
    reportEscape(function, "allocation failed");
    return onBadAlloc;
  } catch (const std::exception& e) {
    reportEscape(function, e.what());
    return onOther;
  } catch (...) {
    reportEscape(function, "unknown exception");
    return onOther;
  }
}

template <typename Body>
unsigned int guarded(const char* function, Body&& body) noexcept {
  return guardedOr<unsigned int>(function, rc::kNotEnoughMemory, rc::kGeneralFailure,
                                 std::forward<Body>(body));
}

// For void functions: the exception is reported and swallowed.
template <typename Body>
void guardedVoid(const char* function, Body&& body) noexcept {
  try {
    throwIfAskedForTesting(function);
    std::forward<Body>(body)();
  } catch (const std::bad_alloc&) {
    reportEscape(function, "allocation failed");
  } catch (const std::exception& e) {
    reportEscape(function, e.what());
  } catch (...) {
    reportEscape(function, "unknown exception");
  }
}

}  // namespace tqz::boundary
