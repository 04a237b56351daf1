// No C++ exception leaves an exported C function: an allocation failure comes
// back as 8, anything else as 8999, and the escape is reported (traced).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/c_boundary.hpp"
#include "security/tqzSY_scramble.hpp"
#include "tqzbb.h"
#include "tqzcf.h"
#include "tqzco.h"
#include "tqzdbconv.h"
#include "tqznl.h"
#include "capi/tqznltrn.hpp"
#include "tqzsv.h"
#include "tqzsy.h"
#include "tqzxa.h"

namespace {

// Forces exceptions in exported functions, one table row at a time, and checks both the value the
// caller gets back and the name that is reported. families() supplies the calls with their
// expected values, the fixture installs recordEscape as the boundary's reporter, and the tests
// then read the names gathered in this list, in the order they were reported. The list has to be
// emptied before an armed call, or an older name would be taken for the new one. It has no lock,
// so the calls must stay on one thread.
std::vector<std::string> g_escapes;
// Keeps the function name as a copy, so the list does not depend on how long the caller's pointer
// stays valid. The second argument is ignored. Because the function is noexcept, a failing
// allocation in here ends the process instead of throwing back into the boundary that is
// reporting.
void recordEscape(const char* function, const char*) noexcept { g_escapes.emplace_back(function); }

// The reporter and the armed exception are settings of the boundary that outlive a test object, so
// the fixture sets them up and takes them back around each test. A new test that arms an exception
// or reads g_escapes has to use this fixture.
class CBoundary : public ::testing::Test {
 protected:
  void SetUp() override {
    g_escapes.clear();
    tqz::boundary::setEscapeReporter(&recordEscape);
  }
  void TearDown() override {
    // A test that is left early, for instance because an exception did escape from the call, skips
    // its own disarming. googletest still runs TearDown then, so the null name here keeps the
    // exception from going off in a later test.
    tqz::boundary::setThrowBeforeForTesting(nullptr, false);
    tqz::boundary::setEscapeReporter(nullptr);
  }
};

// A call of each exported function with harmless arguments, and the value it
// gives back when the boundary stopped an allocation failure / other exception.
struct Family {
  // The name under which the boundary knows the function: it arms the exception and is compared
  // with the report, so it must match letter for letter. It can differ from the function called:
  // tqzNL_CreateConverter runs under tqzNL_CreateConverterEx, and tqzCO_RcToMsg2 under RcToMsg2.
  const char* name;
  // Widens each result to 64 bits so that return codes, handles, pointers and signed XA codes fit
  // one comparison. It runs several times, twice armed and once plain, so it must set any in-out
  // argument itself before each call.
  std::function<std::uint64_t()> call;
  // 8 where the function returns an error code, 0 where the return value is itself the answer,
  // such as a handle, a count or a yes/no, and -3 for the XA functions.
  std::uint64_t onBadAlloc;
  // 8999 where the function returns an error code. Rows expecting 0 or -3 hold the same value here
  // as in onBadAlloc, so for them only the armed exception differs between the two passes, not the
  // expected result.
  std::uint64_t onOther;
};

// Builds the table anew on each call, but the buffers behind it are static: the lambdas run after
// this function has returned, and locals would be gone by then. Static variables also need no
// capture, which is why most lambdas have an empty capture list. The rows share these buffers, so
// a row finds whatever an earlier one left there. A new exported function needs a row of its own
// to be covered by the tests.
std::vector<Family> families() {
  // Only the first two input bytes are set, the rest are zero. The conversion and compression rows
  // pass a length of 2, so they cover just those bytes.
  static unsigned char in[16] = {0xC8, 0x89}, out[64];
  static char text[64];
  static wchar_t wide[64];
  // ul serves as length, handle and plain output in turn. Its value on entry to a row is therefore
  // arbitrary, and a row whose function reads it has to assign it first.
  static unsigned long ul, ul2, ul3;
  static std::uint32_t u1, u2, u3;
  static unsigned int ui;
  static std::uint64_t seed1, seed2;
  static unsigned short port;
  // Turns a returned pointer into a number, so a null pointer compares equal to the expected 0.
  auto p = [](const void* ptr) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(ptr)); };
  // Keeps the sign while widening: -3 becomes 18446744073709551613 both for the call's result and
  // for the expected value. Going through an unsigned 32-bit type on one side would give
  // 4294967293 there, and the two would not match.
  auto x = [](int v) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(v)); };
  return {
      {"tqzNL_CodePageGet", [] { return tqzNL_CodePageGet(&ul); }, 8, 8999},
      {"tqzNL_ANSICodePageGet", [] { return tqzNL_ANSICodePageGet(&ul); }, 8, 8999},
      {"tqzNL_HostCCSIDGet", [] { return tqzNL_HostCCSIDGet("", &ul); }, 8, 8999},
      {"tqzNL_GetHostCCSID", [] { return tqzNL_GetHostCCSID(nullptr, &ul); }, 8, 8999},
      {"tqzNL_CodePageToCCSID", [] { return tqzNL_CodePageToCCSID(1252, &ul, 0); }, 8, 8999},
      {"tqzNL_CreateConverterEx", [] { return tqzNL_CreateConverterEx(37, 1208, &ul, 0, 0, 0, nullptr); }, 8, 8999},
      {"tqzNL_CreateConverterEx", [] { return tqzNL_CreateConverter(37, 1208, &ul, 0, 0, 0, nullptr); }, 8, 8999},
      {"tqzNL_Convert", [] { return tqzNL_Convert(0, 2, 8, in, out, &ul, &ul2, &ul3, 0); }, 8, 8999},
      {"tqzNL_DeleteConverter", [] { return tqzNL_DeleteConverter(0, 0); }, 8, 8999},
      {"tqzNL_ConvertCodePagesEx",
       [] { return tqzNL_ConvertCodePagesEx(37, 1208, 2, 8, in, out, &ul, &ul2, &ul3, 0); }, 8, 8999},
      {"tqzNL_ConvertCodePagesEx",
       [] { return tqzNL_ConvertCodePages(37, 1208, 2, 8, in, out, &ul, &ul2, &ul3, 0); }, 8, 8999},
      {"tqzNL_LangGet", [] { return tqzNL_LangGet(nullptr, text, sizeof text); }, 8, 8999},
      {"tqzNL_LangGetW", [] { return tqzNL_LangGetW(nullptr, wide, 64); }, 8, 8999},
      {"tqzNL_LangPathGet", [] { return tqzNL_LangPathGet(nullptr, text, sizeof text); }, 8, 8999},
      {"tqzNL_LocaleToNlv", [] { return tqzNL_LocaleToNlv(text); }, 8, 8999},
      {"tqzNL_GetLang", [] { return tqzNL_GetLang(nullptr, text, sizeof text, nullptr, 0); }, 8, 8999},
      {"tqzNL_GetCodePage", [] { return tqzNL_GetCodePage(&ul, 0); }, 8, 8999},
      {"tqzCO_GetSystemNameW",
       [] {
         // The length goes in by address and may come back changed, so the full size of the buffer
         // is set again before each call. It is given in bytes: 64 elements make 256 where wchar_t
         // has four bytes.
         ul = sizeof wide;
         return tqzCO_GetSystemNameW(1, wide, &ul);
       },
       8, 8999},
      {"tqzCO_CreateSystemW", [] { return tqzCO_CreateSystemW(L"SYS", &ul); }, 8, 8999},
      {"tqzCO_SetIPAddressW", [] { return tqzCO_SetIPAddressW(1, L"127.0.0.1"); }, 8, 8999},
      {"tqzCO_GetIPAddressW",
       [] {
         ul = sizeof wide;
         return tqzCO_GetIPAddressW(1, wide, &ul);
       },
       8, 8999},
      {"tqzCO_ConnectTCPW", [] { return tqzCO_ConnectTCPW(1, L"velk-database", 8471); }, 8, 8999},
      {"tqzCO_GetUserIDPasswordW", [] { return tqzCO_GetUserIDPasswordW(1, wide, nullptr); }, 8, 8999},
      {"tqzCO_VerifyUserIDPasswordW", [] { return tqzCO_VerifyUserIDPasswordW(1, L"U", L"P", 0); }, 8, 8999},
      {"tqzCO_CreateSysListHandleEnvW", [] { return tqzCO_CreateSysListHandleEnvW(&ul, 0, L"E"); }, 8, 8999},
      {"tqzCO_GetNextSysNameW",
       [] {
         ul = sizeof wide;
         return tqzCO_GetNextSysNameW(1, wide, &ul);
       },
       8, 8999},
      {"tqzCO_GetDefaultSysNameW",
       [] {
         ul = sizeof wide;
         return tqzCO_GetDefaultSysNameW(wide, &ul, 0);
       },
       8, 8999},
      {"tqzCO_GetConnectedSysNameW",
       [] {
         ul = sizeof wide;
         return tqzCO_GetConnectedSysNameW(wide, &ul, 0);
       },
       8, 8999},
      {"tqzCO_IsSystemConfiguredW", [] { return tqzCO_IsSystemConfiguredW(L"S"); }, 0, 0},
      {"tqzCO_IsSystemConfiguredEnvW", [] { return tqzCO_IsSystemConfiguredEnvW(L"S", L"E"); }, 0, 0},
      {"tqzCO_IsSystemConnectedW", [] { return tqzCO_IsSystemConnectedW(L"S"); }, 0, 0},
      {"tqzCO_GetUserIDW",
       [] {
         ul = sizeof wide;
         return tqzCO_GetUserIDW(L"S", wide, 0, &ul);
       },
       8, 8999},
      {"tqzCO_GetActiveConversationsW", [] { return tqzCO_GetActiveConversationsW(L"S"); }, 0, 0},
      {"tqzCO_GetHostVersionW", [] { return tqzCO_GetHostVersionW(L"S", &ui, &ui); }, 8, 8999},
      {"tqzCO_GetEnvironmentNameW",
       [] {
         ul = sizeof wide;
         return tqzCO_GetEnvironmentNameW(wide, &ul, 0);
       },
       8, 8999},
      {"tqzCO_GetActiveEnvironmentW",
       [] {
         ul = sizeof wide;
         return tqzCO_GetActiveEnvironmentW(wide, &ul);
       },
       8, 8999},
      {"tqzCO_CanModifySystemListEnvW", [] { return tqzCO_CanModifySystemListEnvW(L"E"); }, 0, 0},
      {"tqzCO_LoadPersistentConfigW", [] { return tqzCO_LoadPersistentConfigW(nullptr, &ul, L"S"); }, 8, 8999},
      {"tqzCO_GetAppAdminInfoW",
       [] {
         static tqz_AppAdminInfoW info;
         // The structure carries its own size, which has to be in place before the call. Since
         // info is static and passed as writable, the size is set on each run and not only once.
         info.size = sizeof info;
         return tqzCO_GetAppAdminInfoW(1, &info);
       },
       8, 8999},
      {"tqzCO_GetSystemNameA",
       [] {
         ul = sizeof text;
         return tqzCO_GetSystemNameA(1, text, &ul);
       },
       8, 8999},
      {"tqzCO_CreateSystemA", [] { return tqzCO_CreateSystemA(nullptr, &ul); }, 8, 8999},
      {"tqzCO_IsSystemConfiguredEnvA", [] { return tqzCO_IsSystemConfiguredEnvA("S", "E"); }, 8, 8999},
      {"tqzCO_GetDefaultSysNameA", [] { return tqzCO_GetDefaultSysNameA(text, sizeof text, &ul, 0); }, 8, 8999},
      {"tqzNL_GetANSICodePage", [] { return tqzNL_GetANSICodePage(&ul, 0); }, 8, 8999},
      {"tqzNL_GetHostCCSIDW", [] { return tqzNL_GetHostCCSIDW(L"S", &ul); }, 8, 8999},
      {"tqzNL_GetMatchingDBCS", [] { return std::uint64_t{tqzNL_GetMatchingDBCS(5026)}; }, 0, 0},
      {"tqzNL_CCSIDToCodePage", [] { return tqzNL_CCSIDToCodePage(943, &ul, 0); }, 8, 8999},
      {"PiNl_Convert_UNIZ_To_ASCIIZ", [] { return PiNl_Convert_UNIZ_To_ASCIIZ(0, L"a", sizeof text, text, nullptr); },
       8, 8999},
      {"PiNl_Convert_UNI_To_ASCII",
       [] { return PiNl_Convert_UNI_To_ASCII(0, L"a", 1, sizeof text, text, nullptr); }, 8, 8999},
      {"PiNl_Convert_ASCII_To_UNI",
       [] { return PiNl_Convert_ASCII_To_UNI(0, "a", 1, wide, 64, &ui, nullptr); }, 8, 8999},
      {"PiNl_Convert_ASCIIZ_To_UNIZ",
       [] {
         // Earlier rows write to text, so it is given a known, terminated one-character string
         // before it goes in as the input.
         std::strcpy(text, "a");
         return PiNl_Convert_ASCIIZ_To_UNIZ(0, text, nullptr);
       },
       8, 8999},
      {"PiNl_Convert_ANSIZ_To_OEMZ", [] { return PiNl_Convert_ANSIZ_To_OEMZ("a", text, nullptr); }, 8, 8999},
      {"PiNl_Convert_OEMZ_To_ANSIZ", [] { return PiNl_Convert_OEMZ_To_ANSIZ("a", text, nullptr); }, 8, 8999},
      {"PiNl_Convert_OEM_To_ANSI", [] { return PiNl_Convert_OEM_To_ANSI("a", 1, text, nullptr); }, 8, 8999},
      {"nlReport_Simple_Error", [] { return nlReport_Simple_Error(8, nullptr); }, 8, 8999},
      {"tqzNL_LangPathGetW", [] { return tqzNL_LangPathGetW(nullptr, wide, 64); }, 8, 8999},
      {"tqzNL_LangSaveW", [] { return tqzNL_LangSaveW(L"mri2924"); }, 8, 8999},
      {"tqzNL_LangNameW", [] { return tqzNL_LangNameW(L"mri2924", wide, 64); }, 8, 8999},
      {"tqzNL_LangFindFirstW", [] { return tqzNL_LangFindFirstW(nullptr, wide, 64, &ul); }, 8, 8999},
      {"tqzNL_LangFindNextW",
       [] {
         // Set here instead of relying on the tqzNL_LangFindFirstW row above: when that row ran
         // with an armed exception, it may have stored nothing in ul.
         ul = 1;
         return tqzNL_LangFindNextW(wide, 64, &ul);
       },
       8, 8999},
      {"tqzNL_GetLangPath", [] { return tqzNL_GetLangPath(nullptr, text, sizeof text, nullptr, 0); }, 8, 8999},
      {"tqzNL_GetLangName", [] { return tqzNL_GetLangName("mri2924", text, sizeof text, nullptr, 0); }, 8, 8999},
      {"tqzNL_SaveLang", [] { return tqzNL_SaveLang("mri2924", 0); }, 8, 8999},
      {"tqzNL_FindFirstLang", [] { return tqzNL_FindFirstLang(nullptr, text, sizeof text, nullptr, &ul, 0); }, 8,
       8999},
      {"tqzNL_FindNextLang",
       [] {
         ul = 1;
         return tqzNL_FindNextLang(text, sizeof text, nullptr, &ul, 0);
       },
       8, 8999},
      {"tqzNL_GetLangW", [] { return tqzNL_GetLangW(nullptr, wide, sizeof wide, nullptr, 0); }, 8, 8999},
      {"tqzNL_GetLangPathW", [] { return tqzNL_GetLangPathW(nullptr, wide, sizeof wide, nullptr, 0); }, 8, 8999},
      {"tqzNL_GetLangNameW", [] { return tqzNL_GetLangNameW(L"mri2924", wide, sizeof wide, nullptr, 0); }, 8, 8999},
      {"tqzNL_SaveLangW", [] { return tqzNL_SaveLangW(L"mri2924", 0); }, 8, 8999},
      {"tqzNL_FindFirstLangW",
       [] { return tqzNL_FindFirstLangW(nullptr, wide, sizeof wide, nullptr, &ul, 0); }, 8, 8999},
      {"tqzNL_FindNextLangW",
       [] {
         ul = 1;
         return tqzNL_FindNextLangW(wide, sizeof wide, nullptr, &ul, 0);
       },
       8, 8999},
      {"tqzBB_CompressRLE",
       [] {
         // Two source bytes and 64 bytes of target room. Both counts are passed by address and may
         // be overwritten, so they are set again on each run.
         u1 = 2, u2 = sizeof out;
         return tqzBB_CompressRLE(in, &u1, out, &u2, &u3, 0x1b);
       },
       8, 8999},
      {"tqzBB_DecompressRLE",
       [] {
         // Decompresses the same raw bytes as the row above compresses, not that row's output, so
         // neither row depends on the other having succeeded.
         u1 = 2, u2 = sizeof out;
         return tqzBB_DecompressRLE(in, &u1, out, &u2, &u3, 0x1b);
       },
       8, 8999},
      {"tqzCF_GetInstallPath",
       [] {
         ul = sizeof text;
         return tqzCF_GetInstallPath(text, &ul);
       },
       8, 8999},
      {"tqzCF_GetInstallPathW",
       [] {
         ul = sizeof wide;
         return tqzCF_GetInstallPathW(wide, &ul);
       },
       8, 8999},
      {"tqzCO_GetSubstitutedPwd", [] { return tqzCO_GetSubstitutedPwd(1, in, in, out, out + 20); }, 8, 8999},
      {"tqzCO_GetSubstitutedPwdEx", [] { return tqzCO_GetSubstitutedPwdEx(1, in, in, out, out + 20); }, 8, 8999},
      {"tqzCO_CreateSystem", [] { return tqzCO_CreateSystem("SYS", &ul); }, 8, 8999},
      {"tqzCO_DeleteSystem", [] { return tqzCO_DeleteSystem(1); }, 8, 8999},
      {"tqzCO_SetUserIDEx", [] { return tqzCO_SetUserIDEx(1, "U"); }, 8, 8999},
      {"tqzCO_SetPassword", [] { return tqzCO_SetPassword(1, "P"); }, 8, 8999},
      {"tqzCO_Connect", [] { return tqzCO_Connect(1, 4, 0); }, 8, 8999},
      {"tqzCO_Disconnect", [] { return tqzCO_Disconnect(1, 4, 0); }, 8, 8999},
      {"tqzCO_GetSystemName",
       [] {
         ul = sizeof text;
         return tqzCO_GetSystemName(1, text, &ul);
       },
       8, 8999},
      {"tqzCO_GetUserIDPassword", [] { return tqzCO_GetUserIDPassword(1, text, text); }, 8, 8999},
      {"tqzCO_GetSrvHandle", [] { return std::uint64_t{tqzCO_GetSrvHandle(1, 4)}; }, 0, 0},
      {"tqzCO_ReleaseSrvHandle", [] { return tqzCO_ReleaseSrvHandle(1, 1); }, 8, 8999},
      {"tqzCO_Send", [] { return tqzCO_Send(1, in, 2); }, 8, 8999},
      {"tqzCO_Flush", [] { return tqzCO_Flush(1); }, 8, 8999},
      {"tqzCO_Recv",
       [] {
         // The room in out is passed separately as the last argument, so ul only needs clearing: a
         // value left by another row must not look like a received length.
         ul = 0;
         return tqzCO_Recv(1, out, &ul, sizeof out);
       },
       8, 8999},
      {"tqzCO_CloneSystemObject", [] { return tqzCO_CloneSystemObject(1, &ul); }, 8, 8999},
      {"tqzCO_ConnectTCP", [] { return tqzCO_ConnectTCP(1, "velk-database", 8471); }, 8, 8999},
      {"tqzCO_GetSeeds",
       [] {
         tqzCO_GetSeeds(1, &seed1, &seed2);
         // This 0 comes from the lambda and not from tqzCO_GetSeeds, so comparing it proves
         // nothing. For this row the recorded name is what shows that the exception was stopped.
         return std::uint64_t{0};
       },
       0, 0},
      {"tqzCO_GetRemotePort", [] { return tqzCO_GetRemotePort(1, &port); }, 8, 8999},
      {"tqzCO_FullVerify", [] { return tqzCO_FullVerify(nullptr, 4, nullptr, 0, nullptr, 0); }, 8, 8999},
      {"tqzCO_CreateSystemLike", [] { return tqzCO_CreateSystemLike(1, "S", &ul); }, 8, 8999},
      {"tqzCO_Verify", [] { return tqzCO_Verify(1, 4, 0); }, 8, 8999},
      {"tqzCO_Signon", [] { return tqzCO_Signon(1, 0); }, 8, 8999},
      {"tqzCO_IsConnected", [] { return tqzCO_IsConnected(1, 101, &ul); }, 8, 8999},
      {"tqzCO_GetPromptMode", [] { return tqzCO_GetPromptMode(1, &ul); }, 8, 8999},
      {"tqzCO_SetConnectTimeout", [] { return tqzCO_SetConnectTimeout(1, 5); }, 8, 8999},
      {"tqzCO_SetIPAddress", [] { return tqzCO_SetIPAddress(1, "10.1.1.1"); }, 8, 8999},
      {"tqzCO_GetHostVersionEx", [] { return tqzCO_GetHostVersionEx(1, &ul, &ul2); }, 8, 8999},
      {"tqzCO_CanModifyIPAddress", [] { return tqzCO_CanModifyIPAddress(1, &ul); }, 8, 8999},
      {"tqzCO_GetHostVRM", [] { return tqzCO_GetHostVRM(1, &u1, &u2, &u3); }, 8, 8999},
      {"tqzCO_UserIDToEBCDIC", [] { return tqzCO_UserIDToEBCDIC("U", out, 8, 1); }, 8, 8999},
      {"tqzCO_GetDefaultUserID", [] { return tqzCO_GetDefaultUserID(1, text); }, 8, 8999},
      {"tqzCO_CreateSysListHandleEnv", [] { return tqzCO_CreateSysListHandleEnv(&ul, 0, "E"); }, 8, 8999},
      {"tqzCO_GetNextSysName", [] { return tqzCO_GetNextSysName(1, text, sizeof text, &ul); }, 8, 8999},
      {"tqzCO_GetUserID",
       [] {
         ul = sizeof text;
         return tqzCO_GetUserID("S", text, 0, &ul);
       },
       8, 8999},
      {"tqzCO_IsSystemConfigured", [] { return std::uint64_t{tqzCO_IsSystemConfigured("S")}; }, 0, 0},
      {"tqzCO_GetActiveConversations", [] { return std::uint64_t{tqzCO_GetActiveConversations("S")}; }, 0, 0},
      {"tqzCO_GetEnvironmentName",
       [] {
         ul = sizeof text;
         return tqzCO_GetEnvironmentName(text, &ul, 0);
       },
       8, 8999},
      {"RcToMsg2",
       [] {
         ul = sizeof text;
         return tqzCO_RcToMsg2("S", "U", 8051, text, &ul);
       },
       8, 8999},
      {"tqzCO_RcToMsg2W",
       [] {
         // The length here is 64, the number of elements in wide, whereas the other wide rows that
         // preset ul give its size in bytes.
         ul = 64;
         return tqzCO_RcToMsg2W(L"S", L"U", 8051, wide, &ul);
       },
       8, 8999},
      {"tqzCO_Alive", [] { return tqzCO_Alive(1); }, 8, 8999},
      {"tqzCO_GetHostByName",
       [] {
         ul = sizeof text;
         return tqzCO_GetHostByName(1, text, &ul);
       },
       8, 8999},
      {"tqzCO_IsValidIPAddressW", [] { return tqzCO_IsValidIPAddressW(L"::1"); }, 8, 8999},
      {"tqzSV_CreateErrHandle", [] { return tqzSV_CreateErrHandle(nullptr); }, 8, 8999},
      {"tqzSV_GetErrTextIndexed", [] { return tqzSV_GetErrTextIndexed(1, 0, text, sizeof text, &ul); }, 8, 8999},
      {"tqzSV_GetErrTextIndexedW", [] { return tqzSV_GetErrTextIndexedW(1, 0, wide, sizeof wide, &ul); }, 8, 8999},
      {"tqzSV_GetErrSubstTextIndexed", [] { return tqzSV_GetErrSubstTextIndexed(1, 0, out, 8, &ul); }, 8, 8999},
      {"tqzSV_CreateTraceDataHandle", [] { return tqzSV_CreateTraceDataHandle("p", "c", nullptr); }, 8, 8999},
      {"tqzSV_IsLogActive", [] { return tqzSV_IsLogActive(2, &ul); }, 8, 8999},
      {"CreateSecurityObj", [] { return tqzSY_CreateSecurityObj(nullptr); }, 8, 8999},
      {"LogonUser", [] { return tqzSY_LogonUser(0, "U", "P", 0); }, 8, 8999},
      {"GetWarningDays", [] { return tqzSY_GetWarningDays(&ul); }, 8, 8999},
      {"tqzSY_CanModifyWarningDays", [] { return std::uint64_t{tqzSY_CanModifyWarningDays()}; }, 0, 0},
      {"IPC:tqzCO_IPCSend", [] { return tqzCO_IPCSend(0, in, 1); }, 8, 8999},
      {"IPC:tqzCO_IPCStart", [] { return tqzCO_IPCStart(nullptr, &ul); }, 8, 8999},
      {"tqzSY_Encode", [p] { return p(tqzSY_Encode(in, in, in, out, 4)); }, 0, 0},
      {"tqzSY_Decode", [p] { return p(tqzSY_Decode(in, in, in, out, 4)); }, 0, 0},
      {"tqzSY_EncodeNulls", [] { return std::uint64_t{tqzSY_EncodeNulls(in, 2, out)}; }, 0, 0},
      {"tqzSY_DecodeNulls", [] { return std::uint64_t{tqzSY_DecodeNulls(in, out)}; }, 0, 0},
      {"tqzDbConvSQLtoC",
       [] {
         // Empty braces zero all members, and one descriptor stands for both the source and the
         // target column. The values do not matter to the armed passes, but the plain pass hands
         // them to the real conversion.
         static const TqzDbColInfo c{};
         static const TqzDbConvInfo info{};
         std::uint64_t n = 0;
         return std::uint64_t{tqzDbConvSQLtoC(500, 1, in, out, 2, 8, &c, &c, &n, nullptr, &info)};
       },
       8, 8999},
      {"tqzDbConvCtoSQL",
       [] {
         static const TqzDbColInfo c{};
         static const TqzDbConvInfo info{};
         std::uint64_t n = 0;
         return std::uint64_t{tqzDbConvCtoSQL(8, 500, in, out, 2, 2, &c, &c, &n, nullptr, &info)};
       },
       8, 8999},
      {"tqzDbConvDecFloat",
       [] { return std::uint64_t{tqzDbConvDecFloat(1, 996, 1, 8, "1", out, nullptr, 0, 0, 0)}; }, 8, 8999},
      {"tqzDbCompNurvak",
       [] {
         // Spelled out as 16-bit units with a closing 0, because a wide literal has four-byte
         // elements on platforms where wchar_t is that large.
         static const std::uint16_t one[] = {'1', 0};
         // A cast instead of the braces used in other rows: braces refuse a narrowing conversion,
         // such as one from a signed result, while the cast accepts it.
         return static_cast<std::uint64_t>(tqzDbCompNurvak(one, one));
       },
       8, 8999},
      {"tqzDbNormalizeDecimalString",
       [] {
         static const std::uint16_t one[] = {'1', 0};
         static std::uint16_t normal[8];
         // The source length 1 counts the digit without its terminator, while the target room is
         // given in bytes: eight 16-bit units make 16.
         return std::uint64_t{tqzDbNormalizeDecimalString(one, normal, 1, sizeof normal)};
       },
       8, 8999},
      // The XA functions answer XAER_RMERR (-3).
      {"GetXaSwitch", [x] { return x(GetXaSwitch(0, nullptr)); }, x(-3), x(-3)},
      {"tqzXA_addRMID", [x] { return x(tqzXA_addRMID(1, 0, 0, nullptr, nullptr)); }, x(-3), x(-3)},
      {"tqzXA_deleteRMID", [x] { return x(tqzXA_deleteRMID(1)); }, x(-3), x(-3)},
      {"tqzXA_open", [x] { return x(tqzXA_open(nullptr, 1, 0)); }, x(-3), x(-3)},
      {"tqzXA_close", [x] { return x(tqzXA_close(nullptr, 1, 0)); }, x(-3), x(-3)},
      {"tqzXA_start", [x] { return x(tqzXA_start(nullptr, 1, 0)); }, x(-3), x(-3)},
      {"tqzXA_end", [x] { return x(tqzXA_end(nullptr, 1, 0)); }, x(-3), x(-3)},
      {"tqzXA_rollback", [x] { return x(tqzXA_rollback(nullptr, 1, 0)); }, x(-3), x(-3)},
      {"tqzXA_prepare", [x] { return x(tqzXA_prepare(nullptr, 1, 0)); }, x(-3), x(-3)},
      {"tqzXA_commit", [x] { return x(tqzXA_commit(nullptr, 1, 0)); }, x(-3), x(-3)},
      {"tqzXA_recover", [x] { return x(tqzXA_recover(nullptr, 1, 1, 0)); }, x(-3), x(-3)},
      {"tqzXA_forget", [x] { return x(tqzXA_forget(nullptr, 1, 0)); }, x(-3), x(-3)},
      {"tqzXA_complete", [x] { return x(tqzXA_complete(nullptr, nullptr, 1, 0)); }, x(-3), x(-3)},
  };
}

