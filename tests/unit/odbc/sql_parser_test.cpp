// The SQL text parser: tokens, escape rewriting, statement kinds and flags,
// the joined text's bounds and the credential mask of the statement traces.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "odbcparse.hpp"
#include "support/test_support.hpp"

namespace {

// What one parse leaves behind, copied out of the parser so that a case can compare it after the
// parser is gone. All four fields come from the same parser object.
struct Parsed {
  std::wstring text;
  std::uint32_t kind;
  std::uint32_t flags;
  std::uint32_t markers;
};

// Runs one statement through a fresh parser. The length goes in as bytes, without the terminator.
// The kind is asked for first, so whatever identifyThatSql records in the parser is in place when
// the flags, markers and text are read. The default level 0 gives timestamp literals six
// fractional digits.
Parsed parse(const std::wstring& sql, std::uint8_t level = 0) {
  OdbcParser p(sql.data(), sql.size() * sizeof(wchar_t), level);
  Parsed out;
  out.kind = p.identifyThatSql();
  out.flags = p.flags;
  out.markers = p.list.markerCount();
  out.text = p.list.joined();
  return out;
}

// Makes wide text comparable and printable in a test message. Characters from 0x80 up all become
// '?', so two texts that differ only in such characters compare equal; compare the wide texts
// where that matters.
std::string narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s += c < 0x80 ? static_cast<char>(c) : '?';
  return s;
}

// An input and the exact text expected from it, blanks included. The escape cases and the
// credential mask cases share it.
struct EscapeCase {
  const wchar_t* sql;
  const wchar_t* expected;
};

// Blanks in the expected texts count. An outer brace leaves one blank and a removed keyword leaves
// nothing, but the blank after the keyword stays: {d '2024-02-29'} begins with two blanks, one
// from the brace and one from behind the d. An unknown word such as xyz is kept, so only the
// brace's blank stands before it. Function arguments are put in without the blanks around them,
// which is why a nested sequence shows none of its own.
TEST(SqlParserEscapes, RewriteIntoTheHostsSql) {
  const EscapeCase cases[] = {
      {L"{fn LENGTH(name)}", L"  length(strip(name, t)) "},
      {L"{fn log(x)}", L"  ln(x) "},
      {L"{fn CURRENT_DATE()}", L"  current_date "},
      {L"{fn current_time()}", L"  current_time "},
      {L"{fn Current_Timestamp( )}", L"  current_timestamp "},
      {L"{fn TIMESTAMPADD(SQL_TSI_WEEK, 2, ts)}", L"  timestamp(ts) + (2*7) days "},
      {L"{fn TIMESTAMPDIFF(SQL_TSI_DAY, a, b)}", L"  timestampdiff(16, char(timestamp(b) - timestamp(a))) "},
      {L"{?=call p(?)}", L"  call p(?) "},
      {L"{ ? = call lib.p(?, ?)}", L"     call lib.p(?, ?) "},
      {L"{call p(a=?, b = ?)}", L" call p(?,   ?) "},
      {L"{call p}", L" call p "},
      {L"{oj a LEFT OUTER JOIN b ON x=y}", L"  a LEFT OUTER JOIN b ON x=y "},
      {L"{xyz abc}", L" xyz abc "},
      {L"{d '2024-02-29'}", L"  '2024-02-29' "},
      {L"{t '10:11:12'}", L"  '10:11:12' "},
      {L"{ts '2024-02-29 10:11:12'}", L"  '2024-02-29-10.11.12.000000' "},
      {L"{ts '2024-02-29 10:11:12.123456'}", L"  '2024-02-29-10.11.12.123456' "},
      {L"x LIKE 'a%' {escape '\\'}", L"x LIKE 'a%'  escape '\\' "},
      // Functions not in the table, or called with the wrong number of
      // arguments, stay as written.
      {L"{fn UCASE(a)}", L"  UCASE(a) "},
      {L"{fn LOG(a, b)}", L"  LOG(a, b) "},
      {L"{fn LENGTH x}", L"  LENGTH x "},
      // Nested sequences are rewritten innermost first.
      {L"{fn LENGTH({fn LOG(x)})}", L"  length(strip(ln(x), t)) "},
      {L"{fn LENGTH(f(a, b))}", L"  length(strip(f(a, b), t)) "},
      {L"{fn TIMESTAMPADD(SQL_TSI_DAY, 1, {fn CURRENT_TIMESTAMP()})}",
       L"  timestamp(current_timestamp) + (1) days "},
      // Braces inside quotes and comments are no escapes; a lone brace stays.
      {L"'{fn log(x)}' /* {d '1'} */", L"'{fn log(x)}' /* {d '1'} */"},
      {L"a } b { c", L"a } b { c"},
      {L"SELECT {fn LENGTH(name)} FROM t", L"SELECT   length(strip(name, t))  FROM t"},
  };
  for (const EscapeCase& c : cases) {
    EXPECT_EQ(narrow(parse(c.sql).text), narrow(c.expected)) << narrow(c.sql);
  }
}

