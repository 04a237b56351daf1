#pragma once
// What tqzping prints besides the frame's banner: message texts of the core
// message file, the syntax, and the error line of a failed call.
#include <initializer_list>
#include <string>

#include "base/util/PiNlString.hpp"

namespace tqz::ping {

// The narrow text of a message of the core message file, inserts applied.
std::string messageText(unsigned int id, std::initializer_list<PiNlString> inserts = {});
// Wide text in the process locale; a character it cannot hold becomes "?".
std::string narrowText(const std::wstring& wide);
void displaySyntax();
// The syntax, an empty line, then that a switch's value could not be applied.
void displaySwitchErr(const char* name, unsigned int rc);
// "Error! <text of rc>", an empty line, "<label>: rc=<rc> [<system>]".
unsigned int errMsg(unsigned int rc, const char* label, unsigned long systemHandle);
void write(const std::string& text, bool lineEnd = true);

}  // namespace tqz::ping