// Runs each row twice, first with std::bad_alloc and then with another exception. A pass arms the
// exception for the row's name, makes the call, disarms, and only then looks at the report. An
// exception that got through would leave the test at the call and fail it there.
TEST_F(CBoundary, EachExportedFamilyTurnsAnEscapingExceptionIntoItsCode) {
  for (const Family& f : families()) {
    for (bool badAlloc : {true, false}) {
      SCOPED_TRACE(std::string(f.name) + (badAlloc ? " bad_alloc" : " other"));
      // Without this, front() below would still be the name reported by the previous pass.
      g_escapes.clear();
      // Arming goes by name, so a row listed under another function's name passes only if its call
      // really reaches that function's boundary. The tqzNL_ConvertCodePages row, for example, has
      // to arrive in tqzNL_ConvertCodePagesEx.
      tqz::boundary::setThrowBeforeForTesting(f.name, badAlloc);
      // EXPECT and not ASSERT, so a wrong value does not end the test before the exception is
      // disarmed, and the remaining rows are still tried.
      EXPECT_EQ(f.call(), badAlloc ? f.onBadAlloc : f.onOther);
      // Has to come before the ASSERT below, which returns from the test at once when it fails.
      tqz::boundary::setThrowBeforeForTesting(nullptr, false);
      // front() on an empty vector is undefined, so a missing report must stop the test here.
      ASSERT_FALSE(g_escapes.empty());
      // Looks only at the first report, so further ones from the same call would not fail the
      // test. The left side is a std::string, which makes this a comparison of text and not of
      // pointers.
      EXPECT_EQ(g_escapes.front(), f.name);
    }
  }
}

