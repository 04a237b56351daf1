// The commit level in its four spellings, and the rules that pick the level
// the host is asked for. The expected values are the ODBC constants of
// sql.h and the host's own level names and commit words.
#include <sql.h>

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "connection/odbccommit.hpp"

namespace {

using odbccommit::Level;

// One row holds one level in its four forms. In each row hostWord is cmt times 256, so cmt 3 goes
// with 768.
struct Spelling {
  Level::Value level;
  std::uint16_t cmt;
  std::uint32_t isolation;
  std::uint16_t hostWord;
  const char* name;
};

// The isolations do not rise with cmt: CS is 1 but read committed, which is 2 in sql.h, and CHG is
// 2 but read uncommitted, which is 1. Code that took one number for the other would swap these two
// levels.
const Spelling kSpellings[] = {
    {Level::kNone, 0, 0, 0, "NONE"},
    {Level::kCs, 1, SQL_TXN_READ_COMMITTED, 256, "CS"},
    {Level::kChg, 2, SQL_TXN_READ_UNCOMMITTED, 512, "CHG"},
    {Level::kAll, 3, SQL_TXN_REPEATABLE_READ, 768, "ALL"},
    {Level::kRr, 4, SQL_TXN_SERIALIZABLE, 1024, "RR"},
};

TEST(CommitLevel, EveryLevelHasItsFourSpellings) {
  // Stops the test when the table and Level::kCount disagree, so that a level counted there but
  // missing here does not slip past the loops over kSpellings.
  ASSERT_EQ(std::size(kSpellings), std::size_t{Level::kCount});
  for (const Spelling& s : kSpellings) {
    SCOPED_TRACE(s.name);
    const Level level(s.level);
    EXPECT_EQ(level.cmt(), s.cmt);
    EXPECT_EQ(level.isolation(), s.isolation);
    EXPECT_EQ(level.hostWord(), s.hostWord);
    // s.name is a plain char pointer; the std::string on the left makes this compare characters,
    // not addresses.
    EXPECT_EQ(std::string(level.name()), s.name);
  }
}

TEST(CommitLevel, EverySpellingReadsBackToItsLevel) {
  for (const Spelling& s : kSpellings) {
    SCOPED_TRACE(s.name);
    // The name is read twice, bare and with one leading star, so "CS" and "*CS" must give the same
    // level.
    const std::optional<Level> read[] = {Level::fromCmt(s.cmt), Level::fromIsolation(s.isolation),
                                         Level::fromHostWord(s.hostWord), Level::fromName(s.name),
                                         Level::fromName(std::string("*") + s.name)};
    for (const std::optional<Level>& level : read) {
      // This has to be an ASSERT: the lines below dereference the optional, which is undefined
      // when it is empty.
      ASSERT_TRUE(level.has_value());
      EXPECT_EQ(*level, Level(s.level));
      // Each form goes through the level to every other form.
      EXPECT_EQ(level->cmt(), s.cmt);
      EXPECT_EQ(level->isolation(), s.isolation);
      EXPECT_EQ(level->hostWord(), s.hostWord);
      EXPECT_EQ(std::string(level->name()), s.name);
    }
    // For an isolation that names a level, ofIsolation must agree with fromIsolation. The two part
    // only on unknown values, where one falls back and the other returns nothing.
    EXPECT_EQ(Level::ofIsolation(s.isolation), Level(s.level));
  }
}

TEST(CommitLevel, ValuesThatNameNoLevelAreRefused) {
  // 5 is one past the last level. 256 cut to eight bits would be 0, a valid CMT, so the number
  // must be checked at its full width.
  for (std::uint32_t cmt : {5u, 6u, 256u, 65535u, 0xFFFFFFFFu}) EXPECT_FALSE(Level::fromCmt(cmt)) << cmt;
  // 3 and 5 are two isolation bits together (1 + 2 and 1 + 4). Only 0 or one of the four known
  // bits names a level.
  for (std::uint32_t isolation : {3u, 5u, 16u, 32u, 0xFFFFFFFFu})
    EXPECT_FALSE(Level::fromIsolation(isolation)) << isolation;
  // 257 and 513 are good words with a low byte added, 1280 is 5 times 256 and so one level too
  // far, and 0xFFFFFF00 has a clear low byte but no level above it.
  for (std::uint32_t word : {1u, 2u, 128u, 255u, 257u, 513u, 1280u, 65535u, 0xFFFFFF00u})
    EXPECT_FALSE(Level::fromHostWord(word)) << word;
  // Names match whole and in upper case, with at most one star in front. Blanks are not trimmed,
  // and a longer word that starts like a level is no match.
  for (const char* name : {"", "*", "**CS", "cs", "*cs", "CS ", " CS", "NONEX", "CHANGE", "*NONE*"})
    EXPECT_FALSE(Level::fromName(name)) << '"' << name << '"';
}

TEST(CommitLevel, AnIsolationTheConnectionDoesNotKnowReadsAsNoCommitmentControl) {
  for (std::uint32_t isolation : {3u, 16u, 0xFFFFFFFFu}) EXPECT_EQ(Level::ofIsolation(isolation), Level(Level::kNone));
}

TEST(CommitLevel, UnderCommitmentControlNoLevelIsTheHostDefault) {
  // Only kNone is replaced, by kChg; the loop below checks that the other four levels come back
  // unchanged.
  EXPECT_EQ(Level(Level::kNone).controlled(), Level(Level::kChg));
  for (const Spelling& s : kSpellings) {
    if (s.level != Level::kNone) {
      EXPECT_EQ(Level(s.level).controlled(), Level(s.level)) << s.name;
    }
  }
}

// ---- the connect

TEST(CommitLevelAtConnect, FollowsCmtIsolationAndAutocommit) {
  struct Case {
    const char* name;
    // The rows fill this in the order CMT, whether CMT was on the connection string, isolation,
    // whether the isolation was set, autocommit, TRUEAUTOCOMMIT.
    odbccommit::ConnectChoice in;
    std::uint16_t cmt, isolation, trueAutocommit;
    // True only where the user's own choice comes to level 0. In the first row autocommit brings
    // cmt down from 2 to 0, yet this stays false.
    bool off;
    // Equal to the resulting cmt, except for CMT 7: that number is kept as cmt while the host
    // level becomes 0.
    std::uint16_t hostLevel;
  } cases[] = {
      // CMT alone sets the isolation; driver autocommit runs without commitment control.
      {"CMT 2 autocommit", {2, false, 0, false, true, 0}, 0, SQL_TXN_READ_UNCOMMITTED, 0, false, 0},
      {"CMT 2 autocommit off", {2, false, 0, false, false, 0}, 2, SQL_TXN_READ_UNCOMMITTED, 0, false, 2},
      {"CMT 1 autocommit off", {1, false, 0, false, false, 0}, 1, SQL_TXN_READ_COMMITTED, 0, false, 1},
      {"CMT 3 autocommit off", {3, false, 0, false, false, 1}, 3, SQL_TXN_REPEATABLE_READ, 1, false, 3},
      // Autocommit done by the host keeps the level.
      {"CMT 4 true autocommit", {4, false, 0, false, true, 1}, 4, SQL_TXN_SERIALIZABLE, 1, false, 4},
      {"CMT 4 TRUEAUTOCOMMIT 2", {4, false, 0, false, true, 2}, 4, SQL_TXN_SERIALIZABLE, 2, false, 4},
      // CMT 0 is the user's no commitment control, and turns host autocommit off but for 2.
      {"CMT 0", {0, false, SQL_TXN_SERIALIZABLE, false, false, 1}, 0, 0, 0, true, 0},
      {"CMT 0 TRUEAUTOCOMMIT 2", {0, false, 0, false, false, 2}, 0, 0, 2, true, 0},
      // An isolation set before the connect stands for CMT unless CMT is on the string.
      {"isolation set", {2, false, SQL_TXN_REPEATABLE_READ, true, false, 0}, 3, SQL_TXN_REPEATABLE_READ, 0, false, 3},
      {"isolation set, CMT on the string", {1, true, SQL_TXN_REPEATABLE_READ, true, false, 0}, 1,
       SQL_TXN_READ_COMMITTED, 0, false, 1},
      {"isolation 0 set", {2, false, 0, true, false, 1}, 0, 0, 0, true, 0},
      {"isolation not set is not read", {2, false, SQL_TXN_SERIALIZABLE, false, false, 0}, 2,
       SQL_TXN_READ_UNCOMMITTED, 0, false, 2},
      // A CMT beyond the keyword's range keeps the isolation and gives the host no level.
      {"CMT 7", {7, false, SQL_TXN_REPEATABLE_READ, false, false, 1}, 7, SQL_TXN_REPEATABLE_READ, 1, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const odbccommit::ConnectLevel out = odbccommit::decideAtConnect(k.in);
    EXPECT_EQ(out.cmt, k.cmt);
    EXPECT_EQ(out.isolation, k.isolation);
    EXPECT_EQ(out.trueAutocommit, k.trueAutocommit);
    EXPECT_EQ(out.commitControlOff, k.off);
    EXPECT_EQ(out.hostLevel, k.hostLevel);
  }
}

// ---- later changes

TEST(CommitLevelLater, SetTransactionAsksForTheIsolationOnlyWhileTheApplicationCommits) {
  // Autocommit outside XA gives NONE whatever else is set. Otherwise a set isolation decides, and
  // without one cmt does: cmt 0 with read committed not set gives NONE, while cmt 0 with
  // serializable set gives RR.
  struct Case {
    bool autocommit, xa, isolationSet;
    std::uint16_t cmt;
    std::uint32_t isolation;
    const char* level;
  } cases[] = {
      {false, false, true, 0, SQL_TXN_SERIALIZABLE, "RR"},
      {false, false, false, 1, SQL_TXN_READ_COMMITTED, "CS"},
      {false, false, false, 0, SQL_TXN_READ_COMMITTED, "NONE"},
      {true, false, true, 4, SQL_TXN_SERIALIZABLE, "NONE"},
      {true, true, true, 4, SQL_TXN_REPEATABLE_READ, "ALL"},
      {true, true, false, 2, SQL_TXN_READ_UNCOMMITTED, "CHG"},
      {false, false, true, 2, 0, "NONE"},
  };
  for (const Case& k : cases) {
    const Level level = odbccommit::decideTransactionLevel(k.autocommit, k.xa, k.isolationSet, k.cmt, k.isolation);
    EXPECT_EQ(std::string(level.name()), k.level)
        << "autocommit " << k.autocommit << " xa " << k.xa << " set " << k.isolationSet << " cmt " << k.cmt;
  }
}

TEST(CommitLevelLater, TheSetAttributesCommitWordFollowsXaAndTheUsersChoice) {
  // Outside XA the isolation alone picks the word, and 0 becomes 512 even with off true. Inside XA
  // a nonzero TRUEAUTOCOMMIT comes first and sends nothing, then branch 1 sends 0, then off with
  // isolation 0 sends 0.
  struct Case {
    const char* name;
    bool xa;
    int branch;
    std::uint16_t trueAutocommit;
    bool off;
    std::uint32_t isolation;
    int word;  // -1: none sent
  } cases[] = {
      {"read committed", false, 0, 0, false, SQL_TXN_READ_COMMITTED, 256},
      {"read uncommitted", false, 0, 0, false, SQL_TXN_READ_UNCOMMITTED, 512},
      {"repeatable read", false, 0, 0, false, SQL_TXN_REPEATABLE_READ, 768},
      {"serializable", false, 0, 0, false, SQL_TXN_SERIALIZABLE, 1024},
      {"none named is the host default", false, 0, 0, true, 0, 512},
      {"TRUEAUTOCOMMIT outside XA still sends", false, 0, 1, false, SQL_TXN_SERIALIZABLE, 1024},
      {"XA autocommit branch", true, 1, 0, false, SQL_TXN_SERIALIZABLE, 0},
      {"XA, user's CMT 0, no isolation", true, 0, 0, true, 0, 0},
      {"XA, user's CMT 0, isolation named", true, 0, 0, true, SQL_TXN_READ_COMMITTED, 256},
      {"XA, autocommit's CMT 0", true, 0, 0, false, 0, 512},
      {"XA under TRUEAUTOCOMMIT", true, 0, 2, false, SQL_TXN_SERIALIZABLE, -1},
      {"XA branch 1 under TRUEAUTOCOMMIT", true, 1, 1, false, SQL_TXN_SERIALIZABLE, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::optional<std::uint16_t> word =
        odbccommit::decideHostCommitWord(k.xa, k.branch, k.trueAutocommit, k.off, k.isolation);
    // Zero is a real word to send, so a missing one is mapped to -1, which no 16-bit word can
    // equal.
    EXPECT_EQ(word ? int{*word} : -1, k.word);
  }
}

}  // namespace
