#pragma once
// SQLEndTran on an environment is its connections' work, so it lives with
// them.
class ENVIRONMENT_INFO;

namespace odbctxn {

// Every open connection of the environment in list order; the first failure
// ends the loop (its diagnostics stay on that connection). 0 or a message
// number: 30034 or 30167 stored on the environment, else the failing
// connection's.
unsigned int endTransaction(ENVIRONMENT_INFO& env, unsigned int completionType);

}  // namespace odbctxn
