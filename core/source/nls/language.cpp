// Language selection: the national language version in use, its folder, and
// the mapping of the process locale to a language version.
#include "nls/language.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>

#include "base/util/PiBbUtil.hpp"
#include "base/util/PiNlString.hpp"
#include "nls/PiNlKeyWord.hpp"
#include "platform/build_config.hpp"
#include "platform/return_codes.hpp"
#include "base/os/fork_guard.hpp"

namespace tqz::nls {

// Order matters, because localeToNlv takes the first row whose locale matches: "ja" stands in two
// rows, and the 2962 row wins over the 2930 row. localeLength has to be the exact length of
// locale, since the lookup compares lengths before it compares text. The size 55 is repeated in
// the header, so adding a row means raising both.
const LanguageRow languageList[55] = {
    {12545, "2995", L"2995", "sq", 2, L"Albanian"},
    {12480, "2954", L"2954", "ar", 2, L"Arabic"},
    {12495, "2963", L"2963", "nl_BE", 5, L"Belgian Dutch MNCS"},
    {12405, "2909", L"2909", "en_BE", 5, L"Belgian English"},
    {12498, "2966", L"2966", "fr_BE", 5, L"Belgian French MNCS"},
    {12512, "2974", L"2974", "bg", 2, L"Bulgarian"},
    {12524, "2980", L"2980", "pt_BR", 5, L"Brazilian Portuguese"},
    {12525, "2981", L"2981", "fr_CA", 5, L"Canadian French MNCS"},
    {12414, "2912", L"2912", "sh", 2, L"Croatian"},
    {12513, "2975", L"2975", "cs", 2, L"Czech"},
    {12434, "2926", L"2926", "da", 2, L"Danish"},
    {12431, "2923", L"2923", "nl", 2, L"Dutch Netherlands"},
    {12432, "2924", L"2924", "en", 2, L"English"},
    {12528, "2984", L"2984", "en_CN", 5, L"English DBCS"},
    {12476, "2950", L"2950", "", 0, L"English Uppercase"},
    {12452, "2938", L"2938", "en_JP", 5, L"English Uppercase DBCS"},
    {12398, "2902", L"2902", "et", 2, L"Estonian"},
    {12548, "2998", L"2998", "fa", 2, L"Farsi"},
    {12433, "2925", L"2925", "fi", 2, L"Finnish"},
    {12436, "2928", L"2928", "fr", 2, L"French"},
    {12460, "2940", L"2940", "fr_CH", 5, L"French MNCS"},
    {12437, "2929", L"2929", "de", 2, L"German"},
    {12453, "2939", L"2939", "de_CH", 5, L"German MNCS"},
    {12483, "2957", L"2957", "el", 2, L"Greek"},
    {12493, "2961", L"2961", "iw", 2, L"Hebrew"},
    {12514, "2976", L"2976", "hu", 2, L"Hungarian"},
    {12484, "2958", L"2958", "is", 2, L"Icelandic"},
    {12446, "2932", L"2932", "it", 2, L"Italian"},
    {12462, "2942", L"2942", "it_CH", 5, L"Italian MNCS"},
    {12494, "2962", L"2962", "ja", 2, L"Japanese (5026)"},
    {12444, "2930", L"2930", "ja", 2, L"Japanese"},
    {12530, "2E86", L"2E86", "", 0, L"Korean DBCS"},
    {13810, "2986", L"2986", "ko", 2, L"Korean DBCS"},
    {12400, "2904", L"2904", "lv", 2, L"Latvian"},
    {12402, "2906", L"2906", "lo", 2, L"Lao"},
    {12399, "2903", L"2903", "lt", 2, L"Lithuanian"},
    {12415, "2913", L"2913", "mk", 2, L"Macedonian"},
    {12447, "2933", L"2933", "no", 2, L"Norwegian"},
    {12516, "2978", L"2978", "pl", 2, L"Polish"},
    {12430, "2922", L"2922", "pt_PT", 5, L"Portuguese"},
    {12546, "2996", L"2996", "pt", 2, L"Portuguese MNCS"},
    {12542, "2992", L"2992", "ro", 2, L"Romanian"},
    {12517, "2979", L"2979", "ru", 2, L"Russian"},
    {12416, "2914", L"2914", "sr", 2, L"Serbian"},
    {13813, "2989", L"2989", "zh", 2, L"Simplified Chinese DBCS"},
    {12533, "2E89", L"2E89", "", 0, L"Simplified Chinese DBCS"},
    {12544, "2994", L"2994", "sk", 2, L"Slovakian"},
    {12413, "2911", L"2911", "sl", 2, L"Slovenian"},
    {12445, "2931", L"2931", "es", 2, L"Spanish"},
    {12451, "2937", L"2937", "sv", 2, L"Swedish"},
    {12510, "2972", L"2972", "th", 2, L"Thai"},
    {12531, "2987", L"2987", "zh_HK", 5, L"Traditional Chinese DBCS"},
    {13811, "2E87", L"2E87", "", 0, L"Traditional Chinese DBCS"},
    {12482, "2956", L"2956", "tr", 2, L"Turkish"},
    {12401, "2905", L"2905", "vi", 2, L"Vietnamese"},
};

// Checks length first, then the prefix, then the four free characters, so no index goes past the
// text. "mri2924" and "MRI2e86" pass; "mri29/4" fails on the slash.
bool isLanguageVersionName(const std::string& text) {
  if (text.size() != 7) return false;
  for (std::size_t i = 0; i < 3; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != "mri"[i]) return false;
  for (std::size_t i = 3; i < 7; ++i) {
    // Explicit ASCII ranges keep the answer independent of the process locale, and neither a
    // separator nor a dot can get through.
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

}  // namespace tqz::nls

namespace {

constexpr char kDefaultNlv[] = "mri2924";
// Room for the seven characters of an NLV and one to spare; the arrays add one more for the
// terminator.
constexpr std::size_t kMaxNlv = 8;
constexpr unsigned int kPathChars = 260;

// One cache per text width, filled by the first lookup that finds a folder.
template <class C>
struct NlvCache {
  // Taken to fill or reset the cache; lookups of a settled cache go without it.
  std::mutex lock;
  C text[kMaxNlv + 1] = {};
  // Doubles as the "settled" flag: 0 means text is not to be used yet, so it is stored only after
  // text is complete.
  std::atomic<std::size_t> length{0};
};
NlvCache<char> narrowCache;
NlvCache<wchar_t> wideCache;
// Objects of one source file are destroyed in reverse order, so standing below the caches makes
// these two go before the locks they were given.
const tqz::os::ForkHold narrowForFork(narrowCache.lock);
const tqz::os::ForkHold wideForFork(wideCache.lock);

// Sizes count characters, not bytes, terminator included: a 7-character text in a buffer of 5
// becomes 4 characters and the terminator.
template <class C>
void copyCut(const C* text, std::size_t length, C* buffer, unsigned int size) {
  // Has to come first, as size - 1 would wrap around for size 0.
  if (buffer == nullptr || size == 0) return;
  if (length > size - 1) length = size - 1;
  std::memcpy(buffer, text, length * sizeof(C));
  buffer[length] = C();
}

template <class C>
std::size_t textLength(const C* text) {
  std::size_t n = 0;
  while (text[n] != C()) ++n;
  return n;
}

// Shared by the narrow and wide entry points. A null and an empty base path both select the
// install folder.
template <class C>
unsigned int basePathInto(const C* basePath, const std::basic_string<C>& installFolder, C* buffer,
                          unsigned int size) {
  if (buffer == nullptr || size == 0) return 0;
  const C* from = basePath != nullptr && basePath[0] != C() ? basePath : installFolder.c_str();
  std::size_t length = textLength(from);
  copyCut(from, length, buffer, size);
  // Measured again because the copy may have been cut.
  length = textLength(buffer);
  // The last condition asks for room for the slash and the terminator: with size 10, a path of 8
  // characters gets its slash, one of 9 stays as it is. An empty path stays empty, since a lone
  // "/" would name the root folder.
  if (length != 0 && buffer[length - 1] != C('/') && buffer[length - 1] != C(':') && length + 2 <= size) {
    buffer[length] = C('/');
    buffer[length + 1] = C();
  }
  return 0;
}

// The language version to use below the message base path, or empty when
// neither the locale's folder nor the default one exists there.
std::string findLanguageVersion(const char* basePath) {
  char base[kPathChars + 1];
  getMriBasePath(basePath, base, sizeof base);
  // The locale's version is checked for its form before it becomes part of a
  // path, whatever put it into the settings cache.
  const std::string nlv = pinlkeyword().getNLV();
  CWIN32_FIND_DATA found;
  // The form check stands first so that short-circuiting keeps any other text out of the path that
  // is looked up.
  if (tqz::nls::isLanguageVersionName(nlv) && found.first((std::string(base) + nlv).c_str()) &&
      found.isDirectory())
    return nlv.substr(0, kMaxNlv);
  if (found.first((std::string(base) + kDefaultNlv).c_str())) return kDefaultNlv;
  return std::string();
}

// Fills the cache at most once until it is reset, with a check before and after taking the lock.
// basePath counts only in the call that settles the cache; later calls get the same NLV whatever
// base path they pass. The two widths settle separately.
template <class C>
void settle(NlvCache<C>& cache, const char* basePath) {
  // This acquire pairs with the release store at the end: whoever sees a length other than 0 also
  // sees the finished text.
  if (cache.length.load(std::memory_order_acquire) != 0) return;
  std::lock_guard<std::mutex> hold(cache.lock);
  // Another thread may have settled the cache while this one waited for the lock.
  if (cache.length.load(std::memory_order_relaxed) != 0) return;
  const std::string nlv = findLanguageVersion(basePath);
  // Leaving the length at 0 makes the next call look again, so a folder that appears later is
  // still found.
  if (nlv.empty()) return;
  for (std::size_t i = 0; i < nlv.size(); ++i) cache.text[i] = static_cast<C>(static_cast<unsigned char>(nlv[i]));
  cache.text[nlv.size()] = C();
  // Must remain the last step, because readers without the lock start using text as soon as the
  // length is set.
  cache.length.store(nlv.size(), std::memory_order_release);
}

}  // namespace

unsigned int getMriBasePath(const char* basePath, char* buffer, unsigned int size) {
  return basePathInto(basePath, tqz::platform::installDir(), buffer, size);
}

unsigned int getMriBasePathW(const wchar_t* basePath, wchar_t* buffer, unsigned int size) {
  // The converted text needs a variable of its own, as basePathInto works on a reference to it.
  PiNlWString installFolder = PiNlString::other(tqz::platform::installDir().c_str());
  return basePathInto(basePath, static_cast<const std::wstring&>(installFolder), buffer, size);
}

namespace tqz::nls {

void forgetSettledLanguageForTesting() {
  // Takes both locks in one step, which rules out a deadlock over their order. Resetting the
  // lengths is enough, since the next settle overwrites the texts.
  std::scoped_lock hold(narrowCache.lock, wideCache.lock);
  narrowCache.length.store(0, std::memory_order_release);
  wideCache.length.store(0, std::memory_order_release);
}

unsigned int langGet(const char* basePath, char* buffer, unsigned int size) {
  settle(narrowCache, basePath);
  // If nothing could be settled the length is 0, and the caller gets an empty, terminated text.
  copyCut(narrowCache.text, narrowCache.length.load(std::memory_order_acquire), buffer, size);
  return 0;
}

unsigned int langGetW(const wchar_t* basePath, wchar_t* buffer, unsigned int size) {
  PiNlString narrowBase;
  if (basePath != nullptr) narrowBase = PiNlWString::other(basePath);
  settle(wideCache, basePath != nullptr ? narrowBase.c_str() : nullptr);
  copyCut(wideCache.text, wideCache.length.load(std::memory_order_acquire), buffer, size);
  return 0;
}

// Puts the folder together in wide characters and converts it at the end: base "/opt/x/" and NLV
// "mri2924" give "/opt/x/mri2924/". With an empty NLV only the base path and the extra "/" remain,
// which is why messageFolderPath asks langGet first.
unsigned int langPathGet(const char* basePath, char* buffer, unsigned int size) {
  if (buffer == nullptr || size == 0) return 0;
  PiNlWString wideBase;
  if (basePath != nullptr) wideBase = PiNlString::other(basePath);
  // Points into wideBase, which therefore has to live until the last use of base.
  const wchar_t* base = basePath != nullptr ? wideBase.c_str() : nullptr;

  wchar_t path[kPathChars + 1];
  getMriBasePathW(base, path, kPathChars + 1);
  wchar_t nlv[kMaxNlv + 1];
  langGetW(base, nlv, kMaxNlv + 1);
  std::size_t used = std::wcslen(path);
  for (const wchar_t* part : {static_cast<const wchar_t*>(nlv), L"/"}) {
    std::size_t n = std::wcslen(part);
    // used is at most kPathChars, as the base path was cut to that, so the subtraction can't wrap
    // and one place is left for the terminator.
    if (n > kPathChars - used) n = kPathChars - used;
    std::wmemcpy(path + used, part, n);
    used += n;
  }
  path[used] = L'\0';

  const PiNlString narrow = PiNlWString::other(path);
  // strncpy fills the rest of the buffer with zero bytes, so size must not exceed what the caller
  // really owns.
  std::strncpy(buffer, narrow.c_str(), size);
  buffer[size - 1] = '\0';  // strncpy leaves a text that fills the buffer unterminated
  return 0;
}

std::vector<std::string> languageFolders(const char* basePath) {
  char base[kPathChars + 1];
  getMriBasePath(basePath, base, sizeof base);
  std::vector<std::string> names;
  DIR* folder = ::opendir(base);
  if (folder == nullptr) return names;
  while (const dirent* entry = ::readdir(folder)) {
    // Copied because the entry belongs to the directory stream and may be overwritten by the next
    // readdir.
    const std::string name = entry->d_name;
    if (!isLanguageVersionName(name)) continue;
    struct stat info;
    // stat follows symbolic links, so a link to a directory counts as a language folder.
    if (::stat((std::string(base) + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) names.push_back(name);
  }
  ::closedir(folder);
  // readdir promises no order. The sort goes by byte value, which puts "MRI2924" before "mri2924".
  std::sort(names.begin(), names.end());
  return names;
}

// Tries the whole locale before its language part. "de_CH.UTF-8" becomes "de_CH" and finds 2939
// directly; "de_DE.UTF-8" becomes "de_DE", finds no row, is cut to "de" and gives "mri2929". A
// locale such as "C" matches nothing and keeps the default.
unsigned int localeToNlv(char* buffer) {
  if (buffer == nullptr) return tqz::rc::kInvalidParameter;
  // The default goes in first, terminator included, so each later return leaves a complete NLV
  // behind.
  std::memcpy(buffer, kDefaultNlv, sizeof kDefaultNlv);
  const char* lang = std::getenv("LANG");
  if (lang == nullptr) return 0;
  // Looks at no more than 49 characters of LANG, however long it is.
  std::string wanted(lang, strnlen(lang, 49));
  // Without a dot, find gives npos and substr keeps the whole text; the cut at "_" below works the
  // same way.
  wanted = wanted.substr(0, wanted.find('.'));
  auto lookUp = [](const std::string& locale) -> const tqz::nls::LanguageRow* {
    for (const auto& row : tqz::nls::languageList)
      if (row.localeLength == locale.size() && locale.compare(0, locale.size(), row.locale, row.localeLength) == 0)
        return &row;
    return nullptr;
  };
  const tqz::nls::LanguageRow* row = lookUp(wanted);
  if (row == nullptr) row = lookUp(wanted.substr(0, wanted.find('_')));
  // Replaces just the four characters after "mri"; the terminator written with the default stays
  // in place.
  if (row != nullptr) std::memcpy(buffer + 3, row->nlv, 4);
  return 0;
}

}  // namespace tqz::nls
