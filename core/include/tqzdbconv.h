/* Host data conversion: one value at a time between the host database's SQL
   types and C types.

   tqzDbConvSQLtoC converts a host column value (host type code such as 452
   CHAR or 484 packed decimal) into a C value (type numbers 1-19 below),
   tqzDbConvCtoSQL a C value into a host column value; both return 0 or one
   of the codes 31001-31021 naming what was cut or refused. tqzDbConvDecFloat
   converts DECFLOAT values (host type 996) both ways.

   Host integers and floats are big-endian; C integers and floats are in the
   client's byte order. Plain C99. */
#ifndef TQZDBCONV_H
#define TQZDBCONV_H

#include <stdint.h>

#include "tqzdefs.h"


#ifdef __cplusplus
extern "C" {
#endif

/* Host SQL type codes; odd codes are the nullable twin of the even code. */
#define TQZ_SQLVELK_BLOB 404
#define TQZ_SQLVELK_CLOB 408
#define TQZ_SQLVELK_DBCLOB 412
#define TQZ_SQLVELK_DATE 384
#define TQZ_SQLVELK_TIME 388
#define TQZ_SQLVELK_TIMESTAMP 392
#define TQZ_SQLVELK_DATALINK 396
#define TQZ_SQLVELK_VARCHAR 448
#define TQZ_SQLVELK_CHAR 452
#define TQZ_SQLVELK_LONG_VARCHAR 456
#define TQZ_SQLVELK_VARGRAPHIC 464
#define TQZ_SQLVELK_GRAPHIC 468
#define TQZ_SQLVELK_LONG_VARGRAPHIC 472
#define TQZ_SQLVELK_FLOAT 480
#define TQZ_SQLVELK_PACKED_DEC 484
#define TQZ_SQLVELK_ZONED_DEC 488
#define TQZ_SQLVELK_BIGINT 492
#define TQZ_SQLVELK_INTEGER 496
#define TQZ_SQLVELK_SMALLINT 500
#define TQZ_SQLVELK_ROWID 904
#define TQZ_SQLVELK_VARBINARY 908
#define TQZ_SQLVELK_BINARY 912
#define TQZ_SQLVELK_BLOB_LOCATOR 960
#define TQZ_SQLVELK_CLOB_LOCATOR 964
#define TQZ_SQLVELK_DBCLOB_LOCATOR 968
#define TQZ_SQLVELK_DECFLOAT 996
#define TQZ_SQLVELK_BOOLEAN 2436
#define TQZ_SQLVELK_LOCATOR_2452 2452

/* C type numbers. */
#define TQZ_C_CHAR 1
#define TQZ_C_WCHAR 2
#define TQZ_C_BIT 3
#define TQZ_C_NUMERIC 4
#define TQZ_C_UTINYINT 5
#define TQZ_C_TINYINT 6
#define TQZ_C_USHORT 7
#define TQZ_C_SHORT 8
#define TQZ_C_ULONG 9
#define TQZ_C_LONG 10
#define TQZ_C_BIGINT 11
#define TQZ_C_UBIGINT 12
#define TQZ_C_FLOAT 13
#define TQZ_C_DOUBLE 14
#define TQZ_C_BINARY 15
#define TQZ_C_TYPE_DATE 16
#define TQZ_C_TYPE_TIME 17
#define TQZ_C_TYPE_TIMESTAMP 18
#define TQZ_C_DATAXFER 19

/* Return codes. With 31001, 31003 and 31007 the cut value is still delivered. */
#define TQZ_DBCONV_OK 0u
#define TQZ_DBCONV_BINARY_TRUNCATED 31001u      /* also: decimal result rounded */
#define TQZ_DBCONV_NOT_SUPPORTED 31002u
#define TQZ_DBCONV_CHAR_TRUNCATED 31003u        /* text cut to fit with its NUL */
#define TQZ_DBCONV_NOT_REPRESENTABLE 31004u     /* also: target too short */
#define TQZ_DBCONV_INVALID_CHAR_VALUE 31005u    /* also: source too short */
#define TQZ_DBCONV_UNKNOWN_TYPE 31006u
#define TQZ_DBCONV_FRACTION_TRUNCATED 31007u
#define TQZ_DBCONV_UNKNOWN_TIME_FORMAT 31008u
#define TQZ_DBCONV_DATE_NOT_FORMATTABLE 31009u
#define TQZ_DBCONV_DATETIME_PART_LOST 31010u
#define TQZ_DBCONV_HOST_FIELD_TOO_SMALL 31011u
#define TQZ_DBCONV_OUT_OF_RANGE 31012u
#define TQZ_DBCONV_DEC_DIVISION 31013u
#define TQZ_DBCONV_DEC_CLAMPED 31014u
#define TQZ_DBCONV_DEC_INVALID_CONTEXT 31015u
#define TQZ_DBCONV_DEC_INVALID_OPERATION 31016u
#define TQZ_DBCONV_DEC_UNDERFLOW 31017u
#define TQZ_DBCONV_DEC_OVERFLOW 31018u
#define TQZ_DBCONV_DEC_INSUFFICIENT_STORAGE 31019u
#define TQZ_DBCONV_DEC_INEXACT 31020u
#define TQZ_DBCONV_DEC_SUBNORMAL 31021u
/* Text for a host BOOLEAN that is neither a true nor a false word. */
#define TQZ_DBCONV_NOT_TRUE_OR_FALSE 6101u

/* One side of a conversion. */
typedef struct TqzDbColInfo {
  uint16_t scale;             /* digits after the point of a decimal or scaled integer */
  uint16_t precision;         /* total digits of a packed or zoned value */
  uint16_t ccsid;             /* text on this side; 65535 binary shown as hex text, 1208 UTF-8 */
  uint64_t offset;            /* source bytes already delivered by earlier calls */
  uint16_t dateTimeFormat;    /* dates 0-7 (Julian, MDY, DMY, YMD, USA, ISO, EUR, JIS); times 0-4 */
  uint16_t dateTimeSeparator; /* dates 1 '-', 2 '.', 3 ',', 4 blank, else '/'; times 1 '.', 2 ',', 3 blank, else ':' */
} TqzDbColInfo;

/* Options of one call. */
typedef struct TqzDbConvInfo {
  uint64_t reserved1;
  uint8_t padOutput;            /* non-zero: host character targets are blank-filled */
  uint16_t outDecimalSeparator; /* 1: ',' else '.' in numeric text written */
  uint64_t reserved2;
  uint16_t inDecimalSeparator;  /* 1: ',' else '.' in numeric text read for DECFLOAT */
  uint16_t textCcsid;           /* CCSID of client text for text-to-DATE conversions */
  uint32_t roundingOption;      /* 0-6, rounding of decimal floating point */
  uint32_t reserved3;
} TqzDbConvInfo;

/* The C values, laid out as the ODBC structures of the same purpose. */
typedef struct TqzDbNumeric {
  uint8_t precision;
  int8_t scale;
  uint8_t sign; /* 1 positive, 0 negative */
  uint8_t val[16]; /* magnitude, little-endian */
} TqzDbNumeric;

typedef struct TqzDbDate {
  int16_t year;
  uint16_t month;
  uint16_t day;
} TqzDbDate;

typedef struct TqzDbTime {
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
} TqzDbTime;

typedef struct TqzDbTimestamp {
  int16_t year;
  uint16_t month;
  uint16_t day;
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint32_t fraction; /* nanoseconds */
} TqzDbTimestamp;

/* Counts a text conversion reports; optional (may be null). */
typedef struct PiNlConversionDetail PiNlConversionDetail;

/* Converts one host value of hostType into the C type cType.
   srcLen counts the host value's bytes (with its length prefix for VARCHAR,
   VARGRAPHIC and LOB values); dstLen the bytes of dst. outLen receives the
   bytes produced, or the full length when the value was cut. Returns 0 or a
   code above; 31006 for an unknown host type code or a C type outside 1-19
   (nothing is written then); 4014 when a pointer the call needs is null. */
TQZ_API uint32_t tqzDbConvSQLtoC(int32_t hostType, int32_t cType, const unsigned char* src, unsigned char* dst,
                                 uint64_t srcLen, uint64_t dstLen, const TqzDbColInfo* srcCol,
                                 const TqzDbColInfo* dstCol, uint64_t* outLen, PiNlConversionDetail* detail,
                                 const TqzDbConvInfo* info);

/* Converts one C value of cType into the host type hostType (the target
   column's scale picks the scaled SMALLINT and INTEGER forms). srcLen counts
   the bytes at src: C text, binary and DATAXFER data are read by it; a C
   number or date/time structure is read at its own width, and a srcLen
   below that width is refused unread with 31005 (31011 from the locator
   cells), out length 0, dst untouched. dstLen is the capacity of the host value's
   data area: a length prefix (2 bytes for VARCHAR and VARGRAPHIC, 4 for
   BLOB, CLOB and DBCLOB) is written in front of it, so dst holds the prefix
   and dstLen bytes. outLen receives what the member reports (the text's full
   length when it was cut). Returns 0 or a code above; 31006 for an unknown
   host type code or a C type outside 1-19 (nothing is written then); 6101
   for BOOLEAN text that is no true or false word; 4014 when a pointer the
   call needs is null. Text that goes through a code-page converter (C CHAR
   and WCHAR into character, graphic and LOB columns) returns the converter's
   own code: 111 when the column was too small, 6107 when characters were
   substituted. */
TQZ_API uint32_t tqzDbConvCtoSQL(int32_t cType, int32_t hostType, const unsigned char* src, unsigned char* dst,
                                 uint64_t srcLen, uint64_t dstLen, const TqzDbColInfo* srcCol,
                                 const TqzDbColInfo* dstCol, uint64_t* outLen, PiNlConversionDetail* detail,
                                 const TqzDbConvInfo* info);

/* DECFLOAT both ways: one of srcType and dstType is 996, the other a C type
   number 1-19. The DECFLOAT side is 8 bytes (decimal64, 16 digits) or 16
   bytes (decimal128, 34 digits); any other length gives 31004. roundingOption
   0-6 (half-even, half-up, down, ceiling, floor, half-down, up; another value
   refuses any value that needs rounding with 31015); separatorCode 1 makes
   ',' the decimal point of the text read or written, any other value '.';
   scale is the host column's. outLen may be null. Returns 0 or a code above;
   31006 unless exactly one side is 996 and the other 1-19. */
TQZ_API uint32_t tqzDbConvDecFloat(int32_t srcType, int32_t dstType, uint64_t srcLen, uint64_t dstLen,
                                   const void* src, void* dst, uint64_t* outLen, uint32_t roundingOption,
                                   uint16_t separatorCode, uint16_t scale);

/* Compares two decimal numbers written as zero-terminated 16-bit units:
   -1, 0 or 1; 31002 when either text is no number (or a NaN). */
TQZ_API int32_t tqzDbCompNurvak(const uint16_t* a, const uint16_t* b);

/* Writes the scientific form of a decimal number (zero-terminated 16-bit
   units, rounded to 34 digits when use128 is non-zero, else 16) into out,
   outSize bytes, always zero-terminated. Returns 0, the decimal code of the
   reading (31002 for text that is no number: out then holds "NaN"), or 31003
   when out was too small and the text was cut. */
TQZ_API uint32_t tqzDbNormalizeDecimalString(const uint16_t* text, uint16_t* out, int32_t use128,
                                             uint32_t outSize);

#ifdef __cplusplus
}
#endif

#endif /* TQZDBCONV_H */
