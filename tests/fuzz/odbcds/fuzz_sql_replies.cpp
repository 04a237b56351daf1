// Feeds arbitrary bytes as the reply of an execute, execute immediate or
// open to the rules that read it (the SQLCA's rows, its fields 114, 118 and
// 131, the cursor attributes, the result data's row count), and a package's
// statements (return package information) to their reader. The first byte
// picks the rule and the statement's kind and flags; the rest is the reply.
// Every read must stay inside its parameter (AddressSanitizer watches), and
// a broken parameter gives 30187.
#include "fuzz_common.hpp"
#include "odbcmsgids.hpp"
#include "odbcparse.hpp"
#include "odbcpkg_cache.hpp"
#include "odbcstmt.hpp"

namespace {

STATEMENT_INFO& statement() {
  static STATEMENT_INFO* s = new STATEMENT_INFO(&fuzzds::connection());
  return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 65536) return 0;
  STATEMENT_INFO& s = statement();
  const std::uint8_t pick = data[0];
  s.errList.yesclear();
  s.statementKind = static_cast<std::int32_t>((pick & 0x03) == 0 ? sqlkind::kSelect
                                              : (pick & 0x03) == 1 ? sqlkind::kInsert
                                              : (pick & 0x03) == 2 ? sqlkind::kCall
                                                                   : sqlkind::kMerge);
  s.parseFlags = (pick & 0x04 ? sqlflag::kBlockInsert | sqlflag::kBlockMerge : 0) |
                 (pick & 0x08 ? sqlflag::kForUpdate : 0);
  s.callWithResultSets = (pick & 0x10) != 0;
  s.req.requestKind = (pick & 0x20) ? 3 : 4;
  s.cursorType = (pick & 0x40) ? SQL_CURSOR_STATIC : SQL_CURSOR_FORWARD_ONLY;
  ParameterPointers& pp = s.currentReply();
  fuzzds::load(pp, data + 1, size - 1);
  if (size - 1 < 40 || odbcds::recordParameters(pp.reply.get(), pp.replyLength, pp) != 0) return 0;
  fuzzds::checkInside(pp);
  pp.errorClass = static_cast<std::uint32_t>(pp.reply[34]) << 8 | pp.reply[35];
  pp.returnCode = static_cast<std::int32_t>(static_cast<std::uint32_t>(pp.reply[36]) << 24 |
                                            static_cast<std::uint32_t>(pp.reply[37]) << 16 |
                                            static_cast<std::uint32_t>(pp.reply[38]) << 8 | pp.reply[39]);
  if (pick & 0x80) {
    s.openReplyRule((pick & 0x20) != 0);
  } else {
    s.executeReplyRule(0);
    s.updateRowsProcessedPtr();
  }
  // The package's statements: every entry inside the parameter, or none kept.
  if (pp.packageInfo != nullptr) {
    PackageCache cache;
    const unsigned int read = odbcpkg::readPackageInfo(
        pp.packageInfo, cache, [](const unsigned char*, std::size_t) { return std::wstring(); });
    const unsigned char* end = pp.packageInfo + ParameterPointers::ll(pp.packageInfo);
    if (read != 0 && !cache.entries.empty()) std::abort();
    for (const PackageCacheEntry& e : cache.entries) {
      if (e.text + e.textBytes > end || (e.sqlda != nullptr && e.sqlda + e.sqldaBytes > end)) std::abort();
      odbcpkg::findStatement(cache, std::vector<unsigned char>(e.text, e.text + e.textBytes));
    }
  }
  pp.freeServerDataStream();
  return 0;
}
