// LOB values by their locators (request 0x1816).
#include "odbcmsgids.hpp"
#include "odbcstmt.hpp"

unsigned int STATEMENT_INFO::fetchRtvLOBData(std::uint32_t, std::uint32_t, std::uint32_t) {
  // LOB values by locator are not fetched yet.
  errList.vstoreError(odbcmsg::kNotSupported);
  return odbcmsg::kNotSupported;
}
