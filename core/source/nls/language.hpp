#pragma once
// Language selection: which national language version (NLV, "mri" and four
// characters, "mri2924" by default) is in use, and the folder its message
// files lie in, below the message base path (the install folder unless the
// caller names another). The C interface's tqzNL_Lang* functions wrap these.
#include <cstddef>
#include <string>
#include <vector>

// The message base path (the caller's when given and not empty, else the
// install folder) ending in "/" (or ":"), cut to size - 1 characters. Returns 0.
unsigned int getMriBasePath(const char* basePath, char* buffer, unsigned int size);
unsigned int getMriBasePathW(const wchar_t* basePath, wchar_t* buffer, unsigned int size);

namespace tqz::nls {

// Writes the NLV in use, cut to size - 1 characters and terminated (nothing
// for size 0). Settled once per process: the locale's NLV when its folder
// exists below the base path, else "mri2924" when that exists; when neither
// does, the text is empty and the question is asked again next time.
// Returns 0.
unsigned int langGet(const char* basePath, char* buffer, unsigned int size);

// For tests: forgets the NLV settled in this process, so that the next
// lookup settles it again from the settings and folders as they are then.
void forgetSettledLanguageForTesting();
unsigned int langGetW(const wchar_t* basePath, wchar_t* buffer, unsigned int size);

// The language folder: base path, NLV and "/", so that the folder followed by
// a file name names the file; cut to size - 1 bytes and terminated. Returns 0.
unsigned int langPathGet(const char* basePath, char* buffer, unsigned int size);

// "mri2924", or the NLV of the first language whose locale matches LANG
// (without its encoding, else its language part). The buffer takes 8 bytes.
// 87 for a null buffer, else 0.
unsigned int localeToNlv(char* buffer);

// The language folders below the message base path (the install folder when
// basePath is null or empty): directories named "mri" (any case) and four
// letters or digits, in name order. Empty when there are none or the base
// path cannot be read.
std::vector<std::string> languageFolders(const char* basePath);

// Whether text has the form of an NLV: "mri" and four letters or digits.
// Anything else (a path, "..", an empty text) is never made part of a path.
bool isLanguageVersionName(const std::string& text);

// One row of the language table.
struct LanguageRow {
  unsigned int messageId;       // the language's name in the core message file
  const char* nlv;              // the four characters after "mri"
  const wchar_t* nlvW;
  const char* locale;           // the LANG text it stands for (may be empty)
  std::size_t localeLength;
  const wchar_t* englishName;
};
extern const LanguageRow languageList[55];

}  // namespace tqz::nls
