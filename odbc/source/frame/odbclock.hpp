#pragma once
// The recursive lock of the handle table and of every handle object: each
// ODBC call takes two of them on its way in and gives both back on its way
// out. It is the core's lock for such hot paths (see recursive_lock.hpp).
#include "base/os/recursive_lock.hpp"

using odbcRecursiveLock = PiCoRecursiveLock;
