#pragma once
// What the requests to the database server keep between calls, for a
// statement and for its connection, and the reader of the SQLCA a reply
// carries. The request functions themselves are members of STATEMENT_INFO
// (odbcreq_rpb.cpp, odbcreq_exec.cpp, odbcreq_cursor.cpp).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "datastream/odbcpkg_cache.hpp"

// Request IDs of the database server.
namespace odbcreq {
constexpr std::uint16_t kServerID = 0xE004;
constexpr std::uint16_t kPrepareDescribe = 0x1803;
constexpr std::uint16_t kOpenDescribe = 0x1804;
constexpr std::uint16_t kExecute = 0x1805;
constexpr std::uint16_t kExecImmediate = 0x1806;
constexpr std::uint16_t kExecImmediateConnect = 0x1809;
constexpr std::uint16_t kCloseCursor = 0x180A;
constexpr std::uint16_t kFetch = 0x180B;
constexpr std::uint16_t kOpenDescribeFetch = 0x180E;
constexpr std::uint16_t kWriteLob = 0x1817;
constexpr std::uint16_t kCreatePackage = 0x180F;
constexpr std::uint16_t kReturnPackageInfo = 0x1815;
constexpr std::uint16_t kSetPackageAttribute = 0x1F80;
constexpr std::uint16_t kCreateRpb = 0x1D00;
constexpr std::uint16_t kDeleteRpb = 0x1D02;
constexpr std::uint16_t kChangeRpb = 0x1D03;
constexpr std::uint16_t kCreatePmDesc = 0x1E00;
constexpr std::uint16_t kDeletePmDesc = 0x1E01;
constexpr std::uint16_t kDeleteOrs = 0x1F01;

// Template offsets of the handles a statement request carries.
constexpr std::size_t kRpbHandle = 34;
constexpr std::size_t kPmHandle = 36;

// The SQLCA parameter, offsets from its LL: everything up to SQLSTATE.
constexpr std::size_t kSqlcaLength = 142;
constexpr std::size_t kSqlcaCode = 18;
constexpr std::size_t kSqlcaErrd1 = 102;  // the return value of a CALL
constexpr std::size_t kSqlcaErrd2 = 106;  // result sets of a CALL; rows of a static cursor
constexpr std::size_t kSqlcaErrd3 = 110;  // rows done
constexpr std::size_t kSqlcaErrd4 = 114;
constexpr std::size_t kSqlcaErrd5 = 118;  // row of the last error
constexpr std::size_t kSqlcaWarn5 = 131;  // 0xF1: the cursor can be updated in place
constexpr std::size_t kSqlcaState = 137;

// Reads the u32 at the offset of an SQLCA parameter (null: none). False,
// nothing read, when the parameter is shorter than the SQLCA's layout.
bool sqlcaU32(const unsigned char* sqlca, std::size_t offset, std::uint32_t& out);
bool sqlcaByte(const unsigned char* sqlca, std::size_t offset, std::uint8_t& out);

// The server cursor type from the cursor attributes: scrollable, the
// sensitivity (0 unspecified, 1 insensitive, 2 sensitive) and whether the
// application set it, the ODBC cursor type and the CURSORSENSITIVITY
// keyword. scrollable is cleared for a cursor that is not scrollable.
std::uint16_t serverCursorType(bool& scrollable, std::uint32_t sensitivity, bool sensitivitySet,
                               std::uint32_t cursorType, std::uint16_t keywordSensitivity);
}  // namespace odbcreq

// The connection's settings and state the statement requests read. The
// connection keywords fill the settings at connect (fillRequestState) and
// attribute 2117 changes EXTCOLINFO later; the access mode and isolation are
// read from the connection's attributes, never copied here.
struct ConnectionRequestState {
  std::uint16_t lazyClose = 0;          // LAZYCLOSE
  std::uint16_t extColInfo = 0;         // EXTCOLINFO
  std::uint16_t blockFetch = 1;         // BLOCKFETCH
  std::uint32_t blockSize = 256;        // BLOCKSIZE, kilobytes
  std::uint16_t prefetch = 0;           // PREFETCH
  std::uint16_t connType = 0;           // CONNTYPE
  std::uint16_t allowProcCalls = 0;     // ALLOWPROCCALLS
  std::uint16_t packageOption = 0;      // the package option value create package sends (0: none)
  // The flags below are set and read by the connection's statements, each
  // under its own lock only, so they are atomic.
  std::atomic<bool> remoteConnection{false};   // a CONNECT or DISCONNECT statement was sent
  std::atomic<bool> blockResetPending{false};  // the next prepare creates the request parameter block anew
  std::uint32_t maxStatementLength = 2097152;
  // The package: present on the host, still in use, its cached statements
  // unavailable. Written only under the queue's exclusive access (package
  // creation); packagePresent is also read without it, by every prepare.
  std::atomic<bool> packagePresent{false};
  bool packageCacheUnavailable = false;
  std::unique_ptr<PackageCache> packageCache;  // the package's statements, when read and sound
};

// A statement's state as the requests use it.
struct StatementRequestState {
  std::uint16_t subKind = 0;
  std::uint16_t requestKind = 0;        // 1 prepare, 2 executed at prepare, 3 open, 4 execute
  std::uint32_t markerCount = 0;
  std::uint32_t concurrency = 1;        // SQL_CONCUR_READ_ONLY
  bool scrollable = false;
  std::uint32_t sensitivity = 0;
  bool usesPackage = false;
  // The 18-byte name of a statement taken from the package cache, as the
  // host sent it (a copy: the cache may be read again); null otherwise.
  const unsigned char* packageEntry = nullptr;
  unsigned char packageName[18] = {};
  char statementName[19] = {};
  std::string cursorNameSent;
  bool rpbCreated = false;
  bool describeExtended = true;         // asks for extended column information when EXTCOLINFO is 1
  bool pmDescSent = false;
  std::uint32_t queryTimeout = 0;       // seconds, 0 none
  std::int64_t timeoutSent = -1;        // the time-out the block carries, -1 none yet
  std::uint32_t rowsPerBlock = 0;
  std::uint32_t blockBytes = 0;
  std::uint32_t requestedRows = 1;      // the rowset the fetch asks for
  std::uint32_t blockRowsAttribute = 0; // statement attribute 2459
  std::uint32_t prefetchSetting = 0;    // statement attribute 2118: 0 keyword, 1 off, 2 on
  std::uint32_t maxRows = 0;
  bool continuingBlock = false;         // a block fetch goes on
  std::uint32_t rowsLeftInRowset = 0;
  bool updatablePositioned = false;
  bool hostCursorClosed = false;        // return code 700 seen
  bool execDirect = false;              // run by SQLExecDirect
  bool prepared = false;
  bool catalogResult = false;
  // A catalog function made the current result: its rows come in the
  // catalog's own fixed layout, never in variable-length rows or byte blocks.
  bool servingCatalog = false;
  bool endOfDataPending = false;        // the open's prefetch met the end
  std::uint32_t lastErrorRow = 0;
  std::int64_t rowsAffected = -1;
  std::uint32_t paramsProcessed = 0;
  std::int32_t pendingCode = 0;
  std::uint32_t resultSetsLeft = 0;     // result sets of a CALL still to open
  std::uint8_t cursorPosition = 0;      // 0 before first, 1 on a row, 2 after last
};
