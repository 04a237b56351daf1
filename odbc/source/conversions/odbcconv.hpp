#pragma once
// The driver's conversion dispatch. Every value moved between an application
// buffer and a host row or parameter buffer goes through one of two
// dispatchers: odbcConvSQLtoC (host value to ODBC C type: fetch, SQLGetData,
// catalog rows) and odbcConvCtoSQL (C value to host type: parameters). Each
// runs a pre-step that prepares the source, the conversion member chosen by
// host row and C column, and a post-step that settles the output length or
// writes the target's length prefix; the steps and members are chosen from
// six constant tables (odbcconv_tables.hpp).
//
// Lengths are in bytes. The source length given to odbcConvSQLtoC counts
// every byte readable at the source, a length prefix included: the
// pre-steps never let a member read past it, whatever the prefix says. For
// fixed-length C types the callers pass the C type's length
// (getCTypeLength) as the buffer length on the C side.
#include <sql.h>
#include <sqlext.h>

#include <array>
#include <cstddef>
#include <cstdint>

struct ConversionContext;
struct COLUMN_INFO;

// Host rows 0-32 and C columns 0-21 of the tables.
constexpr int kHostRows = 33;
constexpr int kCColumns = 22;

// A conversion member: (context, source, target, source length, target
// length, source-side column, target-side column, output length). Host to C
// members get the host column first, C to host members the application
// column first. Writes at most the target length, returns 0 (success, or a
// warning it posted) or the message id of the error it posted.
using ConvMember = unsigned int (*)(ConversionContext& context, const unsigned char* source, unsigned char* target,
                                    SQLLEN sourceLength, SQLLEN targetLength, COLUMN_INFO& sourceColumn,
                                    COLUMN_INFO& targetColumn, SQLLEN& outLength);
// A pre-step: may advance the source and change its length, read and set the
// column's bytes-returned counter and trailing-NUL flag.
using ConvPreStep = void (*)(ConversionContext& context, const unsigned char*& source, SQLLEN& sourceLength,
                             COLUMN_INFO& column);
// A post-step: settles the output length or writes the target's prefix.
using ConvPostStep = void (*)(ConversionContext& context, unsigned char* target, SQLLEN targetLength,
                              COLUMN_INFO& column, SQLLEN& outLength);

namespace odbcconv_index {

// Host rows by type code / 4 (codes up to 2455).
inline constexpr std::size_t kHostKeys = 2456 / 4;
struct HostCode {
  int code;
  int row;
};
inline constexpr HostCode kHostCodes[] = {
    {452, 1},  {448, 2},  {456, 3},  {468, 4},  {464, 5},  {472, 6},  {500, 7},   {496, 9},   {492, 11},
    {484, 12}, {488, 13}, {480, 14}, {404, 15}, {960, 16}, {408, 17}, {964, 18},  {412, 19},  {968, 20},
    {384, 21}, {388, 22}, {392, 23}, {396, 24}, {904, 25}, {912, 26}, {908, 27},  {100, 28},  {996, 29},
    {988, 30}, {2452, 31}, {2436, 32}};

constexpr std::array<std::uint8_t, kHostKeys> buildHostRows() {
  std::array<std::uint8_t, kHostKeys> rows{};
  for (const HostCode& h : kHostCodes) rows[static_cast<std::size_t>(h.code / 4)] = static_cast<std::uint8_t>(h.row);
  return rows;
}
inline constexpr std::array<std::uint8_t, kHostKeys> kHostRowByKey = buildHostRows();

// C columns by C type code + 28 (codes -28 to 93).
inline constexpr int kLowestCType = -28;
inline constexpr int kHighestCType = 93;
struct CCode {
  int code;
  int column;
};
inline constexpr CCode kCCodes[] = {
    {SQL_C_CHAR, 1},     {SQL_C_WCHAR, 2},    {SQL_C_BIT, 3},      {SQL_C_NUMERIC, 4},   {SQL_C_STINYINT, 5},
    {SQL_C_UTINYINT, 6}, {SQL_C_TINYINT, 7},  {SQL_C_SSHORT, 8},   {SQL_C_USHORT, 9},    {SQL_C_SHORT, 10},
    {SQL_C_SLONG, 11},   {SQL_C_ULONG, 12},   {SQL_C_LONG, 13},    {SQL_C_SBIGINT, 14},  {SQL_C_UBIGINT, 15},
    {SQL_C_FLOAT, 16},   {SQL_C_DOUBLE, 17},  {SQL_C_BINARY, 18},  {SQL_C_TYPE_DATE, 19}, {SQL_C_TYPE_TIME, 20},
    {SQL_C_TYPE_TIMESTAMP, 21}};

constexpr std::array<std::uint8_t, kHighestCType - kLowestCType + 1> buildCColumns() {
  std::array<std::uint8_t, kHighestCType - kLowestCType + 1> columns{};
  for (const CCode& c : kCCodes) columns[static_cast<std::size_t>(c.code - kLowestCType)] = static_cast<std::uint8_t>(c.column);
  return columns;
}
inline constexpr std::array<std::uint8_t, kHighestCType - kLowestCType + 1> kCColumnByCode = buildCColumns();

}  // namespace odbcconv_index

