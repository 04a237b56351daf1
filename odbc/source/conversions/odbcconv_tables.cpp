// The six dispatch tables. Each cell names the function that serves it, so
// that a conversion is found from its row and column by reading, and from
// its function by grep. arraySQLtoC is laid out [row * 22 + column] and
// arrayCtoSQL [column * 33 + row]; the cell rules in odbcconv_cells.hpp say
// which function each cell should hold and the dispatch tests hold the two
// to each other. The ODBC 2 columns SQL_C_TINYINT, SQL_C_SHORT and
// SQL_C_LONG take the functions of their signed forms.
#include "odbcconv_tables.hpp"

#include "odbcconv_members.hpp"
#include "odbcconv_steps.hpp"

constexpr std::array<ConvMember, kHostRows * kCColumns> arraySQLtoC = {
    // row 0: host unknown type
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_Unknown,  // 1 SQL_C_CHAR
    odbcConv_Unknown,  // 2 SQL_C_WCHAR
    odbcConv_Unknown,  // 3 SQL_C_BIT
    odbcConv_Unknown,  // 4 SQL_C_NUMERIC
    odbcConv_Unknown,  // 5 SQL_C_STINYINT
    odbcConv_Unknown,  // 6 SQL_C_UTINYINT
    odbcConv_Unknown,  // 7 SQL_C_TINYINT
    odbcConv_Unknown,  // 8 SQL_C_SSHORT
    odbcConv_Unknown,  // 9 SQL_C_USHORT
    odbcConv_Unknown,  // 10 SQL_C_SHORT
    odbcConv_Unknown,  // 11 SQL_C_SLONG
    odbcConv_Unknown,  // 12 SQL_C_ULONG
    odbcConv_Unknown,  // 13 SQL_C_LONG
    odbcConv_Unknown,  // 14 SQL_C_SBIGINT
    odbcConv_Unknown,  // 15 SQL_C_UBIGINT
    odbcConv_Unknown,  // 16 SQL_C_FLOAT
    odbcConv_Unknown,  // 17 SQL_C_DOUBLE
    odbcConv_Unknown,  // 18 SQL_C_BINARY
    odbcConv_Unknown,  // 19 SQL_C_TYPE_DATE
    odbcConv_Unknown,  // 20 SQL_C_TYPE_TIME
    odbcConv_Unknown,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 1: host CHAR
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_CHAR_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_CHAR_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_SQLVELK_CHAR_to_C_BIT,  // 3 SQL_C_BIT
    odbcConv_SQLVELK_CHAR_to_C_NUMERIC,  // 4 SQL_C_NUMERIC
    odbcConv_SQLVELK_CHAR_to_C_STINYINT,  // 5 SQL_C_STINYINT
    odbcConv_SQLVELK_CHAR_to_C_UTINYINT,  // 6 SQL_C_UTINYINT
    odbcConv_SQLVELK_CHAR_to_C_STINYINT,  // 7 SQL_C_TINYINT
    odbcConv_SQLVELK_CHAR_to_C_SSHORT,  // 8 SQL_C_SSHORT
    odbcConv_SQLVELK_CHAR_to_C_USHORT,  // 9 SQL_C_USHORT
    odbcConv_SQLVELK_CHAR_to_C_SSHORT,  // 10 SQL_C_SHORT
    odbcConv_SQLVELK_CHAR_to_C_SLONG,  // 11 SQL_C_SLONG
    odbcConv_SQLVELK_CHAR_to_C_ULONG,  // 12 SQL_C_ULONG
    odbcConv_SQLVELK_CHAR_to_C_SLONG,  // 13 SQL_C_LONG
    odbcConv_SQLVELK_CHAR_to_C_SBIGINT,  // 14 SQL_C_SBIGINT
    odbcConv_SQLVELK_CHAR_to_C_UBIGINT,  // 15 SQL_C_UBIGINT
    odbcConv_SQLVELK_CHAR_to_C_FLOAT,  // 16 SQL_C_FLOAT
    odbcConv_SQLVELK_CHAR_to_C_DOUBLE,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_CHAR_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_SQLVELK_CHAR_to_C_TYPE_DATE,  // 19 SQL_C_TYPE_DATE
    odbcConv_SQLVELK_CHAR_to_C_TYPE_TIME,  // 20 SQL_C_TYPE_TIME
    odbcConv_SQLVELK_CHAR_to_C_TYPE_TIMESTAMP,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 2: host VARCHAR
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_CHAR_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_CHAR_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_SQLVELK_CHAR_to_C_BIT,  // 3 SQL_C_BIT
    odbcConv_SQLVELK_CHAR_to_C_NUMERIC,  // 4 SQL_C_NUMERIC
    odbcConv_SQLVELK_CHAR_to_C_STINYINT,  // 5 SQL_C_STINYINT
    odbcConv_SQLVELK_CHAR_to_C_UTINYINT,  // 6 SQL_C_UTINYINT
    odbcConv_SQLVELK_CHAR_to_C_STINYINT,  // 7 SQL_C_TINYINT
    odbcConv_SQLVELK_CHAR_to_C_SSHORT,  // 8 SQL_C_SSHORT
    odbcConv_SQLVELK_CHAR_to_C_USHORT,  // 9 SQL_C_USHORT
    odbcConv_SQLVELK_CHAR_to_C_SSHORT,  // 10 SQL_C_SHORT
    odbcConv_SQLVELK_CHAR_to_C_SLONG,  // 11 SQL_C_SLONG
    odbcConv_SQLVELK_CHAR_to_C_ULONG,  // 12 SQL_C_ULONG
    odbcConv_SQLVELK_CHAR_to_C_SLONG,  // 13 SQL_C_LONG
    odbcConv_SQLVELK_CHAR_to_C_SBIGINT,  // 14 SQL_C_SBIGINT
    odbcConv_SQLVELK_CHAR_to_C_UBIGINT,  // 15 SQL_C_UBIGINT
    odbcConv_SQLVELK_CHAR_to_C_FLOAT,  // 16 SQL_C_FLOAT
    odbcConv_SQLVELK_CHAR_to_C_DOUBLE,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_CHAR_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_SQLVELK_CHAR_to_C_TYPE_DATE,  // 19 SQL_C_TYPE_DATE
    odbcConv_SQLVELK_CHAR_to_C_TYPE_TIME,  // 20 SQL_C_TYPE_TIME
    odbcConv_SQLVELK_CHAR_to_C_TYPE_TIMESTAMP,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 3: host LONG VARCHAR
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_CHAR_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_CHAR_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_SQLVELK_CHAR_to_C_BIT,  // 3 SQL_C_BIT
    odbcConv_SQLVELK_CHAR_to_C_NUMERIC,  // 4 SQL_C_NUMERIC
    odbcConv_SQLVELK_CHAR_to_C_STINYINT,  // 5 SQL_C_STINYINT
    odbcConv_SQLVELK_CHAR_to_C_UTINYINT,  // 6 SQL_C_UTINYINT
    odbcConv_SQLVELK_CHAR_to_C_STINYINT,  // 7 SQL_C_TINYINT
    odbcConv_SQLVELK_CHAR_to_C_SSHORT,  // 8 SQL_C_SSHORT
    odbcConv_SQLVELK_CHAR_to_C_USHORT,  // 9 SQL_C_USHORT
    odbcConv_SQLVELK_CHAR_to_C_SSHORT,  // 10 SQL_C_SHORT
    odbcConv_SQLVELK_CHAR_to_C_SLONG,  // 11 SQL_C_SLONG
    odbcConv_SQLVELK_CHAR_to_C_ULONG,  // 12 SQL_C_ULONG
    odbcConv_SQLVELK_CHAR_to_C_SLONG,  // 13 SQL_C_LONG
    odbcConv_SQLVELK_CHAR_to_C_SBIGINT,  // 14 SQL_C_SBIGINT
    odbcConv_SQLVELK_CHAR_to_C_UBIGINT,  // 15 SQL_C_UBIGINT
    odbcConv_SQLVELK_CHAR_to_C_FLOAT,  // 16 SQL_C_FLOAT
    odbcConv_SQLVELK_CHAR_to_C_DOUBLE,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_CHAR_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_SQLVELK_CHAR_to_C_TYPE_DATE,  // 19 SQL_C_TYPE_DATE
    odbcConv_SQLVELK_CHAR_to_C_TYPE_TIME,  // 20 SQL_C_TYPE_TIME
    odbcConv_SQLVELK_CHAR_to_C_TYPE_TIMESTAMP,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 4: host GRAPHIC
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_GRAPHIC_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_GRAPHIC_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_SQLVELK_GRAPHIC_to_C_BIT,  // 3 SQL_C_BIT
    odbcConv_SQLVELK_GRAPHIC_to_C_NUMERIC,  // 4 SQL_C_NUMERIC
    odbcConv_SQLVELK_GRAPHIC_to_C_STINYINT,  // 5 SQL_C_STINYINT
    odbcConv_SQLVELK_GRAPHIC_to_C_UTINYINT,  // 6 SQL_C_UTINYINT
    odbcConv_SQLVELK_GRAPHIC_to_C_STINYINT,  // 7 SQL_C_TINYINT
    odbcConv_SQLVELK_GRAPHIC_to_C_SSHORT,  // 8 SQL_C_SSHORT
    odbcConv_SQLVELK_GRAPHIC_to_C_USHORT,  // 9 SQL_C_USHORT
    odbcConv_SQLVELK_GRAPHIC_to_C_SSHORT,  // 10 SQL_C_SHORT
    odbcConv_SQLVELK_GRAPHIC_to_C_SLONG,  // 11 SQL_C_SLONG
    odbcConv_SQLVELK_GRAPHIC_to_C_ULONG,  // 12 SQL_C_ULONG
    odbcConv_SQLVELK_GRAPHIC_to_C_SLONG,  // 13 SQL_C_LONG
    odbcConv_SQLVELK_GRAPHIC_to_C_SBIGINT,  // 14 SQL_C_SBIGINT
    odbcConv_SQLVELK_GRAPHIC_to_C_UBIGINT,  // 15 SQL_C_UBIGINT
    odbcConv_SQLVELK_GRAPHIC_to_C_FLOAT,  // 16 SQL_C_FLOAT
    odbcConv_SQLVELK_GRAPHIC_to_C_DOUBLE,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_GRAPHIC_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_SQLVELK_GRAPHIC_to_C_TYPE_DATE,  // 19 SQL_C_TYPE_DATE
    odbcConv_SQLVELK_GRAPHIC_to_C_TYPE_TIME,  // 20 SQL_C_TYPE_TIME
    odbcConv_SQLVELK_GRAPHIC_to_C_TYPE_TIMESTAMP,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 5: host VARGRAPHIC
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_GRAPHIC_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_GRAPHIC_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_SQLVELK_GRAPHIC_to_C_BIT,  // 3 SQL_C_BIT
    odbcConv_SQLVELK_GRAPHIC_to_C_NUMERIC,  // 4 SQL_C_NUMERIC
    odbcConv_SQLVELK_GRAPHIC_to_C_STINYINT,  // 5 SQL_C_STINYINT
    odbcConv_SQLVELK_GRAPHIC_to_C_UTINYINT,  // 6 SQL_C_UTINYINT
    odbcConv_SQLVELK_GRAPHIC_to_C_STINYINT,  // 7 SQL_C_TINYINT
    odbcConv_SQLVELK_GRAPHIC_to_C_SSHORT,  // 8 SQL_C_SSHORT
    odbcConv_SQLVELK_GRAPHIC_to_C_USHORT,  // 9 SQL_C_USHORT
    odbcConv_SQLVELK_GRAPHIC_to_C_SSHORT,  // 10 SQL_C_SHORT
    odbcConv_SQLVELK_GRAPHIC_to_C_SLONG,  // 11 SQL_C_SLONG
    odbcConv_SQLVELK_GRAPHIC_to_C_ULONG,  // 12 SQL_C_ULONG
    odbcConv_SQLVELK_GRAPHIC_to_C_SLONG,  // 13 SQL_C_LONG
    odbcConv_SQLVELK_GRAPHIC_to_C_SBIGINT,  // 14 SQL_C_SBIGINT
    odbcConv_SQLVELK_GRAPHIC_to_C_UBIGINT,  // 15 SQL_C_UBIGINT
    odbcConv_SQLVELK_GRAPHIC_to_C_FLOAT,  // 16 SQL_C_FLOAT
    odbcConv_SQLVELK_GRAPHIC_to_C_DOUBLE,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_GRAPHIC_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_SQLVELK_GRAPHIC_to_C_TYPE_DATE,  // 19 SQL_C_TYPE_DATE
    odbcConv_SQLVELK_GRAPHIC_to_C_TYPE_TIME,  // 20 SQL_C_TYPE_TIME
    odbcConv_SQLVELK_GRAPHIC_to_C_TYPE_TIMESTAMP,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 6: host LONG VARGRAPHIC
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_GRAPHIC_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_GRAPHIC_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_SQLVELK_GRAPHIC_to_C_BIT,  // 3 SQL_C_BIT
    odbcConv_SQLVELK_GRAPHIC_to_C_NUMERIC,  // 4 SQL_C_NUMERIC
    odbcConv_SQLVELK_GRAPHIC_to_C_STINYINT,  // 5 SQL_C_STINYINT
    odbcConv_SQLVELK_GRAPHIC_to_C_UTINYINT,  // 6 SQL_C_UTINYINT
    odbcConv_SQLVELK_GRAPHIC_to_C_STINYINT,  // 7 SQL_C_TINYINT
    odbcConv_SQLVELK_GRAPHIC_to_C_SSHORT,  // 8 SQL_C_SSHORT
    odbcConv_SQLVELK_GRAPHIC_to_C_USHORT,  // 9 SQL_C_USHORT
    odbcConv_SQLVELK_GRAPHIC_to_C_SSHORT,  // 10 SQL_C_SHORT
    odbcConv_SQLVELK_GRAPHIC_to_C_SLONG,  // 11 SQL_C_SLONG
    odbcConv_SQLVELK_GRAPHIC_to_C_ULONG,  // 12 SQL_C_ULONG
    odbcConv_SQLVELK_GRAPHIC_to_C_SLONG,  // 13 SQL_C_LONG
    odbcConv_SQLVELK_GRAPHIC_to_C_SBIGINT,  // 14 SQL_C_SBIGINT
    odbcConv_SQLVELK_GRAPHIC_to_C_UBIGINT,  // 15 SQL_C_UBIGINT
    odbcConv_SQLVELK_GRAPHIC_to_C_FLOAT,  // 16 SQL_C_FLOAT
    odbcConv_SQLVELK_GRAPHIC_to_C_DOUBLE,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_GRAPHIC_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_SQLVELK_GRAPHIC_to_C_TYPE_DATE,  // 19 SQL_C_TYPE_DATE
    odbcConv_SQLVELK_GRAPHIC_to_C_TYPE_TIME,  // 20 SQL_C_TYPE_TIME
    odbcConv_SQLVELK_GRAPHIC_to_C_TYPE_TIMESTAMP,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 7: host SMALLINT
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_SMALLINT_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_SMALLINT_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_SQLVELK_SMALLINT_to_C_BIT,  // 3 SQL_C_BIT
    odbcConv_SQLVELK_SMALLINT_to_C_NUMERIC,  // 4 SQL_C_NUMERIC
    odbcConv_SQLVELK_SMALLINT_to_C_STINYINT,  // 5 SQL_C_STINYINT
    odbcConv_SQLVELK_SMALLINT_to_C_UTINYINT,  // 6 SQL_C_UTINYINT
    odbcConv_SQLVELK_SMALLINT_to_C_STINYINT,  // 7 SQL_C_TINYINT
    odbcConv_Swap2,  // 8 SQL_C_SSHORT
    odbcConv_SQLVELK_SMALLINT_to_C_USHORT,  // 9 SQL_C_USHORT
    odbcConv_Swap2,  // 10 SQL_C_SHORT
    odbcConv_SQLVELK_SMALLINT_to_C_SLONG,  // 11 SQL_C_SLONG
    odbcConv_SQLVELK_SMALLINT_to_C_ULONG,  // 12 SQL_C_ULONG
    odbcConv_SQLVELK_SMALLINT_to_C_SLONG,  // 13 SQL_C_LONG
    odbcConv_SQLVELK_SMALLINT_to_C_SBIGINT,  // 14 SQL_C_SBIGINT
    odbcConv_SQLVELK_SMALLINT_to_C_UBIGINT,  // 15 SQL_C_UBIGINT
    odbcConv_SQLVELK_SMALLINT_to_C_FLOAT,  // 16 SQL_C_FLOAT
    odbcConv_SQLVELK_SMALLINT_to_C_DOUBLE,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_SMALLINT_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_Unsupported,  // 19 SQL_C_TYPE_DATE
    odbcConv_Unsupported,  // 20 SQL_C_TYPE_TIME
    odbcConv_Unsupported,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 8: host SMALLINT with scale
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_BIT,  // 3 SQL_C_BIT
    odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_NUMERIC,  // 4 SQL_C_NUMERIC
    odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_STINYINT,  // 5 SQL_C_STINYINT
    odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_UTINYINT,  // 6 SQL_C_UTINYINT
    odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_STINYINT,  // 7 SQL_C_TINYINT
    odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_SSHORT,  // 8 SQL_C_SSHORT
    odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_USHORT,  // 9 SQL_C_USHORT
    odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_SSHORT,  // 10 SQL_C_SHORT
    odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_SLONG,  // 11 SQL_C_SLONG
    odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_ULONG,  // 12 SQL_C_ULONG
    odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_SLONG,  // 13 SQL_C_LONG
    odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_SBIGINT,  // 14 SQL_C_SBIGINT
    odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_UBIGINT,  // 15 SQL_C_UBIGINT
    odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_FLOAT,  // 16 SQL_C_FLOAT
    odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_DOUBLE,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_Unsupported,  // 19 SQL_C_TYPE_DATE
    odbcConv_Unsupported,  // 20 SQL_C_TYPE_TIME
    odbcConv_Unsupported,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 9: host INTEGER
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_INTEGER_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_INTEGER_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_SQLVELK_INTEGER_to_C_BIT,  // 3 SQL_C_BIT
    odbcConv_SQLVELK_INTEGER_to_C_NUMERIC,  // 4 SQL_C_NUMERIC
    odbcConv_SQLVELK_INTEGER_to_C_STINYINT,  // 5 SQL_C_STINYINT
    odbcConv_SQLVELK_INTEGER_to_C_UTINYINT,  // 6 SQL_C_UTINYINT
    odbcConv_SQLVELK_INTEGER_to_C_STINYINT,  // 7 SQL_C_TINYINT
    odbcConv_SQLVELK_INTEGER_to_C_SSHORT,  // 8 SQL_C_SSHORT
    odbcConv_SQLVELK_INTEGER_to_C_USHORT,  // 9 SQL_C_USHORT
    odbcConv_SQLVELK_INTEGER_to_C_SSHORT,  // 10 SQL_C_SHORT
    odbcConv_Swap4,  // 11 SQL_C_SLONG
    odbcConv_SQLVELK_INTEGER_to_C_ULONG,  // 12 SQL_C_ULONG
    odbcConv_Swap4,  // 13 SQL_C_LONG
    odbcConv_SQLVELK_INTEGER_to_C_SBIGINT,  // 14 SQL_C_SBIGINT
    odbcConv_SQLVELK_INTEGER_to_C_UBIGINT,  // 15 SQL_C_UBIGINT
    odbcConv_SQLVELK_INTEGER_to_C_FLOAT,  // 16 SQL_C_FLOAT
    odbcConv_SQLVELK_INTEGER_to_C_DOUBLE,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_INTEGER_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_Unsupported,  // 19 SQL_C_TYPE_DATE
    odbcConv_Unsupported,  // 20 SQL_C_TYPE_TIME
    odbcConv_Unsupported,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 10: host INTEGER with scale
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_BIT,  // 3 SQL_C_BIT
    odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_NUMERIC,  // 4 SQL_C_NUMERIC
    odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_STINYINT,  // 5 SQL_C_STINYINT
    odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_UTINYINT,  // 6 SQL_C_UTINYINT
    odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_STINYINT,  // 7 SQL_C_TINYINT
    odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_SSHORT,  // 8 SQL_C_SSHORT
    odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_USHORT,  // 9 SQL_C_USHORT
    odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_SSHORT,  // 10 SQL_C_SHORT
    odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_SLONG,  // 11 SQL_C_SLONG
    odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_ULONG,  // 12 SQL_C_ULONG
    odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_SLONG,  // 13 SQL_C_LONG
    odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_SBIGINT,  // 14 SQL_C_SBIGINT
    odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_UBIGINT,  // 15 SQL_C_UBIGINT
    odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_FLOAT,  // 16 SQL_C_FLOAT
    odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_DOUBLE,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_Unsupported,  // 19 SQL_C_TYPE_DATE
    odbcConv_Unsupported,  // 20 SQL_C_TYPE_TIME
    odbcConv_Unsupported,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 11: host BIGINT
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_BIGINT_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_BIGINT_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_SQLVELK_BIGINT_to_C_BIT,  // 3 SQL_C_BIT
    odbcConv_SQLVELK_BIGINT_to_C_NUMERIC,  // 4 SQL_C_NUMERIC
    odbcConv_SQLVELK_BIGINT_to_C_STINYINT,  // 5 SQL_C_STINYINT
    odbcConv_SQLVELK_BIGINT_to_C_UTINYINT,  // 6 SQL_C_UTINYINT
    odbcConv_SQLVELK_BIGINT_to_C_STINYINT,  // 7 SQL_C_TINYINT
    odbcConv_SQLVELK_BIGINT_to_C_SSHORT,  // 8 SQL_C_SSHORT
    odbcConv_SQLVELK_BIGINT_to_C_USHORT,  // 9 SQL_C_USHORT
    odbcConv_SQLVELK_BIGINT_to_C_SSHORT,  // 10 SQL_C_SHORT
    odbcConv_SQLVELK_BIGINT_to_C_SLONG,  // 11 SQL_C_SLONG
    odbcConv_SQLVELK_BIGINT_to_C_ULONG,  // 12 SQL_C_ULONG
    odbcConv_SQLVELK_BIGINT_to_C_SLONG,  // 13 SQL_C_LONG
    odbcConv_Swap8,  // 14 SQL_C_SBIGINT
    odbcConv_SQLVELK_BIGINT_to_C_UBIGINT,  // 15 SQL_C_UBIGINT
    odbcConv_SQLVELK_BIGINT_to_C_FLOAT,  // 16 SQL_C_FLOAT
    odbcConv_SQLVELK_BIGINT_to_C_DOUBLE,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_BIGINT_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_Unsupported,  // 19 SQL_C_TYPE_DATE
    odbcConv_Unsupported,  // 20 SQL_C_TYPE_TIME
    odbcConv_Unsupported,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 12: host packed decimal
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_PACKED_DEC_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_PACKED_DEC_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_SQLVELK_PACKED_DEC_to_C_BIT,  // 3 SQL_C_BIT
    odbcConv_SQLVELK_PACKED_DEC_to_C_NUMERIC,  // 4 SQL_C_NUMERIC
    odbcConv_SQLVELK_PACKED_DEC_to_C_STINYINT,  // 5 SQL_C_STINYINT
    odbcConv_SQLVELK_PACKED_DEC_to_C_UTINYINT,  // 6 SQL_C_UTINYINT
    odbcConv_SQLVELK_PACKED_DEC_to_C_STINYINT,  // 7 SQL_C_TINYINT
    odbcConv_SQLVELK_PACKED_DEC_to_C_SSHORT,  // 8 SQL_C_SSHORT
    odbcConv_SQLVELK_PACKED_DEC_to_C_USHORT,  // 9 SQL_C_USHORT
    odbcConv_SQLVELK_PACKED_DEC_to_C_SSHORT,  // 10 SQL_C_SHORT
    odbcConv_SQLVELK_PACKED_DEC_to_C_SLONG,  // 11 SQL_C_SLONG
    odbcConv_SQLVELK_PACKED_DEC_to_C_ULONG,  // 12 SQL_C_ULONG
    odbcConv_SQLVELK_PACKED_DEC_to_C_SLONG,  // 13 SQL_C_LONG
    odbcConv_SQLVELK_PACKED_DEC_to_C_SBIGINT,  // 14 SQL_C_SBIGINT
    odbcConv_SQLVELK_PACKED_DEC_to_C_UBIGINT,  // 15 SQL_C_UBIGINT
    odbcConv_SQLVELK_PACKED_DEC_to_C_FLOAT,  // 16 SQL_C_FLOAT
    odbcConv_SQLVELK_PACKED_DEC_to_C_DOUBLE,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_PACKED_DEC_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_Unsupported,  // 19 SQL_C_TYPE_DATE
    odbcConv_Unsupported,  // 20 SQL_C_TYPE_TIME
    odbcConv_Unsupported,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 13: host zoned decimal
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_ZONED_DEC_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_ZONED_DEC_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_SQLVELK_ZONED_DEC_to_C_BIT,  // 3 SQL_C_BIT
    odbcConv_SQLVELK_ZONED_DEC_to_C_NUMERIC,  // 4 SQL_C_NUMERIC
    odbcConv_SQLVELK_ZONED_DEC_to_C_STINYINT,  // 5 SQL_C_STINYINT
    odbcConv_SQLVELK_ZONED_DEC_to_C_UTINYINT,  // 6 SQL_C_UTINYINT
    odbcConv_SQLVELK_ZONED_DEC_to_C_STINYINT,  // 7 SQL_C_TINYINT
    odbcConv_SQLVELK_ZONED_DEC_to_C_SSHORT,  // 8 SQL_C_SSHORT
    odbcConv_SQLVELK_ZONED_DEC_to_C_USHORT,  // 9 SQL_C_USHORT
    odbcConv_SQLVELK_ZONED_DEC_to_C_SSHORT,  // 10 SQL_C_SHORT
    odbcConv_SQLVELK_ZONED_DEC_to_C_SLONG,  // 11 SQL_C_SLONG
    odbcConv_SQLVELK_ZONED_DEC_to_C_ULONG,  // 12 SQL_C_ULONG
    odbcConv_SQLVELK_ZONED_DEC_to_C_SLONG,  // 13 SQL_C_LONG
    odbcConv_SQLVELK_ZONED_DEC_to_C_SBIGINT,  // 14 SQL_C_SBIGINT
    odbcConv_SQLVELK_ZONED_DEC_to_C_UBIGINT,  // 15 SQL_C_UBIGINT
    odbcConv_SQLVELK_ZONED_DEC_to_C_FLOAT,  // 16 SQL_C_FLOAT
    odbcConv_SQLVELK_ZONED_DEC_to_C_DOUBLE,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_ZONED_DEC_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_Unsupported,  // 19 SQL_C_TYPE_DATE
    odbcConv_Unsupported,  // 20 SQL_C_TYPE_TIME
    odbcConv_Unsupported,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 14: host FLOAT
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_FLOAT_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_FLOAT_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_SQLVELK_FLOAT_to_C_BIT,  // 3 SQL_C_BIT
    odbcConv_SQLVELK_FLOAT_to_C_NUMERIC,  // 4 SQL_C_NUMERIC
    odbcConv_SQLVELK_FLOAT_to_C_STINYINT,  // 5 SQL_C_STINYINT
    odbcConv_SQLVELK_FLOAT_to_C_UTINYINT,  // 6 SQL_C_UTINYINT
    odbcConv_SQLVELK_FLOAT_to_C_STINYINT,  // 7 SQL_C_TINYINT
    odbcConv_SQLVELK_FLOAT_to_C_SSHORT,  // 8 SQL_C_SSHORT
    odbcConv_SQLVELK_FLOAT_to_C_USHORT,  // 9 SQL_C_USHORT
    odbcConv_SQLVELK_FLOAT_to_C_SSHORT,  // 10 SQL_C_SHORT
    odbcConv_SQLVELK_FLOAT_to_C_SLONG,  // 11 SQL_C_SLONG
    odbcConv_SQLVELK_FLOAT_to_C_ULONG,  // 12 SQL_C_ULONG
    odbcConv_SQLVELK_FLOAT_to_C_SLONG,  // 13 SQL_C_LONG
    odbcConv_SQLVELK_FLOAT_to_C_SBIGINT,  // 14 SQL_C_SBIGINT
    odbcConv_SQLVELK_FLOAT_to_C_UBIGINT,  // 15 SQL_C_UBIGINT
    odbcConv_SQLVELK_FLOAT_to_C_FLOAT,  // 16 SQL_C_FLOAT
    odbcConv_SQLVELK_FLOAT_to_C_DOUBLE,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_FLOAT_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_Unsupported,  // 19 SQL_C_TYPE_DATE
    odbcConv_Unsupported,  // 20 SQL_C_TYPE_TIME
    odbcConv_Unsupported,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 15: host BLOB
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_BLOB_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_BLOB_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_Unsupported,  // 3 SQL_C_BIT
    odbcConv_Unsupported,  // 4 SQL_C_NUMERIC
    odbcConv_Unsupported,  // 5 SQL_C_STINYINT
    odbcConv_Unsupported,  // 6 SQL_C_UTINYINT
    odbcConv_Unsupported,  // 7 SQL_C_TINYINT
    odbcConv_Unsupported,  // 8 SQL_C_SSHORT
    odbcConv_Unsupported,  // 9 SQL_C_USHORT
    odbcConv_Unsupported,  // 10 SQL_C_SHORT
    odbcConv_Unsupported,  // 11 SQL_C_SLONG
    odbcConv_Unsupported,  // 12 SQL_C_ULONG
    odbcConv_Unsupported,  // 13 SQL_C_LONG
    odbcConv_Unsupported,  // 14 SQL_C_SBIGINT
    odbcConv_Unsupported,  // 15 SQL_C_UBIGINT
    odbcConv_Unsupported,  // 16 SQL_C_FLOAT
    odbcConv_Unsupported,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_BLOB_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_Unsupported,  // 19 SQL_C_TYPE_DATE
    odbcConv_Unsupported,  // 20 SQL_C_TYPE_TIME
    odbcConv_Unsupported,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 16: host BLOB locator
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_BLOB_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_BLOB_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_Unsupported,  // 3 SQL_C_BIT
    odbcConv_Unsupported,  // 4 SQL_C_NUMERIC
    odbcConv_Unsupported,  // 5 SQL_C_STINYINT
    odbcConv_Unsupported,  // 6 SQL_C_UTINYINT
    odbcConv_Unsupported,  // 7 SQL_C_TINYINT
    odbcConv_Unsupported,  // 8 SQL_C_SSHORT
    odbcConv_Unsupported,  // 9 SQL_C_USHORT
    odbcConv_Unsupported,  // 10 SQL_C_SHORT
    odbcConv_Unsupported,  // 11 SQL_C_SLONG
    odbcConv_Unsupported,  // 12 SQL_C_ULONG
    odbcConv_Unsupported,  // 13 SQL_C_LONG
    odbcConv_Unsupported,  // 14 SQL_C_SBIGINT
    odbcConv_Unsupported,  // 15 SQL_C_UBIGINT
    odbcConv_Unsupported,  // 16 SQL_C_FLOAT
    odbcConv_Unsupported,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_BLOB_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_Unsupported,  // 19 SQL_C_TYPE_DATE
    odbcConv_Unsupported,  // 20 SQL_C_TYPE_TIME
    odbcConv_Unsupported,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 17: host CLOB
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_CHAR_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_CHAR_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_SQLVELK_CHAR_to_C_BIT,  // 3 SQL_C_BIT
    odbcConv_SQLVELK_CHAR_to_C_NUMERIC,  // 4 SQL_C_NUMERIC
    odbcConv_SQLVELK_CHAR_to_C_STINYINT,  // 5 SQL_C_STINYINT
    odbcConv_SQLVELK_CHAR_to_C_UTINYINT,  // 6 SQL_C_UTINYINT
    odbcConv_SQLVELK_CHAR_to_C_STINYINT,  // 7 SQL_C_TINYINT
    odbcConv_SQLVELK_CHAR_to_C_SSHORT,  // 8 SQL_C_SSHORT
    odbcConv_SQLVELK_CHAR_to_C_USHORT,  // 9 SQL_C_USHORT
    odbcConv_SQLVELK_CHAR_to_C_SSHORT,  // 10 SQL_C_SHORT
    odbcConv_SQLVELK_CHAR_to_C_SLONG,  // 11 SQL_C_SLONG
    odbcConv_SQLVELK_CHAR_to_C_ULONG,  // 12 SQL_C_ULONG
    odbcConv_SQLVELK_CHAR_to_C_SLONG,  // 13 SQL_C_LONG
    odbcConv_SQLVELK_CHAR_to_C_SBIGINT,  // 14 SQL_C_SBIGINT
    odbcConv_SQLVELK_CHAR_to_C_UBIGINT,  // 15 SQL_C_UBIGINT
    odbcConv_SQLVELK_CHAR_to_C_FLOAT,  // 16 SQL_C_FLOAT
    odbcConv_SQLVELK_CHAR_to_C_DOUBLE,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_CHAR_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_SQLVELK_CHAR_to_C_TYPE_DATE,  // 19 SQL_C_TYPE_DATE
    odbcConv_SQLVELK_CHAR_to_C_TYPE_TIME,  // 20 SQL_C_TYPE_TIME
    odbcConv_SQLVELK_CHAR_to_C_TYPE_TIMESTAMP,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 18: host CLOB locator
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_CHAR_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_CHAR_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_SQLVELK_CHAR_to_C_BIT,  // 3 SQL_C_BIT
    odbcConv_SQLVELK_CHAR_to_C_NUMERIC,  // 4 SQL_C_NUMERIC
    odbcConv_SQLVELK_CHAR_to_C_STINYINT,  // 5 SQL_C_STINYINT
    odbcConv_SQLVELK_CHAR_to_C_UTINYINT,  // 6 SQL_C_UTINYINT
    odbcConv_SQLVELK_CHAR_to_C_STINYINT,  // 7 SQL_C_TINYINT
    odbcConv_SQLVELK_CHAR_to_C_SSHORT,  // 8 SQL_C_SSHORT
    odbcConv_SQLVELK_CHAR_to_C_USHORT,  // 9 SQL_C_USHORT
    odbcConv_SQLVELK_CHAR_to_C_SSHORT,  // 10 SQL_C_SHORT
    odbcConv_SQLVELK_CHAR_to_C_SLONG,  // 11 SQL_C_SLONG
    odbcConv_SQLVELK_CHAR_to_C_ULONG,  // 12 SQL_C_ULONG
    odbcConv_SQLVELK_CHAR_to_C_SLONG,  // 13 SQL_C_LONG
    odbcConv_SQLVELK_CHAR_to_C_SBIGINT,  // 14 SQL_C_SBIGINT
    odbcConv_SQLVELK_CHAR_to_C_UBIGINT,  // 15 SQL_C_UBIGINT
    odbcConv_SQLVELK_CHAR_to_C_FLOAT,  // 16 SQL_C_FLOAT
    odbcConv_SQLVELK_CHAR_to_C_DOUBLE,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_CHAR_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_SQLVELK_CHAR_to_C_TYPE_DATE,  // 19 SQL_C_TYPE_DATE
    odbcConv_SQLVELK_CHAR_to_C_TYPE_TIME,  // 20 SQL_C_TYPE_TIME
    odbcConv_SQLVELK_CHAR_to_C_TYPE_TIMESTAMP,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 19: host DBCLOB
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_GRAPHIC_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_GRAPHIC_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_SQLVELK_GRAPHIC_to_C_BIT,  // 3 SQL_C_BIT
    odbcConv_SQLVELK_GRAPHIC_to_C_NUMERIC,  // 4 SQL_C_NUMERIC
    odbcConv_SQLVELK_GRAPHIC_to_C_STINYINT,  // 5 SQL_C_STINYINT
    odbcConv_SQLVELK_GRAPHIC_to_C_UTINYINT,  // 6 SQL_C_UTINYINT
    odbcConv_SQLVELK_GRAPHIC_to_C_STINYINT,  // 7 SQL_C_TINYINT
    odbcConv_SQLVELK_GRAPHIC_to_C_SSHORT,  // 8 SQL_C_SSHORT
    odbcConv_SQLVELK_GRAPHIC_to_C_USHORT,  // 9 SQL_C_USHORT
    odbcConv_SQLVELK_GRAPHIC_to_C_SSHORT,  // 10 SQL_C_SHORT
    odbcConv_SQLVELK_GRAPHIC_to_C_SLONG,  // 11 SQL_C_SLONG
    odbcConv_SQLVELK_GRAPHIC_to_C_ULONG,  // 12 SQL_C_ULONG
    odbcConv_SQLVELK_GRAPHIC_to_C_SLONG,  // 13 SQL_C_LONG
    odbcConv_SQLVELK_GRAPHIC_to_C_SBIGINT,  // 14 SQL_C_SBIGINT
    odbcConv_SQLVELK_GRAPHIC_to_C_UBIGINT,  // 15 SQL_C_UBIGINT
    odbcConv_SQLVELK_GRAPHIC_to_C_FLOAT,  // 16 SQL_C_FLOAT
    odbcConv_SQLVELK_GRAPHIC_to_C_DOUBLE,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_GRAPHIC_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_SQLVELK_GRAPHIC_to_C_TYPE_DATE,  // 19 SQL_C_TYPE_DATE
    odbcConv_SQLVELK_GRAPHIC_to_C_TYPE_TIME,  // 20 SQL_C_TYPE_TIME
    odbcConv_SQLVELK_GRAPHIC_to_C_TYPE_TIMESTAMP,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 20: host DBCLOB locator
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_GRAPHIC_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_GRAPHIC_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_SQLVELK_GRAPHIC_to_C_BIT,  // 3 SQL_C_BIT
    odbcConv_SQLVELK_GRAPHIC_to_C_NUMERIC,  // 4 SQL_C_NUMERIC
    odbcConv_SQLVELK_GRAPHIC_to_C_STINYINT,  // 5 SQL_C_STINYINT
    odbcConv_SQLVELK_GRAPHIC_to_C_UTINYINT,  // 6 SQL_C_UTINYINT
    odbcConv_SQLVELK_GRAPHIC_to_C_STINYINT,  // 7 SQL_C_TINYINT
    odbcConv_SQLVELK_GRAPHIC_to_C_SSHORT,  // 8 SQL_C_SSHORT
    odbcConv_SQLVELK_GRAPHIC_to_C_USHORT,  // 9 SQL_C_USHORT
    odbcConv_SQLVELK_GRAPHIC_to_C_SSHORT,  // 10 SQL_C_SHORT
    odbcConv_SQLVELK_GRAPHIC_to_C_SLONG,  // 11 SQL_C_SLONG
    odbcConv_SQLVELK_GRAPHIC_to_C_ULONG,  // 12 SQL_C_ULONG
    odbcConv_SQLVELK_GRAPHIC_to_C_SLONG,  // 13 SQL_C_LONG
    odbcConv_SQLVELK_GRAPHIC_to_C_SBIGINT,  // 14 SQL_C_SBIGINT
    odbcConv_SQLVELK_GRAPHIC_to_C_UBIGINT,  // 15 SQL_C_UBIGINT
    odbcConv_SQLVELK_GRAPHIC_to_C_FLOAT,  // 16 SQL_C_FLOAT
    odbcConv_SQLVELK_GRAPHIC_to_C_DOUBLE,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_GRAPHIC_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_SQLVELK_GRAPHIC_to_C_TYPE_DATE,  // 19 SQL_C_TYPE_DATE
    odbcConv_SQLVELK_GRAPHIC_to_C_TYPE_TIME,  // 20 SQL_C_TYPE_TIME
    odbcConv_SQLVELK_GRAPHIC_to_C_TYPE_TIMESTAMP,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 21: host DATE
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_DATE_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_DATE_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_Unsupported,  // 3 SQL_C_BIT
    odbcConv_Unsupported,  // 4 SQL_C_NUMERIC
    odbcConv_Unsupported,  // 5 SQL_C_STINYINT
    odbcConv_Unsupported,  // 6 SQL_C_UTINYINT
    odbcConv_Unsupported,  // 7 SQL_C_TINYINT
    odbcConv_Unsupported,  // 8 SQL_C_SSHORT
    odbcConv_Unsupported,  // 9 SQL_C_USHORT
    odbcConv_Unsupported,  // 10 SQL_C_SHORT
    odbcConv_Unsupported,  // 11 SQL_C_SLONG
    odbcConv_Unsupported,  // 12 SQL_C_ULONG
    odbcConv_Unsupported,  // 13 SQL_C_LONG
    odbcConv_Unsupported,  // 14 SQL_C_SBIGINT
    odbcConv_Unsupported,  // 15 SQL_C_UBIGINT
    odbcConv_Unsupported,  // 16 SQL_C_FLOAT
    odbcConv_Unsupported,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_DATE_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_SQLVELK_DATE_to_C_TYPE_DATE,  // 19 SQL_C_TYPE_DATE
    odbcConv_Unsupported,  // 20 SQL_C_TYPE_TIME
    odbcConv_SQLVELK_DATE_to_C_TYPE_TIMESTAMP,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 22: host TIME
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_TIME_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_TIME_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_Unsupported,  // 3 SQL_C_BIT
    odbcConv_Unsupported,  // 4 SQL_C_NUMERIC
    odbcConv_Unsupported,  // 5 SQL_C_STINYINT
    odbcConv_Unsupported,  // 6 SQL_C_UTINYINT
    odbcConv_Unsupported,  // 7 SQL_C_TINYINT
    odbcConv_Unsupported,  // 8 SQL_C_SSHORT
    odbcConv_Unsupported,  // 9 SQL_C_USHORT
    odbcConv_Unsupported,  // 10 SQL_C_SHORT
    odbcConv_Unsupported,  // 11 SQL_C_SLONG
    odbcConv_Unsupported,  // 12 SQL_C_ULONG
    odbcConv_Unsupported,  // 13 SQL_C_LONG
    odbcConv_Unsupported,  // 14 SQL_C_SBIGINT
    odbcConv_Unsupported,  // 15 SQL_C_UBIGINT
    odbcConv_Unsupported,  // 16 SQL_C_FLOAT
    odbcConv_Unsupported,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_TIME_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_Unsupported,  // 19 SQL_C_TYPE_DATE
    odbcConv_SQLVELK_TIME_to_C_TYPE_TIME,  // 20 SQL_C_TYPE_TIME
    odbcConv_SQLVELK_TIME_to_C_TYPE_TIMESTAMP,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 23: host TIMESTAMP
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_TIMESTAMP_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_TIMESTAMP_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_Unsupported,  // 3 SQL_C_BIT
    odbcConv_Unsupported,  // 4 SQL_C_NUMERIC
    odbcConv_Unsupported,  // 5 SQL_C_STINYINT
    odbcConv_Unsupported,  // 6 SQL_C_UTINYINT
    odbcConv_Unsupported,  // 7 SQL_C_TINYINT
    odbcConv_Unsupported,  // 8 SQL_C_SSHORT
    odbcConv_Unsupported,  // 9 SQL_C_USHORT
    odbcConv_Unsupported,  // 10 SQL_C_SHORT
    odbcConv_Unsupported,  // 11 SQL_C_SLONG
    odbcConv_Unsupported,  // 12 SQL_C_ULONG
    odbcConv_Unsupported,  // 13 SQL_C_LONG
    odbcConv_Unsupported,  // 14 SQL_C_SBIGINT
    odbcConv_Unsupported,  // 15 SQL_C_UBIGINT
    odbcConv_Unsupported,  // 16 SQL_C_FLOAT
    odbcConv_Unsupported,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_TIMESTAMP_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_SQLVELK_TIMESTAMP_to_C_TYPE_DATE,  // 19 SQL_C_TYPE_DATE
    odbcConv_SQLVELK_TIMESTAMP_to_C_TYPE_TIME,  // 20 SQL_C_TYPE_TIME
    odbcConv_SQLVELK_TIMESTAMP_to_C_TYPE_TIMESTAMP,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 24: host DATALINK
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_CHAR_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_CHAR_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_SQLVELK_CHAR_to_C_BIT,  // 3 SQL_C_BIT
    odbcConv_SQLVELK_CHAR_to_C_NUMERIC,  // 4 SQL_C_NUMERIC
    odbcConv_SQLVELK_CHAR_to_C_STINYINT,  // 5 SQL_C_STINYINT
    odbcConv_SQLVELK_CHAR_to_C_UTINYINT,  // 6 SQL_C_UTINYINT
    odbcConv_SQLVELK_CHAR_to_C_STINYINT,  // 7 SQL_C_TINYINT
    odbcConv_SQLVELK_CHAR_to_C_SSHORT,  // 8 SQL_C_SSHORT
    odbcConv_SQLVELK_CHAR_to_C_USHORT,  // 9 SQL_C_USHORT
    odbcConv_SQLVELK_CHAR_to_C_SSHORT,  // 10 SQL_C_SHORT
    odbcConv_SQLVELK_CHAR_to_C_SLONG,  // 11 SQL_C_SLONG
    odbcConv_SQLVELK_CHAR_to_C_ULONG,  // 12 SQL_C_ULONG
    odbcConv_SQLVELK_CHAR_to_C_SLONG,  // 13 SQL_C_LONG
    odbcConv_SQLVELK_CHAR_to_C_SBIGINT,  // 14 SQL_C_SBIGINT
    odbcConv_SQLVELK_CHAR_to_C_UBIGINT,  // 15 SQL_C_UBIGINT
    odbcConv_SQLVELK_CHAR_to_C_FLOAT,  // 16 SQL_C_FLOAT
    odbcConv_SQLVELK_CHAR_to_C_DOUBLE,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_CHAR_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_SQLVELK_CHAR_to_C_TYPE_DATE,  // 19 SQL_C_TYPE_DATE
    odbcConv_SQLVELK_CHAR_to_C_TYPE_TIME,  // 20 SQL_C_TYPE_TIME
    odbcConv_SQLVELK_CHAR_to_C_TYPE_TIMESTAMP,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 25: host ROWID
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_CHAR_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_CHAR_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_SQLVELK_CHAR_to_C_BIT,  // 3 SQL_C_BIT
    odbcConv_SQLVELK_CHAR_to_C_NUMERIC,  // 4 SQL_C_NUMERIC
    odbcConv_SQLVELK_CHAR_to_C_STINYINT,  // 5 SQL_C_STINYINT
    odbcConv_SQLVELK_CHAR_to_C_UTINYINT,  // 6 SQL_C_UTINYINT
    odbcConv_SQLVELK_CHAR_to_C_STINYINT,  // 7 SQL_C_TINYINT
    odbcConv_SQLVELK_CHAR_to_C_SSHORT,  // 8 SQL_C_SSHORT
    odbcConv_SQLVELK_CHAR_to_C_USHORT,  // 9 SQL_C_USHORT
    odbcConv_SQLVELK_CHAR_to_C_SSHORT,  // 10 SQL_C_SHORT
    odbcConv_SQLVELK_CHAR_to_C_SLONG,  // 11 SQL_C_SLONG
    odbcConv_SQLVELK_CHAR_to_C_ULONG,  // 12 SQL_C_ULONG
    odbcConv_SQLVELK_CHAR_to_C_SLONG,  // 13 SQL_C_LONG
    odbcConv_SQLVELK_CHAR_to_C_SBIGINT,  // 14 SQL_C_SBIGINT
    odbcConv_SQLVELK_CHAR_to_C_UBIGINT,  // 15 SQL_C_UBIGINT
    odbcConv_SQLVELK_CHAR_to_C_FLOAT,  // 16 SQL_C_FLOAT
    odbcConv_SQLVELK_CHAR_to_C_DOUBLE,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_CHAR_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_SQLVELK_CHAR_to_C_TYPE_DATE,  // 19 SQL_C_TYPE_DATE
    odbcConv_SQLVELK_CHAR_to_C_TYPE_TIME,  // 20 SQL_C_TYPE_TIME
    odbcConv_SQLVELK_CHAR_to_C_TYPE_TIMESTAMP,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 26: host BINARY
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_CHAR_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_CHAR_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_SQLVELK_CHAR_to_C_BIT,  // 3 SQL_C_BIT
    odbcConv_SQLVELK_CHAR_to_C_NUMERIC,  // 4 SQL_C_NUMERIC
    odbcConv_SQLVELK_CHAR_to_C_STINYINT,  // 5 SQL_C_STINYINT
    odbcConv_SQLVELK_CHAR_to_C_UTINYINT,  // 6 SQL_C_UTINYINT
    odbcConv_SQLVELK_CHAR_to_C_STINYINT,  // 7 SQL_C_TINYINT
    odbcConv_SQLVELK_CHAR_to_C_SSHORT,  // 8 SQL_C_SSHORT
    odbcConv_SQLVELK_CHAR_to_C_USHORT,  // 9 SQL_C_USHORT
    odbcConv_SQLVELK_CHAR_to_C_SSHORT,  // 10 SQL_C_SHORT
    odbcConv_SQLVELK_CHAR_to_C_SLONG,  // 11 SQL_C_SLONG
    odbcConv_SQLVELK_CHAR_to_C_ULONG,  // 12 SQL_C_ULONG
    odbcConv_SQLVELK_CHAR_to_C_SLONG,  // 13 SQL_C_LONG
    odbcConv_SQLVELK_CHAR_to_C_SBIGINT,  // 14 SQL_C_SBIGINT
    odbcConv_SQLVELK_CHAR_to_C_UBIGINT,  // 15 SQL_C_UBIGINT
    odbcConv_SQLVELK_CHAR_to_C_FLOAT,  // 16 SQL_C_FLOAT
    odbcConv_SQLVELK_CHAR_to_C_DOUBLE,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_CHAR_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_SQLVELK_CHAR_to_C_TYPE_DATE,  // 19 SQL_C_TYPE_DATE
    odbcConv_SQLVELK_CHAR_to_C_TYPE_TIME,  // 20 SQL_C_TYPE_TIME
    odbcConv_SQLVELK_CHAR_to_C_TYPE_TIMESTAMP,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 27: host VARBINARY
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_CHAR_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_CHAR_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_SQLVELK_CHAR_to_C_BIT,  // 3 SQL_C_BIT
    odbcConv_SQLVELK_CHAR_to_C_NUMERIC,  // 4 SQL_C_NUMERIC
    odbcConv_SQLVELK_CHAR_to_C_STINYINT,  // 5 SQL_C_STINYINT
    odbcConv_SQLVELK_CHAR_to_C_UTINYINT,  // 6 SQL_C_UTINYINT
    odbcConv_SQLVELK_CHAR_to_C_STINYINT,  // 7 SQL_C_TINYINT
    odbcConv_SQLVELK_CHAR_to_C_SSHORT,  // 8 SQL_C_SSHORT
    odbcConv_SQLVELK_CHAR_to_C_USHORT,  // 9 SQL_C_USHORT
    odbcConv_SQLVELK_CHAR_to_C_SSHORT,  // 10 SQL_C_SHORT
    odbcConv_SQLVELK_CHAR_to_C_SLONG,  // 11 SQL_C_SLONG
    odbcConv_SQLVELK_CHAR_to_C_ULONG,  // 12 SQL_C_ULONG
    odbcConv_SQLVELK_CHAR_to_C_SLONG,  // 13 SQL_C_LONG
    odbcConv_SQLVELK_CHAR_to_C_SBIGINT,  // 14 SQL_C_SBIGINT
    odbcConv_SQLVELK_CHAR_to_C_UBIGINT,  // 15 SQL_C_UBIGINT
    odbcConv_SQLVELK_CHAR_to_C_FLOAT,  // 16 SQL_C_FLOAT
    odbcConv_SQLVELK_CHAR_to_C_DOUBLE,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_CHAR_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_SQLVELK_CHAR_to_C_TYPE_DATE,  // 19 SQL_C_TYPE_DATE
    odbcConv_SQLVELK_CHAR_to_C_TYPE_TIME,  // 20 SQL_C_TYPE_TIME
    odbcConv_SQLVELK_CHAR_to_C_TYPE_TIMESTAMP,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 28: host graphic text behind a byte count
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_VARGRAPHIC_FAKE_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_VARGRAPHIC_FAKE_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_Unsupported,  // 3 SQL_C_BIT
    odbcConv_Unsupported,  // 4 SQL_C_NUMERIC
    odbcConv_Unsupported,  // 5 SQL_C_STINYINT
    odbcConv_Unsupported,  // 6 SQL_C_UTINYINT
    odbcConv_Unsupported,  // 7 SQL_C_TINYINT
    odbcConv_Unsupported,  // 8 SQL_C_SSHORT
    odbcConv_Unsupported,  // 9 SQL_C_USHORT
    odbcConv_Unsupported,  // 10 SQL_C_SHORT
    odbcConv_Unsupported,  // 11 SQL_C_SLONG
    odbcConv_Unsupported,  // 12 SQL_C_ULONG
    odbcConv_Unsupported,  // 13 SQL_C_LONG
    odbcConv_Unsupported,  // 14 SQL_C_SBIGINT
    odbcConv_Unsupported,  // 15 SQL_C_UBIGINT
    odbcConv_Unsupported,  // 16 SQL_C_FLOAT
    odbcConv_Unsupported,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_VARGRAPHIC_FAKE_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_Unsupported,  // 19 SQL_C_TYPE_DATE
    odbcConv_Unsupported,  // 20 SQL_C_TYPE_TIME
    odbcConv_Unsupported,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 29: host DECFLOAT
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_DECFLOAT_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_DECFLOAT_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_SQLVELK_DECFLOAT_to_C_BIT,  // 3 SQL_C_BIT
    odbcConv_SQLVELK_DECFLOAT_to_C_NUMERIC,  // 4 SQL_C_NUMERIC
    odbcConv_SQLVELK_DECFLOAT_to_C_STINYINT,  // 5 SQL_C_STINYINT
    odbcConv_SQLVELK_DECFLOAT_to_C_UTINYINT,  // 6 SQL_C_UTINYINT
    odbcConv_SQLVELK_DECFLOAT_to_C_STINYINT,  // 7 SQL_C_TINYINT
    odbcConv_SQLVELK_DECFLOAT_to_C_SSHORT,  // 8 SQL_C_SSHORT
    odbcConv_SQLVELK_DECFLOAT_to_C_USHORT,  // 9 SQL_C_USHORT
    odbcConv_SQLVELK_DECFLOAT_to_C_SSHORT,  // 10 SQL_C_SHORT
    odbcConv_SQLVELK_DECFLOAT_to_C_SLONG,  // 11 SQL_C_SLONG
    odbcConv_SQLVELK_DECFLOAT_to_C_ULONG,  // 12 SQL_C_ULONG
    odbcConv_SQLVELK_DECFLOAT_to_C_SLONG,  // 13 SQL_C_LONG
    odbcConv_SQLVELK_DECFLOAT_to_C_SBIGINT,  // 14 SQL_C_SBIGINT
    odbcConv_SQLVELK_DECFLOAT_to_C_UBIGINT,  // 15 SQL_C_UBIGINT
    odbcConv_SQLVELK_DECFLOAT_to_C_FLOAT,  // 16 SQL_C_FLOAT
    odbcConv_SQLVELK_DECFLOAT_to_C_DOUBLE,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_DECFLOAT_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_Unsupported,  // 19 SQL_C_TYPE_DATE
    odbcConv_Unsupported,  // 20 SQL_C_TYPE_TIME
    odbcConv_Unsupported,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 30: host XML
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_XML_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_XML_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_Unsupported,  // 3 SQL_C_BIT
    odbcConv_Unsupported,  // 4 SQL_C_NUMERIC
    odbcConv_Unsupported,  // 5 SQL_C_STINYINT
    odbcConv_Unsupported,  // 6 SQL_C_UTINYINT
    odbcConv_Unsupported,  // 7 SQL_C_TINYINT
    odbcConv_Unsupported,  // 8 SQL_C_SSHORT
    odbcConv_Unsupported,  // 9 SQL_C_USHORT
    odbcConv_Unsupported,  // 10 SQL_C_SHORT
    odbcConv_Unsupported,  // 11 SQL_C_SLONG
    odbcConv_Unsupported,  // 12 SQL_C_ULONG
    odbcConv_Unsupported,  // 13 SQL_C_LONG
    odbcConv_Unsupported,  // 14 SQL_C_SBIGINT
    odbcConv_Unsupported,  // 15 SQL_C_UBIGINT
    odbcConv_Unsupported,  // 16 SQL_C_FLOAT
    odbcConv_Unsupported,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_CHAR_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_Unsupported,  // 19 SQL_C_TYPE_DATE
    odbcConv_Unsupported,  // 20 SQL_C_TYPE_TIME
    odbcConv_Unsupported,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 31: host XML (2452)
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_XML_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_XML_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_Unsupported,  // 3 SQL_C_BIT
    odbcConv_Unsupported,  // 4 SQL_C_NUMERIC
    odbcConv_Unsupported,  // 5 SQL_C_STINYINT
    odbcConv_Unsupported,  // 6 SQL_C_UTINYINT
    odbcConv_Unsupported,  // 7 SQL_C_TINYINT
    odbcConv_Unsupported,  // 8 SQL_C_SSHORT
    odbcConv_Unsupported,  // 9 SQL_C_USHORT
    odbcConv_Unsupported,  // 10 SQL_C_SHORT
    odbcConv_Unsupported,  // 11 SQL_C_SLONG
    odbcConv_Unsupported,  // 12 SQL_C_ULONG
    odbcConv_Unsupported,  // 13 SQL_C_LONG
    odbcConv_Unsupported,  // 14 SQL_C_SBIGINT
    odbcConv_Unsupported,  // 15 SQL_C_UBIGINT
    odbcConv_Unsupported,  // 16 SQL_C_FLOAT
    odbcConv_Unsupported,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_CHAR_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_Unsupported,  // 19 SQL_C_TYPE_DATE
    odbcConv_Unsupported,  // 20 SQL_C_TYPE_TIME
    odbcConv_Unsupported,  // 21 SQL_C_TYPE_TIMESTAMP
    // row 32: host BOOLEAN
    odbcConv_UnknownCType,  // 0 unknown C type
    odbcConv_SQLVELK_BOOLEAN_to_C_CHAR,  // 1 SQL_C_CHAR
    odbcConv_SQLVELK_BOOLEAN_to_C_WCHAR,  // 2 SQL_C_WCHAR
    odbcConv_SQLVELK_CHAR_to_C_BIT,  // 3 SQL_C_BIT
    odbcConv_Unsupported,  // 4 SQL_C_NUMERIC
    odbcConv_SQLVELK_CHAR_to_C_STINYINT,  // 5 SQL_C_STINYINT
    odbcConv_SQLVELK_CHAR_to_C_UTINYINT,  // 6 SQL_C_UTINYINT
    odbcConv_SQLVELK_CHAR_to_C_STINYINT,  // 7 SQL_C_TINYINT
    odbcConv_SQLVELK_CHAR_to_C_SSHORT,  // 8 SQL_C_SSHORT
    odbcConv_SQLVELK_CHAR_to_C_USHORT,  // 9 SQL_C_USHORT
    odbcConv_SQLVELK_CHAR_to_C_SSHORT,  // 10 SQL_C_SHORT
    odbcConv_SQLVELK_CHAR_to_C_SLONG,  // 11 SQL_C_SLONG
    odbcConv_SQLVELK_CHAR_to_C_ULONG,  // 12 SQL_C_ULONG
    odbcConv_SQLVELK_CHAR_to_C_SLONG,  // 13 SQL_C_LONG
    odbcConv_SQLVELK_CHAR_to_C_SBIGINT,  // 14 SQL_C_SBIGINT
    odbcConv_SQLVELK_CHAR_to_C_UBIGINT,  // 15 SQL_C_UBIGINT
    odbcConv_SQLVELK_CHAR_to_C_FLOAT,  // 16 SQL_C_FLOAT
    odbcConv_SQLVELK_CHAR_to_C_DOUBLE,  // 17 SQL_C_DOUBLE
    odbcConv_SQLVELK_CHAR_to_C_BINARY,  // 18 SQL_C_BINARY
    odbcConv_Unsupported,  // 19 SQL_C_TYPE_DATE
    odbcConv_Unsupported,  // 20 SQL_C_TYPE_TIME
    odbcConv_Unsupported,  // 21 SQL_C_TYPE_TIMESTAMP
};