TEST(SqlParserEscapes, EveryTimestampInterval) {
  // The unit is what follows the count in the rewritten addition, so it carries the multiplier and
  // the closing parenthesis. The code is the first argument of the host's timestampdiff.
  struct Row {
    const wchar_t* interval;
    const wchar_t* unit;
    const wchar_t* code;
  };
  const Row rows[] = {
      {L"SQL_TSI_FRAC_SECOND", L") microseconds", L"1"}, {L"SQL_TSI_SECOND", L") seconds", L"2"},
      {L"SQL_TSI_MINUTE", L") minutes", L"4"},           {L"SQL_TSI_HOUR", L") hours", L"8"},
      {L"SQL_TSI_DAY", L") days", L"16"},                {L"SQL_TSI_WEEK", L"*7) days", L"32"},
      {L"SQL_TSI_MONTH", L") months", L"64"},            {L"SQL_TSI_QUARTER", L"*3) months", L"128"},
      {L"SQL_TSI_YEAR", L") years", L"256"},
      // Compared exactly: another spelling is no interval.
      {L"sql_tsi_day", L") invalid", L"-1"},             {L"SQL_TSI_DECADE", L") invalid", L"-1"},
  };
  // For SQL_TSI_WEEK the addition comes out as timestamp(ts) + (n*7) days and the difference with
  // code 32. The difference subtracts the first timestamp from the second, so a and b change
  // places. An unknown interval is still rewritten, with the word invalid or the code -1, unlike
  // an unknown function, which stays as written.
  for (const Row& r : rows) {
    const std::wstring add = std::wstring(L"{fn TIMESTAMPADD(") + r.interval + L", n, ts)}";
    EXPECT_EQ(narrow(parse(add).text), narrow(std::wstring(L"  timestamp(ts) + (n") + r.unit + L" "));
    const std::wstring diff = std::wstring(L"{fn TIMESTAMPDIFF(") + r.interval + L",a,b)}";
    EXPECT_EQ(narrow(parse(diff).text),
              narrow(std::wstring(L"  timestampdiff(") + r.code + L", char(timestamp(b) - timestamp(a))) "));
  }
}

// The level decides the fraction's length: 71 still gives six digits, 26 characters in all, and 72
// gives twelve digits, 32 characters.
TEST(SqlParserEscapes, TimestampLiteralTakesThe32CharacterFormAboveLevel71) {
  EXPECT_EQ(narrow(parse(L"{ts '2024-02-29 10:11:12'}", 71).text), "  '2024-02-29-10.11.12.000000' ");
  EXPECT_EQ(narrow(parse(L"{ts '2024-02-29 10:11:12'}", 72).text), "  '2024-02-29-10.11.12.000000000000' ");
  // A literal that is longer than the host form is cut, never overrun.
  const std::wstring longer = L"{ts '" + std::wstring(200, L'9') + L"'}";
  // Two leading blanks, the 32 characters with their two quotes, and one trailing blank make 37,
  // however long the literal was.
  EXPECT_EQ(parse(longer, 72).text.size(), 2u + 34u + 1u);
}

