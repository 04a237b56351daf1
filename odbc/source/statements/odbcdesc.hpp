#pragma once
// Descriptors and their records. A statement owns four implicit descriptors
// (application row and parameter, implementation row and parameter) that
// share its lock and diagnostics; an application may allocate descriptors of
// its own on a connection and attach them to statements. A record
// (COLUMN_INFO, conversions/odbcconv_column.hpp) describes one column or
// parameter, on the host side as ODBC SQL types, sizes and names, on the
// application side as its binding.
#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "frame/odbclock.hpp"
#include "nls/PiNlConverter.hpp"
#include "frame/odbcObject.hpp"
#include "frame/odbcerr.hpp"
#include "conversions/odbcconv_column.hpp"

class CONNECT_INFO;
class STATEMENT_INFO;
class DESCRIPTOR_INFO;
struct ParameterPointers;

// The type defaults a new type brings (length, precision, scale).
void setDefaultSizes(COLUMN_INFO& record);

// The records of a descriptor. Record n is element n; record 0 is the
// bookmark record. Records are never removed while the descriptor lives, so
// a reference to one stays valid.
// A catalog function's fixed result column.
struct CONST_COL_INFO {
  const wchar_t* name;
  std::uint32_t nameLength;  // bytes
  std::int16_t sqlType;
  std::uint32_t columnSize;
  std::uint16_t scale;
  std::uint16_t precision;
  std::int32_t octetLength;
  std::int32_t displayLength;
  std::uint8_t nullable;
};
// The name fields of a CONST_COL_INFO from a narrow name literal: the wide
// name and its byte length without the terminator.
#define TQZ_NAME(n) L"" n, static_cast<std::uint32_t>(sizeof(L"" n) - sizeof(wchar_t))

class COLUMN_LIST {
 public:
  // The most records a descriptor holds (SQL_DESC_COUNT is 16 bits).
  static constexpr unsigned long kMaxRecords = 65535;

  COLUMN_LIST(DESCRIPTOR_INFO* owner, CONNECT_INFO* connection) : owner_(owner), connection_(connection) {}

  // Records 0..n exist (new ones made as new records), the count is n.
  // 0, or 30027 on the list when memory or the limit runs out.
  unsigned int atLeast(unsigned long n, ERROR_LIST_INFO& list);
  std::size_t allocated() const { return records_.size(); }
  COLUMN_INFO& operator[](std::size_t n) { return *records_[n]; }
  const COLUMN_INFO& operator[](std::size_t n) const { return *records_[n]; }

  std::uint64_t count = 0;          // SQL_DESC_COUNT
  std::uint64_t allocatedHint = 0;  // the largest count a bindCol asked for

 private:
  std::vector<std::unique_ptr<COLUMN_INFO>> records_;
  DESCRIPTOR_INFO* owner_;
  CONNECT_INFO* connection_;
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

  // parent: the statement, or the connection for a user descriptor.
  DESCRIPTOR_INFO(CONNECT_INFO* connection, STATEMENT_INFO* statement, odbcRecursiveLock* lock,
                  ERROR_LIST_INFO* diagnostics, std::uint8_t allocType, std::uint32_t descKind);
  ~DESCRIPTOR_INFO() override;

  // A call on a statement's own descriptor (its lock is the statement's)
  // reads the connection's settings in force, as a call of the statement
  // would; inside a call of the statement it keeps the statement's copy.
  void callBegins() noexcept override;

  bool isApplication() const { return (descKind & ~1u) == kAppRow; }
  bool isImplementation() const { return !isApplication(); }

  unsigned int setCount(unsigned long n, ERROR_LIST_INFO& list);
  unsigned int bindCol(unsigned long column, int cType, void* data, long bufferLength, long* indicator,
                       unsigned long hint, ERROR_LIST_INFO& list);
  unsigned int copy(const DESCRIPTOR_INFO& source);

  // Field access (odbcdesc_field.cpp, odbcdesc_setfield.cpp).
  unsigned int getField(int record, int field, void* value, int bufferLength, unsigned long& outLength,
                        ERROR_LIST_INFO& list);
  unsigned int setField(int record, int field, void* value, unsigned long length, ERROR_LIST_INFO& list);
  unsigned int getRec(int record, wchar_t* name, int bufferLength, short* nameLength, short* type,
                      short* subType, long* length, short* precision, short* scale, short* nullable,
                      ERROR_LIST_INFO& list);
  unsigned int setRec(int record, int type, int subType, long length, int precision, int scale, void* data,
                      long* octetLengthPtr, long* indicatorPtr, ERROR_LIST_INFO& list);

  // Received rows (odbcdesc_fetch.cpp): points the records at a new block of
  // result data. 0 or 30187 (the block breaks its layout).
  unsigned int updateColumnInfoForFetch(ParameterPointers& pp);
  // Catalog result shapes: records 1..count from the 64-byte entries of a
  // row format, from a fixed list, or emptied of everything host-side.
  void initColInfoFromColFmt(unsigned int count, const unsigned char* entries, std::size_t bytes);
  void setConstColInfo(const CONST_COL_INFO* list);
  // A result without rows: every column points at no data, yet keeps a host
  // description, so that its type attributes answer as they would with
  // rows. With keepHostDescription, a column the host's reply already
  // described keeps that description; every other column is described from
  // its ODBC description (set it first).
  void setColInfoForNoData(bool keepHostDescription = false);

  // The client code page of the descriptor's statement (of the connection
  // without one).
  std::uint32_t clientCodePage() const;

  CONNECT_INFO* connection;
  STATEMENT_INFO* statement;          // null for a user descriptor
  std::uint32_t rowLength = 0;
  std::uint64_t arraySize = 1;
  SQLUSMALLINT* arrayStatusPtr = nullptr;
  SQLULEN* bindOffsetPtr = nullptr;
  std::uint32_t bindType = 0;
  SQLULEN* rowsProcessedPtr = nullptr;
  std::uint8_t allocType;
  std::uint32_t descKind;
  COLUMN_LIST records;
};

// A descriptor the application allocated on a connection: its own lock and
// diagnostics. A statement it is attached to holds a reference on it; once
// the application frees it, those statements use their implicit
// descriptors again.
class DESCRIPTOR_INFO_USER : public DESCRIPTOR_INFO {
 public:
  explicit DESCRIPTOR_INFO_USER(CONNECT_INFO* connection);
  ~DESCRIPTOR_INFO_USER() override;

  odbcRecursiveLock ownLock;
  ERROR_LIST_INFO errList;
  std::atomic<bool> freed{false};
};

namespace odbcdesc {

// Text written into an application's buffer of bufferLength bytes in 4-byte
// characters: whole characters, terminated; nothing when the buffer cannot
// hold one character and the terminator. outLength is the whole length in
// bytes. Returns 30002 (warning) when the text was cut.
unsigned int putText(const std::wstring& text, void* value, long bufferLength, unsigned long& outLength);

// A statement's reference on an attached user descriptor, on its own count.
void holdAttached(DESCRIPTOR_INFO* descriptor);
void releaseAttached(DESCRIPTOR_INFO* descriptor);

}  // namespace odbcdesc
