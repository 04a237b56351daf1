// Return codes of the core library by name. Codes are unsigned 32-bit numbers
// fixed by what callers test for; the names only spare readers from looking
// numbers up. Ranges: 1-253 emulated operating-system calls, 4000-4027 public
// communication codes, 4028-7999 the other C interfaces, 8000-8299 sign-on and
// security, 8400-8499 system-object and server states, 8500-8599
// configuration, 10001-19999 socket errors, 20000-25999 TLS, 31001-31021
// host data conversions.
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
constexpr unsigned int kRequestNotSupported = 50;  // e.g. a profile token from a host of server level 0 or 1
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
constexpr unsigned int kNoServiceConnected = 4019;  // a verification connected no service
constexpr unsigned int kTcpipUnavailable = 4022;
constexpr unsigned int kLoadFailed = 4024;

// Service, national-language and security interfaces.
constexpr unsigned int kNoCacheEntry = 4028;  // the sign-on cache holds no such entry
constexpr unsigned int kLogTypeUnknown = 6000;       // a log type the service interface does not know
constexpr unsigned int kEndOfList = 6001;
constexpr unsigned int kNoDefaultSystem = 6002;
constexpr unsigned int kNoMessages = 6003;           // the error handle holds no message
constexpr unsigned int kValueNotKnown = 6004;        // no host version, no signed-on object, no such name
constexpr unsigned int kNotConfigured = 6005;        // the system is not configured; also a bad message class
constexpr unsigned int kEnvironmentCountUnknown = 6007;
constexpr unsigned int kEnvironmentUnknown = 6008;
constexpr unsigned int kSecurityUserIDFailed = 6022;   // the security interface could not read a user ID
constexpr unsigned int kSecurityNoSystem = 6025;       // no system object of that name
constexpr unsigned int kSecurityValueUnknown = 6026;   // a date or count with no system object behind it
constexpr unsigned int kConversionNotSupported = 6101;
constexpr unsigned int kTableFileFailed = 6102;        // cannot be created, read or written, or is damaged
constexpr unsigned int kConversionFailed = 6103;
constexpr unsigned int kTableNotAvailable = 6104;      // no file, no system object or the download failed
constexpr unsigned int kCharactersSubstituted = 6107;  // one or more characters were substituted
constexpr unsigned int kIncompleteDoubleByte = 6108;   // a shift-out run ends with a lone byte
constexpr unsigned int kBadShiftOption = 6109;
constexpr unsigned int kBadPadLength = 6110;
constexpr unsigned int kNoDefaultHostCcsid = 6206;
// The central server's table reply came from another server or request, or
// did not hold what its header announced (also the number of its message).
constexpr unsigned int kTableReplyRejected = 2004;

// The settings store. The registry emulation answers in the numbering of the
// registry calls it stands in for; the INI engine has one failure code.
constexpr unsigned int kRegistryNotFound = 2;
constexpr unsigned int kRegistryBadPath = 9;
constexpr unsigned int kRegistryFailure = 22;
constexpr unsigned int kRegistryMoreData = 34;
constexpr unsigned int kIniFailed = 4096;

// Sign-on and security.
constexpr unsigned int kSignonUserUnknown = 8001;
constexpr unsigned int kSignonPasswordIncorrect = 8002;
constexpr unsigned int kSignonUserDisabled = 8003;
constexpr unsigned int kPasswordTooLong = 8004;
constexpr unsigned int kPasswordExpiresSoon = 8005;  // a warning: the sign-on succeeded
constexpr unsigned int kSignonMalformedReply = 8006;
constexpr unsigned int kSignonPasswordExpired = 8011;
constexpr unsigned int kCancelled = 8013;  // a verification stopped, or a wait ended by a disconnect
constexpr unsigned int kBadSystemName = 8014;
constexpr unsigned int kBadUserID = 8015;
constexpr unsigned int kSignonVerifyMismatch = 8019;  // a reply's verify token differs from the request's
constexpr unsigned int kNotSignedOn = 8022;           // a profile token needs a validated object or a token
constexpr unsigned int kAdminDateUnknown = 8050;      // an administration date the host did not report
constexpr unsigned int kKerberosNotAvailable = 8055;
constexpr unsigned int kKerberosTooOld = 8054;         // the host's version takes no Kerberos ticket
constexpr unsigned int kSignonFirst = 8000;   // the range of sign-on and security codes
constexpr unsigned int kSignonLast = 8299;
constexpr unsigned int kPasswordLevelOrConversion = 8007;  // unsupported password level, or text that would not convert
constexpr unsigned int kNewPasswordTooLong = 8257;
constexpr unsigned int kProfileTokenNotAllowed = 8270;  // ends a verification run

