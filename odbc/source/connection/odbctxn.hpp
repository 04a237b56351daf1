#pragma once
// SQLEndTran on an environment is its connections' work, so it lives with
// them.
class CONNECT_INFO;
class ENVIRONMENT_INFO;

namespace odbctxn {

// Every open connection of the environment in list order; the first failure
// ends the loop (its diagnostics stay on that connection). 0 or a message
// number: 30034 or 30167 stored on the environment, else the failing
// connection's.
unsigned int endTransaction(ENVIRONMENT_INFO& env, unsigned int completionType);

// Test seam: called on the ending thread once a connection's transaction end
// is done with the host (null: nothing). A test lets another thread's work
// reach the host there, after the commit yet before the end is complete.
void setEndedHookForTesting(void (*hook)(CONNECT_INFO& connection)) noexcept;

}  // namespace odbctxn
