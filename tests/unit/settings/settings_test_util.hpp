/*
 * Builds the paths of the user's and the machine's settings files afresh on each call, so
 * userFile() follows a changed HOME.
 */
#pragma once
#include <string>

#include "base/settings/PiBbProduct.hpp"
#include "platform/build_config.hpp"
#include "support/test_support.hpp"

namespace settingstest {

inline std::string userFile() { return std::string(PiBbProduct::getUserProductPath()) + "/tqz_userprefs.ini"; }
inline std::string machineFile() { return tqz::platform::installDir() + "/etc/tqz_defaultprefs.ini"; }

}  // namespace settingstest