// Interface arguments.
constexpr unsigned int kInvalidUserIdType = 4011;

// System-object and server states (8400-8499).
constexpr unsigned int kSignedOnAlready = 8400;       // the setting cannot change after a sign-on
constexpr unsigned int kServerConnected = 8401;       // the service's server is connected and alive
constexpr unsigned int kSignonValueUnknown = 8402;    // the value was not received by a sign-on
constexpr unsigned int kTlsNotInstalled = 8403;       // the TLS library queries of another platform
constexpr unsigned int kOrderNotComplete = 8404;
constexpr unsigned int kBadService = 8406;
constexpr unsigned int kSettingsNotCopied = 8408;
constexpr unsigned int kNotConnected = 8409;
constexpr unsigned int kHostCcsidUnknown = 8410;
constexpr unsigned int kPeerClosed = 8405;            // the peer closed, or a reply for no waiting order
constexpr unsigned int kBadServerMapperReply = 8407;  // the port lookup's reply was not "+" and a port
constexpr unsigned int kConnectTimeout = 8411;        // a connect, or the wait of an accept, timed out
constexpr unsigned int kSendRecvTimeout = 8413;       // a send or read timed out; the socket was closed
// IP address lookup mode 4 (never look up) without an address override and
// without a stored address: nothing to connect to.
constexpr unsigned int kNoAddressKnown = 8415;
// The client ended the exchange itself: a reply whose length was out of range
// or that answered no waiting request, after which nothing more read from
// the connection can be trusted.
constexpr unsigned int kUntrustedReply = 8416;

// Configuration.
constexpr unsigned int kSettingMandated = 8500;
constexpr unsigned int kEnvironmentMandated = 8501;
constexpr unsigned int kSystemNotInEnvironment = 8504;
constexpr unsigned int kNoSuchEnvironment = 8505;
constexpr unsigned int kEnvironmentExists = 8506;

// TLS.
constexpr unsigned int kTlsNoConnection = 25021;   // a send or read without a TLS connection
constexpr unsigned int kTlsFailure = 25099;        // any other TLS failure
constexpr unsigned int kTlsCertificate = 25404;    // the peer's certificate was not accepted

// Socket errors in the Windows-socket numbering (errno values mapped by name).
constexpr unsigned int kWsaInterrupted = 10004;
constexpr unsigned int kWsaAccessDenied = 10013;  // also: a peer the local channel does not take
constexpr unsigned int kWsaWouldBlock = 10035;
constexpr unsigned int kWsaInProgress = 10036;
constexpr unsigned int kWsaAddressFamily = 10047;
constexpr unsigned int kWsaAddressInUse = 10048;
constexpr unsigned int kWsaAddressNotAvailable = 10049;
constexpr unsigned int kWsaConnectionReset = 10054;
constexpr unsigned int kWsaTimedOut = 10060;
constexpr unsigned int kWsaConnectionRefused = 10061;

// Host data conversions (the public header tqzdbconv.h names them for C).
constexpr unsigned int kConvBinaryTruncated = 31001;   // also: decimal result rounded
constexpr unsigned int kConvNotSupported = 31002;
constexpr unsigned int kConvCharTruncated = 31003;
constexpr unsigned int kConvNotRepresentable = 31004;  // also: target too short
constexpr unsigned int kConvInvalidChar = 31005;       // also: source too short
constexpr unsigned int kConvUnknownType = 31006;
constexpr unsigned int kConvFractionTruncated = 31007;
constexpr unsigned int kConvUnknownTimeFormat = 31008;
constexpr unsigned int kConvDateNotFormattable = 31009;
constexpr unsigned int kConvDateTimePartLost = 31010;
constexpr unsigned int kConvHostFieldTooSmall = 31011;
constexpr unsigned int kConvOutOfRange = 31012;
constexpr unsigned int kConvDecDivision = 31013;
constexpr unsigned int kConvDecClamped = 31014;
constexpr unsigned int kConvDecInvalidContext = 31015;
constexpr unsigned int kConvDecInvalidOperation = 31016;
constexpr unsigned int kConvDecUnderflow = 31017;
constexpr unsigned int kConvDecOverflow = 31018;
constexpr unsigned int kConvDecInsufficientStorage = 31019;
constexpr unsigned int kConvDecInexact = 31020;
constexpr unsigned int kConvDecSubnormal = 31021;

// A failure without a more precise code, also what the C boundary returns
// for an exception other than an allocation failure.
constexpr unsigned int kGeneralFailure = 8999;

}  // namespace tqz::rc
