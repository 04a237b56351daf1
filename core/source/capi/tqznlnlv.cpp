// Language selection through the C interface: the base functions, without an
// error handle.
#include "tqznl.h"

#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/service/PiBbHandleManager.hpp"
#include "base/util/PiNlString.hpp"
#include "nls/PiNlKeyWord.hpp"
#include "nls/PiNlStrFile.hpp"
#include "nls/language.hpp"
#include "platform/c_boundary.hpp"
#include "platform/return_codes.hpp"
#include "platform/lasting.hpp"

namespace tqz::capi {

// One language search: the folder names found when it began, and the next to give.
struct LanguageSearch {
  // Held while next is read and moved on, so two threads that share one handle are given different
  // names.
  std::mutex lock;
  // Filled before the handle is given out and not changed afterwards, so folders that appear or
  // vanish during a search do not affect it.
  std::vector<std::wstring> names;
  std::size_t next = 0;
};

}  // namespace tqz::capi

// The open language searches, by handle.
PiBbHandleManager<tqz::capi::LanguageSearch>& g_finderHandleMgr = tqz::keep<PiBbHandleManager<tqz::capi::LanguageSearch>>();

namespace {

// Copies text into buffer (size characters), cut to size - 1 and terminated.
void copyCut(const wchar_t* text, wchar_t* buffer, unsigned int size) {
  // Tested first because size - 1 would wrap for 0. With size 4, "abcdef" gives n = 3, so "abc" is
  // copied and the terminator goes to buffer[3].
  if (size == 0) return;
  std::size_t n = std::wcslen(text);
  if (n > size - 1) n = size - 1;
  std::wmemcpy(buffer, text, n);
  buffer[n] = L'\0';
}

bool startsWithMri(const wchar_t* nlv) {
  // The terminator test stops the loop before a text of fewer than three characters is read past
  // its end. Setting bit 0x20 folds upper case to lower case, so "MRI" passes as "mri" does.
  for (int i = 0; i < 3; ++i)
    if (nlv[i] == L'\0' || (nlv[i] | 0x20) != L"mri"[i]) return false;
  return true;
}

}  // namespace

