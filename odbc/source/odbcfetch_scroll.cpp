// Positioning a scrollable host cursor before a fetch of an orientation
// other than NEXT.
#include "odbcmsgids.hpp"
#include "odbcstmt.hpp"

unsigned int STATEMENT_INFO::positionForFetch(std::uint32_t& absoluteRow) {
  // Scrolling orientations are positioned by the scroll table of the
  // scrollable cursor, which is not here yet: the fetch refuses them.
  absoluteRow = 0;
  errList.vstoreError(odbcmsg::kNotSupported);
  return odbcmsg::kNotSupported;
}
