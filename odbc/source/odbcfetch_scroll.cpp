// Positioning of a scrollable cursor before a fetch, by orientation and
// offset, and the refresh of the first row of a rowset.
#include "odbcmsgids.hpp"
#include "odbcstmt.hpp"
#include "odbctrcd.hpp"

unsigned int STATEMENT_INFO::refreshFirstRow() {
  errList.vstoreError(odbcmsg::kNotSupported);
  return odbcmsg::kNotSupported;
}
