#pragma once
// The mapping of a reply's host error to diagnostics, the same for
// connections and statements (after a statement's own class 1 exceptions).
#include <cstdint>

class ERROR_LIST_INFO;

namespace odbcissue {

// A return code below 1 is the host's error (30176 stored and returned), a
// positive one its warning (stored; 0 returned).
unsigned int mapHostResult(ERROR_LIST_INFO& errors, std::int32_t returnCode);

}  // namespace odbcissue
