#pragma once
// Driver message numbers by name. A driver method stores one of these on the
// handle's diagnostics list and returns it; with kWarningBit set the stored
// record is a warning and the call does not fail. Only the numbers the code
// uses get a name here; odbcerr_tables.cpp maps every number to its SQLSTATEs.
namespace odbcmsg {

constexpr unsigned int kWarningBit = 0x80000000u;
constexpr unsigned int warning(unsigned int id) { return id | kWarningBit; }
constexpr unsigned int withoutWarningBit(unsigned int id) { return id & ~kWarningBit; }
constexpr bool isWarning(unsigned int id) { return (id & kWarningBit) != 0; }

// Catalog entries that are no diagnostics of their own.
constexpr unsigned int kPrefixVendor = 3000;      // first half of every message's prefix
constexpr unsigned int kPrefixComponent = 3001;   // second half
constexpr unsigned int kDatabaseName = 3002;      // shown before host error texts
constexpr unsigned int kHostTextUnconvertible = 3003;
// Follows 30187 when the driver closed the link after the reply.
constexpr unsigned int kDriverClosedLink = 3004;

// The first driver message number; anything below is a core-library return code.
constexpr unsigned int kFirstDriverMessage = 30000;

constexpr unsigned int kStringTruncated = 30002;           // 01004
constexpr unsigned int kOptionValueChanged = 30005;        // 01S02
constexpr unsigned int kRestrictedDataType = 30009;        // 07006
constexpr unsigned int kConnectionNotOpen = 30013;         // 08003
constexpr unsigned int kValueTruncated = 30016;            // 01004
constexpr unsigned int kNumericOutOfRange = 30018;         // 22003
constexpr unsigned int kInvalidCharacterValue = 30019;     // 22018
constexpr unsigned int kInvalidCursorState = 30022;        // 24000
constexpr unsigned int kSyntaxOrAccess = 30025;            // 42000
constexpr unsigned int kOutOfMemory = 30027;               // HY001
constexpr unsigned int kInvalidCType = 30029;              // HY003
constexpr unsigned int kInvalidSqlDataType = 30030;        // HY004
constexpr unsigned int kInvalidNullPointer = 30031;        // HY009
constexpr unsigned int kFunctionSequence = 30032;          // HY010
constexpr unsigned int kAttributeCannotBeSetNow = 30033;   // HY011
constexpr unsigned int kInvalidTransactionOperation = 30034;  // HY012
constexpr unsigned int kFetchTypeOutOfRange = 30053;       // HY106
constexpr unsigned int kInvalidBufferLength = 30038;       // HY090
constexpr unsigned int kDescFieldInvalid = 30039;          // HY091
constexpr unsigned int kInvalidAttribute = 30041;          // HY092
constexpr unsigned int kInvalidDescriptorIndex = 30042;    // 07009
constexpr unsigned int kNotSupported = 30058;              // HYC00
constexpr unsigned int kDescOtherConnection = 30070;       // HY024
constexpr unsigned int kOperationCancelled = 30071;        // HY008
constexpr unsigned int kImplicitDescriptorFreed = 30072;   // HY017
constexpr unsigned int kFractionalTruncation = 30074;      // 01S07
constexpr unsigned int kInvalidRecordNumber = 30077;       // 07009
constexpr unsigned int kNullWithoutIndicator = 30078;      // 22002
constexpr unsigned int kLobTruncated = 30196;              // 01004, a value handed out in parts
constexpr unsigned int kInvalidTimeFormat = 30079;         // 22007
constexpr unsigned int kInvalidDateFormat = 30080;         // 22007
constexpr unsigned int kHostSqlError = 30091;              // HY000, a host error without a mapping
constexpr unsigned int kHostSqlWarning = 30096;            // 01000, a host warning without a mapping
constexpr unsigned int kSettingMandated = 30098;           // text for core return code 8500
constexpr unsigned int kDateTimeOverflow = 30121;          // 22008
constexpr unsigned int kStringTooLong = 30125;             // 22001
constexpr unsigned int kPackageNotCreated = 30129;         // the host cannot create the package
constexpr unsigned int kPackageNotChangeable = 30400;      // HY000, the package attribute cannot change now
constexpr unsigned int kParameterTooLong = 30126;          // 22001
constexpr unsigned int kCommunicationError = 30135;        // 08S01 and the core-library codes
constexpr unsigned int kDescNotPrepared = 30139;           // HY007
constexpr unsigned int kDescImpRowTarget = 30141;          // HY016
constexpr unsigned int kDescInconsistent = 30145;          // HY021
constexpr unsigned int kInvalidParameterType = 30149;      // HY105
constexpr unsigned int kNumericValueOutOfRange = 30160;    // 22003
constexpr unsigned int kConnectFailed = 30100;             // 08001, the host could not be reached
constexpr unsigned int kXaRegistrationFailed = 30101;      // HY000
constexpr unsigned int kTransactionInProgress = 30023;     // 25000
constexpr unsigned int kInvalidInfoType = 30045;           // HY096
constexpr unsigned int kEnlistedInXa = 30166;              // 25S01
constexpr unsigned int kConnectionBusy = 30167;            // 25S02
constexpr unsigned int kNoDialogs = 30183;                 // IM008
constexpr unsigned int kStatementNotFreed = 30184;         // HY000
constexpr unsigned int kTimeoutExpired = 30189;            // HYT00
constexpr unsigned int kHostError = 30176;                 // a host error of the last reply
constexpr unsigned int kCommittedBeforeAutocommit = 30122;  // 01000, warning
constexpr unsigned int kFetchBeforeFirstRowset = 30156;  // 01S06; also: the cursor cannot be positioned
constexpr unsigned int kConnTypeRefusesStatement = 30185;  // 42000, CONNTYPE 1: only SELECT and CALL
constexpr unsigned int kReadOnlyRefusesStatement = 30186;  // 42000, read-only access or CONNTYPE 2
constexpr unsigned int kMalformedReply = 30187;            // HY000, a reply that breaks the layout
constexpr unsigned int kDescIpdAfterPrepare = 30193;       // HY000
constexpr unsigned int kDtcNotSupported = 30195;           // HY000
constexpr unsigned int kStatementTooLong = 30197;          // HY090
constexpr unsigned int kSortTableWithoutLibrary = 30202;   // 01000, warning
constexpr unsigned int kHostRefusedConnection = 30305;     // 08001
constexpr unsigned int kStringRightTruncated = 30127;      // 22001
constexpr unsigned int kDataNotConverted = 30204;          // HY000
constexpr unsigned int kConverterMessage = 30200;          // 22018, a code-page converter's own message
constexpr unsigned int kDecFloatTooShort = 30206;          // HY000, a 4-byte DECFLOAT in a description
constexpr unsigned int kHostFieldTooShort = 30207;         // 22001, a converter's overflow message
constexpr unsigned int kValueRounded = 30208;              // 01000
constexpr unsigned int kDecFloatInexact = 30209;           // 01000
constexpr unsigned int kDecFloatRounded = 30210;           // 01S07
constexpr unsigned int kNonCharacterDataInPieces = 30211;  // HY019
constexpr unsigned int kInternalError = 30212;             // HY000, an unexpected failure inside the driver
constexpr unsigned int kKeywordValueTooLong = 30119;       // HY000, a connection keyword's value too long
constexpr unsigned int kMalformedConnString = 30137;       // HY000
constexpr unsigned int kNoSystemName = 30188;              // HY000
constexpr unsigned int kSortTableMissing = 30191;          // HY000
constexpr unsigned int kIniPasswordIgnored = 30220;        // 01000, odbc.ini's Password in a file others may read
constexpr unsigned int kKeywordValueDropped = 30221;       // 01S00, a value not in the form its host command needs
constexpr unsigned int kNoCommitmentControl = 30222;       // 01000, autocommit off under the user's CMT=0
constexpr unsigned int kLinkAlreadyLost = 30223;           // 01002, disconnect after the host link was lost
constexpr unsigned int kClientCodeSetDoubleByte = 30224;   // HY000, the CCSID keyword names a double-byte EBCDIC code set
constexpr unsigned int kAnsiCodePageDoubleByte = 30225;    // HY000, the "Ansi Codepage" setting names one
constexpr unsigned int kClientCodeSetUnserved = 30226;     // HY000, the CCSID keyword names a code set no narrow text can be in here
constexpr unsigned int kAnsiCodePageUnserved = 30227;      // HY000, the "Ansi Codepage" setting names one
constexpr unsigned int kLocaleCodeSetUnserved = 30228;     // HY000, the locale's code set is one
constexpr unsigned int kHostCodeSetUnserved = 30229;       // HY000, no conversion for the host CCSID the connect writes in
constexpr unsigned int kHostSqlca = 30995;                 // a host error whose SQLCA the caller passes
constexpr unsigned int kDataAtExecTooLong = 30124;        // 22001, a value sent in parts reaches 2^31 bytes
constexpr unsigned int kPiecesNotValid = 30144;           // HY020, a part after NULL, or NULL after a part
constexpr unsigned int kParameterCountMismatch = 30007;  // 07002, fewer bound records than markers
constexpr unsigned int kParameterNotBound = 30190;       // 07002, a marker without a bound record
constexpr unsigned int kParameterTypeNotSent = 30245;    // HY000, a parameter's host type cannot be sent
constexpr unsigned int kInvalidCursorName = 30024;         // 34000
constexpr unsigned int kDuplicateCursorName = 30115;       // 3C000
constexpr unsigned int kOperationFailed = 30306;           // HY000
constexpr unsigned int kAllRowsFailed = 30255;             // HY000, no row of the rowset could be delivered
constexpr unsigned int kStatementTextNotRepresentable = 30270;  // 22018, statement text the host CCSID lacks
constexpr unsigned int kCatalogNameNotRepresentable = 30280;    // 22018, a catalog name the client code page lacks
constexpr unsigned int kTextNotInClientCodeSet = 30289;         // 22018, narrow input bytes no character of the code set
constexpr unsigned int kParameterNotConvertible = 30290;        // 22018, a parameter value refused by its conversion

}  // namespace odbcmsg
