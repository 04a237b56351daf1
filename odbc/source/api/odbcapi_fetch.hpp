#pragma once
// The entry points that bind, fetch and describe result columns. Functions
// with text come in three forms (see odbcapi.hpp): cow_ on 4-byte wchar_t,
// the narrow form and the UTF-16 W form; SQLColAttribute's string lengths
// are in bytes, SQLDescribeCol's name lengths in the form's characters.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

namespace odbcapi {

SQLRETURN SQLBindCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT targetType, SQLPOINTER target,
                     SQLLEN bufferLength, SQLLEN* indicator) noexcept;
SQLRETURN SQLFetch(SQLHSTMT stmt) noexcept;
SQLRETURN SQLFetchScroll(SQLHSTMT stmt, SQLSMALLINT orientation, SQLLEN offset) noexcept;
SQLRETURN SQLExtendedFetch(SQLHSTMT stmt, SQLUSMALLINT orientation, SQLLEN offset, SQLULEN* rowCount,
                           SQLUSMALLINT* rowStatus) noexcept;
SQLRETURN SQLGetData(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT targetType, SQLPOINTER target,
                     SQLLEN bufferLength, SQLLEN* indicator) noexcept;

SQLRETURN cow_SQLDescribeCol(SQLHSTMT stmt, SQLUSMALLINT column, wchar_t* name, SQLSMALLINT bufferLength,
                             SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                             SQLSMALLINT* nullable) noexcept;
SQLRETURN SQLDescribeCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT bufferLength,
                         SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                         SQLSMALLINT* nullable) noexcept;
SQLRETURN SQLDescribeColW(SQLHSTMT stmt, SQLUSMALLINT column, SQLWCHAR* name, SQLSMALLINT bufferLength,
                          SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                          SQLSMALLINT* nullable) noexcept;

SQLRETURN cow_SQLColAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                              SQLSMALLINT bufferLength, SQLSMALLINT* stringLength, SQLLEN* number) noexcept;
SQLRETURN SQLColAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                          SQLSMALLINT bufferLength, SQLSMALLINT* stringLength, SQLLEN* number) noexcept;
SQLRETURN SQLColAttributeW(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                           SQLSMALLINT bufferLength, SQLSMALLINT* stringLength, SQLLEN* number) noexcept;

}  // namespace odbcapi
