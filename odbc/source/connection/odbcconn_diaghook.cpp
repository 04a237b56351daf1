// The diagnostics list's view of a connection: the state of its link, what
// its system object says of a failure, where host texts come from, and the
// names its records show.
#include "connection/odbcconn_diaghook.hpp"

#include "connection/odbcconn.hpp"
#include "datastream/odbccomm.hpp"
#include "frame/odbcerr.hpp"

namespace odbcconn {

namespace {

class ConnectionDiagnostics final : public ERROR_LIST_INFO::ConnectionHook {
 public:
  bool linkDropped(odbcComm& comm) const override { return comm.linkDropped(); }
  void appendCommErrorText(odbcComm& comm, unsigned int code, std::string& text) const override {
    comm.appendCommErrorText(code, text);
  }
  HostMessageSource* hostMessages(odbcComm& comm) const override { return comm.hostMessages; }
  // Connection attribute 2102 asks for the second-level texts too. A list
  // may be stored to without the connection's lock (a descriptor's): it
  // reads the copy in force.
  bool secondLevelWanted(const CONNECT_INFO& c) const override { return c.settings()->secondLevelText; }
  const std::string& dataSourceName(const CONNECT_INFO& c) const override { return c.dataSourceName; }
  const std::string& systemName(const CONNECT_INFO& c) const override { return c.systemName; }
};

// Stateless: one serves every list.
const ConnectionDiagnostics kHook{};

}  // namespace

void installDiagnosticsHook(ERROR_LIST_INFO& list) { list.connectionHook = &kHook; }

}  // namespace odbcconn
