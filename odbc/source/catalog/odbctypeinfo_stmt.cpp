// SQLGetTypeInfo on a statement: the rows of the statement's key, chosen
// by data type, become its result set. The columns point into the shared
// row block; nothing is copied per statement.
#include "base/util/byte_order.hpp"
#include "catalog/odbccat_internal.hpp"
#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"
#include "catalog/odbctypeinfo.hpp"

namespace {

constexpr std::uint16_t kTypeInfoKind = 6;
// The host level a connection stands for before the host told its own.
constexpr std::uint32_t kDefaultLevel = 71;
// Text columns are ASCII: CCSID 1208 keeps them as they are and lets the
// fetch trim their blank pad whatever the client's code page.
constexpr std::uint16_t kTextCcsid = 1208;

std::int16_t storedType(const unsigned char* row) {
  return static_cast<std::int16_t>(tqz::base::getU16BE(row + odbctypeinfo::at::kDataType));
}

}  // namespace

unsigned int odbccat::validateType(STATEMENT_INFO& s, std::int32_t dataType) {
  if (odbctypeinfo::acceptableType(dataType)) return 0;
  return s.errList.fail(odbcmsg::kInvalidSqlDataType);
}

const unsigned char* odbccat::locateit(STATEMENT_INFO& s, std::int32_t dataType, const unsigned char* rows,
                                       std::uint64_t count) {
  using odbctypeinfo::kRowBytes;
  s.rowCount = 0;
  const unsigned char* first = nullptr;
  // The rows are sorted by type, so the matching ones lie together.
  for (std::uint64_t n = count; n-- > 0;) {
    const unsigned char* row = rows + n * kRowBytes;
    if (storedType(row) != dataType) continue;
    ++s.rowCount;
    first = row;
  }
  return first;
}

unsigned int odbccat::getTypeInfo(STATEMENT_INFO& s, std::int32_t dataType) {
  using namespace odbctypeinfo;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcinfo.getTypeInfo");
  if ((rc = s.checkStateAndReset()) != 0) return rc;
  if ((rc = validateType(s, dataType)) != 0) return rc;
  if ((rc = s.ird().setCount(kResultColumns, s.errList)) != 0) return rc;
  const CONNECT_INFO& c = *s.connection;
  const std::uint32_t level = c.serverLevel != 0 ? c.serverLevel : kDefaultLevel;
  const bool odbc3 = s.errList.odbcVersion3 != 0;
  const CONNECT_INFO::Options& opt = s.settings().opt;
  const bool graphic = opt.GRAPHIC == 1 || opt.GRAPHIC == 3;
  const auto hex = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(opt.HEXPARSEROPT)));
  const DataContainer* container = DataContainer::getMeADataContainer(level, odbc3, graphic, hex);
  if (container == nullptr || container->rows() == nullptr) {
    return rc = s.errList.fail(odbcmsg::kOutOfMemory);
  }
  DESCRIPTOR_INFO& d = s.ird();
  for (std::size_t n = 1; n <= kResultColumns; ++n) d.records[n].clearForDescribe();
  d.setConstColInfo(getTypeColTable);
  s.req.catalogResult = true;

  const unsigned char* first = container->rows();
  std::uint64_t chosen = container->count();
  if (dataType != SQL_ALL_TYPES) {
    std::int32_t wanted = dataType;
    if (!odbc3 && wanted >= SQL_TYPE_DATE && wanted <= SQL_TYPE_TIMESTAMP) wanted -= 82;  // 91-93 to 9-11
    first = locateit(s, wanted, container->rows(), container->count());
    chosen = s.rowCount;
  }
  // Every column is described by its host type whether rows follow or not;
  // an empty result only leaves the data out.
  const bool any = chosen != 0 && first != nullptr;
  const std::size_t firstIndex = any ? static_cast<std::size_t>(first - container->rows()) / kRowBytes : 0;
  const unsigned char* indicators = container->indicators() + firstIndex * kIndicatorBytes;
  for (std::size_t n = 1; n <= kResultColumns; ++n) {
    const ResultColumn& place = kResultColumnPlaces[n - 1];
    COLUMN_INFO& r = d.records[n];
    r.sqlType = place.hostType;
    r.length = place.hostLength;
    r.rowOffset = 0;
    if (place.hostType == 452) {
      r.trimFlags |= 0x01;
      r.ccsid = kTextCcsid;
    }
    if (!any) continue;
    r.dataPtr = const_cast<unsigned char*>(first + place.offset);
    r.rowStride = static_cast<std::uint32_t>(kRowBytes);
    r.replyIndicator = place.indicator >= 0 ? indicators + 2 * place.indicator : nullptr;
    r.indicatorStride = place.indicator >= 0 ? static_cast<std::uint32_t>(kIndicatorBytes) : 0;
  }
  if (!any) {
    d.setColInfoForNoData(true);
    // An empty answer is a plain success: no diagnostic comes with it.
    const bool hadRecords = (s.errList.flags & ERROR_LIST_INFO::kRecords) != 0;
    rc = odbccat::prepareCatalogFetch(s, kTypeInfoKind, 0, 0);
    if (!hadRecords) s.errList.flags &= static_cast<std::uint8_t>(~ERROR_LIST_INFO::kRecords);
    return rc;
  }
  const auto rows = static_cast<std::uint32_t>(chosen);
  if ((rc = odbccat::prepareCatalogFetch(s, kTypeInfoKind, rows, static_cast<std::uint32_t>(kRowBytes))) != 0)
    return rc;
  s.fetch.block.rowData = first;
  return rc;
}