TEST(SqlParserEscapes, DeepNestingNeedsNoCallStackDepth) {
  // Used for the plain parentheses only. A parser that called itself once for each level would
  // risk running out of stack at this depth.
  const std::size_t depth = 200000;
  // Each level's text holds the one inside it, so this one stays smaller.
  std::wstring sql;
  for (std::size_t i = 0; i < 1000; ++i) sql += L"{fn LENGTH(";
  sql += L"x";
  for (std::size_t i = 0; i < 1000; ++i) sql += L")}";
  const Parsed p = parse(sql);
  // Only the two innermost levels are looked for: the value of the inner call must already be
  // rewritten when the outer one wraps it.
  EXPECT_NE(p.text.find(L"length(strip(length(strip(x, t)), t))"), std::wstring::npos);

  // Every level walks the blanks of the levels inside it to find its
  // keyword: time grows with the square of this depth.
  const std::wstring braces = std::wstring(5000, L'{') + L"d" + std::wstring(5000, L'}');
  // Each of the 10000 braces leaves its own blank, and these are not collapsed into one. The d is
  // taken as a keyword and leaves nothing.
  EXPECT_EQ(parse(braces).text, std::wstring(10000, L' '));
  // The end of the argument is found only by matching every parenthesis inside it; the argument
  // itself must come through unchanged.
  const std::wstring parens = L"{fn LOG(" + std::wstring(depth, L'(') + L"1" + std::wstring(depth, L')') + L")}";
  EXPECT_EQ(parse(parens).text, L"  ln(" + std::wstring(depth, L'(') + L"1" + std::wstring(depth, L')') + L") ");
}

// The flags are compared as a whole, so an expected 0 also shows that no other bit was set.
struct KindCase {
  const wchar_t* sql;
  std::uint32_t kind;
  std::uint32_t flags;
};

// SELECT, WITH and VALUES share kind 85, also behind an opening parenthesis, and a statement with
// no kind of its own gives 0. The second word can decide: SET CONNECTION is 201 but SET SCHEMA is
// 0, and RELEASE changes from 202 to 204 before SAVEPOINT.
TEST(SqlParserIdentify, KindsAndFlagsFromTheWords) {
  // A flag needs its whole phrase outside quotes: FOR READ without ONLY sets nothing, nor does a
  // column named update or current. ROWS is looser, since a table of that name sets 0x04 in an
  // INSERT too.
  const KindCase cases[] = {
      {L"call p", 7, 0},
      {L"CONNECT TO x", 201, 0},
      {L"connection x", 201, 0},
      {L"CREATE TABLE t (a INT)", 77, 0},
      {L"DECLARE GLOBAL TEMPORARY TABLE t (a INT)", 203, 0},
      {L"delete from t", 19, 0},
      {L"DISCONNECT ALL", 202, 0},
      {L"drop table t", 32, 0},
      {L"insert into t values (1)", 50, 0},
      {L"RELEASE x", 202, 0},
      {L"RELEASE SAVEPOINT s", 204, 0},
      {L"disconnect savepoint", 204, 0},
      {L"  (SELECT a FROM t)", 85, 0},
      {L"SET CONNECTION x", 201, 0},
      {L"SET SCHEMA x", 0, 0},
      {L"SET", 0, 0},
      {L"update t set a = 1", 82, 0},
      {L"WITH x AS (SELECT 1 FROM t) SELECT * FROM x", 85, 0},
      {L"VALUES 1", 85, 0},
      {L"merge into t using s on t.a = s.a", 205, 0},
      {L"LOCK TABLE t", 0, 0},
      {L"", 0, 0},
      {L"/* only a comment */", 0, 0},
      {L"SELECT * FROM t FOR READ ONLY", 85, 0x01},
      {L"select * from t for fetch only", 85, 0x01},
      {L"SELECT * FROM t FOR READ", 85, 0},
      {L"SELECT c FROM t FOR UPDATE OF c", 85, 0x20},
      {L"WITH x AS (SELECT 1 FROM t) SELECT * FROM x FOR UPDATE", 85, 0x20},
      {L"SELECT update FROM t", 85, 0},
      {L"SELECT 'for update' FROM t", 85, 0},
      {L"INSERT INTO t SELECT * FROM u", 50, 0x02},
      {L"INSERT INTO t 10 ROWS VALUES (?, ?)", 50, 0x04},
      {L"INSERT INTO t ? ROWS VALUES (?, ?)", 50, 0x04},
      {L"INSERT INTO rows VALUES (1)", 50, 0x04},
      {L"INSERT INTO t VALUES ('rows')", 50, 0},
      {L"MERGE INTO t USING (VALUES (?)) s ON 1=1", 205, 0},
      {L"MERGE INTO t USING TABLE(?) 5 ROWS VALUES (?)", 205, 0x40},
      {L"UPDATE t SET a = 1 WHERE CURRENT OF c1", 82, 0x08},
      {L"DELETE FROM t WHERE CURRENT OF c1", 19, 0x08},
      {L"DELETE FROM t WHERE current = 1", 19, 0},
      {L"{?=call p(?)}", 7, 0x10},
      {L"{call p(?)}", 7, 0},
  };
  for (const KindCase& c : cases) {
    const Parsed p = parse(c.sql);
    EXPECT_EQ(p.kind, c.kind) << narrow(c.sql);
    EXPECT_EQ(p.flags, c.flags) << narrow(c.sql);
  }
}

