#pragma once
// The commitment-control level of a connection. The driver meets one level
// in four spellings: the CMT keyword (0 to 4), the ODBC isolation of
// SQL_ATTR_TXN_ISOLATION (SQL_TXN_*), the host's 16-bit commit word of the
// set-server-attributes request (256 to 1024) and the host's level names
// (*NONE, *CS, *CHG, *ALL, *RR). Level converts between them; the decide*
// functions below are the only rules that say which level the host is
// asked for, and CONNECT_INFO applies them (odbccommit_conn.cpp).
#include <cstdint>
#include <optional>
#include <string_view>

namespace odbccommit {

class Level {
 public:
  // Numbered as the CMT keyword numbers them.
  enum Value : std::uint16_t { kNone = 0, kCs = 1, kChg = 2, kAll = 3, kRr = 4 };
  static constexpr std::uint16_t kCount = 5;

  constexpr Level(Value value = kNone) : value_(value) {}

  // The strict readings: a value that names no level gives nothing.
  static std::optional<Level> fromCmt(std::uint32_t cmt);
  // 0 (no commitment control), SQL_TXN_READ_UNCOMMITTED, _READ_COMMITTED,
  // _REPEATABLE_READ, _SERIALIZABLE.
  static std::optional<Level> fromIsolation(std::uint32_t isolation);
  // 0 (none), 256, 512, 768, 1024.
  static std::optional<Level> fromHostWord(std::uint32_t word);
  // "CS" or "*CS", in capitals.
  static std::optional<Level> fromName(std::string_view name);

  // How the connection reads the isolation attribute it stored: a value
  // that names no level is no commitment control.
  static Level ofIsolation(std::uint32_t isolation) { return fromIsolation(isolation).value_or(kNone); }

  constexpr Value value() const { return value_; }
  constexpr std::uint16_t cmt() const { return value_; }
  std::uint32_t isolation() const;
  constexpr std::uint16_t hostWord() const { return static_cast<std::uint16_t>(value_ * 256u); }
  // Without the star, as SET TRANSACTION ISOLATION LEVEL takes it.
  const char* name() const;
  // A connection under commitment control has a level: where none was
  // named, the host's own default *CHG stands for it.
  constexpr Level controlled() const { return value_ == kNone ? Level(kChg) : *this; }

  friend constexpr bool operator==(Level a, Level b) { return a.value_ == b.value_; }
  friend constexpr bool operator!=(Level a, Level b) { return a.value_ != b.value_; }

 private:
  Value value_;
};

// ---- the rules

// What the connect starts from: CMT as the user chose it (connection
// string, data source or the parent connection), the isolation the
// application set before connecting, and the autocommit choices.
struct ConnectChoice {
  std::uint16_t cmt = Level::kChg;
  bool cmtOnConnString = false;
  std::uint32_t isolation = 0;
  bool isolationSet = false;
  bool autocommit = true;
  std::uint16_t trueAutocommit = 0;
};

// What the connect settles.
struct ConnectLevel {
  std::uint16_t cmt = Level::kChg;  // in force: the commit mode sent and the package suffix's
  std::uint32_t isolation = 0;      // SQL_ATTR_TXN_ISOLATION from now on
  std::uint16_t trueAutocommit = 0;
  // The user's own choice of no commitment control; autocommit's forcing of
  // CMT 0 does not count, or a later autocommit-off would run without
  // commitment control and a rollback would undo nothing.
  bool commitControlOff = false;
  std::uint16_t hostLevel = 0;      // the level the host starts the session with, as a CMT index
};

ConnectLevel decideAtConnect(const ConnectChoice& choice);

// The level SET TRANSACTION ISOLATION LEVEL asks for (TRUEAUTOCOMMIT 2):
// the isolation's, while the application commits (autocommit off or XA) and
// either named an isolation or runs under commitment control; else none.
Level decideTransactionLevel(bool autocommit, bool xa, bool isolationSet, std::uint16_t cmtInForce,
                             std::uint32_t isolation);

// The commit word the set-server-attributes request carries, or nothing
// when it carries none (TRUEAUTOCOMMIT under XA). Under XA the host gets
// no commitment control for the autocommit branch (1), or where the user
// chose none and named no isolation since.
std::optional<std::uint16_t> decideHostCommitWord(bool xa, int branch, std::uint16_t trueAutocommit,
                                                  bool commitControlOff, std::uint32_t isolation);

}  // namespace odbccommit
