// The connection's package on the host: create it once, read its cached
// statements, find a statement among them, set its attribute.
#include <cstring>

#include "connection/odbcconn.hpp"
#include "datastream/odbcds_exclusive.hpp"
#include "datastream/odbcds_reply.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctrcd.hpp"

namespace {

constexpr std::int32_t kPackageExists = -601;
constexpr std::int32_t kCannotCreate = -999999;

}  // namespace

unsigned int CONNECT_INFO::createPkg(odbcComm& comm, const ConnectionSettings& settings) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcreq.createPkg");
  if (req.packagePresent.load(std::memory_order_acquire) || !usesPackage) return rc;
  // No other statement of the connection sends until the package and its
  // cached statements are settled. Statements whose first prepares meet all
  // saw no package: only the first to get here creates it, the others find
  // it settled once they have the queue.
  ExclusiveAccess hold(comm);
  if (hold.cancelled()) return rc = comm.refuseCancelled();
  if (req.packagePresent.load(std::memory_order_relaxed) || !usesPackage) return rc;
  const std::string& name = settings.packageName;
  const std::string& library = settings.packageLibrary;
  rc = comm.beginRequest(odbcreq::kServerID, odbcreq::kCreatePackage, 0x80000000u,
                         80 + 2 * (name.size() + library.size()));
  if (rc == 0) rc = comm.addNameParam(0x3801, name.data(), name.size());
  if (rc == 0) rc = comm.addNameParam(0x3804, library.data(), library.size());
  if (rc == 0) rc = comm.addShortParam(0x3813, req.packageOption);
  if (rc != 0) return rc;
  ParameterPointers reply;
  rc = comm.sendRcvDataStream(reply);
  if (rc != 0) return rc;
  if (reply.errorClass == 0) {
    // A new package has no statements to cache.
    req.packagePresent.store(true, std::memory_order_release);
    req.packageCacheUnavailable = true;
    return rc;
  }
  if (reply.errorClass == 1 && reply.returnCode == kPackageExists) {
    req.packagePresent.store(true, std::memory_order_release);
    if (!settings.packageCacheWanted || req.packageCacheUnavailable) {
      req.packageCacheUnavailable = true;
      return rc;
    }
    ParameterPointers info;
    rc = getPkgInfo(comm, settings, info);
    if (rc != 0) usesPackage = false;
    return rc;
  }
  if (reply.returnCode < 0) {
    usesPackage = false;
    const std::uint32_t action = settings.packageErrorAction;
    if (action == 0) {
      rc = reply.returnCode == kCannotCreate ? odbcmsg::kPackageNotCreated : odbcmsg::kHostError;
      return comm.diagnostics->fail(rc);
    }
    if (action == 1) comm.diagnostics->vstoreError(odbcmsg::warning(odbcmsg::kHostError));
    return rc = 0;
  }
  comm.diagnostics->vstoreError(odbcmsg::warning(odbcmsg::kHostError));
  req.packagePresent.store(true, std::memory_order_release);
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
    return comm.diagnostics->fail(odbcmsg::kHostError);
  }
  comm.diagnostics->vstoreError(odbcmsg::warning(odbcmsg::kHostError));
  return 0;
}

unsigned int CONNECT_INFO::getPkgInfo(odbcComm& comm, const ConnectionSettings& settings, ParameterPointers& pp) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcreq.getPkgInfo");
  req.packageCache.reset();
  const std::string& name = settings.packageName;
  const std::string& library = settings.packageLibrary;
  rc = comm.beginRequest(odbcreq::kServerID, odbcreq::kReturnPackageInfo, 0x80100000u,
                         80 + 2 * (name.size() + library.size()));
  if (rc == 0) rc = comm.addNameParam(0x3801, name.data(), name.size());
  if (rc == 0) rc = comm.addNameParam(0x3804, library.data(), library.size());
  if (rc == 0) rc = comm.sendRcvDataStream(pp);
  if (rc != 0) return rc;
  if (pp.errorClass != 0) comm.diagnostics->vstoreError(odbcmsg::warning(odbcmsg::kHostError));
  if (pp.packageInfo == nullptr || pp.returnCode < 0) {
    req.packageCacheUnavailable = true;
    return rc;
  }
  std::unique_ptr<PackageCache> cache(new PackageCache);
  const std::size_t at = static_cast<std::size_t>(pp.packageInfo - pp.reply.get());
  cache->reply = std::move(pp.reply);
  cache->replyLength = pp.replyLength;
  pp.freeServerDataStream();
  const unsigned char* info = cache->reply.get() + at;
  auto hostName = [&](const unsigned char* bytes, std::size_t n) {
    wchar_t wide[odbcpkg::kNameBytes + 1] = {};
    std::size_t length = sizeof wide;
    std::wstring out;
    if (comm.e2wT(bytes, wide, n, length) == 0) out.assign(wide);
    while (!out.empty() && out.back() == L' ') out.pop_back();
    return out;
  };
  // A reply that fails any check is not used: statements are prepared on the host.
  if (odbcpkg::readPackageInfo(info, *cache, hostName) != 0) {
    if (odbctrace::on()) {
      PiSvTrcData::ScopedRecord record(dTraceODBC);
      record << "Package information is not usable; the package cache is not used" << std::endl;
    }
    req.packageCacheUnavailable = true;
    return rc;
  }
  req.packageCache = std::move(cache);
  return rc;
}

bool CONNECT_INFO::cachedInfo(const wchar_t* text, std::size_t bytes, odbcComm& comm, PackageCacheHit& out) {
  // The cache is read while no other statement of the connection can be
  // reading it again (return package information replaces it); what the
  // statement needs leaves as a copy.
  ExclusiveAccess hold(comm);
  // A cancelled call finds nothing here; its request is refused in turn.
  if (hold.cancelled() || !req.packageCache || req.packageCacheUnavailable) return false;
  const std::size_t chars = bytes / sizeof(wchar_t);
  std::vector<unsigned char> form;
  if (req.packageCache->unicode()) {
    form = odbcpkg::toUtf16be(text, chars);
  } else {
    // Into a buffer of its own, sized for the text converted.
    std::size_t length = chars * 2 + 16;
    form.resize(length);
    if (comm.w2e(text, form.data(), bytes, length) != 0) return false;
    form.resize(length);
  }
  const PackageCacheEntry* hit = odbcpkg::findStatement(*req.packageCache, form);
  if (hit == nullptr) return false;
  std::memcpy(out.rawName, hit->rawName, sizeof out.rawName);
  out.hasSqlda = hit->sqlda != nullptr;
  if (out.hasSqlda) out.sqlda.assign(hit->sqlda, hit->sqlda + hit->sqldaBytes);
  return true;
}