TEST(SqlParserTokens, MarkersInQuotesAndCommentsAreNotCounted) {
  // A doubled quote does not end its literal, a line comment ends at the line break, and block
  // comments nest. An unterminated literal or comment runs to the end of the text. A single - or /
  // opens no comment, so both markers of the last case count.
  const struct {
    const wchar_t* sql;
    std::uint32_t markers;
  } cases[] = {
      {L"SELECT ? FROM t WHERE a = ?", 2},
      {L"SELECT '?', \"?\", 'it''s ?' FROM t", 0},
      {L"SELECT a -- ?\n, ? FROM t", 1},
      {L"SELECT /* ? /* ? */ ? */ ? FROM t", 1},
      {L"SELECT 'unterminated ?", 0},
      {L"SELECT /* unterminated ?", 0},
      {L"a-?/?", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.sql).markers, c.markers) << narrow(c.sql);
}

TEST(SqlParserTokens, MarkerCountsAgreeWithThePythonCounter) {
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 rng(2718);
  // Markers, quotes and comment characters stand twice so that they are drawn more often. The
  // literal is split after the first ? because two question marks followed by a quote would form a
  // trigraph.
  const wchar_t alphabet[] = L"?" L"?''\"\"--//**\n a{}(),=x\x00e9\x4e2d";
  // Leaves out the literal's terminator, so no null character is drawn.
  const std::size_t letters = sizeof alphabet / sizeof alphabet[0] - 1;
  std::vector<std::wstring> texts;
  for (int i = 0; i < 400; ++i) {
    std::wstring t;
    const std::size_t len = rng() % 40;
    for (std::size_t k = 0; k < len; ++k) t += alphabet[rng() % letters];
    texts.push_back(t);
  }
  const std::string dir = tqztest::makeTempDir("markers");
  {
    // The enclosing block closes the file, and so flushes it, before Python reads it.
    std::ofstream in(dir + "/in.txt");
    static const char hex[] = "0123456789abcdef";
    for (const std::wstring& t : texts) {
      // Each character is written as four bytes in hex, lowest byte first: an a becomes 61000000.
      // A line break inside a text therefore cannot split its line.
      for (wchar_t c : t) {
        const auto u = static_cast<std::uint32_t>(c);
        for (int b = 0; b < 4; ++b) {
          const unsigned byte = u >> (8 * b) & 0xFF;
          in << hex[byte >> 4] << hex[byte & 15];
        }
      }
      in << '\n';
    }
  }
  std::istringstream counts(tqztest::runPython("tests/unit/odbc/oracles/sql_marker_oracle.py", {dir + "/in.txt"}));
  for (const std::wstring& t : texts) {
    std::uint32_t expected = 0;
    // The counts come back in the order of the texts. If one is missing there is nothing left to
    // compare with, so the test stops here.
    ASSERT_TRUE(counts >> expected);
    EXPECT_EQ(parse(t).markers, expected) << narrow(t);
  }
}

TEST(SqlParserTokens, CreateStatementsKeepTheirLineBreaks) {
  // The gaps before the third token are single blanks already, so the early collapsing changes
  // nothing and the whole text can be compared.
  const std::wstring procedure =
      L"CREATE PROCEDURE p (IN a INT)\n  LANGUAGE SQL\n  BEGIN\n\tDECLARE x INT;\n    SET x = a;\n  END";
  EXPECT_EQ(parse(procedure).text, procedure);
  const std::wstring lower = L"/* c */\n create   procedure p()\n  BEGIN\n  END";
  // The word is found once the third token is appended: the whitespace
  // before that was collapsed already.
  EXPECT_EQ(parse(lower).text, L"/* c */ create procedure p()\n  BEGIN\n  END");
  // Other statements have each whitespace run collapsed to one blank; so
  // does a word that only resembles CREATE.
  EXPECT_EQ(parse(L"SELECT  a\n\t FROM   t").text, L"SELECT a FROM t");
  EXPECT_EQ(parse(L"Create  TABLE t").text, L"Create TABLE t");
}

