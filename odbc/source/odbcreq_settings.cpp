// The connection keywords the statement requests read, taken into the
// connection's request state once the connection stands.
#include "odbcconn.hpp"

void CONNECT_INFO::takeRequestSettings() {
  req.lazyClose = opt.LAZYCLOSE;
  req.extColInfo = opt.EXTCOLINFO;
  req.blockFetch = opt.BLOCKFETCH;
  req.blockSize = opt.BLOCKSIZE;
  req.prefetch = opt.PREFETCH;
  req.connType = opt.CONNTYPE;
  req.allowProcCalls = opt.ALLOWPROCCALLS;
}
