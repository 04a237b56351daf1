// One exchange of a connection with the database server, and the mapping of
// the reply's error class and return code to diagnostics.
#include "connection/odbcconn_issue.hpp"

#include "connection/odbcconn.hpp"
#include "datastream/odbcds_reply.hpp"
#include "frame/odbcerr.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctrcd.hpp"

unsigned int odbcissue::mapHostResult(ERROR_LIST_INFO& errors, std::int32_t returnCode) {
  if (returnCode < 1) {
    return errors.fail(odbcmsg::kHostError);
  }
  errors.vstoreError(odbcmsg::warning(odbcmsg::kHostError));
  return 0;
}

unsigned int CONNECT_INFO::issueDataStream(ParameterPointers& pp) {
  unsigned int rc = 0;
  odbctrace::Scope trace(PiSvDTrace::UInt, &rc, "odbcsql.CONNECT_INFO::issueDataStream");
  rc = sendRcvDataStream(pp);
  if (rc != 0) return rc;
  lastErrorClass = pp.errorClass;
  lastReturnCode = pp.returnCode;
  if (pp.errorClass == 0) return rc;
  return rc = odbcissue::mapHostResult(errList, pp.returnCode);
}