// The table row of a host SQL type code (the code / 4, so the nullable twin
// shares its row; SMALLINT and INTEGER with a non-zero scale take the next
// row); 0 for an unknown code.
// Inline (every value passes here); a template so that the column type is
// complete where it is used.
template <class Column>
inline int internalSQLVELKtype(std::int16_t hostType, const Column& hostColumn) {
  if (hostType < 0) return 0;
  const std::size_t key = static_cast<std::size_t>(hostType) / 4;
  if (key >= odbcconv_index::kHostKeys) return 0;
  const int row = odbcconv_index::kHostRowByKey[key];
  // SMALLINT and INTEGER with a scale are decimals of their own row.
  if ((row == 7 || row == 9) && hostColumn.scale != 0) return row + 1;
  return row;
}

// Whether a value of the host type carries its length in the row, in a
// prefix of `prefixBytes` bytes counting `unitBytes`-byte units (the varying
// text, binary, LOB and XML rows; not their locators).
bool hasLengthPrefix(std::int16_t hostType, int& prefixBytes, int& unitBytes);
// The table column of an ODBC C type code; 0 for a code the driver does not
// convert (SQL_C_DEFAULT, the ODBC 2 date codes, GUID, intervals ...).
inline int internalCtype(std::int16_t cType) {
  if (cType < odbcconv_index::kLowestCType || cType > odbcconv_index::kHighestCType) return 0;
  return odbcconv_index::kCColumnByCode[static_cast<std::size_t>(cType - odbcconv_index::kLowestCType)];
}

// Host value to C. Returns 0 or the message id the member posted.
unsigned int odbcConvSQLtoC(ConversionContext& context, std::int16_t hostType, std::int16_t cType,
                            const unsigned char* source, unsigned char* target, SQLLEN sourceLength,
                            SQLLEN targetLength, COLUMN_INFO& hostColumn, COLUMN_INFO& appColumn, SQLLEN& outLength);
// The table row and column of a host column and a C type, the same for every
// value of the column: a run of rows looks them up once.
struct ConversionRoute {
  int row = 0;
  int column = 0;
};
template <class Column>
inline ConversionRoute conversionRoute(std::int16_t hostType, const Column& hostColumn, std::int16_t cType) {
  return ConversionRoute{internalSQLVELKtype(hostType, hostColumn), internalCtype(cType)};
}
// As odbcConvSQLtoC, by a route conversionRoute gave for the same host
// column and C type.
unsigned int odbcConvSQLtoC(ConversionContext& context, ConversionRoute route, std::int16_t cType,
                            const unsigned char* source, unsigned char* target, SQLLEN sourceLength,
                            SQLLEN targetLength, COLUMN_INFO& hostColumn, COLUMN_INFO& appColumn, SQLLEN& outLength);
// C value to host. Clears the application column's trailing-NUL flag first.
unsigned int odbcConvCtoSQL(ConversionContext& context, std::int16_t cType, std::int16_t hostType,
                            const unsigned char* source, unsigned char* target, SQLLEN sourceLength,
                            SQLLEN targetLength, COLUMN_INFO& appColumn, COLUMN_INFO& hostColumn, SQLLEN& outLength);

// The target length a DECFLOAT value is converted with: the length the
// connection's MAPDECIMALFLOATDESCRIBE option gives a value delivered as text
// (doubled for SQL_C_WCHAR; the application column's precision follows),
// never more than the caller's buffer. Other columns keep the length given.
SQLLEN effectiveTargetLength(ConversionContext& context, int hostRow, std::int16_t cType, SQLLEN targetLength,
                             const COLUMN_INFO& hostColumn, COLUMN_INFO& appColumn);

// The catch-all members. odbcConv_Unknown serves a host type the driver does
// not know (07006, 30009); odbcConv_UnknownCType a C type it does not know
// (HY003, 30029); odbcConv_Unsupported a pair it does not convert (30009).
// Each posts one record.
unsigned int odbcConv_Unknown(ConversionContext&, const unsigned char*, unsigned char*, SQLLEN, SQLLEN, COLUMN_INFO&,
                              COLUMN_INFO&, SQLLEN&);
unsigned int odbcConv_UnknownCType(ConversionContext&, const unsigned char*, unsigned char*, SQLLEN, SQLLEN,
                                   COLUMN_INFO&, COLUMN_INFO&, SQLLEN&);
unsigned int odbcConv_Unsupported(ConversionContext&, const unsigned char*, unsigned char*, SQLLEN, SQLLEN,
                                  COLUMN_INFO&, COLUMN_INFO&, SQLLEN&);
// Same-width integers: the bytes in reverse order (big-endian host form to
// the client's and back). Both lengths must hold the width: otherwise 30204
// is posted and nothing is written.
unsigned int odbcConv_Swap2(ConversionContext&, const unsigned char*, unsigned char*, SQLLEN, SQLLEN, COLUMN_INFO&,
                            COLUMN_INFO&, SQLLEN&);
unsigned int odbcConv_Swap4(ConversionContext&, const unsigned char*, unsigned char*, SQLLEN, SQLLEN, COLUMN_INFO&,
                            COLUMN_INFO&, SQLLEN&);
unsigned int odbcConv_Swap8(ConversionContext&, const unsigned char*, unsigned char*, SQLLEN, SQLLEN, COLUMN_INFO&,
                            COLUMN_INFO&, SQLLEN&);

// The DECFLOAT members hand their value to the core library and post what its
// return code means for the driver: one record, the error's id returned, or 0
// after a warning.
unsigned int SaveDcDfltErrOrWarning_VelktoC(ConversionContext& context, unsigned int coreCode);
unsigned int SaveDcDfltErrOrWarning_CtoVelk(ConversionContext& context, unsigned int coreCode);