constexpr std::array<ConvMember, kCColumns * kHostRows> arrayCtoSQL = {
    // column 0: unknown C type
    odbcConv_UnknownCType,  // 0 unknown type
    odbcConv_UnknownCType,  // 1 CHAR
    odbcConv_UnknownCType,  // 2 VARCHAR
    odbcConv_UnknownCType,  // 3 LONG VARCHAR
    odbcConv_UnknownCType,  // 4 GRAPHIC
    odbcConv_UnknownCType,  // 5 VARGRAPHIC
    odbcConv_UnknownCType,  // 6 LONG VARGRAPHIC
    odbcConv_UnknownCType,  // 7 SMALLINT
    odbcConv_UnknownCType,  // 8 SMALLINT with scale
    odbcConv_UnknownCType,  // 9 INTEGER
    odbcConv_UnknownCType,  // 10 INTEGER with scale
    odbcConv_UnknownCType,  // 11 BIGINT
    odbcConv_UnknownCType,  // 12 packed decimal
    odbcConv_UnknownCType,  // 13 zoned decimal
    odbcConv_UnknownCType,  // 14 FLOAT
    odbcConv_UnknownCType,  // 15 BLOB
    odbcConv_UnknownCType,  // 16 BLOB locator
    odbcConv_UnknownCType,  // 17 CLOB
    odbcConv_UnknownCType,  // 18 CLOB locator
    odbcConv_UnknownCType,  // 19 DBCLOB
    odbcConv_UnknownCType,  // 20 DBCLOB locator
    odbcConv_UnknownCType,  // 21 DATE
    odbcConv_UnknownCType,  // 22 TIME
    odbcConv_UnknownCType,  // 23 TIMESTAMP
    odbcConv_UnknownCType,  // 24 DATALINK
    odbcConv_UnknownCType,  // 25 ROWID
    odbcConv_UnknownCType,  // 26 BINARY
    odbcConv_UnknownCType,  // 27 VARBINARY
    odbcConv_UnknownCType,  // 28 graphic text behind a byte count
    odbcConv_UnknownCType,  // 29 DECFLOAT
    odbcConv_UnknownCType,  // 30 XML
    odbcConv_UnknownCType,  // 31 XML (2452)
    odbcConv_UnknownCType,  // 32 BOOLEAN
    // column 1: SQL_C_CHAR
    odbcConv_Unknown,  // 0 unknown type
    odbcConv_C_CHAR_to_SQLVELK_CHAR,  // 1 CHAR
    odbcConv_C_CHAR_to_SQLVELK_VARCHAR,  // 2 VARCHAR
    odbcConv_C_CHAR_to_SQLVELK_VARCHAR,  // 3 LONG VARCHAR
    odbcConv_C_CHAR_to_SQLVELK_GRAPHIC,  // 4 GRAPHIC
    odbcConv_C_CHAR_to_SQLVELK_VARGRAPHIC,  // 5 VARGRAPHIC
    odbcConv_C_CHAR_to_SQLVELK_VARGRAPHIC,  // 6 LONG VARGRAPHIC
    odbcConv_C_CHAR_to_SQLVELK_SMALLINT,  // 7 SMALLINT
    odbcConv_C_CHAR_to_SQLVELK_SMALLINT_WITH_SCALE,  // 8 SMALLINT with scale
    odbcConv_C_CHAR_to_SQLVELK_INTEGER,  // 9 INTEGER
    odbcConv_C_CHAR_to_SQLVELK_INTEGER_WITH_SCALE,  // 10 INTEGER with scale
    odbcConv_C_CHAR_to_SQLVELK_BIGINT,  // 11 BIGINT
    odbcConv_C_CHAR_to_SQLVELK_PACKED_DEC,  // 12 packed decimal
    odbcConv_C_CHAR_to_SQLVELK_ZONED_DEC,  // 13 zoned decimal
    odbcConv_C_CHAR_to_SQLVELK_FLOAT,  // 14 FLOAT
    odbcConv_C_CHAR_to_SQLVELK_BLOB,  // 15 BLOB
    odbcConv_C_CHAR_to_SQLVELK_BLOB,  // 16 BLOB locator
    odbcConv_C_CHAR_to_SQLVELK_CLOB,  // 17 CLOB
    odbcConv_C_CHAR_to_SQLVELK_CLOB,  // 18 CLOB locator
    odbcConv_C_CHAR_to_SQLVELK_DBCLOB,  // 19 DBCLOB
    odbcConv_C_CHAR_to_SQLVELK_DBCLOB,  // 20 DBCLOB locator
    odbcConv_C_CHAR_to_SQLVELK_DATE,  // 21 DATE
    odbcConv_C_CHAR_to_SQLVELK_TIME,  // 22 TIME
    odbcConv_C_CHAR_to_SQLVELK_TIMESTAMP,  // 23 TIMESTAMP
    odbcConv_C_CHAR_to_SQLVELK_VARCHAR,  // 24 DATALINK
    odbcConv_C_CHAR_to_SQLVELK_VARCHAR,  // 25 ROWID
    odbcConv_C_CHAR_to_SQLVELK_BINARY,  // 26 BINARY
    odbcConv_C_CHAR_to_SQLVELK_VARCHAR,  // 27 VARBINARY
    odbcConv_Unknown,  // 28 graphic text behind a byte count
    odbcConv_C_CHAR_to_SQLVELK_DECFLOAT,  // 29 DECFLOAT
    odbcConv_C_CHAR_to_SQLVELK_XML,  // 30 XML
    odbcConv_C_CHAR_to_SQLVELK_XML,  // 31 XML (2452)
    odbcConv_C_CHAR_to_SQLVELK_BOOLEAN,  // 32 BOOLEAN
    // column 2: SQL_C_WCHAR
    odbcConv_Unknown,  // 0 unknown type
    odbcConv_C_WCHAR_to_SQLVELK_CHAR,  // 1 CHAR
    odbcConv_C_WCHAR_to_SQLVELK_VARCHAR,  // 2 VARCHAR
    odbcConv_C_WCHAR_to_SQLVELK_VARCHAR,  // 3 LONG VARCHAR
    odbcConv_C_WCHAR_to_SQLVELK_GRAPHIC,  // 4 GRAPHIC
    odbcConv_C_WCHAR_to_SQLVELK_VARGRAPHIC,  // 5 VARGRAPHIC
    odbcConv_C_WCHAR_to_SQLVELK_VARGRAPHIC,  // 6 LONG VARGRAPHIC
    odbcConv_C_WCHAR_to_SQLVELK_SMALLINT,  // 7 SMALLINT
    odbcConv_C_WCHAR_to_SQLVELK_SMALLINT_WITH_SCALE,  // 8 SMALLINT with scale
    odbcConv_C_WCHAR_to_SQLVELK_INTEGER,  // 9 INTEGER
    odbcConv_C_WCHAR_to_SQLVELK_INTEGER_WITH_SCALE,  // 10 INTEGER with scale
    odbcConv_C_WCHAR_to_SQLVELK_BIGINT,  // 11 BIGINT
    odbcConv_C_WCHAR_to_SQLVELK_PACKED_DEC,  // 12 packed decimal
    odbcConv_C_WCHAR_to_SQLVELK_ZONED_DEC,  // 13 zoned decimal
    odbcConv_C_WCHAR_to_SQLVELK_FLOAT,  // 14 FLOAT
    odbcConv_C_WCHAR_to_SQLVELK_BLOB,  // 15 BLOB
    odbcConv_C_WCHAR_to_SQLVELK_BLOB,  // 16 BLOB locator
    odbcConv_C_WCHAR_to_SQLVELK_CLOB,  // 17 CLOB
    odbcConv_C_WCHAR_to_SQLVELK_CLOB,  // 18 CLOB locator
    odbcConv_C_WCHAR_to_SQLVELK_DBCLOB,  // 19 DBCLOB
    odbcConv_C_WCHAR_to_SQLVELK_DBCLOB,  // 20 DBCLOB locator
    odbcConv_C_WCHAR_to_SQLVELK_DATE,  // 21 DATE
    odbcConv_C_WCHAR_to_SQLVELK_TIME,  // 22 TIME
    odbcConv_C_WCHAR_to_SQLVELK_TIMESTAMP,  // 23 TIMESTAMP
    odbcConv_C_WCHAR_to_SQLVELK_VARCHAR,  // 24 DATALINK
    odbcConv_C_WCHAR_to_SQLVELK_VARCHAR,  // 25 ROWID
    odbcConv_C_WCHAR_to_SQLVELK_BINARY,  // 26 BINARY
    odbcConv_C_WCHAR_to_SQLVELK_VARCHAR,  // 27 VARBINARY
    odbcConv_Unknown,  // 28 graphic text behind a byte count
    odbcConv_C_WCHAR_to_SQLVELK_DECFLOAT,  // 29 DECFLOAT
    odbcConv_C_WCHAR_to_SQLVELK_XML,  // 30 XML
    odbcConv_C_WCHAR_to_SQLVELK_XML,  // 31 XML (2452)
    odbcConv_C_WCHAR_to_SQLVELK_BOOLEAN,  // 32 BOOLEAN
    // column 3: SQL_C_BIT
    odbcConv_Unknown,  // 0 unknown type
    odbcConv_C_BIT_to_SQLVELK_CHAR,  // 1 CHAR
    odbcConv_C_BIT_to_SQLVELK_VARCHAR,  // 2 VARCHAR
    odbcConv_C_BIT_to_SQLVELK_VARCHAR,  // 3 LONG VARCHAR
    odbcConv_C_BIT_to_SQLVELK_GRAPHIC,  // 4 GRAPHIC
    odbcConv_C_BIT_to_SQLVELK_VARGRAPHIC,  // 5 VARGRAPHIC
    odbcConv_C_BIT_to_SQLVELK_VARGRAPHIC,  // 6 LONG VARGRAPHIC
    odbcConv_C_BIT_to_SQLVELK_SMALLINT,  // 7 SMALLINT
    odbcConv_C_BIT_to_SQLVELK_SMALLINT_WITH_SCALE,  // 8 SMALLINT with scale
    odbcConv_C_BIT_to_SQLVELK_INTEGER,  // 9 INTEGER
    odbcConv_C_BIT_to_SQLVELK_INTEGER_WITH_SCALE,  // 10 INTEGER with scale
    odbcConv_C_BIT_to_SQLVELK_BIGINT,  // 11 BIGINT
    odbcConv_C_BIT_to_SQLVELK_PACKED_DEC,  // 12 packed decimal
    odbcConv_C_BIT_to_SQLVELK_ZONED_DEC,  // 13 zoned decimal
    odbcConv_C_BIT_to_SQLVELK_FLOAT,  // 14 FLOAT
    odbcConv_Unsupported,  // 15 BLOB
    odbcConv_Unsupported,  // 16 BLOB locator
    odbcConv_C_BIT_to_SQLVELK_CLOB,  // 17 CLOB
    odbcConv_C_BIT_to_SQLVELK_CLOB,  // 18 CLOB locator
    odbcConv_C_BIT_to_SQLVELK_DBCLOB,  // 19 DBCLOB
    odbcConv_C_BIT_to_SQLVELK_DBCLOB,  // 20 DBCLOB locator
    odbcConv_Unsupported,  // 21 DATE
    odbcConv_Unsupported,  // 22 TIME
    odbcConv_Unsupported,  // 23 TIMESTAMP
    odbcConv_C_BIT_to_SQLVELK_VARCHAR,  // 24 DATALINK
    odbcConv_C_BIT_to_SQLVELK_VARCHAR,  // 25 ROWID
    odbcConv_C_BIT_to_SQLVELK_CHAR,  // 26 BINARY
    odbcConv_C_BIT_to_SQLVELK_VARCHAR,  // 27 VARBINARY
    odbcConv_Unknown,  // 28 graphic text behind a byte count
    odbcConv_C_BIT_to_SQLVELK_DECFLOAT,  // 29 DECFLOAT
    odbcConv_Unsupported,  // 30 XML
    odbcConv_Unsupported,  // 31 XML (2452)
    odbcConv_C_BIT_to_SQLVELK_CHAR,  // 32 BOOLEAN
    // column 4: SQL_C_NUMERIC
    odbcConv_Unknown,  // 0 unknown type
    odbcConv_C_NUMERIC_to_SQLVELK_CHAR,  // 1 CHAR
    odbcConv_C_NUMERIC_to_SQLVELK_VARCHAR,  // 2 VARCHAR
    odbcConv_C_NUMERIC_to_SQLVELK_VARCHAR,  // 3 LONG VARCHAR
    odbcConv_C_NUMERIC_to_SQLVELK_GRAPHIC,  // 4 GRAPHIC
    odbcConv_C_NUMERIC_to_SQLVELK_VARGRAPHIC,  // 5 VARGRAPHIC
    odbcConv_C_NUMERIC_to_SQLVELK_VARGRAPHIC,  // 6 LONG VARGRAPHIC
    odbcConv_C_NUMERIC_to_SQLVELK_SMALLINT,  // 7 SMALLINT
    odbcConv_C_NUMERIC_to_SQLVELK_SMALLINT_WITH_SCALE,  // 8 SMALLINT with scale
    odbcConv_C_NUMERIC_to_SQLVELK_INTEGER,  // 9 INTEGER
    odbcConv_C_NUMERIC_to_SQLVELK_INTEGER_WITH_SCALE,  // 10 INTEGER with scale
    odbcConv_C_NUMERIC_to_SQLVELK_BIGINT,  // 11 BIGINT
    odbcConv_C_NUMERIC_to_SQLVELK_PACKED_DEC,  // 12 packed decimal
    odbcConv_C_NUMERIC_to_SQLVELK_ZONED_DEC,  // 13 zoned decimal
    odbcConv_C_NUMERIC_to_SQLVELK_FLOAT,  // 14 FLOAT
    odbcConv_Unsupported,  // 15 BLOB
    odbcConv_Unsupported,  // 16 BLOB locator
    odbcConv_C_NUMERIC_to_SQLVELK_CLOB,  // 17 CLOB
    odbcConv_C_NUMERIC_to_SQLVELK_CLOB,  // 18 CLOB locator
    odbcConv_C_NUMERIC_to_SQLVELK_DBCLOB,  // 19 DBCLOB
    odbcConv_C_NUMERIC_to_SQLVELK_DBCLOB,  // 20 DBCLOB locator
    odbcConv_Unsupported,  // 21 DATE
    odbcConv_Unsupported,  // 22 TIME
    odbcConv_Unsupported,  // 23 TIMESTAMP
    odbcConv_C_NUMERIC_to_SQLVELK_VARCHAR,  // 24 DATALINK
    odbcConv_C_NUMERIC_to_SQLVELK_VARCHAR,  // 25 ROWID
    odbcConv_C_NUMERIC_to_SQLVELK_CHAR,  // 26 BINARY
    odbcConv_C_NUMERIC_to_SQLVELK_VARCHAR,  // 27 VARBINARY
    odbcConv_Unknown,  // 28 graphic text behind a byte count
    odbcConv_C_NUMERIC_to_SQLVELK_DECFLOAT,  // 29 DECFLOAT
    odbcConv_Unsupported,  // 30 XML
    odbcConv_Unsupported,  // 31 XML (2452)
    odbcConv_Unsupported,  // 32 BOOLEAN
    // column 5: SQL_C_STINYINT
    odbcConv_Unknown,  // 0 unknown type
    odbcConv_C_STINYINT_to_SQLVELK_CHAR,  // 1 CHAR
    odbcConv_C_STINYINT_to_SQLVELK_VARCHAR,  // 2 VARCHAR
    odbcConv_C_STINYINT_to_SQLVELK_VARCHAR,  // 3 LONG VARCHAR
    odbcConv_C_STINYINT_to_SQLVELK_GRAPHIC,  // 4 GRAPHIC
    odbcConv_C_STINYINT_to_SQLVELK_VARGRAPHIC,  // 5 VARGRAPHIC
    odbcConv_C_STINYINT_to_SQLVELK_VARGRAPHIC,  // 6 LONG VARGRAPHIC
    odbcConv_C_STINYINT_to_SQLVELK_SMALLINT,  // 7 SMALLINT
    odbcConv_C_STINYINT_to_SQLVELK_SMALLINT_WITH_SCALE,  // 8 SMALLINT with scale
    odbcConv_C_STINYINT_to_SQLVELK_INTEGER,  // 9 INTEGER
    odbcConv_C_STINYINT_to_SQLVELK_INTEGER_WITH_SCALE,  // 10 INTEGER with scale
    odbcConv_C_STINYINT_to_SQLVELK_BIGINT,  // 11 BIGINT
    odbcConv_C_STINYINT_to_SQLVELK_PACKED_DEC,  // 12 packed decimal
    odbcConv_C_STINYINT_to_SQLVELK_ZONED_DEC,  // 13 zoned decimal
    odbcConv_C_STINYINT_to_SQLVELK_FLOAT,  // 14 FLOAT
    odbcConv_Unsupported,  // 15 BLOB
    odbcConv_Unsupported,  // 16 BLOB locator
    odbcConv_C_STINYINT_to_SQLVELK_CLOB,  // 17 CLOB
    odbcConv_C_STINYINT_to_SQLVELK_CLOB,  // 18 CLOB locator
    odbcConv_C_STINYINT_to_SQLVELK_DBCLOB,  // 19 DBCLOB
    odbcConv_C_STINYINT_to_SQLVELK_DBCLOB,  // 20 DBCLOB locator
    odbcConv_Unsupported,  // 21 DATE
    odbcConv_Unsupported,  // 22 TIME
    odbcConv_Unsupported,  // 23 TIMESTAMP
    odbcConv_C_STINYINT_to_SQLVELK_VARCHAR,  // 24 DATALINK
    odbcConv_C_STINYINT_to_SQLVELK_VARCHAR,  // 25 ROWID
    odbcConv_C_STINYINT_to_SQLVELK_CHAR,  // 26 BINARY
    odbcConv_C_STINYINT_to_SQLVELK_VARCHAR,  // 27 VARBINARY
    odbcConv_Unknown,  // 28 graphic text behind a byte count
    odbcConv_C_STINYINT_to_SQLVELK_DECFLOAT,  // 29 DECFLOAT
    odbcConv_Unsupported,  // 30 XML
    odbcConv_Unsupported,  // 31 XML (2452)
    odbcConv_C_UTINYINT_to_SQLVELK_BOOLEAN,  // 32 BOOLEAN
    // column 6: SQL_C_UTINYINT
    odbcConv_Unknown,  // 0 unknown type
    odbcConv_C_UTINYINT_to_SQLVELK_CHAR,  // 1 CHAR
    odbcConv_C_UTINYINT_to_SQLVELK_VARCHAR,  // 2 VARCHAR
    odbcConv_C_UTINYINT_to_SQLVELK_VARCHAR,  // 3 LONG VARCHAR
    odbcConv_C_UTINYINT_to_SQLVELK_GRAPHIC,  // 4 GRAPHIC
    odbcConv_C_UTINYINT_to_SQLVELK_VARGRAPHIC,  // 5 VARGRAPHIC
    odbcConv_C_UTINYINT_to_SQLVELK_VARGRAPHIC,  // 6 LONG VARGRAPHIC
    odbcConv_C_UTINYINT_to_SQLVELK_SMALLINT,  // 7 SMALLINT
    odbcConv_C_UTINYINT_to_SQLVELK_SMALLINT_WITH_SCALE,  // 8 SMALLINT with scale
    odbcConv_C_UTINYINT_to_SQLVELK_INTEGER,  // 9 INTEGER
    odbcConv_C_UTINYINT_to_SQLVELK_INTEGER_WITH_SCALE,  // 10 INTEGER with scale
    odbcConv_C_UTINYINT_to_SQLVELK_BIGINT,  // 11 BIGINT
    odbcConv_C_UTINYINT_to_SQLVELK_PACKED_DEC,  // 12 packed decimal
    odbcConv_C_UTINYINT_to_SQLVELK_ZONED_DEC,  // 13 zoned decimal
    odbcConv_C_UTINYINT_to_SQLVELK_FLOAT,  // 14 FLOAT
    odbcConv_Unsupported,  // 15 BLOB
    odbcConv_Unsupported,  // 16 BLOB locator
    odbcConv_C_UTINYINT_to_SQLVELK_CLOB,  // 17 CLOB
    odbcConv_C_UTINYINT_to_SQLVELK_CLOB,  // 18 CLOB locator
    odbcConv_C_UTINYINT_to_SQLVELK_DBCLOB,  // 19 DBCLOB
    odbcConv_C_UTINYINT_to_SQLVELK_DBCLOB,  // 20 DBCLOB locator
    odbcConv_Unsupported,  // 21 DATE
    odbcConv_Unsupported,  // 22 TIME
    odbcConv_Unsupported,  // 23 TIMESTAMP
    odbcConv_C_UTINYINT_to_SQLVELK_VARCHAR,  // 24 DATALINK
    odbcConv_C_UTINYINT_to_SQLVELK_VARCHAR,  // 25 ROWID
    odbcConv_C_UTINYINT_to_SQLVELK_CHAR,  // 26 BINARY
    odbcConv_C_UTINYINT_to_SQLVELK_VARCHAR,  // 27 VARBINARY
    odbcConv_Unknown,  // 28 graphic text behind a byte count
    odbcConv_C_UTINYINT_to_SQLVELK_DECFLOAT,  // 29 DECFLOAT
    odbcConv_Unsupported,  // 30 XML
    odbcConv_Unsupported,  // 31 XML (2452)
    odbcConv_C_UTINYINT_to_SQLVELK_BOOLEAN,  // 32 BOOLEAN
    // column 7: SQL_C_TINYINT
    odbcConv_Unknown,  // 0 unknown type
    odbcConv_C_STINYINT_to_SQLVELK_CHAR,  // 1 CHAR
    odbcConv_C_STINYINT_to_SQLVELK_VARCHAR,  // 2 VARCHAR
    odbcConv_C_STINYINT_to_SQLVELK_VARCHAR,  // 3 LONG VARCHAR
    odbcConv_C_STINYINT_to_SQLVELK_GRAPHIC,  // 4 GRAPHIC
    odbcConv_C_STINYINT_to_SQLVELK_VARGRAPHIC,  // 5 VARGRAPHIC
    odbcConv_C_STINYINT_to_SQLVELK_VARGRAPHIC,  // 6 LONG VARGRAPHIC
    odbcConv_C_STINYINT_to_SQLVELK_SMALLINT,  // 7 SMALLINT
    odbcConv_C_STINYINT_to_SQLVELK_SMALLINT_WITH_SCALE,  // 8 SMALLINT with scale
    odbcConv_C_STINYINT_to_SQLVELK_INTEGER,  // 9 INTEGER
    odbcConv_C_STINYINT_to_SQLVELK_INTEGER_WITH_SCALE,  // 10 INTEGER with scale
    odbcConv_C_STINYINT_to_SQLVELK_BIGINT,  // 11 BIGINT
    odbcConv_C_STINYINT_to_SQLVELK_PACKED_DEC,  // 12 packed decimal
    odbcConv_C_STINYINT_to_SQLVELK_ZONED_DEC,  // 13 zoned decimal
    odbcConv_C_STINYINT_to_SQLVELK_FLOAT,  // 14 FLOAT
    odbcConv_Unsupported,  // 15 BLOB
    odbcConv_Unsupported,  // 16 BLOB locator
    odbcConv_C_STINYINT_to_SQLVELK_CLOB,  // 17 CLOB
    odbcConv_C_STINYINT_to_SQLVELK_CLOB,  // 18 CLOB locator
    odbcConv_C_STINYINT_to_SQLVELK_DBCLOB,  // 19 DBCLOB
    odbcConv_C_STINYINT_to_SQLVELK_DBCLOB,  // 20 DBCLOB locator
    odbcConv_Unsupported,  // 21 DATE
    odbcConv_Unsupported,  // 22 TIME
    odbcConv_Unsupported,  // 23 TIMESTAMP
    odbcConv_C_STINYINT_to_SQLVELK_VARCHAR,  // 24 DATALINK
    odbcConv_C_STINYINT_to_SQLVELK_VARCHAR,  // 25 ROWID
    odbcConv_C_STINYINT_to_SQLVELK_CHAR,  // 26 BINARY
    odbcConv_C_STINYINT_to_SQLVELK_VARCHAR,  // 27 VARBINARY
    odbcConv_Unknown,  // 28 graphic text behind a byte count
    odbcConv_C_STINYINT_to_SQLVELK_DECFLOAT,  // 29 DECFLOAT
    odbcConv_Unsupported,  // 30 XML
    odbcConv_Unsupported,  // 31 XML (2452)
    odbcConv_C_UTINYINT_to_SQLVELK_BOOLEAN,  // 32 BOOLEAN
    // column 8: SQL_C_SSHORT
    odbcConv_Unknown,  // 0 unknown type
    odbcConv_C_SSHORT_to_SQLVELK_CHAR,  // 1 CHAR
    odbcConv_C_SSHORT_to_SQLVELK_VARCHAR,  // 2 VARCHAR
    odbcConv_C_SSHORT_to_SQLVELK_VARCHAR,  // 3 LONG VARCHAR
    odbcConv_C_SSHORT_to_SQLVELK_GRAPHIC,  // 4 GRAPHIC
    odbcConv_C_SSHORT_to_SQLVELK_VARGRAPHIC,  // 5 VARGRAPHIC
    odbcConv_C_SSHORT_to_SQLVELK_VARGRAPHIC,  // 6 LONG VARGRAPHIC
    odbcConv_Swap2,  // 7 SMALLINT
    odbcConv_C_SSHORT_to_SQLVELK_SMALLINT_WITH_SCALE,  // 8 SMALLINT with scale
    odbcConv_C_SSHORT_to_SQLVELK_INTEGER,  // 9 INTEGER
    odbcConv_C_SSHORT_to_SQLVELK_INTEGER_WITH_SCALE,  // 10 INTEGER with scale
    odbcConv_C_SSHORT_to_SQLVELK_BIGINT,  // 11 BIGINT
    odbcConv_C_SSHORT_to_SQLVELK_PACKED_DEC,  // 12 packed decimal
    odbcConv_C_SSHORT_to_SQLVELK_ZONED_DEC,  // 13 zoned decimal
    odbcConv_C_SSHORT_to_SQLVELK_FLOAT,  // 14 FLOAT
    odbcConv_Unsupported,  // 15 BLOB
    odbcConv_Unsupported,  // 16 BLOB locator
    odbcConv_C_SSHORT_to_SQLVELK_CLOB,  // 17 CLOB
    odbcConv_C_SSHORT_to_SQLVELK_CLOB,  // 18 CLOB locator
    odbcConv_C_SSHORT_to_SQLVELK_DBCLOB,  // 19 DBCLOB
    odbcConv_C_SSHORT_to_SQLVELK_DBCLOB,  // 20 DBCLOB locator
    odbcConv_Unsupported,  // 21 DATE
    odbcConv_Unsupported,  // 22 TIME
    odbcConv_Unsupported,  // 23 TIMESTAMP
    odbcConv_C_SSHORT_to_SQLVELK_VARCHAR,  // 24 DATALINK
    odbcConv_C_SSHORT_to_SQLVELK_VARCHAR,  // 25 ROWID
    odbcConv_C_SSHORT_to_SQLVELK_CHAR,  // 26 BINARY
    odbcConv_C_SSHORT_to_SQLVELK_VARCHAR,  // 27 VARBINARY
    odbcConv_Unknown,  // 28 graphic text behind a byte count
    odbcConv_C_SSHORT_to_SQLVELK_DECFLOAT,  // 29 DECFLOAT
    odbcConv_Unsupported,  // 30 XML
    odbcConv_Unsupported,  // 31 XML (2452)
    odbcConv_C_USHORT_to_SQLVELK_BOOLEAN,  // 32 BOOLEAN
    // column 9: SQL_C_USHORT
    odbcConv_Unknown,  // 0 unknown type
    odbcConv_C_USHORT_to_SQLVELK_CHAR,  // 1 CHAR
    odbcConv_C_USHORT_to_SQLVELK_VARCHAR,  // 2 VARCHAR
    odbcConv_C_USHORT_to_SQLVELK_VARCHAR,  // 3 LONG VARCHAR
    odbcConv_C_USHORT_to_SQLVELK_GRAPHIC,  // 4 GRAPHIC
    odbcConv_C_USHORT_to_SQLVELK_VARGRAPHIC,  // 5 VARGRAPHIC
    odbcConv_C_USHORT_to_SQLVELK_VARGRAPHIC,  // 6 LONG VARGRAPHIC
    odbcConv_C_USHORT_to_SQLVELK_SMALLINT,  // 7 SMALLINT
    odbcConv_C_USHORT_to_SQLVELK_SMALLINT_WITH_SCALE,  // 8 SMALLINT with scale
    odbcConv_C_USHORT_to_SQLVELK_INTEGER,  // 9 INTEGER
    odbcConv_C_USHORT_to_SQLVELK_INTEGER_WITH_SCALE,  // 10 INTEGER with scale
    odbcConv_C_USHORT_to_SQLVELK_BIGINT,  // 11 BIGINT
    odbcConv_C_USHORT_to_SQLVELK_PACKED_DEC,  // 12 packed decimal
    odbcConv_C_USHORT_to_SQLVELK_ZONED_DEC,  // 13 zoned decimal
    odbcConv_C_USHORT_to_SQLVELK_FLOAT,  // 14 FLOAT
    odbcConv_Unsupported,  // 15 BLOB
    odbcConv_Unsupported,  // 16 BLOB locator
    odbcConv_C_USHORT_to_SQLVELK_CLOB,  // 17 CLOB
    odbcConv_C_USHORT_to_SQLVELK_CLOB,  // 18 CLOB locator
    odbcConv_C_USHORT_to_SQLVELK_DBCLOB,  // 19 DBCLOB
    odbcConv_C_USHORT_to_SQLVELK_DBCLOB,  // 20 DBCLOB locator
    odbcConv_Unsupported,  // 21 DATE
    odbcConv_Unsupported,  // 22 TIME
    odbcConv_Unsupported,  // 23 TIMESTAMP
    odbcConv_C_USHORT_to_SQLVELK_VARCHAR,  // 24 DATALINK
    odbcConv_C_USHORT_to_SQLVELK_VARCHAR,  // 25 ROWID
    odbcConv_C_USHORT_to_SQLVELK_CHAR,  // 26 BINARY
    odbcConv_C_USHORT_to_SQLVELK_VARCHAR,  // 27 VARBINARY
    odbcConv_Unknown,  // 28 graphic text behind a byte count
    odbcConv_C_USHORT_to_SQLVELK_DECFLOAT,  // 29 DECFLOAT
    odbcConv_Unsupported,  // 30 XML
    odbcConv_Unsupported,  // 31 XML (2452)
    odbcConv_C_USHORT_to_SQLVELK_BOOLEAN,  // 32 BOOLEAN
    // column 10: SQL_C_SHORT
    odbcConv_Unknown,  // 0 unknown type
    odbcConv_C_SSHORT_to_SQLVELK_CHAR,  // 1 CHAR
    odbcConv_C_SSHORT_to_SQLVELK_VARCHAR,  // 2 VARCHAR
    odbcConv_C_SSHORT_to_SQLVELK_VARCHAR,  // 3 LONG VARCHAR
    odbcConv_C_SSHORT_to_SQLVELK_GRAPHIC,  // 4 GRAPHIC
    odbcConv_C_SSHORT_to_SQLVELK_VARGRAPHIC,  // 5 VARGRAPHIC
    odbcConv_C_SSHORT_to_SQLVELK_VARGRAPHIC,  // 6 LONG VARGRAPHIC
    odbcConv_Swap2,  // 7 SMALLINT
    odbcConv_C_SSHORT_to_SQLVELK_SMALLINT_WITH_SCALE,  // 8 SMALLINT with scale
    odbcConv_C_SSHORT_to_SQLVELK_INTEGER,  // 9 INTEGER
    odbcConv_C_SSHORT_to_SQLVELK_INTEGER_WITH_SCALE,  // 10 INTEGER with scale
    odbcConv_C_SSHORT_to_SQLVELK_BIGINT,  // 11 BIGINT
    odbcConv_C_SSHORT_to_SQLVELK_PACKED_DEC,  // 12 packed decimal
    odbcConv_C_SSHORT_to_SQLVELK_ZONED_DEC,  // 13 zoned decimal
    odbcConv_C_SSHORT_to_SQLVELK_FLOAT,  // 14 FLOAT
    odbcConv_Unsupported,  // 15 BLOB
    odbcConv_Unsupported,  // 16 BLOB locator
    odbcConv_C_SSHORT_to_SQLVELK_CLOB,  // 17 CLOB
    odbcConv_C_SSHORT_to_SQLVELK_CLOB,  // 18 CLOB locator
    odbcConv_C_SSHORT_to_SQLVELK_DBCLOB,  // 19 DBCLOB
    odbcConv_C_SSHORT_to_SQLVELK_DBCLOB,  // 20 DBCLOB locator
    odbcConv_Unsupported,  // 21 DATE
    odbcConv_Unsupported,  // 22 TIME
    odbcConv_Unsupported,  // 23 TIMESTAMP
    odbcConv_C_SSHORT_to_SQLVELK_VARCHAR,  // 24 DATALINK
    odbcConv_C_SSHORT_to_SQLVELK_VARCHAR,  // 25 ROWID
    odbcConv_C_SSHORT_to_SQLVELK_CHAR,  // 26 BINARY
    odbcConv_C_SSHORT_to_SQLVELK_VARCHAR,  // 27 VARBINARY
    odbcConv_Unknown,  // 28 graphic text behind a byte count
    odbcConv_C_SSHORT_to_SQLVELK_DECFLOAT,  // 29 DECFLOAT
    odbcConv_Unsupported,  // 30 XML
    odbcConv_Unsupported,  // 31 XML (2452)
    odbcConv_C_USHORT_to_SQLVELK_BOOLEAN,  // 32 BOOLEAN
    // column 11: SQL_C_SLONG
    odbcConv_Unknown,  // 0 unknown type
    odbcConv_C_SLONG_to_SQLVELK_CHAR,  // 1 CHAR
    odbcConv_C_SLONG_to_SQLVELK_VARCHAR,  // 2 VARCHAR
    odbcConv_C_SLONG_to_SQLVELK_VARCHAR,  // 3 LONG VARCHAR
    odbcConv_C_SLONG_to_SQLVELK_GRAPHIC,  // 4 GRAPHIC
    odbcConv_C_SLONG_to_SQLVELK_VARGRAPHIC,  // 5 VARGRAPHIC
    odbcConv_C_SLONG_to_SQLVELK_VARGRAPHIC,  // 6 LONG VARGRAPHIC
    odbcConv_C_SLONG_to_SQLVELK_SMALLINT,  // 7 SMALLINT
    odbcConv_C_SLONG_to_SQLVELK_SMALLINT_WITH_SCALE,  // 8 SMALLINT with scale
    odbcConv_Swap4,  // 9 INTEGER
    odbcConv_C_SLONG_to_SQLVELK_INTEGER_WITH_SCALE,  // 10 INTEGER with scale
    odbcConv_C_SLONG_to_SQLVELK_BIGINT,  // 11 BIGINT
    odbcConv_C_SLONG_to_SQLVELK_PACKED_DEC,  // 12 packed decimal
    odbcConv_C_SLONG_to_SQLVELK_ZONED_DEC,  // 13 zoned decimal
    odbcConv_C_SLONG_to_SQLVELK_FLOAT,  // 14 FLOAT
    odbcConv_Unsupported,  // 15 BLOB
    odbcConv_Unsupported,  // 16 BLOB locator
    odbcConv_C_SLONG_to_SQLVELK_CLOB,  // 17 CLOB
    odbcConv_C_SLONG_to_SQLVELK_CLOB,  // 18 CLOB locator
    odbcConv_C_SLONG_to_SQLVELK_DBCLOB,  // 19 DBCLOB
    odbcConv_C_SLONG_to_SQLVELK_DBCLOB,  // 20 DBCLOB locator
    odbcConv_Unsupported,  // 21 DATE
    odbcConv_Unsupported,  // 22 TIME
    odbcConv_Unsupported,  // 23 TIMESTAMP
    odbcConv_C_SLONG_to_SQLVELK_VARCHAR,  // 24 DATALINK
    odbcConv_C_SLONG_to_SQLVELK_VARCHAR,  // 25 ROWID
    odbcConv_C_SLONG_to_SQLVELK_CHAR,  // 26 BINARY
    odbcConv_C_SLONG_to_SQLVELK_VARCHAR,  // 27 VARBINARY
    odbcConv_Unknown,  // 28 graphic text behind a byte count
    odbcConv_C_SLONG_to_SQLVELK_DECFLOAT,  // 29 DECFLOAT
    odbcConv_Unsupported,  // 30 XML
    odbcConv_Unsupported,  // 31 XML (2452)
    odbcConv_C_ULONG_to_SQLVELK_BOOLEAN,  // 32 BOOLEAN
    // column 12: SQL_C_ULONG
    odbcConv_Unknown,  // 0 unknown type
    odbcConv_C_ULONG_to_SQLVELK_CHAR,  // 1 CHAR
    odbcConv_C_ULONG_to_SQLVELK_VARCHAR,  // 2 VARCHAR
    odbcConv_C_ULONG_to_SQLVELK_VARCHAR,  // 3 LONG VARCHAR
    odbcConv_C_ULONG_to_SQLVELK_GRAPHIC,  // 4 GRAPHIC
    odbcConv_C_ULONG_to_SQLVELK_VARGRAPHIC,  // 5 VARGRAPHIC
    odbcConv_C_ULONG_to_SQLVELK_VARGRAPHIC,  // 6 LONG VARGRAPHIC
    odbcConv_C_ULONG_to_SQLVELK_SMALLINT,  // 7 SMALLINT
    odbcConv_C_ULONG_to_SQLVELK_SMALLINT_WITH_SCALE,  // 8 SMALLINT with scale
    odbcConv_C_ULONG_to_SQLVELK_INTEGER,  // 9 INTEGER
    odbcConv_C_ULONG_to_SQLVELK_INTEGER_WITH_SCALE,  // 10 INTEGER with scale
    odbcConv_C_ULONG_to_SQLVELK_BIGINT,  // 11 BIGINT
    odbcConv_C_ULONG_to_SQLVELK_PACKED_DEC,  // 12 packed decimal
    odbcConv_C_ULONG_to_SQLVELK_ZONED_DEC,  // 13 zoned decimal
    odbcConv_C_ULONG_to_SQLVELK_FLOAT,  // 14 FLOAT
    odbcConv_Unsupported,  // 15 BLOB
    odbcConv_Unsupported,  // 16 BLOB locator
    odbcConv_C_ULONG_to_SQLVELK_CLOB,  // 17 CLOB
    odbcConv_C_ULONG_to_SQLVELK_CLOB,  // 18 CLOB locator
    odbcConv_C_ULONG_to_SQLVELK_DBCLOB,  // 19 DBCLOB
    odbcConv_C_ULONG_to_SQLVELK_DBCLOB,  // 20 DBCLOB locator
    odbcConv_Unsupported,  // 21 DATE
    odbcConv_Unsupported,  // 22 TIME
    odbcConv_Unsupported,  // 23 TIMESTAMP
    odbcConv_C_ULONG_to_SQLVELK_VARCHAR,  // 24 DATALINK
    odbcConv_C_ULONG_to_SQLVELK_VARCHAR,  // 25 ROWID
    odbcConv_C_ULONG_to_SQLVELK_CHAR,  // 26 BINARY
    odbcConv_C_ULONG_to_SQLVELK_VARCHAR,  // 27 VARBINARY
    odbcConv_Unknown,  // 28 graphic text behind a byte count
    odbcConv_C_ULONG_to_SQLVELK_DECFLOAT,  // 29 DECFLOAT
    odbcConv_Unsupported,  // 30 XML
    odbcConv_Unsupported,  // 31 XML (2452)
    odbcConv_C_ULONG_to_SQLVELK_BOOLEAN,  // 32 BOOLEAN
    // column 13: SQL_C_LONG
    odbcConv_Unknown,  // 0 unknown type
    odbcConv_C_SLONG_to_SQLVELK_CHAR,  // 1 CHAR
    odbcConv_C_SLONG_to_SQLVELK_VARCHAR,  // 2 VARCHAR
    odbcConv_C_SLONG_to_SQLVELK_VARCHAR,  // 3 LONG VARCHAR
    odbcConv_C_SLONG_to_SQLVELK_GRAPHIC,  // 4 GRAPHIC
    odbcConv_C_SLONG_to_SQLVELK_VARGRAPHIC,  // 5 VARGRAPHIC
    odbcConv_C_SLONG_to_SQLVELK_VARGRAPHIC,  // 6 LONG VARGRAPHIC
    odbcConv_C_SLONG_to_SQLVELK_SMALLINT,  // 7 SMALLINT
    odbcConv_C_SLONG_to_SQLVELK_SMALLINT_WITH_SCALE,  // 8 SMALLINT with scale
    odbcConv_Swap4,  // 9 INTEGER
    odbcConv_C_SLONG_to_SQLVELK_INTEGER_WITH_SCALE,  // 10 INTEGER with scale
    odbcConv_C_SLONG_to_SQLVELK_BIGINT,  // 11 BIGINT
    odbcConv_C_SLONG_to_SQLVELK_PACKED_DEC,  // 12 packed decimal
    odbcConv_C_SLONG_to_SQLVELK_ZONED_DEC,  // 13 zoned decimal
    odbcConv_C_SLONG_to_SQLVELK_FLOAT,  // 14 FLOAT
    odbcConv_Unsupported,  // 15 BLOB
    odbcConv_Unsupported,  // 16 BLOB locator
    odbcConv_C_SLONG_to_SQLVELK_CLOB,  // 17 CLOB
    odbcConv_C_SLONG_to_SQLVELK_CLOB,  // 18 CLOB locator
    odbcConv_C_SLONG_to_SQLVELK_DBCLOB,  // 19 DBCLOB
    odbcConv_C_SLONG_to_SQLVELK_DBCLOB,  // 20 DBCLOB locator
    odbcConv_Unsupported,  // 21 DATE
    odbcConv_Unsupported,  // 22 TIME
    odbcConv_Unsupported,  // 23 TIMESTAMP
    odbcConv_C_SLONG_to_SQLVELK_VARCHAR,  // 24 DATALINK
    odbcConv_C_SLONG_to_SQLVELK_VARCHAR,  // 25 ROWID
    odbcConv_C_SLONG_to_SQLVELK_CHAR,  // 26 BINARY
    odbcConv_C_SLONG_to_SQLVELK_VARCHAR,  // 27 VARBINARY
    odbcConv_Unknown,  // 28 graphic text behind a byte count
    odbcConv_C_SLONG_to_SQLVELK_DECFLOAT,  // 29 DECFLOAT
    odbcConv_Unsupported,  // 30 XML
    odbcConv_Unsupported,  // 31 XML (2452)
    odbcConv_C_ULONG_to_SQLVELK_BOOLEAN,  // 32 BOOLEAN
    // column 14: SQL_C_SBIGINT
    odbcConv_Unknown,  // 0 unknown type
    odbcConv_C_SBIGINT_to_SQLVELK_CHAR,  // 1 CHAR
    odbcConv_C_SBIGINT_to_SQLVELK_VARCHAR,  // 2 VARCHAR
    odbcConv_C_SBIGINT_to_SQLVELK_VARCHAR,  // 3 LONG VARCHAR
    odbcConv_C_SBIGINT_to_SQLVELK_GRAPHIC,  // 4 GRAPHIC
    odbcConv_C_SBIGINT_to_SQLVELK_VARGRAPHIC,  // 5 VARGRAPHIC
    odbcConv_C_SBIGINT_to_SQLVELK_VARGRAPHIC,  // 6 LONG VARGRAPHIC
    odbcConv_C_SBIGINT_to_SQLVELK_SMALLINT,  // 7 SMALLINT
    odbcConv_C_SBIGINT_to_SQLVELK_SMALLINT_WITH_SCALE,  // 8 SMALLINT with scale
    odbcConv_C_SBIGINT_to_SQLVELK_INTEGER,  // 9 INTEGER
    odbcConv_C_SBIGINT_to_SQLVELK_INTEGER_WITH_SCALE,  // 10 INTEGER with scale
    odbcConv_Swap8,  // 11 BIGINT
    odbcConv_C_SBIGINT_to_SQLVELK_PACKED_DEC,  // 12 packed decimal
    odbcConv_C_SBIGINT_to_SQLVELK_ZONED_DEC,  // 13 zoned decimal
    odbcConv_C_SBIGINT_to_SQLVELK_FLOAT,  // 14 FLOAT
    odbcConv_Unsupported,  // 15 BLOB
    odbcConv_Unsupported,  // 16 BLOB locator
    odbcConv_C_SBIGINT_to_SQLVELK_CLOB,  // 17 CLOB
    odbcConv_C_SBIGINT_to_SQLVELK_CLOB,  // 18 CLOB locator
    odbcConv_C_SBIGINT_to_SQLVELK_DBCLOB,  // 19 DBCLOB
    odbcConv_C_SBIGINT_to_SQLVELK_DBCLOB,  // 20 DBCLOB locator
    odbcConv_Unsupported,  // 21 DATE
    odbcConv_Unsupported,  // 22 TIME
    odbcConv_Unsupported,  // 23 TIMESTAMP
    odbcConv_C_SBIGINT_to_SQLVELK_VARCHAR,  // 24 DATALINK
    odbcConv_C_SBIGINT_to_SQLVELK_VARCHAR,  // 25 ROWID
    odbcConv_C_SBIGINT_to_SQLVELK_CHAR,  // 26 BINARY
    odbcConv_C_SBIGINT_to_SQLVELK_VARCHAR,  // 27 VARBINARY
    odbcConv_Unknown,  // 28 graphic text behind a byte count
    odbcConv_C_SBIGINT_to_SQLVELK_DECFLOAT,  // 29 DECFLOAT
    odbcConv_Unsupported,  // 30 XML
    odbcConv_Unsupported,  // 31 XML (2452)
    odbcConv_C_UBIGINT_to_SQLVELK_BOOLEAN,  // 32 BOOLEAN
    // column 15: SQL_C_UBIGINT
    odbcConv_Unknown,  // 0 unknown type
    odbcConv_C_UBIGINT_to_SQLVELK_CHAR,  // 1 CHAR
    odbcConv_C_UBIGINT_to_SQLVELK_VARCHAR,  // 2 VARCHAR
    odbcConv_C_UBIGINT_to_SQLVELK_VARCHAR,  // 3 LONG VARCHAR
    odbcConv_C_UBIGINT_to_SQLVELK_GRAPHIC,  // 4 GRAPHIC
    odbcConv_C_UBIGINT_to_SQLVELK_VARGRAPHIC,  // 5 VARGRAPHIC
    odbcConv_C_UBIGINT_to_SQLVELK_VARGRAPHIC,  // 6 LONG VARGRAPHIC
    odbcConv_C_UBIGINT_to_SQLVELK_SMALLINT,  // 7 SMALLINT
    odbcConv_C_UBIGINT_to_SQLVELK_SMALLINT_WITH_SCALE,  // 8 SMALLINT with scale
    odbcConv_C_UBIGINT_to_SQLVELK_INTEGER,  // 9 INTEGER
    odbcConv_C_UBIGINT_to_SQLVELK_INTEGER_WITH_SCALE,  // 10 INTEGER with scale
    odbcConv_C_UBIGINT_to_SQLVELK_BIGINT,  // 11 BIGINT
    odbcConv_C_UBIGINT_to_SQLVELK_PACKED_DEC,  // 12 packed decimal
    odbcConv_C_UBIGINT_to_SQLVELK_ZONED_DEC,  // 13 zoned decimal
    odbcConv_C_UBIGINT_to_SQLVELK_FLOAT,  // 14 FLOAT
    odbcConv_Unsupported,  // 15 BLOB
    odbcConv_Unsupported,  // 16 BLOB locator
    odbcConv_C_UBIGINT_to_SQLVELK_CLOB,  // 17 CLOB
    odbcConv_C_UBIGINT_to_SQLVELK_CLOB,  // 18 CLOB locator
    odbcConv_C_UBIGINT_to_SQLVELK_DBCLOB,  // 19 DBCLOB
    odbcConv_C_UBIGINT_to_SQLVELK_DBCLOB,  // 20 DBCLOB locator
    odbcConv_Unsupported,  // 21 DATE
    odbcConv_Unsupported,  // 22 TIME
    odbcConv_Unsupported,  // 23 TIMESTAMP
    odbcConv_C_UBIGINT_to_SQLVELK_VARCHAR,  // 24 DATALINK
    odbcConv_C_UBIGINT_to_SQLVELK_VARCHAR,  // 25 ROWID
    odbcConv_C_UBIGINT_to_SQLVELK_CHAR,  // 26 BINARY
    odbcConv_C_UBIGINT_to_SQLVELK_VARCHAR,  // 27 VARBINARY
    odbcConv_Unknown,  // 28 graphic text behind a byte count
    odbcConv_C_UBIGINT_to_SQLVELK_DECFLOAT,  // 29 DECFLOAT
    odbcConv_Unsupported,  // 30 XML
    odbcConv_Unsupported,  // 31 XML (2452)
    odbcConv_C_UBIGINT_to_SQLVELK_BOOLEAN,  // 32 BOOLEAN
    // column 16: SQL_C_FLOAT
    odbcConv_Unknown,  // 0 unknown type
    odbcConv_C_FLOAT_to_SQLVELK_CHAR,  // 1 CHAR
    odbcConv_C_FLOAT_to_SQLVELK_VARCHAR,  // 2 VARCHAR
    odbcConv_C_FLOAT_to_SQLVELK_VARCHAR,  // 3 LONG VARCHAR
    odbcConv_C_FLOAT_to_SQLVELK_GRAPHIC,  // 4 GRAPHIC
    odbcConv_C_FLOAT_to_SQLVELK_VARGRAPHIC,  // 5 VARGRAPHIC
    odbcConv_C_FLOAT_to_SQLVELK_VARGRAPHIC,  // 6 LONG VARGRAPHIC
    odbcConv_C_FLOAT_to_SQLVELK_SMALLINT,  // 7 SMALLINT
    odbcConv_C_FLOAT_to_SQLVELK_SMALLINT_WITH_SCALE,  // 8 SMALLINT with scale
    odbcConv_C_FLOAT_to_SQLVELK_INTEGER,  // 9 INTEGER
    odbcConv_C_FLOAT_to_SQLVELK_INTEGER_WITH_SCALE,  // 10 INTEGER with scale
    odbcConv_C_FLOAT_to_SQLVELK_BIGINT,  // 11 BIGINT
    odbcConv_C_FLOAT_to_SQLVELK_PACKED_DEC,  // 12 packed decimal
    odbcConv_C_FLOAT_to_SQLVELK_ZONED_DEC,  // 13 zoned decimal
    odbcConv_C_FLOAT_to_SQLVELK_FLOAT,  // 14 FLOAT
    odbcConv_Unsupported,  // 15 BLOB
    odbcConv_Unsupported,  // 16 BLOB locator
    odbcConv_C_FLOAT_to_SQLVELK_CLOB,  // 17 CLOB
    odbcConv_C_FLOAT_to_SQLVELK_CLOB,  // 18 CLOB locator
    odbcConv_C_FLOAT_to_SQLVELK_DBCLOB,  // 19 DBCLOB
    odbcConv_C_FLOAT_to_SQLVELK_DBCLOB,  // 20 DBCLOB locator
    odbcConv_Unsupported,  // 21 DATE
    odbcConv_Unsupported,  // 22 TIME
    odbcConv_Unsupported,  // 23 TIMESTAMP
    odbcConv_C_FLOAT_to_SQLVELK_VARCHAR,  // 24 DATALINK
    odbcConv_C_FLOAT_to_SQLVELK_VARCHAR,  // 25 ROWID
    odbcConv_C_FLOAT_to_SQLVELK_CHAR,  // 26 BINARY
    odbcConv_C_FLOAT_to_SQLVELK_VARCHAR,  // 27 VARBINARY
    odbcConv_Unknown,  // 28 graphic text behind a byte count
    odbcConv_C_FLOAT_to_SQLVELK_DECFLOAT,  // 29 DECFLOAT
    odbcConv_Unsupported,  // 30 XML
    odbcConv_Unsupported,  // 31 XML (2452)
    odbcConv_C_FLOAT_to_SQLVELK_BOOLEAN,  // 32 BOOLEAN
    // column 17: SQL_C_DOUBLE
    odbcConv_Unknown,  // 0 unknown type
    odbcConv_C_DOUBLE_to_SQLVELK_CHAR,  // 1 CHAR
    odbcConv_C_DOUBLE_to_SQLVELK_VARCHAR,  // 2 VARCHAR
    odbcConv_C_DOUBLE_to_SQLVELK_VARCHAR,  // 3 LONG VARCHAR
    odbcConv_C_DOUBLE_to_SQLVELK_GRAPHIC,  // 4 GRAPHIC
    odbcConv_C_DOUBLE_to_SQLVELK_VARGRAPHIC,  // 5 VARGRAPHIC
    odbcConv_C_DOUBLE_to_SQLVELK_VARGRAPHIC,  // 6 LONG VARGRAPHIC
    odbcConv_C_DOUBLE_to_SQLVELK_SMALLINT,  // 7 SMALLINT
    odbcConv_C_DOUBLE_to_SQLVELK_SMALLINT_WITH_SCALE,  // 8 SMALLINT with scale
    odbcConv_C_DOUBLE_to_SQLVELK_INTEGER,  // 9 INTEGER
    odbcConv_C_DOUBLE_to_SQLVELK_INTEGER_WITH_SCALE,  // 10 INTEGER with scale
    odbcConv_C_DOUBLE_to_SQLVELK_BIGINT,  // 11 BIGINT
    odbcConv_C_DOUBLE_to_SQLVELK_PACKED_DEC,  // 12 packed decimal
    odbcConv_C_DOUBLE_to_SQLVELK_ZONED_DEC,  // 13 zoned decimal
    odbcConv_C_DOUBLE_to_SQLVELK_FLOAT,  // 14 FLOAT
    odbcConv_Unsupported,  // 15 BLOB
    odbcConv_Unsupported,  // 16 BLOB locator
    odbcConv_C_DOUBLE_to_SQLVELK_CLOB,  // 17 CLOB
    odbcConv_C_DOUBLE_to_SQLVELK_CLOB,  // 18 CLOB locator
    odbcConv_C_DOUBLE_to_SQLVELK_DBCLOB,  // 19 DBCLOB
    odbcConv_C_DOUBLE_to_SQLVELK_DBCLOB,  // 20 DBCLOB locator
    odbcConv_Unsupported,  // 21 DATE
    odbcConv_Unsupported,  // 22 TIME
    odbcConv_Unsupported,  // 23 TIMESTAMP
    odbcConv_C_DOUBLE_to_SQLVELK_VARCHAR,  // 24 DATALINK
    odbcConv_C_DOUBLE_to_SQLVELK_VARCHAR,  // 25 ROWID
    odbcConv_C_DOUBLE_to_SQLVELK_CHAR,  // 26 BINARY
    odbcConv_C_DOUBLE_to_SQLVELK_VARCHAR,  // 27 VARBINARY
    odbcConv_Unknown,  // 28 graphic text behind a byte count
    odbcConv_C_DOUBLE_to_SQLVELK_DECFLOAT,  // 29 DECFLOAT
    odbcConv_Unsupported,  // 30 XML
    odbcConv_Unsupported,  // 31 XML (2452)
    odbcConv_C_DOUBLE_to_SQLVELK_BOOLEAN,  // 32 BOOLEAN
    // column 18: SQL_C_BINARY
    odbcConv_Unknown,  // 0 unknown type
    odbcConv_C_BINARY_to_SQLVELK_CHAR,  // 1 CHAR
    odbcConv_C_BINARY_to_SQLVELK_VARCHAR,  // 2 VARCHAR
    odbcConv_C_BINARY_to_SQLVELK_VARCHAR,  // 3 LONG VARCHAR
    odbcConv_C_BINARY_to_SQLVELK_GRAPHIC,  // 4 GRAPHIC
    odbcConv_C_BINARY_to_SQLVELK_VARGRAPHIC,  // 5 VARGRAPHIC
    odbcConv_C_BINARY_to_SQLVELK_VARGRAPHIC,  // 6 LONG VARGRAPHIC
    odbcConv_C_BINARY_to_SQLVELK_SMALLINT,  // 7 SMALLINT
    odbcConv_C_BINARY_to_SQLVELK_SMALLINT_WITH_SCALE,  // 8 SMALLINT with scale
    odbcConv_C_BINARY_to_SQLVELK_INTEGER,  // 9 INTEGER
    odbcConv_C_BINARY_to_SQLVELK_INTEGER_WITH_SCALE,  // 10 INTEGER with scale
    odbcConv_C_BINARY_to_SQLVELK_BIGINT,  // 11 BIGINT
    odbcConv_C_BINARY_to_SQLVELK_PACKED_DEC,  // 12 packed decimal
    odbcConv_C_BINARY_to_SQLVELK_ZONED_DEC,  // 13 zoned decimal
    odbcConv_C_BINARY_to_SQLVELK_FLOAT,  // 14 FLOAT
    odbcConv_C_BINARY_to_SQLVELK_BLOB,  // 15 BLOB
    odbcConv_C_BINARY_to_SQLVELK_BLOB,  // 16 BLOB locator
    odbcConv_C_BINARY_to_SQLVELK_CLOB,  // 17 CLOB
    odbcConv_C_BINARY_to_SQLVELK_CLOB,  // 18 CLOB locator
    odbcConv_C_BINARY_to_SQLVELK_DBCLOB,  // 19 DBCLOB
    odbcConv_C_BINARY_to_SQLVELK_DBCLOB,  // 20 DBCLOB locator
    odbcConv_C_BINARY_to_SQLVELK_DATE,  // 21 DATE
    odbcConv_C_BINARY_to_SQLVELK_TIME,  // 22 TIME
    odbcConv_C_BINARY_to_SQLVELK_TIMESTAMP,  // 23 TIMESTAMP
    odbcConv_C_BINARY_to_SQLVELK_VARCHAR,  // 24 DATALINK
    odbcConv_C_BINARY_to_SQLVELK_VARCHAR,  // 25 ROWID
    odbcConv_C_BINARY_to_SQLVELK_BINARY,  // 26 BINARY
    odbcConv_C_BINARY_to_SQLVELK_VARCHAR,  // 27 VARBINARY
    odbcConv_Unknown,  // 28 graphic text behind a byte count
    odbcConv_C_BINARY_to_SQLVELK_DECFLOAT,  // 29 DECFLOAT
    odbcConv_C_BINARY_to_SQLVELK_XML,  // 30 XML
    odbcConv_C_BINARY_to_SQLVELK_XML,  // 31 XML (2452)
    odbcConv_C_BINARY_to_SQLVELK_BOOLEAN,  // 32 BOOLEAN
    // column 19: SQL_C_TYPE_DATE
    odbcConv_Unknown,  // 0 unknown type
    odbcConv_C_TYPE_DATE_to_SQLVELK_CHAR,  // 1 CHAR
    odbcConv_C_TYPE_DATE_to_SQLVELK_VARCHAR,  // 2 VARCHAR
    odbcConv_C_TYPE_DATE_to_SQLVELK_VARCHAR,  // 3 LONG VARCHAR
    odbcConv_C_TYPE_DATE_to_SQLVELK_GRAPHIC,  // 4 GRAPHIC
    odbcConv_C_TYPE_DATE_to_SQLVELK_VARGRAPHIC,  // 5 VARGRAPHIC
    odbcConv_C_TYPE_DATE_to_SQLVELK_VARGRAPHIC,  // 6 LONG VARGRAPHIC
    odbcConv_Unsupported,  // 7 SMALLINT
    odbcConv_Unsupported,  // 8 SMALLINT with scale
    odbcConv_Unsupported,  // 9 INTEGER
    odbcConv_Unsupported,  // 10 INTEGER with scale
    odbcConv_Unsupported,  // 11 BIGINT
    odbcConv_Unsupported,  // 12 packed decimal
    odbcConv_Unsupported,  // 13 zoned decimal
    odbcConv_Unsupported,  // 14 FLOAT
    odbcConv_Unsupported,  // 15 BLOB
    odbcConv_Unsupported,  // 16 BLOB locator
    odbcConv_C_TYPE_DATE_to_SQLVELK_CLOB,  // 17 CLOB
    odbcConv_C_TYPE_DATE_to_SQLVELK_CLOB,  // 18 CLOB locator
    odbcConv_C_TYPE_DATE_to_SQLVELK_DBCLOB,  // 19 DBCLOB
    odbcConv_C_TYPE_DATE_to_SQLVELK_DBCLOB,  // 20 DBCLOB locator
    odbcConv_C_TYPE_DATE_to_SQLVELK_DATE,  // 21 DATE
    odbcConv_Unsupported,  // 22 TIME
    odbcConv_C_TYPE_DATE_to_SQLVELK_TIMESTAMP,  // 23 TIMESTAMP
    odbcConv_C_TYPE_DATE_to_SQLVELK_VARCHAR,  // 24 DATALINK
    odbcConv_C_TYPE_DATE_to_SQLVELK_VARCHAR,  // 25 ROWID
    odbcConv_C_TYPE_DATE_to_SQLVELK_CHAR,  // 26 BINARY
    odbcConv_C_TYPE_DATE_to_SQLVELK_VARCHAR,  // 27 VARBINARY
    odbcConv_Unknown,  // 28 graphic text behind a byte count
    odbcConv_Unsupported,  // 29 DECFLOAT
    odbcConv_Unsupported,  // 30 XML
    odbcConv_Unsupported,  // 31 XML (2452)
    odbcConv_Unsupported,  // 32 BOOLEAN
    // column 20: SQL_C_TYPE_TIME
    odbcConv_Unknown,  // 0 unknown type
    odbcConv_C_TYPE_TIME_to_SQLVELK_CHAR,  // 1 CHAR
    odbcConv_C_TYPE_TIME_to_SQLVELK_VARCHAR,  // 2 VARCHAR
    odbcConv_C_TYPE_TIME_to_SQLVELK_VARCHAR,  // 3 LONG VARCHAR
    odbcConv_C_TYPE_TIME_to_SQLVELK_GRAPHIC,  // 4 GRAPHIC
    odbcConv_C_TYPE_TIME_to_SQLVELK_VARGRAPHIC,  // 5 VARGRAPHIC
    odbcConv_C_TYPE_TIME_to_SQLVELK_VARGRAPHIC,  // 6 LONG VARGRAPHIC
    odbcConv_Unsupported,  // 7 SMALLINT
    odbcConv_Unsupported,  // 8 SMALLINT with scale
    odbcConv_Unsupported,  // 9 INTEGER
    odbcConv_Unsupported,  // 10 INTEGER with scale
    odbcConv_Unsupported,  // 11 BIGINT
    odbcConv_Unsupported,  // 12 packed decimal
    odbcConv_Unsupported,  // 13 zoned decimal
    odbcConv_Unsupported,  // 14 FLOAT
    odbcConv_Unsupported,  // 15 BLOB
    odbcConv_Unsupported,  // 16 BLOB locator
    odbcConv_C_TYPE_TIME_to_SQLVELK_CLOB,  // 17 CLOB
    odbcConv_C_TYPE_TIME_to_SQLVELK_CLOB,  // 18 CLOB locator
    odbcConv_C_TYPE_TIME_to_SQLVELK_DBCLOB,  // 19 DBCLOB
    odbcConv_C_TYPE_TIME_to_SQLVELK_DBCLOB,  // 20 DBCLOB locator
    odbcConv_Unsupported,  // 21 DATE
    odbcConv_C_TYPE_TIME_to_SQLVELK_TIME,  // 22 TIME
    odbcConv_C_TYPE_TIME_to_SQLVELK_TIMESTAMP,  // 23 TIMESTAMP
    odbcConv_C_TYPE_TIME_to_SQLVELK_VARCHAR,  // 24 DATALINK
    odbcConv_C_TYPE_TIME_to_SQLVELK_VARCHAR,  // 25 ROWID
    odbcConv_C_TYPE_TIME_to_SQLVELK_CHAR,  // 26 BINARY
    odbcConv_C_TYPE_TIME_to_SQLVELK_VARCHAR,  // 27 VARBINARY
    odbcConv_Unknown,  // 28 graphic text behind a byte count
    odbcConv_Unsupported,  // 29 DECFLOAT
    odbcConv_Unsupported,  // 30 XML
    odbcConv_Unsupported,  // 31 XML (2452)
    odbcConv_Unsupported,  // 32 BOOLEAN
    // column 21: SQL_C_TYPE_TIMESTAMP
    odbcConv_Unknown,  // 0 unknown type
    odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_CHAR,  // 1 CHAR
    odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_VARCHAR,  // 2 VARCHAR
    odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_VARCHAR,  // 3 LONG VARCHAR
    odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_GRAPHIC,  // 4 GRAPHIC
    odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_VARGRAPHIC,  // 5 VARGRAPHIC
    odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_VARGRAPHIC,  // 6 LONG VARGRAPHIC
    odbcConv_Unsupported,  // 7 SMALLINT
    odbcConv_Unsupported,  // 8 SMALLINT with scale
    odbcConv_Unsupported,  // 9 INTEGER
    odbcConv_Unsupported,  // 10 INTEGER with scale
    odbcConv_Unsupported,  // 11 BIGINT
    odbcConv_Unsupported,  // 12 packed decimal
    odbcConv_Unsupported,  // 13 zoned decimal
    odbcConv_Unsupported,  // 14 FLOAT
    odbcConv_Unsupported,  // 15 BLOB
    odbcConv_Unsupported,  // 16 BLOB locator
    odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_CLOB,  // 17 CLOB
    odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_CLOB,  // 18 CLOB locator
    odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_DBCLOB,  // 19 DBCLOB
    odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_DBCLOB,  // 20 DBCLOB locator
    odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_DATE,  // 21 DATE
    odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_TIME,  // 22 TIME
    odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_TIMESTAMP,  // 23 TIMESTAMP
    odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_VARCHAR,  // 24 DATALINK
    odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_VARCHAR,  // 25 ROWID
    odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_CHAR,  // 26 BINARY
    odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_VARCHAR,  // 27 VARBINARY
    odbcConv_Unknown,  // 28 graphic text behind a byte count
    odbcConv_Unsupported,  // 29 DECFLOAT
    odbcConv_Unsupported,  // 30 XML
    odbcConv_Unsupported,  // 31 XML (2452)
    odbcConv_Unsupported,  // 32 BOOLEAN
};

