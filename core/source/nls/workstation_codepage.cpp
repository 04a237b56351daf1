// The workstation's code pages and the host CCSID of a system, from the
// national-language settings, the sign-on cache and the process locale.
#include "nls/workstation_codepage.hpp"

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "nls/charset_names.hpp"
#include "nls/nls_services.hpp"
#include "platform/return_codes.hpp"

namespace {

// Default host CCSID of a workstation code page.
struct CPToCCSID {
  unsigned codePage;
  unsigned hostCcsid;
};
constexpr CPToCCSID CPToCCSIDList[15] = {
    {874, 838},   {932, 5026},  {936, 1388},  {949, 933},   {950, 937},
    {1250, 870},  {1251, 1025}, {1252, 500},  {1253, 875},  {1254, 1026},
    {1255, 424},  {1256, 420},  {1257, 1112}, {1258, 1130}, {1361, 933},
};

// A setting's number; 0 when empty or not a number.
unsigned long settingNumber(const std::wstring& text, int base) {
  if (text.empty()) return 0;
  wchar_t* end = nullptr;
  errno = 0;
  unsigned long v = std::wcstoul(text.c_str(), &end, base);
  if (end == text.c_str() || errno != 0) return 0;
  return v;
}

}  // namespace

namespace tqz::nls {

unsigned int processCodePage(unsigned long* codePage) {
  if (codePage == nullptr) return rc::kNullPointer;
  *codePage = 0;
  unsigned long v = oemCodePageOverride();
  *codePage = v != 0 ? v : tqz::winapi::GetACP();
  return 0;
}

unsigned long oemCodePageOverride() { return settingNumber(oemCodePageSetting(), 10); }

unsigned long ansiCodePageOverride() { return settingNumber(ansiCodePageSetting(), 0); }

unsigned int ansiCodePage(unsigned long* codePage) {
  if (codePage == nullptr) return rc::kNullPointer;
  *codePage = 0;
  unsigned long v = ansiCodePageOverride();
  *codePage = v != 0 ? v : tqz::winapi::GetACP();
  return 0;
}

unsigned int hostCCSID(const char* systemName, unsigned long* ccsid) {
  if (ccsid == nullptr) return rc::kNullPointer;
  *ccsid = 0;
  unsigned long v = settingNumber(ebcdicCodePageSetting(), 10);
  if (v != 0) {
    *ccsid = v;
    return 0;
  }
  v = systemHostCCSID(systemName);
  if (v != 0) {
    *ccsid = v;
    return 0;
  }
  unsigned long ansi = 0;
  ansiCodePage(&ansi);
  for (const auto& row : CPToCCSIDList)
    if (row.codePage == ansi) {
      *ccsid = row.hostCcsid;
      return 0;
    }
  *ccsid = 500;
  return kNoDefaultHostCcsid;
}

}  // namespace tqz::nls
