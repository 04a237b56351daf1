// Member names of the cells, as the code has them.
#include "odbcconv_cells.hpp"

namespace odbcconv {

const char* cNameText(CName c) {
  // Indexed by the enumerator's value, so the order must match CName: SLONG is 9 and picks the
  // tenth entry.
  static const char* const names[] = {"",       "CHAR",   "WCHAR",   "BIT",     "NUMERIC", "STINYINT",
                                      "UTINYINT", "SSHORT", "USHORT",  "SLONG",   "ULONG",   "SBIGINT",
                                      "UBIGINT", "FLOAT",  "DOUBLE",  "BINARY",  "TYPE_DATE", "TYPE_TIME",
                                      "TYPE_TIMESTAMP"};
  return names[static_cast<int>(c)];
}

const char* hNameText(HName h) {
  // Same rule for HName; a host type added to the enum needs its text at the same position, or
  // later names shift.
  static const char* const names[] = {"",           "CHAR",       "VARCHAR",     "GRAPHIC",
                                      "VARGRAPHIC", "SMALLINT",   "SMALLINT_WITH_SCALE", "INTEGER",
                                      "INTEGER_WITH_SCALE", "BIGINT", "PACKED_DEC", "ZONED_DEC",
                                      "FLOAT",      "BLOB",       "CLOB",        "DBCLOB",
                                      "DATE",       "TIME",       "TIMESTAMP",   "BINARY",
                                      "VARGRAPHIC_FAKE", "DECFLOAT", "XML",      "BOOLEAN"};
  return names[static_cast<int>(h)];
}

namespace {
const char* sharedName(Cell::Kind kind) {
  switch (kind) {
    case Cell::Unknown: return "odbcConv_Unknown";
    case Cell::UnknownCType: return "odbcConv_UnknownCType";
    case Cell::Swap2: return "odbcConv_Swap2";
    case Cell::Swap4: return "odbcConv_Swap4";
    case Cell::Swap8: return "odbcConv_Swap8";
    // Unsupported lands here, and so would Member, which both callers handle first.
    default: return "odbcConv_Unsupported";
  }
}
}  // namespace

std::string sqlToCMemberName(const Cell& cell) {
  // Shared cells hold None for both parts, so their name comes from the kind alone.
  if (cell.kind != Cell::Member) return sharedName(cell.kind);
  // The cell's parts count, not its row: XML row 31 with column 18 holds CHAR and BINARY, giving
  // odbcConv_SQLVELK_CHAR_to_C_BINARY.
  return std::string("odbcConv_SQLVELK_") + hNameText(cell.host) + "_to_C_" + cNameText(cell.c);
}

std::string cToSqlMemberName(const Cell& cell) {
  if (cell.kind != Cell::Member) return sharedName(cell.kind);
  // C part first here: column 11 into row 32 gives odbcConv_C_ULONG_to_SQLVELK_BOOLEAN, as
  // cToSqlCell swaps SLONG for ULONG.
  return std::string("odbcConv_C_") + cNameText(cell.c) + "_to_SQLVELK_" + hNameText(cell.host);
}

}  // namespace odbcconv