constexpr std::array<ConvPreStep, kHostRows> arrayPreConvertSQLVELK = {
    /* 0 */ odbcConv_PreConvert_Unknown,
    /* 1 CHAR */ odbcConv_PreConvert_SQLVELK_CHAR,
    /* 2 VARCHAR */ odbcConv_PreConvert_SQLVELK_VARCHAR,
    /* 3 LONG VARCHAR */ odbcConv_PreConvert_SQLVELK_VARCHAR,
    /* 4 GRAPHIC */ odbcConv_PreConvert_SQLVELK_GRAPHIC,
    /* 5 VARGRAPHIC */ odbcConv_PreConvert_SQLVELK_VARGRAPHIC,
    /* 6 LONG VARGRAPHIC */ odbcConv_PreConvert_SQLVELK_VARGRAPHIC,
    /* 7 */ odbcConv_PreConvert_SQLVELK_SMALLINT,
    /* 8 */ odbcConv_PreConvert_SQLVELK_SMALLINT_WITH_SCALE,
    /* 9 */ odbcConv_PreConvert_SQLVELK_INTEGER,
    /* 10 */ odbcConv_PreConvert_SQLVELK_INTEGER_WITH_SCALE,
    /* 11 */ odbcConv_PreConvert_SQLVELK_BIGINT,
    /* 12 */ odbcConv_PreConvert_SQLVELK_PACKED_DEC,
    /* 13 */ odbcConv_PreConvert_SQLVELK_ZONED_DEC,
    /* 14 */ odbcConv_PreConvert_SQLVELK_FLOAT,
    /* 15 BLOB */ odbcConv_PreConvert_SQLVELK_BLOB,
    /* 16 BLOB locator */ odbcConv_PreConvert_SQLVELK_BLOB,
    /* 17 CLOB */ odbcConv_PreConvert_SQLVELK_CLOB,
    /* 18 CLOB locator */ odbcConv_PreConvert_SQLVELK_CLOB,
    /* 19 DBCLOB */ odbcConv_PreConvert_SQLVELK_DBCLOB,
    /* 20 DBCLOB locator */ odbcConv_PreConvert_SQLVELK_DBCLOB,
    /* 21 */ odbcConv_PreConvert_SQLVELK_DATE,
    /* 22 */ odbcConv_PreConvert_SQLVELK_TIME,
    /* 23 */ odbcConv_PreConvert_SQLVELK_TIMESTAMP,
    /* 24 DATALINK */ odbcConv_PreConvert_SQLVELK_VARCHAR,
    /* 25 ROWID */ odbcConv_PreConvert_SQLVELK_VARCHAR,
    /* 26 BINARY */ odbcConv_PreConvert_SQLVELK_BINARY,
    /* 27 VARBINARY */ odbcConv_PreConvert_SQLVELK_VARCHAR,
    /* 28 */ odbcConv_PreConvert_SQLVELK_VARGRAPHIC_FAKE,
    /* 29 */ odbcConv_PreConvert_SQLVELK_DECFLOAT,
    /* 30 XML */ odbcConv_PreConvert_SQLVELK_CLOB,
    /* 31 XML (2452) */ odbcConv_PreConvert_SQLVELK_CLOB,
    /* 32 BOOLEAN */ odbcConv_PreConvert_SQLVELK_CHAR,
};

