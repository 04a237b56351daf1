// LOB columns of fetched rows, read through their locators (request 0x1816,
// fetchRtvLOBData): a bound LOB column, and SQLGetData of a LOB column in
// parts (whole values of at most odbcfetch::kLobCacheLimit kept in
// fetch.lobValue for the following parts). Not built yet: each refuses with
// HYC00.
#include "odbcmsgids.hpp"
#include "odbcstmt.hpp"

unsigned int STATEMENT_INFO::boundLobValue(COLUMN_INFO&, COLUMN_INFO&, const unsigned char*, SQLLEN, unsigned char*,
                                           SQLLEN, SQLLEN&) {
  errList.vstoreError(odbcmsg::kNotSupported);
  return odbcmsg::kNotSupported;
}

unsigned int STATEMENT_INFO::getLobData(std::uint32_t, COLUMN_INFO&, COLUMN_INFO&, const unsigned char*, SQLLEN, char*,
                                        long, long*, std::uint8_t&) {
  errList.vstoreError(odbcmsg::kNotSupported);
  return odbcmsg::kNotSupported;
}
