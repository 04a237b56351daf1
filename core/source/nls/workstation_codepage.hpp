#pragma once
#include "platform/export.hpp"
#include "platform/return_codes.hpp"
// The workstation's code pages and the host CCSID of a system, as the
// converter cache resolves CCSIDs 0, 1 and 2 and as the C interface reports them.

namespace tqz::nls {

// No host CCSID is known for the system and the ANSI code page has no
// default one: 500 is given with this code.
constexpr unsigned int kNoDefaultHostCcsid = tqz::rc::kNoDefaultHostCcsid;

// The "OEM Codepage" setting, else the process code page. 4014 for null.
unsigned int processCodePage(unsigned long* codePage);
// The code page the "OEM Codepage" setting names (decimal); 0 when it names
// none, told apart from the process code page as ansiCodePageOverride is.
TQZ_EXPORT unsigned long oemCodePageOverride();
// The "Ansi Codepage" setting, else the process code page. 4014 for null.
unsigned int ansiCodePage(unsigned long* codePage);
// The code page the "Ansi Codepage" setting names (decimal, or hexadecimal or
// octal with a C prefix); 0 when it names none: not stored, empty, 0 or no
// number. Whether the setting is there is told by this, not by ansiCodePage:
// a set value may be the very number the process code page has (819 under an
// ASCII locale).
TQZ_EXPORT unsigned long ansiCodePageOverride();
// The "EBCDIC Codepage" setting, else the CCSID sign-on recorded for the
// system (null or empty: the default system), else the default host CCSID of
// the ANSI code page (6206 with 500 when it has none). 4014 for a null ccsid.
unsigned int hostCCSID(const char* systemName, unsigned long* ccsid);

}  // namespace tqz::nls
