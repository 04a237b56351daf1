// One exchange with the database server and the mapping of the reply's
// error class and return code to diagnostics, for connections and statements.
#include "base/util/byte_order.hpp"
#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

namespace {

// Where an SQLCA parameter (counted from its LL) holds the word that lets a
// class 1 warning about a cursor pass.
constexpr std::size_t kSqlcaPassWord = 114;

unsigned int mapHostResult(ERROR_LIST_INFO& errors, std::int32_t returnCode) {
  if (returnCode < 1) {
    errors.vstoreError(odbcmsg::kHostError);
    return odbcmsg::kHostError;
  }
  errors.vstoreError(odbcmsg::warning(odbcmsg::kHostError));
  return 0;
}

}  // namespace

unsigned int CONNECT_INFO::issueDataStream(ParameterPointers& pp) {
  unsigned int rc = 0;
  odbctrace::Scope trace(PiSvDTrace::UInt, &rc, "odbcsql.CONNECT_INFO::issueDataStream");
  rc = sendRcvDataStream(pp);
  if (rc != 0) return rc;
  lastErrorClass = pp.errorClass;
  lastReturnCode = pp.returnCode;
  if (pp.errorClass == 0) return rc;
  return rc = mapHostResult(errList, pp.returnCode);
}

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
        errList.vstoreError(odbcmsg::kMalformedReply);
        return rc = odbcmsg::kMalformedReply;
      }
      if (tqz::base::getU32BE(pp.sqlca + kSqlcaPassWord) == 0) return rc;
    }
  }
  return rc = mapHostResult(errList, pp.returnCode);
}