constexpr std::array<ConvPostStep, kCColumns> arrayPostConvertC = {
    /* 0 */ odbcConv_PostConvert_Unknown,
    /* 1 */ odbcConv_PostConvert_C_CHAR,
    /* 2 */ odbcConv_PostConvert_C_WCHAR,
    /* 3 */ odbcConv_PostConvert_C_BIT,
    /* 4 */ odbcConv_PostConvert_C_NUMERIC,
    /* 5 */ odbcConv_PostConvert_C_STINYINT,
    /* 6 */ odbcConv_PostConvert_C_UTINYINT,
    /* 7 TINYINT */ odbcConv_PostConvert_C_STINYINT,
    /* 8 */ odbcConv_PostConvert_C_SSHORT,
    /* 9 */ odbcConv_PostConvert_C_USHORT,
    /* 10 SHORT */ odbcConv_PostConvert_C_SSHORT,
    /* 11 */ odbcConv_PostConvert_C_SLONG,
    /* 12 */ odbcConv_PostConvert_C_ULONG,
    /* 13 LONG */ odbcConv_PostConvert_C_SLONG,
    /* 14 */ odbcConv_PostConvert_C_SBIGINT,
    /* 15 */ odbcConv_PostConvert_C_UBIGINT,
    /* 16 */ odbcConv_PostConvert_C_FLOAT,
    /* 17 */ odbcConv_PostConvert_C_DOUBLE,
    /* 18 */ odbcConv_PostConvert_C_BINARY,
    /* 19 */ odbcConv_PostConvert_C_TYPE_DATE,
    /* 20 */ odbcConv_PostConvert_C_TYPE_TIME,
    /* 21 */ odbcConv_PostConvert_C_TYPE_TIMESTAMP,
};

