#pragma once
// The system objects behind the C interface.

namespace tqz::capi {

// Lets the substitute functions read a system object's credentials through
// its handle; run once by the library's start-up.
void installSystemObjects();

}  // namespace tqz::capi
