#pragma once
// The three text forms of an entry point (the wide twin, the narrow form in
// the process code set, the driver manager's UTF-16), for the statement
// entry points: input texts taken into wide text, output texts written in
// the form's unit on whole characters.
#include <cwchar>
#include <string>

#include "frame/odbcerr.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctext.hpp"

namespace odbcforms {

enum class Form { Wide, Narrow, Utf16 };

// An input text: a null pointer is no text, SQL_NTS a terminated text, else
// the length in the form's unit. False for a text given with any other
// negative length, SQL_NULL_DATA included: such a length names no text of
// the pointer's, and the caller reports HY090 rather than guessing.
inline bool take(Form form, const void* text, SQLLEN length, std::wstring& out) {
  out.clear();
  if (text != nullptr && length < 0 && length != SQL_NTS) {
    odbctext::forgetRefusal();  // the caller's diagnosis is the length's
    return false;
  }
  switch (form) {
    case Form::Narrow:
      return odbctext::takeNarrow(static_cast<const SQLCHAR*>(text), length, out);
    case Form::Utf16:
      return odbctext::takeUtf16(static_cast<const SQLWCHAR*>(text), length, out);
    case Form::Wide:
      break;
  }
  out.clear();
  const wchar_t* w = static_cast<const wchar_t*>(text);
  if (w == nullptr || length == SQL_NULL_DATA) return true;
  if (length == SQL_NTS) length = static_cast<SQLLEN>(std::wcslen(w));
  if (length < 0) return false;
  out.assign(w, static_cast<std::size_t>(length));
  return true;
}

// The diagnostic of a text take() refused: 22018 naming the offset of the
// byte that is no character of the client's code set, and the code set (never
// the text: it may be a password); HY090 for a length that names no text.
inline unsigned int refuse(Form form, ERROR_LIST_INFO& list) {
  std::size_t offset = 0;
  if (form == Form::Narrow && odbctext::refusedByte(offset)) {
    return list.fail(odbcmsg::kTextNotInClientCodeSet, static_cast<int>(offset), odbctext::codeSetName().c_str());
  }
  return list.fail(odbcmsg::kInvalidBufferLength);
}

// Writes text into buffer (capacity units of the form, terminator
// included), cut on a whole character.
inline odbctext::Put put(Form form, const std::wstring& text, void* buffer, std::size_t capacity) {
  switch (form) {
    case Form::Narrow:
      return odbctext::putNarrow(text, static_cast<char*>(buffer), capacity);
    case Form::Utf16:
      return odbctext::putUtf16(text, static_cast<SQLWCHAR*>(buffer), capacity);
    case Form::Wide:
      break;
  }
  return odbctext::putWide(text, static_cast<wchar_t*>(buffer), capacity);
}

}  // namespace odbcforms
