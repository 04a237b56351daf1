#pragma once
// The pre-steps and post-steps of both dispatchers (odbcconv_tables.cpp puts
// them in their tables).
//
// Host to C pre-steps, by host row: variable-length rows strip their length
// prefix and skip the bytes an earlier piecewise call already returned (the
// host column's bytes-returned counter); host CHAR and GRAPHIC trim trailing
// pad characters when asked to; fixed-length rows mark the value as
// delivered in one piece (counter 9999). Whatever a prefix or the counter
// says, the source that comes out lies inside the bytes that came in: a
// negative prefix or a counter at or past the value's end leaves no data.
//
// Host to C post-steps, by C column: the output length of fixed-size C types.
// C to host pre-steps: SQL_NTS and a trailing NUL of C CHAR and WCHAR data.
// C to host post-steps, by host row: the target's length prefix (the member
// wrote the data behind it; the target length is the room behind it) and
// the output length of fixed-size host types.
#include "odbcconv.hpp"

#define ODBCCONV_STEP(name)                                                                                  \
  void name(ConversionContext& context, const unsigned char*& source, SQLLEN& sourceLength, COLUMN_INFO& column)
#define ODBCCONV_POST(name)                                                                                 \
  void name(ConversionContext& context, unsigned char* target, SQLLEN targetLength, COLUMN_INFO& column, \
            SQLLEN& outLength)

// Both pre-step tables and both post-step tables: an unknown type. They post
// nothing: the member of the same cell reports the unknown type once.
ODBCCONV_STEP(odbcConv_PreConvert_Unknown);
ODBCCONV_POST(odbcConv_PostConvert_Unknown);

// Host to C pre-steps.
ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_CHAR);
ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_VARCHAR);
ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_GRAPHIC);
ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_VARGRAPHIC);
ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_SMALLINT);
ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_SMALLINT_WITH_SCALE);
ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_INTEGER);
ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_INTEGER_WITH_SCALE);
ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_BIGINT);
ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_PACKED_DEC);
ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_ZONED_DEC);
ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_FLOAT);
ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_DATE);
ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_TIME);
ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_TIMESTAMP);
ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_DECFLOAT);
ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_BLOB);
ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_CLOB);
ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_DBCLOB);
ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_BINARY);
ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_VARGRAPHIC_FAKE);

// Host to C post-steps.
ODBCCONV_POST(odbcConv_PostConvert_C_CHAR);
ODBCCONV_POST(odbcConv_PostConvert_C_WCHAR);
ODBCCONV_POST(odbcConv_PostConvert_C_BIT);
ODBCCONV_POST(odbcConv_PostConvert_C_NUMERIC);
ODBCCONV_POST(odbcConv_PostConvert_C_STINYINT);
ODBCCONV_POST(odbcConv_PostConvert_C_UTINYINT);
ODBCCONV_POST(odbcConv_PostConvert_C_SSHORT);
ODBCCONV_POST(odbcConv_PostConvert_C_USHORT);
ODBCCONV_POST(odbcConv_PostConvert_C_SLONG);
ODBCCONV_POST(odbcConv_PostConvert_C_ULONG);
ODBCCONV_POST(odbcConv_PostConvert_C_SBIGINT);
ODBCCONV_POST(odbcConv_PostConvert_C_UBIGINT);
ODBCCONV_POST(odbcConv_PostConvert_C_FLOAT);
ODBCCONV_POST(odbcConv_PostConvert_C_DOUBLE);
ODBCCONV_POST(odbcConv_PostConvert_C_BINARY);
ODBCCONV_POST(odbcConv_PostConvert_C_TYPE_DATE);
ODBCCONV_POST(odbcConv_PostConvert_C_TYPE_TIME);
ODBCCONV_POST(odbcConv_PostConvert_C_TYPE_TIMESTAMP);

// C to host pre-steps.
ODBCCONV_STEP(odbcConv_PreConvert_C_CHAR);
ODBCCONV_STEP(odbcConv_PreConvert_C_WCHAR);
ODBCCONV_STEP(odbcConv_PreConvert_C_BIT);
ODBCCONV_STEP(odbcConv_PreConvert_C_NUMERIC);
ODBCCONV_STEP(odbcConv_PreConvert_C_STINYINT);
ODBCCONV_STEP(odbcConv_PreConvert_C_UTINYINT);
ODBCCONV_STEP(odbcConv_PreConvert_C_SSHORT);
ODBCCONV_STEP(odbcConv_PreConvert_C_USHORT);
ODBCCONV_STEP(odbcConv_PreConvert_C_SLONG);
ODBCCONV_STEP(odbcConv_PreConvert_C_ULONG);
ODBCCONV_STEP(odbcConv_PreConvert_C_SBIGINT);
ODBCCONV_STEP(odbcConv_PreConvert_C_UBIGINT);
ODBCCONV_STEP(odbcConv_PreConvert_C_FLOAT);
ODBCCONV_STEP(odbcConv_PreConvert_C_DOUBLE);
ODBCCONV_STEP(odbcConv_PreConvert_C_BINARY);
ODBCCONV_STEP(odbcConv_PreConvert_C_TYPE_DATE);
ODBCCONV_STEP(odbcConv_PreConvert_C_TYPE_TIME);
ODBCCONV_STEP(odbcConv_PreConvert_C_TYPE_TIMESTAMP);

// C to host post-steps.
ODBCCONV_POST(odbcConv_PostConvert_SQLVELK_CHAR);
ODBCCONV_POST(odbcConv_PostConvert_SQLVELK_VARCHAR);
ODBCCONV_POST(odbcConv_PostConvert_SQLVELK_GRAPHIC);
ODBCCONV_POST(odbcConv_PostConvert_SQLVELK_VARGRAPHIC);
ODBCCONV_POST(odbcConv_PostConvert_SQLVELK_SMALLINT);
ODBCCONV_POST(odbcConv_PostConvert_SQLVELK_SMALLINT_WITH_SCALE);
ODBCCONV_POST(odbcConv_PostConvert_SQLVELK_INTEGER);
ODBCCONV_POST(odbcConv_PostConvert_SQLVELK_INTEGER_WITH_SCALE);
ODBCCONV_POST(odbcConv_PostConvert_SQLVELK_BIGINT);
ODBCCONV_POST(odbcConv_PostConvert_SQLVELK_PACKED_DEC);
ODBCCONV_POST(odbcConv_PostConvert_SQLVELK_ZONED_DEC);
ODBCCONV_POST(odbcConv_PostConvert_SQLVELK_FLOAT);
ODBCCONV_POST(odbcConv_PostConvert_SQLVELK_BLOB);
ODBCCONV_POST(odbcConv_PostConvert_SQLVELK_CLOB);
ODBCCONV_POST(odbcConv_PostConvert_SQLVELK_DBCLOB);
ODBCCONV_POST(odbcConv_PostConvert_SQLVELK_DATE);
ODBCCONV_POST(odbcConv_PostConvert_SQLVELK_TIME);
ODBCCONV_POST(odbcConv_PostConvert_SQLVELK_TIMESTAMP);
ODBCCONV_POST(odbcConv_PostConvert_SQLVELK_DECFLOAT);
