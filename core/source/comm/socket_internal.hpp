#pragma once
// Small helpers shared by the socket layer's files.
#include "base/util/PiNlString.hpp"
#include "base/util/winapi.hpp"

namespace tqz::comm {

// The calling thread's errno as a socket error number.
inline unsigned int lastSocketError() { return static_cast<unsigned int>(tqz::winapi::WSAGetLastError()); }

// Narrow text widened for a message insert (null: empty).
inline PiNlWString wide(const char* text) { return PiNlString::other(text != nullptr ? text : ""); }

// Copies text into buffer as strncpy does, but always leaves it terminated.
void copyText(char* buffer, unsigned long size, const char* text);

}  // namespace tqz::comm