TEST(SqlParserJoin, CoughUpStringStaysInsideItsBufferAndTerminates) {
  OdbcParser p(L"SELECT a, b FROM t WHERE c = ?", 30 * sizeof(wchar_t), std::uint8_t{0});
  const std::wstring whole = p.list.joined();
  // Tries every size in bytes, also those that end inside a character, from nothing to a few
  // characters more than the text needs.
  for (std::size_t bytes = 0; bytes <= (whole.size() + 3) * sizeof(wchar_t) + 3; ++bytes) {
    // One element more than the buffer holds, as a guard. With four-byte characters 11 bytes give
    // two whole characters: one of text, the terminator, and the guard at index 2.
    std::vector<wchar_t> aligned(bytes / sizeof(wchar_t) + 1, L'#');
    const std::size_t written = p.list.coughUpString(aligned.data(), bytes);
    const std::size_t chars = bytes / sizeof(wchar_t);
    if (chars == 0) {
      EXPECT_EQ(written, 0u);
      EXPECT_EQ(aligned[0], L'#') << "nothing written into a buffer without room for a terminator";
      continue;
    }
    const std::size_t expectChars = std::min(whole.size(), chars - 1);
    // The returned size is in bytes and leaves out the terminator.
    EXPECT_EQ(written, expectChars * sizeof(wchar_t)) << bytes;
    EXPECT_EQ(std::wstring(aligned.data(), expectChars), whole.substr(0, expectChars));
    EXPECT_EQ(aligned[expectChars], L'\0');
    EXPECT_EQ(aligned[chars], L'#') << "past the buffer at " << bytes;
  }
  EXPECT_EQ(p.list.totalBytes(), whole.size() * sizeof(wchar_t));
  EXPECT_EQ(p.list.coughUpString(nullptr, 100), 0u);
}

// A value becomes four asterisks whatever its length, with or without an equals sign before it. A
// parameter marker stays, as do a USING outside CONNECT, a PASSWORD inside a literal and a
// PASSWORD with nothing after it. Line breaks are kept.
TEST(SqlParserMask, TracesHideConnectAndPasswordValues) {
  const EscapeCase cases[] = {
      {L"CONNECT TO db USER u USING 'secret'", L"CONNECT TO db USER u USING ****"},
      {L"connect to db user u using pw", L"connect to db user u using ****"},
      {L"CONNECT TO db USER u USING ?", L"CONNECT TO db USER u USING ?"},
      {L"SET ENCRYPTION PASSWORD = 'abc'", L"SET ENCRYPTION PASSWORD = ****"},
      {L"SET ENCRYPTION PASSWORD 'abc' WITH HINT 'h'", L"SET ENCRYPTION PASSWORD **** WITH HINT 'h'"},
      {L"CREATE USER x\n  PASSWORD secret", L"CREATE USER x\n  PASSWORD ****"},
      {L"SELECT using FROM t", L"SELECT using FROM t"},
      {L"SELECT a FROM t WHERE b = 'PASSWORD x'", L"SELECT a FROM t WHERE b = 'PASSWORD x'"},
      {L"PASSWORD", L"PASSWORD"},
  };
  for (const EscapeCase& c : cases) {
    const std::wstring in = c.sql;
    EXPECT_EQ(narrow(maskStatementCredentials(in.data(), in.size() * sizeof(wchar_t))), narrow(c.expected));
  }
}

TEST(SqlParserTables, LookupIsByLengthAndLowerCasedText) {
  // The length is in bytes and alone ends the word: six characters of SELECTS find SELECT, while
  // five characters of SELECT find no row.
  EXPECT_EQ(identifyToken(L"SELECT", 6 * sizeof(wchar_t), tokeninfo, tokeninfoRows)->id, 23u);
  EXPECT_EQ(identifyToken(L"SELECTS", 6 * sizeof(wchar_t), tokeninfo, tokeninfoRows)->id, 23u);
  EXPECT_EQ(identifyToken(L"SELECT", 5 * sizeof(wchar_t), tokeninfo, tokeninfoRows), nullptr);
  EXPECT_EQ(identifyToken(L"Ts", 2 * sizeof(wchar_t), escape_rep_info, escapeRepInfoRows)->id, 30u);
  // Only the first rows of the function table apply when the limit is lower.
  EXPECT_EQ(identifyToken(L"log", 3 * sizeof(wchar_t), function_rep_info, 1), nullptr);
}

}  // namespace