extern "C" {

unsigned int tqzNL_LangGet(const char* basePath, char* buffer, unsigned int size) {
  return tqz::boundary::guarded("tqzNL_LangGet", [&] { return tqz::nls::langGet(basePath, buffer, size); });
}

unsigned int tqzNL_LangGetW(const wchar_t* basePath, wchar_t* buffer, unsigned int size) {
  return tqz::boundary::guarded("tqzNL_LangGetW", [&] { return tqz::nls::langGetW(basePath, buffer, size); });
}

unsigned int tqzNL_LangPathGet(const char* basePath, char* buffer, unsigned int size) {
  return tqz::boundary::guarded("tqzNL_LangPathGet",
                                [&] { return tqz::nls::langPathGet(basePath, buffer, size); });
}

unsigned int tqzNL_LangPathGetW(const wchar_t* basePath, wchar_t* buffer, unsigned int size) {
  return tqz::boundary::guarded("tqzNL_LangPathGetW", [&]() -> unsigned int {
    // With no room for even a terminator nothing is written, and the result is still 0.
    if (buffer == nullptr || size == 0) return 0;
    getMriBasePathW(basePath, buffer, size);
    wchar_t nlv[16];
    tqz::nls::langGetW(basePath, nlv, 16);
    // The base path must be terminated within size, since size - 1 - used below is unsigned and
    // would wrap otherwise.
    std::size_t used = std::wcslen(buffer);
    for (const wchar_t* part : {static_cast<const wchar_t*>(nlv), L"/"}) {
      std::size_t n = std::wcslen(part);
      // Each part is cut to the room left, with one character kept for the terminator. For size 8
      // and a base path of 3, "mri2924" is cut to "mri2" and the slash to nothing; the result is 0
      // all the same.
      if (n > size - 1 - used) n = size - 1 - used;
      std::wmemcpy(buffer + used, part, n);
      used += n;
    }
    buffer[used] = L'\0';
    return 0;
  });
}

// Null and a refused name give the same code and leave the stored setting as it was.
unsigned int tqzNL_LangSaveW(const wchar_t* nlv) {
  return tqz::boundary::guarded("tqzNL_LangSaveW", [&]() -> unsigned int {
    // Only a language version's name is stored: the setting becomes part of
    // a path when the language folder is looked up.
    if (nlv == nullptr || !tqz::nls::isLanguageVersionName(PiNlWString::other(nlv)))
      return tqz::rc::kInvalidParameter;
    pinlkeyword().setNationalLanguageVersionW(PiNlWString(nlv));
    return 0;
  });
}

unsigned int tqzNL_LangNameW(const wchar_t* nlv, wchar_t* buffer, unsigned int size) {
  return tqz::boundary::guarded("tqzNL_LangNameW", [&]() -> unsigned int {
    if (buffer == nullptr) return tqz::rc::kNullPointer;
    // A name without the prefix empties the buffer, unlike an unlisted code further down, which is
    // handed back as text with the same return code.
    if (nlv == nullptr || !startsWithMri(nlv)) {
      if (size != 0) buffer[0] = L'\0';
      return tqz::rc::kInvalidHandle;
    }
    const wchar_t* code = nlv + 3;
    for (const tqz::nls::LanguageRow& row : tqz::nls::languageList) {
      // The length is compared as well because wcsncmp looks at four characters only: "mri29245"
      // must not match a row for 2924.
      if (std::wcslen(code) != 4 || std::wcsncmp(code, row.nlvW, 4) != 0) continue;
      CO_MsgFile.loadup();
      // hModule is asked only after loadup. Without a message file the name comes from the table,
      // so a listed language gets a name either way.
      if (CO_MsgFile.hModule() != nullptr)
        CO_MsgFile.gets(row.messageId, buffer, size);
      else
        copyCut(row.englishName, buffer, size);
      return 0;
    }
    // An unlisted code still gives the caller something to show: if 9999 has no row, "mri9999"
    // puts "9999" in the buffer.
    copyCut(code, buffer, size);
    return tqz::rc::kInvalidHandle;
  });
}

unsigned int tqzNL_LangFindFirstW(const wchar_t* basePath, wchar_t* buffer, unsigned int size,
                                  unsigned long* handle) {
  return tqz::boundary::guarded("tqzNL_LangFindFirstW", [&]() -> unsigned int {
    if (buffer == nullptr || handle == nullptr) return tqz::rc::kNullPointer;
    *handle = 0;
    // Declared outside the loop so that the characters behind c_str() live as long as the folder
    // list is in use. A null basePath is passed on as null, not as an empty path.
    PiNlString narrowBase;
    if (basePath != nullptr) narrowBase = PiNlWString::other(basePath);
    auto search = std::make_unique<tqz::capi::LanguageSearch>();
    for (const std::string& name : tqz::nls::languageFolders(basePath != nullptr ? narrowBase.c_str() : nullptr))
      search->names.push_back(PiNlString::other(name.c_str()));
    // The caller's handle is already 0 here, so an empty search leaves nothing to end.
    if (search->names.empty()) return tqz::rc::kEndOfList;
    copyCut(search->names[0].c_str(), buffer, size);
    search->next = 1;
    *handle = g_finderHandleMgr.getHandle(search.get());
    // Given up only after getHandle has returned: if that throws, the unique_ptr still frees the
    // search.
    search.release();
    return 0;
  });
}

// Gives the names after the first. For three folders, FindFirst gives names[0] and sets next to 1,
// two calls here give names[1] and names[2], and the third finds next equal to 3 and ends the
// search. Reaching the end also retires the handle and zeroes the caller's copy.
unsigned int tqzNL_LangFindNextW(wchar_t* buffer, unsigned int size, unsigned long* handle) {
  return tqz::boundary::guarded("tqzNL_LangFindNextW", [&]() -> unsigned int {
    if (buffer == nullptr || handle == nullptr) return tqz::rc::kNullPointer;
    auto search = g_finderHandleMgr.hold(*handle);
    if (!search) return tqz::rc::kInvalidHandle;
    {
      std::lock_guard<std::mutex> one(search->lock);
      if (search->next < search->names.size()) {
        copyCut(search->names[search->next++].c_str(), buffer, size);
        return 0;
      }
    }
    // The lock's block has ended by now, so the mutex is not held when the search that contains it
    // may be destroyed.
    search.reset();
    g_finderHandleMgr.retire(*handle);
    *handle = 0;
    return tqz::rc::kEndOfList;
  });
}

// No size is passed, so the buffer must have room for whatever localeToNlv writes.
unsigned int tqzNL_LocaleToNlv(char* buffer) {
  return tqz::boundary::guarded("tqzNL_LocaleToNlv", [&] { return tqz::nls::localeToNlv(buffer); });
}

}  // extern "C"
