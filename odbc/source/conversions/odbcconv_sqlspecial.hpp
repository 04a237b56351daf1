#pragma once
// Host DECFLOAT, XML, BOOLEAN and VARGRAPHIC_FAKE values to C, and their
// plug-in functions.
//
// DECFLOAT goes through the core library's tqzDbConvDecFloat; delivered as
// text it follows the numeric-text rule of every family (odbcconv_numtext.hpp).
// XML is text in its column's encoding (binary XML as hexadecimal text; the
// UTF-16 byte-order mark goes when delivered as 8-bit text and bit 0 of the
// connection's XML declaration attribute says so). BOOLEAN is the host word
// FALSE or TRUE by the low bit of its byte. VARGRAPHIC_FAKE is graphic text
// behind a byte count.
#include "odbcconv_cells.hpp"
#include "odbcconv_sqlchar.hpp"

namespace odbcconv {

constexpr ConvMember sqlDecFloatToC(CName c) {
  switch (c) {
    case CName::CHAR: return odbcConv_SQLVELK_DECFLOAT_to_C_CHAR;
    case CName::WCHAR: return odbcConv_SQLVELK_DECFLOAT_to_C_WCHAR;
    case CName::BIT: return odbcConv_SQLVELK_DECFLOAT_to_C_BIT;
    case CName::NUMERIC: return odbcConv_SQLVELK_DECFLOAT_to_C_NUMERIC;
    case CName::STINYINT: return odbcConv_SQLVELK_DECFLOAT_to_C_STINYINT;
    case CName::UTINYINT: return odbcConv_SQLVELK_DECFLOAT_to_C_UTINYINT;
    case CName::SSHORT: return odbcConv_SQLVELK_DECFLOAT_to_C_SSHORT;
    case CName::USHORT: return odbcConv_SQLVELK_DECFLOAT_to_C_USHORT;
    case CName::SLONG: return odbcConv_SQLVELK_DECFLOAT_to_C_SLONG;
    case CName::ULONG: return odbcConv_SQLVELK_DECFLOAT_to_C_ULONG;
    case CName::SBIGINT: return odbcConv_SQLVELK_DECFLOAT_to_C_SBIGINT;
    case CName::UBIGINT: return odbcConv_SQLVELK_DECFLOAT_to_C_UBIGINT;
    case CName::FLOAT: return odbcConv_SQLVELK_DECFLOAT_to_C_FLOAT;
    case CName::DOUBLE: return odbcConv_SQLVELK_DECFLOAT_to_C_DOUBLE;
    case CName::BINARY: return odbcConv_SQLVELK_DECFLOAT_to_C_BINARY;
    default: return odbcConv_Unsupported;
  }
}

constexpr ConvMember sqlXmlToC(CName c) {
  switch (c) {
    case CName::CHAR: return odbcConv_SQLVELK_XML_to_C_CHAR;
    case CName::WCHAR: return odbcConv_SQLVELK_XML_to_C_WCHAR;
    default: return odbcConv_Unsupported;
  }
}

constexpr ConvMember sqlBooleanToC(CName c) {
  switch (c) {
    case CName::CHAR: return odbcConv_SQLVELK_BOOLEAN_to_C_CHAR;
    case CName::WCHAR: return odbcConv_SQLVELK_BOOLEAN_to_C_WCHAR;
    default: return odbcConv_Unsupported;
  }
}

constexpr ConvMember sqlVargraphicFakeToC(CName c) {
  switch (c) {
    case CName::CHAR: return odbcConv_SQLVELK_VARGRAPHIC_FAKE_to_C_CHAR;
    case CName::WCHAR: return odbcConv_SQLVELK_VARGRAPHIC_FAKE_to_C_WCHAR;
    case CName::BINARY: return odbcConv_SQLVELK_VARGRAPHIC_FAKE_to_C_BINARY;
    default: return odbcConv_Unsupported;
  }
}

}  // namespace odbcconv