// The counterpart to the test above: the same calls with nothing armed. It guards against a
// boundary that reports ordinary error returns as escapes.
TEST_F(CBoundary, CallsWithoutAnExceptionReportNothing) {
  for (const Family& f : families()) {
    SCOPED_TRACE(f.name);
    // The result is dropped on purpose. With handle 1 and null pointers many of these calls may
    // well return an error, and that is not an escape.
    f.call();
  }
  // Read once after the loop, so a single report from any row fails the test. The starting point
  // is the empty list left by SetUp.
  EXPECT_TRUE(g_escapes.empty());
}

// A source length no memory can hold intermediate text for: the converter
// used to throw std::bad_alloc out of its C function, which ends the caller.
TEST_F(CBoundary, ConversionOfAnImpossibleLengthReportsNotEnoughMemory) {
  // Only four bytes stand behind the huge lengths passed below, so the test relies on the
  // conversion giving up before it reads past them.
  const unsigned char source[4] = {'a', 'b', 'c', 'd'};
  unsigned char target[16];
  unsigned long substitutions = 0, first = 0, needed = 0;
  // The three lengths catch different slips in a size calculation. 2 to the power of 42 is about
  // 4.4 million million bytes and still leaves room to multiply. Doubling 2 to the power of 63
  // wraps to 0 in 64 bits, and adding 1 to the all-ones value does the same, so a wrapped size
  // would look small enough to allocate.
  for (std::uint64_t length : {std::uint64_t{1} << 42, std::uint64_t{1} << 63, ~std::uint64_t{0}}) {
    SCOPED_TRACE(length);
    // The lengths survive the cast only where unsigned long has 64 bits; with 32 bits the first
    // would become 0. The expected 8 is the code for failed allocations in the table above.
    // g_escapes is not checked, so it makes no difference whether the failure is handled in the
    // converter or at the boundary.
    EXPECT_EQ(tqzNL_ConvertCodePagesEx(1208, 37, static_cast<unsigned long>(length), sizeof target, source, target,
                                       &substitutions, &first, &needed, 0),
              8u);
  }
}

}  // namespace