constexpr std::array<ConvPreStep, kCColumns> arrayPreConvertC = {
    /* 0 */ odbcConv_PreConvert_Unknown,
    /* 1 */ odbcConv_PreConvert_C_CHAR,
    /* 2 */ odbcConv_PreConvert_C_WCHAR,
    /* 3 */ odbcConv_PreConvert_C_BIT,
    /* 4 */ odbcConv_PreConvert_C_NUMERIC,
    /* 5 */ odbcConv_PreConvert_C_STINYINT,
    /* 6 */ odbcConv_PreConvert_C_UTINYINT,
    /* 7 TINYINT */ odbcConv_PreConvert_C_STINYINT,
    /* 8 */ odbcConv_PreConvert_C_SSHORT,
    /* 9 */ odbcConv_PreConvert_C_USHORT,
    /* 10 SHORT */ odbcConv_PreConvert_C_SSHORT,
    /* 11 */ odbcConv_PreConvert_C_SLONG,
    /* 12 */ odbcConv_PreConvert_C_ULONG,
    /* 13 LONG */ odbcConv_PreConvert_C_SLONG,
    /* 14 */ odbcConv_PreConvert_C_SBIGINT,
    /* 15 */ odbcConv_PreConvert_C_UBIGINT,
    /* 16 */ odbcConv_PreConvert_C_FLOAT,
    /* 17 */ odbcConv_PreConvert_C_DOUBLE,
    /* 18 */ odbcConv_PreConvert_C_BINARY,
    /* 19 */ odbcConv_PreConvert_C_TYPE_DATE,
    /* 20 */ odbcConv_PreConvert_C_TYPE_TIME,
    /* 21 */ odbcConv_PreConvert_C_TYPE_TIMESTAMP,
};

