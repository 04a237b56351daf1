#pragma once
// The statement handle object: its state, its implicit descriptors, the
// current row and column diagnostics report, and the fields the conversions
// read.
#include <sql.h>

#include <cstdint>
#include <mutex>

#include "odbccomm.hpp"
#include "odbcds_reply.hpp"
#include "odbcdesc.hpp"
#include "odbcerr.hpp"

class CONNECT_INFO;

class STATEMENT_INFO : public odbcComm {
 public:
  // Statement states (2 is never used).
  static constexpr std::uint16_t kAllocated = 1;
  static constexpr std::uint16_t kPrepared = 3;
  static constexpr std::uint16_t kExecuted = 4;
  static constexpr std::uint16_t kResultOpen = 5;
  static constexpr std::uint16_t kFetched = 6;
  static constexpr std::uint16_t kExtendedFetched = 7;
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  // Takes a request-parameter-block id from the connection; valid() is
  // false when none was left.
  explicit STATEMENT_INFO(CONNECT_INFO* connection);
  ~STATEMENT_INFO() override;
  bool valid() const { return rpbId != 0; }

  // The entry check of the catalog functions: 30022 outside states 1 to 4.
  unsigned int checkStateAndReset();

  // The request to the host and its reply into the current reply record,
  // with the host-error mapping of statements. 0 or a stored message number.
  unsigned int issueDataStream();

  // Host text of a fetched value into the application's buffer, in the
  // application column's CCSID (the conversions' code-page helpers,
  // odbcconv_codepage.cpp): piecewise, NUL-terminated where the terminator
  // fits, outLength the remaining total (or SQL_NO_TOTAL). padType indexes
  // PiNlConverter::g_pad; flag 1 asks for shift-in/shift-out handling.
  // Returns 0 (after a warning it posted) or the message id it posted.
  unsigned int convertToClientCodePage(const unsigned char* source, unsigned char* target, SQLLEN sourceLength,
                                       SQLLEN targetLength, COLUMN_INFO& hostColumn, COLUMN_INFO& appColumn,
                                       SQLLEN& outLength, unsigned int padType, int flag);
  // Application text of a parameter into a host field of targetLength bytes,
  // in the host column's CCSID (UTF-8 for XML): trailing pad of the
  // application text is given up before the value is refused as too long.
  // outLength is the bytes written. Returns 0 or the message id it posted
  // (30009 no converter, 30019 unconvertible text, 30126 or 30127 too long).
  unsigned int convertToHostCodePage(const unsigned char* source, unsigned char* target, SQLLEN sourceLength,
                                     SQLLEN targetLength, COLUMN_INFO& appColumn, COLUMN_INFO& hostColumn,
                                     SQLLEN& outLength, unsigned int padType, int flag);
  ParameterPointers& currentReply() { return replies[currentReplyIndex]; }

  std::recursive_mutex ownLock;  // shared with the implicit descriptors
  CONNECT_INFO* connection;
  ERROR_LIST_INFO errList;       // shared with the implicit descriptors
  char cursorName[128] = {};
  std::uint16_t state = kAllocated;
  // The row (0-based) and the column or parameter being worked on; kNone
  // between calls. The conversions take the column as the insert of their
  // messages.
  std::uint32_t currentRow = kNone;
  std::uint32_t rowCount = 0;
  std::uint32_t currentColumn = kNone;
  // Set while rows are being fetched (a host error then counts as a row error).
  bool fetchingRows = false;
  // The ODBC dynamic function code of the statement's SQL (set by the parser).
  std::int32_t statementKind = 0;
  // Cursor type and whether the application set the cursor sensitivity.
  std::uint32_t cursorType = SQL_CURSOR_FORWARD_ONLY;
  bool cursorSensitivitySet = false;
  // What the conversions read: the client CCSID and the date and time
  // format codes in effect for the statement's data.
  std::uint32_t clientCCSID = 0;
  std::uint16_t dateFormat = 5;
  std::uint16_t timeFormat = 0;

  // The statement's two reply records; currentReplyIndex names the one in use.
  ParameterPointers replies[2];
  std::uint8_t currentReplyIndex = 0;

  DESCRIPTOR_INFO appRowDesc;
  DESCRIPTOR_INFO appParamDesc;
  DESCRIPTOR_INFO impRowDesc;
  DESCRIPTOR_INFO impParamDesc;
  std::uint16_t rpbId = 0;
};
