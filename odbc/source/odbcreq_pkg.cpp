// The connection's package on the host: create it once, and set its
// attribute. Its cached statements (return package information) are not
// read yet: the cache counts as unavailable.
#include "odbcconn.hpp"
#include "odbcds_reply.hpp"
#include "odbcmsgids.hpp"
#include "odbctrcd.hpp"

namespace {

// The PKG setting's number that is the action on an error (the third).
constexpr std::size_t kPkgErrorActionNumber = 2;
constexpr std::int32_t kPackageExists = -601;
constexpr std::int32_t kCannotCreate = -999999;

}  // namespace

unsigned int CONNECT_INFO::createPkg(odbcComm& comm) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcreq.createPkg");
  if (req.packagePresent) return rc;
  const std::string& name = package.name;
  const std::string& library = package.library;
  rc = comm.beginRequest(odbcreq::kServerID, odbcreq::kCreatePackage, 0x80000000u,
                         80 + 2 * (name.size() + library.size()));
  if (rc == 0) rc = comm.addVarStrParam(0x3801, name.data(), name.size());
  if (rc == 0) rc = comm.addVarStrParam(0x3804, library.data(), library.size());
  if (rc == 0) rc = comm.addShortParam(0x3813, req.packageOption);
  if (rc != 0) return rc;
  ParameterPointers reply;
  rc = comm.sendRcvDataStream(reply);
  if (rc != 0) return rc;
  if (reply.errorClass == 0) {
    // A new package has no statements to cache.
    req.packagePresent = true;
    req.packageCacheUnavailable = true;
    return rc;
  }
  if (reply.errorClass == 1 && reply.returnCode == kPackageExists) {
    req.packagePresent = true;
    // Reading the cached statements is not built: the cache stays unused.
    req.packageCacheUnavailable = true;
    return rc;
  }
  if (reply.returnCode < 0) {
    usesPackage = false;
    const std::uint32_t action = package.numbers[kPkgErrorActionNumber];
    if (action == 0) {
      rc = reply.returnCode == kCannotCreate ? odbcmsg::kPackageNotCreated : odbcmsg::kHostError;
      errList.vstoreError(rc);
      return rc;
    }
    if (action == 1) errList.vstoreError(odbcmsg::warning(odbcmsg::kHostError));
    return rc = 0;
  }
  errList.vstoreError(odbcmsg::warning(odbcmsg::kHostError));
  req.packagePresent = true;
  return rc;
}

unsigned int CONNECT_INFO::setPkgAttribute(odbcComm& comm, std::uint16_t value) {
  unsigned int rc = comm.beginRequest(odbcreq::kServerID, odbcreq::kSetPackageAttribute, 0x81000000u, 48);
  if (rc == 0) rc = comm.addShortParam(0x3812, value);
  if (rc != 0) return rc;
  ParameterPointers reply;
  rc = comm.sendRcvDataStream(reply);
  if (rc != 0 || reply.errorClass == 0) return rc;
  if (reply.returnCode < 0) {
    errList.vstoreError(odbcmsg::kHostError);
    return odbcmsg::kHostError;
  }
  errList.vstoreError(odbcmsg::warning(odbcmsg::kHostError));
  return 0;
}
