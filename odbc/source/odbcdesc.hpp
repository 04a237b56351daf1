#pragma once
// Descriptors and their records. A statement owns four implicit descriptors
// (application row and parameter, implementation row and parameter) that
// share its lock and diagnostics; an application may allocate descriptors of
// its own on a connection. The records (COLUMN_INFO) describe one column or
// parameter on the host side or the application side; the conversions read
// and write the fields below.
#include <cstdint>
#include <mutex>
#include <vector>

#include "nls/PiNlConverter.hpp"
#include "odbcObject.hpp"
#include "odbcerr.hpp"

class CONNECT_INFO;

struct COLUMN_INFO {
  COLUMN_INFO() = default;
  COLUMN_INFO(const COLUMN_INFO&) = delete;
  COLUMN_INFO& operator=(const COLUMN_INFO&) = delete;
  COLUMN_INFO(COLUMN_INFO&&) = default;
  COLUMN_INFO& operator=(COLUMN_INFO&&) = default;
  ~COLUMN_INFO();

  // The application side's C type (read when the application asked for the
  // default type) and the host SQL type code (bit 0 marks a nullable column).
  std::int16_t cType = 0;
  std::int16_t sqlType = 0;
  // The record's second type field, which SQL_ARD_TYPE takes its default C
  // type from: an ODBC SQL type (up to 383) or a host type code.
  std::int16_t secondType = 0;
  // Digits and fraction digits (packed and zoned fields, SQL_C_NUMERIC).
  std::int16_t precision = 0;
  std::int16_t scale = 0;
  std::uint32_t length = 0;  // bytes
  std::uint16_t ccsid = 0;
  // Bytes of the current value already handed out piecewise; 9999 after a
  // value delivered in one piece. The statement layer zeroes it per value.
  std::uint32_t bytesReturned = 0;
  static constexpr std::uint32_t kDeliveredWhole = 9999;
  // Bit 0: trim the trailing pad of host CHAR data.
  std::uint8_t trimFlags = 0;
  // Set by the C CHAR and C WCHAR pre-steps when the application's data ends
  // with a NUL.
  std::uint8_t trailingNul = 0;
  // From the host's description of an XML column: choose the XML branches.
  std::uint8_t xmlEncodingFlag1 = 0;
  std::uint8_t xmlEncodingFlag2 = 0;
  // The kind of an XML or type-2452 value, for its default C type: bits 0-3
  // its four wide encodings, bits 0-1 of the other its two byte-string forms.
  std::uint8_t xmlWideKinds = 0;
  std::uint8_t xmlBinaryKinds = 0;
  // The column's converter (owned by the core library's cache) with the
  // CCSID pair it was made for, and the conversion counts of its last use.
  PiNlConverter* converter = nullptr;
  std::uint32_t converterSourceCcsid = 0;
  std::uint32_t converterTargetCcsid = 0;
  PiNlConversionDetail conversionDetail{};
};

class DESCRIPTOR_INFO : public odbcObject {
 public:
  // Kinds: the statement attribute numbers of the four descriptors.
  static constexpr std::uint32_t kAppRow = 10010;
  static constexpr std::uint32_t kAppParam = 10011;
  static constexpr std::uint32_t kImpRow = 10012;
  static constexpr std::uint32_t kImpParam = 10013;
  // How the descriptor came to be.
  static constexpr std::uint8_t kAllocAuto = 1;
  static constexpr std::uint8_t kAllocUser = 2;

  DESCRIPTOR_INFO(odbcObject* parent, std::recursive_mutex* lock, ERROR_LIST_INFO* diagnostics,
                  std::uint32_t descKind, std::uint8_t allocType);
  ~DESCRIPTOR_INFO() override;

  std::uint32_t descKind;
  std::uint8_t allocType;
  std::vector<COLUMN_INFO> records;
};

// A descriptor the application allocated on a connection: its own lock and
// diagnostics.
class DESCRIPTOR_INFO_USER : public DESCRIPTOR_INFO {
 public:
  explicit DESCRIPTOR_INFO_USER(CONNECT_INFO* connection);
  ~DESCRIPTOR_INFO_USER() override;

  std::recursive_mutex ownLock;
  ERROR_LIST_INFO errList;
  CONNECT_INFO* connection;
};
