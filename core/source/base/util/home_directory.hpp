#pragma once
// Where the process's user lives when the environment does not say.
#include <string>

namespace tqz::winapi {

// The home directory of the process's user in the password database; empty
// when the database has none.
std::string homeDirectoryOfUser();

}  // namespace tqz::winapi
