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

// The table row of a host SQL type code (the code / 4, so the nullable twin
// shares its row; SMALLINT and INTEGER with a non-zero scale take the next
// row); 0 for an unknown code.
int internalSQLVELKtype(std::int16_t hostType, const COLUMN_INFO& hostColumn);
// Whether a value of the host type carries its length in the row, in a
// prefix of `prefixBytes` bytes counting `unitBytes`-byte units (the varying
// text, binary, LOB and XML rows; not their locators).
bool hasLengthPrefix(std::int16_t hostType, int& prefixBytes, int& unitBytes);
// The table column of an ODBC C type code; 0 for a code the driver does not
// convert (SQL_C_DEFAULT, the ODBC 2 date codes, GUID, intervals ...).
int internalCtype(std::int16_t cType);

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
inline ConversionRoute conversionRoute(std::int16_t hostType, const COLUMN_INFO& hostColumn, std::int16_t cType) {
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
