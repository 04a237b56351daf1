#pragma once
// Narrow forms of the configuration calls run the wide ones on converted
// texts; a null argument stays null (it means "not given", not "empty").
#include "base/util/PiNlString.hpp"

namespace tqz::config {

struct W {
  PiNlWString text;
  const wchar_t* ptr;
  explicit W(const char* s) : text(s ? PiNlString::other(s) : PiNlWString()), ptr(s ? text.c_str() : nullptr) {}
  operator const wchar_t*() const { return ptr; }  // NOLINT: implicit on purpose
};

}  // namespace tqz::config
