#pragma once
// What tqztrc prints besides the banner: the command format, the status of
// both queues' settings, and the check of component names.
#include <vector>

#include "base/settings/PiSvConfigKeyword.hpp"

// Drops (with a notice) every entry that names no known component, compared
// ignoring case; the others stay as written.
void checkComponentList(PiSvConfigKeyword& keyword, std::vector<PiNlString>& list);

void displayCmdFormat(PiSvConfigKeyword& detail, PiSvConfigKeyword& history);
void dspStatus(PiSvConfigKeyword& detail, PiSvConfigKeyword& history);
