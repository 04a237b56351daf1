// The commitment-control level's spellings and the rules that choose the
// level the host is asked for.
#include "connection/odbccommit.hpp"

#include <sql.h>

namespace odbccommit {

namespace {

// By CMT index.
constexpr std::uint32_t kIsolations[Level::kCount] = {0, SQL_TXN_READ_COMMITTED, SQL_TXN_READ_UNCOMMITTED,
                                                      SQL_TXN_REPEATABLE_READ, SQL_TXN_SERIALIZABLE};
constexpr const char* kNames[Level::kCount] = {"NONE", "CS", "CHG", "ALL", "RR"};

}  // namespace

std::optional<Level> Level::fromCmt(std::uint32_t cmt) {
  if (cmt >= kCount) return std::nullopt;
  return Level(static_cast<Value>(cmt));
}

std::optional<Level> Level::fromIsolation(std::uint32_t isolation) {
  for (std::uint16_t i = 0; i < kCount; ++i)
    if (kIsolations[i] == isolation) return Level(static_cast<Value>(i));
  return std::nullopt;
}

std::optional<Level> Level::fromHostWord(std::uint32_t word) {
  if (word % 256 != 0) return std::nullopt;
  return fromCmt(word / 256);
}

std::optional<Level> Level::fromName(std::string_view name) {
  if (!name.empty() && name.front() == '*') name.remove_prefix(1);
  for (std::uint16_t i = 0; i < kCount; ++i)
    if (name == kNames[i]) return Level(static_cast<Value>(i));
  return std::nullopt;
}

std::uint32_t Level::isolation() const { return kIsolations[value_]; }

const char* Level::name() const { return kNames[value_]; }

ConnectLevel decideAtConnect(const ConnectChoice& choice) {
  ConnectLevel out;
  out.isolation = choice.isolation;
  out.trueAutocommit = choice.trueAutocommit;
  // An isolation the application set before connecting stands for CMT,
  // unless the connection string names CMT itself.
  std::uint16_t cmt = choice.cmt;
  if (choice.isolationSet && !choice.cmtOnConnString) cmt = Level::ofIsolation(choice.isolation).cmt();
  out.commitControlOff = cmt == Level::kNone;
  if (cmt == Level::kNone) {
    if (out.trueAutocommit != 2) out.trueAutocommit = 0;
    // As CMT 1 to 4 set their isolation, no commitment control sets none:
    // SQL_ATTR_TXN_ISOLATION reads the nearest one, read uncommitted.
    out.isolation = 0;
  } else if (const std::optional<Level> level = Level::fromCmt(cmt)) {
    out.isolation = level->isolation();
  }
  // Autocommit done by the driver is the host's no commitment control.
  if (choice.autocommit && out.trueAutocommit == 0) cmt = Level::kNone;
  out.hostLevel = Level::fromCmt(cmt).value_or(Level::kNone).cmt();
  out.cmt = cmt;
  return out;
}

Level decideTransactionLevel(bool autocommit, bool xa, bool isolationSet, std::uint16_t cmtInForce,
                             std::uint32_t isolation) {
  if ((!autocommit || xa) && (isolationSet || cmtInForce != Level::kNone)) return Level::ofIsolation(isolation);
  return Level::kNone;
}

std::optional<std::uint16_t> decideHostCommitWord(bool xa, int branch, std::uint16_t trueAutocommit,
                                                  bool commitControlOff, std::uint32_t isolation) {
  if (xa && trueAutocommit != 0) return std::nullopt;
  if (xa && (branch == 1 || (commitControlOff && isolation == 0))) return Level(Level::kNone).hostWord();
  return Level::ofIsolation(isolation).controlled().hostWord();
}

}  // namespace odbccommit
