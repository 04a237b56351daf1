// One exchange of a statement with the database server, and the mapping of
// the reply's error class and return code to diagnostics.
#include "base/util/byte_order.hpp"
#include "connection/odbcconn_issue.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

namespace {

// Where an SQLCA parameter (counted from its LL) holds the word that lets a
// class 1 warning about a cursor pass.
constexpr std::size_t kSqlcaPassWord = 114;

}  // namespace

unsigned int STATEMENT_INFO::issueDataStream() {
  unsigned int rc = 0;
  odbctrace::Scope trace(PiSvDTrace::UInt, &rc, "odbcsql.STATEMENT_INFO::issueDataStream");
  ParameterPointers& pp = currentReply();
  rc = sendRcvDataStream(pp);
  if (rc != 0) return rc;
  lastErrorClass = pp.errorClass;
  lastReturnCode = pp.returnCode;
  if (pp.errorClass == 0) return rc;
  if (pp.errorClass == 1) {
    const std::int32_t code = pp.returnCode;
    if (code == 466) return rc;
    if (pp.sqlca != nullptr && (code == 438 || code == -438 || code == 443 || code == -443)) {
      // The word must lie inside the SQLCA the host sent.
      if (ParameterPointers::ll(pp.sqlca) < kSqlcaPassWord + 4) {
        markDisconnected();
        return rc = errList.fail(odbcmsg::kMalformedReply);
      }
      if (tqz::base::getU32BE(pp.sqlca + kSqlcaPassWord) == 0) return rc;
    }
  }
  return rc = odbcissue::mapHostResult(errList, pp.returnCode);
}
