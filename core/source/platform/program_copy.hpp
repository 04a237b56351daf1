#pragma once
// Which storage the library works on for an object it exports by name.
//
// A program that names one of the library's exported objects (a trace
// object, the core message file) and was built with copy relocations, as a
// position-independent program usually is, holds a copy of the object in
// its own data: the loader copies the object's first bytes there at start,
// and from then on the program reads and writes its copy. The library that
// program links has to work on that same copy.
//
// Any other library that exports the same name (a second copy of this
// library, installed beside the first or loaded under another file name)
// is not this library's: binding to it, as the loader's global lookup
// would, leaves the two copies working on each other's objects, and the
// unload of one destroys what the other still uses. So the library binds
// its references itself: to the program's copy where the program's copy was
// made from this library, to its own storage in every other case.
#include <cstddef>

namespace tqz::platform {

// `own`: the library's own storage of the object exported as `name`. Returns
// the program's copy of it, where the program holds one made from this
// library, else `own`. As the library loads, before the object is used.
void* objectInUse(const char* name, void* own) noexcept;

}  // namespace tqz::platform
