#pragma once
// The pieces behind tqzCO_RcToMsg and its forms: which message of the core
// message file a return code takes with which inserts, and the filling of
// the inserts.
#include <string>

namespace tqz::capi {

constexpr int kInsertSlots = 8;

// One insert slot: a text, or a 32-bit number. A new slot is empty text.
struct Insert {
  bool isNumber = false;
  std::wstring text;
  unsigned int number = 0;
};

// Fills "%1" to "%8" of pattern, each optionally followed by a number form
// such as "!d!", from slots. A slot is printed as what it holds, whatever
// form the pattern asks for.
std::wstring formatInserts(const std::wstring& pattern, const Insert (&slots)[kInsertSlots]);

// The message number for code with its inserts set in slots, or 0 when code
// takes the default message. wide selects the words of the wide forms.
unsigned int chooseMessage(unsigned int code, const std::wstring& system, const std::wstring& user, bool wide,
                           Insert (&slots)[kInsertSlots]);

// The whole text of code's message.
std::wstring returnCodeText(unsigned int code, const std::wstring& system, const std::wstring& user, bool wide);

}  // namespace tqz::capi
