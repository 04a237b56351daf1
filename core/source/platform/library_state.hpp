#pragma once
// Whether the core library's start-up has run whole in this process and no
// unload has begun freeing. A child forked while a thread of its parent was
// inside the loader's dlopen or dlclose of the library may find it listed as
// loaded on either side of that (the C library makes the loader's lock new
// in the child, whatever its lists held): a library built on this one asks
// before its own start-up, and builds nothing on one that is not whole.
#include "platform/export.hpp"

namespace tqz::platform {
TQZ_EXPORT bool libraryWhole() noexcept;
}  // namespace tqz::platform
