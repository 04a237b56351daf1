#pragma once
// Host character and graphic data to every C type: the members of the host
// CHAR family (CHAR, VARCHAR, the long and LOB character rows, rows 24-27
// and the BOOLEAN row's numbers) and of the host GRAPHIC family (GRAPHIC,
// VARGRAPHIC, the long and DBCLOB rows), and their plug-in functions.
//
// Text targets convert through the code-page helper; CCSID
// 65535 (binary character data) is delivered as hexadecimal text. Numbers,
// BIT, dates and times read a work text (odbcconv_hostchar_util.hpp);
// graphic text is read only in UTF-16 (1200, 13488) and only when each
// character is ASCII.
#include "odbcconv.hpp"
#include "odbcconv_cells.hpp"
#include "odbcconv_members.hpp"

namespace odbcconv {

#define ODBCCONV_TEXT_CASES(F)                                                  \
  case CName::CHAR: return odbcConv_SQLVELK_##F##_to_C_CHAR;                    \
  case CName::WCHAR: return odbcConv_SQLVELK_##F##_to_C_WCHAR;                  \
  case CName::BIT: return odbcConv_SQLVELK_##F##_to_C_BIT;                      \
  case CName::NUMERIC: return odbcConv_SQLVELK_##F##_to_C_NUMERIC;              \
  case CName::STINYINT: return odbcConv_SQLVELK_##F##_to_C_STINYINT;            \
  case CName::UTINYINT: return odbcConv_SQLVELK_##F##_to_C_UTINYINT;            \
  case CName::SSHORT: return odbcConv_SQLVELK_##F##_to_C_SSHORT;                \
  case CName::USHORT: return odbcConv_SQLVELK_##F##_to_C_USHORT;                \
  case CName::SLONG: return odbcConv_SQLVELK_##F##_to_C_SLONG;                  \
  case CName::ULONG: return odbcConv_SQLVELK_##F##_to_C_ULONG;                  \
  case CName::SBIGINT: return odbcConv_SQLVELK_##F##_to_C_SBIGINT;              \
  case CName::UBIGINT: return odbcConv_SQLVELK_##F##_to_C_UBIGINT;              \
  case CName::FLOAT: return odbcConv_SQLVELK_##F##_to_C_FLOAT;                  \
  case CName::DOUBLE: return odbcConv_SQLVELK_##F##_to_C_DOUBLE;                \
  case CName::BINARY: return odbcConv_SQLVELK_##F##_to_C_BINARY;                \
  case CName::TYPE_DATE: return odbcConv_SQLVELK_##F##_to_C_TYPE_DATE;          \
  case CName::TYPE_TIME: return odbcConv_SQLVELK_##F##_to_C_TYPE_TIME;          \
  case CName::TYPE_TIMESTAMP: return odbcConv_SQLVELK_##F##_to_C_TYPE_TIMESTAMP

constexpr ConvMember sqlCharToC(CName c) {
  switch (c) {
    ODBCCONV_TEXT_CASES(CHAR);
    default: return odbcConv_Unsupported;
  }
}

constexpr ConvMember sqlGraphicToC(CName c) {
  switch (c) {
    ODBCCONV_TEXT_CASES(GRAPHIC);
    default: return odbcConv_Unsupported;
  }
}

}  // namespace odbcconv
