// Code pages and host CCSIDs through the C interface.
#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "capi/tqznl.hpp"
#include "nls/PiNlCodePage.hpp"
#include "nls/charset_names.hpp"
#include "nls/nls_services.hpp"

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

extern "C" {

unsigned int tqzNL_CodePageGet(unsigned long* codePage) {
  if (codePage == nullptr) return 4014;
  *codePage = 0;
  unsigned long v = settingNumber(tqz::nls::oemCodePageSetting(), 10);
  *codePage = v != 0 ? v : tqz::winapi::GetACP();
  return 0;
}

unsigned int tqzNL_ANSICodePageGet(unsigned long* codePage) {
  if (codePage == nullptr) return 4014;
  *codePage = 0;
  unsigned long v = settingNumber(tqz::nls::ansiCodePageSetting(), 0);
  *codePage = v != 0 ? v : tqz::winapi::GetACP();
  return 0;
}

unsigned int tqzNL_HostCCSIDGet(const char* systemName, unsigned long* ccsid) {
  if (ccsid == nullptr) return 4014;
  *ccsid = 0;
  unsigned long v = settingNumber(tqz::nls::ebcdicCodePageSetting(), 10);
  if (v != 0) {
    *ccsid = v;
    return 0;
  }
  v = tqz::nls::systemHostCCSID(systemName);
  if (v != 0) {
    *ccsid = v;
    return 0;
  }
  unsigned long ansi = 0;
  tqzNL_ANSICodePageGet(&ansi);
  for (const auto& row : CPToCCSIDList)
    if (row.codePage == ansi) {
      *ccsid = row.hostCcsid;
      return 0;
    }
  *ccsid = 500;
  return 6206;
}

unsigned int tqzNL_GetHostCCSID(const char* systemName, unsigned long* ccsid) {
  if (ccsid == nullptr) return 4014;
  return tqzNL_HostCCSIDGet(systemName ? systemName : "", ccsid);
}

unsigned int tqzNL_CodePageToCCSID(long codePage, unsigned long* ccsid, unsigned long errorHandle) {
  PiSvMessage* message = tqz::nls::initMessage(errorHandle);
  if (ccsid == nullptr) {
    tqz::nls::logMessage(message, 4014, tqz::nls::kError);
    return 4014;
  }
  *ccsid = static_cast<unsigned long>(PiNlCodePage::cpidToCCSID(codePage));
  if (tqz::nls::traceActive())
    tqz::nls::trace("NL CodePageToCCSID cp=" + std::to_string(codePage) + " ccsid=" + std::to_string(*ccsid));
  return 0;
}

}  // extern "C"
