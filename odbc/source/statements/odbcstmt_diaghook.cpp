// The diagnostics list's view of a statement: the row and column a record
// belongs to, the SQLSTATE of the last reply's SQLCA, the row counts and the
// kind of SQL; and, for the host-message reader, the reply a statement works on.
#include "statements/odbcstmt_diaghook.hpp"

#include "connection/odbcconn.hpp"
#include "connection/odbcconn_diaghook.hpp"
#include "datastream/odbchostmsg.hpp"
#include "frame/odbcerr.hpp"
#include "statements/odbcstmt.hpp"

namespace odbcstmt {

namespace {

class StatementDiagnostics final : public ERROR_LIST_INFO::StatementHook {
 public:
  bool lastReplySqlState(STATEMENT_INFO& s, char (&state)[6]) const override {
    return s.hostMessages != nullptr && s.hostMessages->lastReplySqlState(s, state);
  }
  bool fetchingRows(const STATEMENT_INFO& s) const override { return s.fetchingRows; }
  void placeRecord(const STATEMENT_INFO& s, ERROR_INFO& record) const override {
    if (s.currentRow != STATEMENT_INFO::kNone) {
      record.hasRow = true;
      record.rowNumber = static_cast<std::int64_t>(s.currentRow) + 1;
    }
    record.columnNumber = s.currentColumn;
  }
  SQLLEN rowCount(const STATEMENT_INFO& s) const override { return s.rowCountValue(); }
  // A static cursor knows its rows; so does a dynamic one the connection
  // makes sensitive, unless the application chose the sensitivity itself.
  SQLLEN cursorRowCount(const STATEMENT_INFO& s) const override {
    const bool staticCursor = s.attrs.cursorType == SQL_CURSOR_STATIC;
    const bool sensitiveDynamic = s.attrs.cursorType == SQL_CURSOR_DYNAMIC &&
                                  s.settings().opt.CURSORSENSITIVITY == 1 && !s.cursorSensitivitySet;
    return staticCursor || sensitiveDynamic ? s.rowCountValue() : SQLLEN{-1};
  }
  std::int32_t statementKind(const STATEMENT_INFO& s) const override { return s.statementKind; }
  bool secondLevelWanted(const STATEMENT_INFO& s) const override { return s.settings().secondLevelText; }
};

// Stateless: one serves every statement.
const StatementDiagnostics kHook{};

odbchostmsg::StatementReply currentReply(STATEMENT_INFO& s) { return {&s, &s.currentReply()}; }

}  // namespace

void installDiagnosticsHooks(STATEMENT_INFO& s) {
  odbcconn::installDiagnosticsHook(s.errList);
  s.errList.statementHook = &kHook;
  // Once for the process: no statement can be asked about before one is made.
  static const bool readerHooked = (odbchostmsg::installStatementReplyHook(&currentReply), true);
  (void)readerHooked;
}

}  // namespace odbcstmt