constexpr std::array<ConvPostStep, kHostRows> arrayPostConvertSQLVELK = {
    /* 0 */ odbcConv_PostConvert_Unknown,
    /* 1 CHAR */ odbcConv_PostConvert_SQLVELK_CHAR,
    /* 2 */ odbcConv_PostConvert_SQLVELK_VARCHAR,
    /* 3 */ odbcConv_PostConvert_SQLVELK_VARCHAR,
    /* 4 */ odbcConv_PostConvert_SQLVELK_GRAPHIC,
    /* 5 */ odbcConv_PostConvert_SQLVELK_VARGRAPHIC,
    /* 6 */ odbcConv_PostConvert_SQLVELK_VARGRAPHIC,
    /* 7 */ odbcConv_PostConvert_SQLVELK_SMALLINT,
    /* 8 */ odbcConv_PostConvert_SQLVELK_SMALLINT_WITH_SCALE,
    /* 9 */ odbcConv_PostConvert_SQLVELK_INTEGER,
    /* 10 */ odbcConv_PostConvert_SQLVELK_INTEGER_WITH_SCALE,
    /* 11 */ odbcConv_PostConvert_SQLVELK_BIGINT,
    /* 12 */ odbcConv_PostConvert_SQLVELK_PACKED_DEC,
    /* 13 */ odbcConv_PostConvert_SQLVELK_ZONED_DEC,
    /* 14 */ odbcConv_PostConvert_SQLVELK_FLOAT,
    /* 15 */ odbcConv_PostConvert_SQLVELK_BLOB,
    /* 16 */ odbcConv_PostConvert_SQLVELK_BLOB,
    /* 17 */ odbcConv_PostConvert_SQLVELK_CLOB,
    /* 18 */ odbcConv_PostConvert_SQLVELK_CLOB,
    /* 19 */ odbcConv_PostConvert_SQLVELK_DBCLOB,
    /* 20 */ odbcConv_PostConvert_SQLVELK_DBCLOB,
    /* 21 */ odbcConv_PostConvert_SQLVELK_DATE,
    /* 22 */ odbcConv_PostConvert_SQLVELK_TIME,
    /* 23 */ odbcConv_PostConvert_SQLVELK_TIMESTAMP,
    /* 24 */ odbcConv_PostConvert_SQLVELK_VARCHAR,
    /* 25 */ odbcConv_PostConvert_SQLVELK_VARCHAR,
    /* 26 BINARY */ odbcConv_PostConvert_SQLVELK_CHAR,
    /* 27 */ odbcConv_PostConvert_SQLVELK_VARCHAR,
    /* 28: never a target */ odbcConv_PostConvert_Unknown,
    /* 29 */ odbcConv_PostConvert_SQLVELK_DECFLOAT,
    /* 30 */ odbcConv_PostConvert_SQLVELK_CLOB,
    /* 31 */ odbcConv_PostConvert_SQLVELK_CLOB,
    /* 32 BOOLEAN */ odbcConv_PostConvert_SQLVELK_CHAR,
};
