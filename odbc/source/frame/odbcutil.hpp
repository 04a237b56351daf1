#pragma once
// The driver's message catalog: the message file "tqzodmsg.dll" in the
// language folder below the install folder, read by message number.
#include <string>

#include "nls/PiNlStrFile.hpp"
#include "platform/lasting.hpp"

extern tqz::Lasting<PiNlStrFile> OD_MsgFileObject;
inline constexpr PiNlStrFile& OD_MsgFile = OD_MsgFileObject.get();

namespace odbcutil {
// The text of a message in the process code set, at most maxBytes long.
std::string messageText(unsigned int id, std::size_t maxBytes = 1024);
// Whether the catalog could be opened. Without it every text is the core
// library's one-line stand-in naming the message number, so a text built of
// several messages would repeat it.
bool catalogPresent();
}  // namespace odbcutil
