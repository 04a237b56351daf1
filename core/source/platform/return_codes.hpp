// Return codes of the core library by name. Codes are unsigned 32-bit numbers
// fixed by what callers test for; the names only spare readers from looking
// numbers up. Ranges: 1-253 emulated operating-system calls, 4000-4027 public
// communication codes, 4028-7999 the other C interfaces, 8000-8299 sign-on and
// security, 8400-8499 system-object and server states, 8500-8599
// configuration, 10001-19999 socket errors, 20000-25999 TLS.
#pragma once

namespace tqz::rc {

constexpr unsigned int kOk = 0;

// Emulated operating-system call numbering.
constexpr unsigned int kFileNotFound = 2;
constexpr unsigned int kAccessDenied = 5;
constexpr unsigned int kInvalidHandle = 6;
constexpr unsigned int kNotEnoughMemory = 8;
constexpr unsigned int kInvalidData = 13;
constexpr unsigned int kBadLength = 24;
constexpr unsigned int kWriteFault = 29;
constexpr unsigned int kReadFault = 30;
constexpr unsigned int kInvalidParameter = 87;
constexpr unsigned int kBufferOverflow = 111;
constexpr unsigned int kInsufficientBuffer = 122;
constexpr unsigned int kMoreData = 234;
constexpr unsigned int kNoMoreItems = 259;

// Public communication codes (4000-4027).
constexpr unsigned int kRequestCancelled = 4000;
constexpr unsigned int kNotSupported = 4001;
constexpr unsigned int kSecurityFailure = 4004;
constexpr unsigned int kInstallPathEmpty = 4006;
constexpr unsigned int kBadHandle = 4010;
constexpr unsigned int kHostUnreachable = 4012;
constexpr unsigned int kNullPointer = 4014;
constexpr unsigned int kServerUnavailable = 4015;
constexpr unsigned int kTextConversionFailed = 4016;
constexpr unsigned int kUnexpectedError = 4019;
constexpr unsigned int kTcpipUnavailable = 4022;
constexpr unsigned int kLoadFailed = 4024;

// Service, national-language and security interfaces.
constexpr unsigned int kEndOfList = 6001;
constexpr unsigned int kConversionNotSupported = 6101;
constexpr unsigned int kTableFileFailed = 6102;        // cannot be created, read or written, or is damaged
constexpr unsigned int kConversionFailed = 6103;
constexpr unsigned int kTableNotAvailable = 6104;      // no file, no system object or the download failed
constexpr unsigned int kCharactersSubstituted = 6107;  // one or more characters were substituted
constexpr unsigned int kIncompleteDoubleByte = 6108;   // a shift-out run ends with a lone byte
constexpr unsigned int kBadShiftOption = 6109;
constexpr unsigned int kBadPadLength = 6110;
constexpr unsigned int kNoDefaultHostCcsid = 6206;

// The settings store. The registry emulation answers in the numbering of the
// registry calls it stands in for; the INI engine has one failure code.
constexpr unsigned int kRegistryNotFound = 2;
constexpr unsigned int kRegistryBadPath = 9;
constexpr unsigned int kRegistryFailure = 22;
constexpr unsigned int kRegistryMoreData = 34;
constexpr unsigned int kIniFailed = 4096;

// Configuration.
constexpr unsigned int kSettingMandated = 8500;
constexpr unsigned int kEnvironmentMandated = 8501;
constexpr unsigned int kSystemNotInEnvironment = 8504;
constexpr unsigned int kNoSuchEnvironment = 8505;
constexpr unsigned int kEnvironmentExists = 8506;

// A failure without a more precise code, also what the C boundary returns
// for an exception other than an allocation failure.
constexpr unsigned int kGeneralFailure = 8999;

}  // namespace tqz::rc
