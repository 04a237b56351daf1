#pragma once
// The pre-steps and post-steps of both dispatchers (odbcconv_tables.cpp puts
// them in their tables).
//
// Host to C pre-steps, by host row: variable-length rows strip their length
// prefix and skip the bytes an earlier piecewise call already returned (the
// host column's bytes-returned counter); host CHAR and GRAPHIC trim trailing
// pad characters when asked to; fixed-length rows mark the value as
// delivered in one piece (COLUMN_INFO::deliveredWhole; the counter keeps
// counting bytes). Whatever a prefix or the counter
// says, the source that comes out lies inside the bytes that came in: a
// negative prefix or a counter at or past the value's end leaves no data.
//
// Host to C post-steps, by C column: the output length of fixed-size C types.
// C to host pre-steps: SQL_NTS and a trailing NUL of C CHAR and WCHAR data.
// C to host post-steps, by host row: the target's length prefix (the member
// wrote the data behind it; the target length is the room behind it) and
// the output length of fixed-size host types.
#include "odbcconv.hpp"

// The parameters of every pre-step and post-step; a step reads only those it needs.
#define ODBCCONV_STEP_ARGS                                                                          \
  [[maybe_unused]] ConversionContext& context, [[maybe_unused]] const unsigned char*& source,       \
      [[maybe_unused]] SQLLEN& sourceLength, [[maybe_unused]] COLUMN_INFO& column
#define ODBCCONV_POST_ARGS                                                                          \
  [[maybe_unused]] ConversionContext& context, [[maybe_unused]] unsigned char* target,              \
      [[maybe_unused]] SQLLEN targetLength, [[maybe_unused]] COLUMN_INFO& column,                   \
      [[maybe_unused]] SQLLEN& outLength

// Both pre-step tables and both post-step tables: an unknown type. They post
// nothing: the member of the same cell reports the unknown type once.
void odbcConv_PreConvert_Unknown(ODBCCONV_STEP_ARGS);
void odbcConv_PostConvert_Unknown(ODBCCONV_POST_ARGS);

// Host to C pre-steps.
void odbcConv_PreConvert_SQLVELK_CHAR(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_SQLVELK_VARCHAR(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_SQLVELK_GRAPHIC(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_SQLVELK_VARGRAPHIC(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_SQLVELK_SMALLINT(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_SQLVELK_SMALLINT_WITH_SCALE(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_SQLVELK_INTEGER(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_SQLVELK_INTEGER_WITH_SCALE(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_SQLVELK_BIGINT(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_SQLVELK_PACKED_DEC(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_SQLVELK_ZONED_DEC(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_SQLVELK_FLOAT(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_SQLVELK_DATE(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_SQLVELK_TIME(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_SQLVELK_TIMESTAMP(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_SQLVELK_DECFLOAT(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_SQLVELK_BLOB(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_SQLVELK_CLOB(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_SQLVELK_DBCLOB(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_SQLVELK_BINARY(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_SQLVELK_VARGRAPHIC_FAKE(ODBCCONV_STEP_ARGS);

// Host to C post-steps.
void odbcConv_PostConvert_C_CHAR(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_C_WCHAR(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_C_BIT(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_C_NUMERIC(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_C_STINYINT(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_C_UTINYINT(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_C_SSHORT(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_C_USHORT(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_C_SLONG(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_C_ULONG(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_C_SBIGINT(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_C_UBIGINT(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_C_FLOAT(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_C_DOUBLE(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_C_BINARY(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_C_TYPE_DATE(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_C_TYPE_TIME(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_C_TYPE_TIMESTAMP(ODBCCONV_POST_ARGS);

// C to host pre-steps.
void odbcConv_PreConvert_C_CHAR(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_C_WCHAR(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_C_BIT(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_C_NUMERIC(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_C_STINYINT(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_C_UTINYINT(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_C_SSHORT(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_C_USHORT(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_C_SLONG(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_C_ULONG(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_C_SBIGINT(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_C_UBIGINT(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_C_FLOAT(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_C_DOUBLE(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_C_BINARY(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_C_TYPE_DATE(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_C_TYPE_TIME(ODBCCONV_STEP_ARGS);
void odbcConv_PreConvert_C_TYPE_TIMESTAMP(ODBCCONV_STEP_ARGS);

// C to host post-steps.
void odbcConv_PostConvert_SQLVELK_CHAR(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_SQLVELK_VARCHAR(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_SQLVELK_GRAPHIC(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_SQLVELK_VARGRAPHIC(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_SQLVELK_SMALLINT(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_SQLVELK_SMALLINT_WITH_SCALE(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_SQLVELK_INTEGER(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_SQLVELK_INTEGER_WITH_SCALE(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_SQLVELK_BIGINT(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_SQLVELK_PACKED_DEC(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_SQLVELK_ZONED_DEC(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_SQLVELK_FLOAT(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_SQLVELK_BLOB(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_SQLVELK_CLOB(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_SQLVELK_DBCLOB(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_SQLVELK_DATE(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_SQLVELK_TIME(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_SQLVELK_TIMESTAMP(ODBCCONV_POST_ARGS);
void odbcConv_PostConvert_SQLVELK_DECFLOAT(ODBCCONV_POST_ARGS);
