// Data at execution, LOB locators and CALL against the simulated host: 1 MB
// BLOB and CLOB values sent in parts (inline and through locators, each part
// a write LOB data request) and read back from the host's SQLite by digest;
// the return value, INOUT and OUT parameters of procedures in the host's
// procedure table delivered into C types; SIGNAL; result sets; replies
// without what the outputs need, and replies without their SQLCA.
#include <cstring>
#include <string>
#include <vector>

#include "ds_fixture.hpp"
#include "support/odbc_unopened.hpp"
#include "odbcmsgids.hpp"
#include "platform/hash.hpp"

namespace dstest {
namespace {

using tqztest::HostSim;

// Two lowercase digits for each byte with nothing between them, the form in which digests and
// binary outputs are compared below.
std::string hex(const unsigned char* p, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

// The digest in the same hex text as the host's answers to rows(), so that a megabyte value can be
// compared without fetching it back.
std::string sha256(const std::string& data) {
  unsigned char d[tqz::platform::kSha256Size];
  EXPECT_TRUE(tqz::platform::sha256({{data.data(), data.size()}}, d));
  return hex(d, sizeof d);
}

// Most tests follow one path: procedure() sets how the host behaves, prepare() and the ODBC calls
// run the statement, feed() answers the requests for data, and rows() reads what really reached
// the host's SQLite. state() explains a failure.
class DaeCallTest : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    // L takes the long values, T has two rows for result sets. Both are created before the
    // connection is made.
    database(R"x("sql": ["CREATE TABLE L (ID INTEGER PRIMARY KEY, B BLOB(2097152), C CLOB(2097152))", )x"
             R"x("CREATE TABLE T (A INTEGER)", "INSERT INTO T VALUES (1)", "INSERT INTO T VALUES (2)"])x");
    connect();
    s_ = &statement();
  }
  // Calls the statement's own prepare rather than the API function and returns its code, 0 for
  // success. The text's length is passed in bytes, hence the factor sizeof(wchar_t).
  unsigned int prepare(const std::wstring& text) {
    s_->req.execDirect = false;
    s_->errList.yesclear();
    return s_->prepare(text.data(), text.size() * sizeof(wchar_t), false);
  }
  // Reads only the first diagnostic record. Without one it returns an empty string and leaves
  // *native as it was.
  std::string state(SQLINTEGER* native = nullptr) {
    SQLCHAR st[6] = {};
    SQLINTEGER n = 0;
    SQLCHAR text[512];
    SQLSMALLINT length = 0;
    if (odbcapi::SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 1, st, &n, text, sizeof text, &length) != SQL_SUCCESS) {
      return "";
    }
    if (native != nullptr) *native = n;
    return reinterpret_cast<char*>(st);
  }
  // The host's answer to a query, digests for long values.
  std::string rows(const std::string& query) {
    // The query is placed in the command's JSON as it stands, so it must not contain double
    // quotes.
    const std::string answer = host.command(R"("cmd": "query", "digest": true, "sql": ")" + query + "\"");
    const auto at = answer.find("\"rows\": ");
    // Cuts out the rows array: 8 is the length of the search text, and the 2 keeps the closing
    // brackets. From {"rows": [[7, 0]]} this leaves [[7, 0]]. An answer without rows is returned
    // whole, so that a failed comparison shows the host's message.
    return at == std::string::npos ? answer : answer.substr(at + 8, answer.find("]]", at) + 2 - at - 8);
  }
  // The members are JSON text. They either define a procedure by name or switch a behaviour such
  // as lob_markers or misreply, which then applies to the statements that follow.
  void procedure(const std::string& members) { host.command(R"("cmd": "procedure", )" + members); }
  // Sends each waiting parameter's value (by token) in parts of `part` bytes.
  SQLRETURN feed(const std::vector<std::pair<void*, const std::string*>>& values, std::size_t part) {
    // Each SQLParamData names the next waiting parameter by the pointer it was bound with. The
    // call after the last value runs the statement, so the code returned at the end is that of the
    // execution itself.
    SQLPOINTER token = nullptr;
    SQLRETURN rc;
    while ((rc = odbcapi::SQLParamData(stmt, &token)) == SQL_NEED_DATA) {
      const std::string* value = nullptr;
      for (const auto& v : values) {
        if (v.first == token) value = v.second;
      }
      // A token that is not in the list ends the dialogue early as an error, instead of leaving a
      // parameter without its value.
      if (value == nullptr) return SQL_ERROR;
      for (std::size_t at = 0; at < value->size(); at += part) {
        // The last part is whatever remains: 6000 bytes in parts of 1001 are five full ones and
        // one of 995. An empty value sends no part at all.
        const std::size_t n = std::min(part, value->size() - at);
        const SQLRETURN put = odbcapi::SQLPutData(stmt, const_cast<char*>(value->data() + at), static_cast<SQLLEN>(n));
        if (put != SQL_SUCCESS) return put;
      }
    }
    return rc;
  }
  // INSERT INTO L (ID, B) of a BLOB bound whole (a locator marker when the
  // host describes it so).
  SQLRETURN insertThroughLocator(SQLINTEGER key, const std::string& blob) {
    if (prepare(L"INSERT INTO L (ID, B) VALUES (?, ?)") != 0) return SQL_ERROR;
    // Key and length are kept in members because the bindings hold their addresses, and these stay
    // with the statement after this function returns. The caller's blob is bound by address in the
    // same way.
    key_ = key;
    length_ = static_cast<SQLLEN>(blob.size());
    odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key_, 0, nullptr);
    odbcapi::SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY, 2097152, 0,
                              const_cast<char*>(blob.data()), length_, &length_);
    return odbcapi::SQLExecute(stmt);
  }
  // Procedure Q: an INOUT INTEGER that becomes 3, an OUT VARCHAR(10) that
  // becomes "abc", return value 9.
  void defineQ() {
    procedure(R"j("name": "Q", "params": [["INOUT", "INTEGER"], ["OUT", "VARCHAR(10)"]], "body": "set", )j"
              R"("outputs": [3, "abc"], "return": 9)");
  }
  // The starting values are ones the procedure does not produce, so an output that was not
  // delivered is recognisable: 77 is neither the length of "abc" nor SQL_NULL_DATA. out has room
  // for ten characters and the terminator.
  struct QOutputs {
    SQLINTEGER inout = 1;
    char out[11] = "untouched";
    SQLLEN inoutInd = 77;
    SQLLEN outInd = 77;
  };
  // {call Q(?, ?)} with both outputs bound with their indicators.
  SQLRETURN callQ(QOutputs& o) {
    // The text has no marker for the return value, so the call needs only the two outputs. o is
    // bound by address and must live until the bindings are reset or replaced.
    if (prepare(L"{call Q(?, ?)}") != 0) return SQL_ERROR;
    odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_INPUT_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &o.inout, 0,
                              &o.inoutInd);
    odbcapi::SQLBindParameter(stmt, 2, SQL_PARAM_OUTPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, o.out, sizeof o.out,
                              &o.outInd);
    return odbcapi::SQLExecute(stmt);
  }
  STATEMENT_INFO* s_ = nullptr;
  // These two are the bound addresses of insertThroughLocator.
  SQLINTEGER key_ = 0;
  SQLLEN length_ = 0;
};

// A linear congruential sequence, so the same seed gives the same bytes on each run. The bits from
// 16 up are used because the low bits of such a sequence repeat after a short period. With text
// set, only the letters a to z come out, hence no zero bytes.
std::string pattern(std::size_t n, unsigned seed, bool text) {
  std::string out(n, '\0');
  unsigned x = seed;
  for (char& c : out) {
    x = x * 1103515245u + 12345u;
    c = text ? static_cast<char>('a' + (x >> 16) % 26) : static_cast<char>(x >> 16);
  }
  return out;
}

// The same two values are sent twice, once with the host describing the markers as inline values
// and once as locators. The table must end up alike; only the way there differs, which the count
// of lob_write events shows.
TEST_F(DaeCallTest, MegabyteBlobAndClobSentInPartsReachTheTableInlineAndThroughLocators) {
  const std::string blob = pattern(1 << 20, 7, false);
  const std::string clob = pattern(1 << 20, 9, true);
  for (const char* mode : {"inline", "locator"}) {
    SCOPED_TRACE(mode);
    procedure(std::string(R"("lob_markers": ")") + mode + "\"");
    // Each pass inserts its own row, as ID is the primary key.
    const int id = std::string(mode) == "inline" ? 1 : 2;
    ASSERT_EQ(prepare(L"INSERT INTO L (ID, B, C) VALUES (?, ?, ?)"), 0u);
    SQLINTEGER key = id;
    // The BLOB announces its length beforehand and the CLOB does not. The macro encodes the length
    // as -1048576 - 100 = -1048676, while SQL_DATA_AT_EXEC is plain -2.
    SQLLEN blobInd = SQL_LEN_DATA_AT_EXEC(1 << 20);
    SQLLEN clobInd = SQL_DATA_AT_EXEC;
    // Only the addresses of these two matter: they are what SQLParamData hands back to tell the
    // parameters apart.
    char blobToken = 0;
    char clobToken = 0;
    ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key, 0, nullptr),
              SQL_SUCCESS);
    ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY, 2097152, 0,
                                        &blobToken, 0, &blobInd),
              SQL_SUCCESS);
    ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 2097152, 0,
                                        &clobToken, 0, &clobInd),
              SQL_SUCCESS);
    // The host's event log runs on over both passes, so the writes are counted from here.
    const std::size_t writesBefore = host.events("lob_write").size();
    ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_NEED_DATA) << state();
    ASSERT_EQ(feed({{&blobToken, &blob}, {&clobToken, &clob}}, 64 * 1024), SQL_SUCCESS) << state();
    const auto writes = host.events("lob_write");
    if (std::string(mode) == "locator") {
      ASSERT_EQ(writes.size() - writesBefore, 32u);  // 16 parts of each value
      for (std::size_t i = writesBefore; i < writes.size(); ++i) {
        EXPECT_EQ(HostSim::text(writes[i], "ok"), "true") << writes[i];
        EXPECT_EQ(HostSim::number(writes[i], "length"), 65536);
        // Each part lands on a multiple of the part size, so no write overlaps another of the same
        // value or leaves a gap smaller than a part.
        EXPECT_EQ(HostSim::number(writes[i], "offset") % 65536, 0);
      }
    } else {
      // Inline values travel with the statement and cause no write requests.
      EXPECT_EQ(writes.size(), writesBefore);
    }
    // The expected text follows the host's JSON to the space. The digests cover the whole values,
    // so a lost, doubled or misplaced part would show.
    EXPECT_EQ(rows("SELECT ID, B, C FROM L WHERE ID = " + std::to_string(id)),
              "[[" + std::to_string(id) + R"(, {"length": 1048576, "sha256": ")" + sha256(blob) +
                  R"("}, {"length": 1048576, "sha256": ")" + sha256(clob) + R"("}]])");
  }
}

// Parts may end inside a character (an odd byte of UTF-16): the character
// is written whole with the next part.
TEST_F(DaeCallTest, WideTextThroughALocatorInPartsThatSplitCharacters) {
  procedure(R"("lob_markers": "locator")");
  std::u16string text;
  // Two characters out of three lie outside ASCII, so a byte paired with the wrong neighbour
  // changes the stored text.
  for (int i = 0; i < 3000; ++i) text += i % 3 == 0 ? u"\u00e9" : i % 3 == 1 ? u"\u00fc" : u"z";
  const std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  // The same 3000 characters in UTF-8, which is what the host's digest is taken over: 5000 bytes
  // against 6000 in UTF-16. The length expected from the host counts characters, 3000.
  std::string utf8;
  for (int i = 0; i < 3000; ++i) utf8 += i % 3 == 0 ? "\xC3\xA9" : i % 3 == 1 ? "\xC3\xBC" : "z";
  ASSERT_EQ(prepare(L"INSERT INTO L (ID, C) VALUES (?, ?)"), 0u);
  SQLINTEGER key = 7;
  SQLLEN ind = SQL_DATA_AT_EXEC;
  char token = 0;
  ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key, 0, nullptr),
            SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WLONGVARCHAR, 2097152, 0, &token, 0,
                                      &ind),
            SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_NEED_DATA) << state();
  // 1001 is odd: the first part ends after 500 characters and one byte, and the second starts with
  // the other byte of character 501.
  ASSERT_EQ(feed({{&token, &bytes}}, 1001), SQL_SUCCESS) << state();
  EXPECT_EQ(rows("SELECT ID, C FROM L WHERE ID = 7"),
            R"([[7, {"length": )" + std::to_string(text.size()) + R"(, "sha256": ")" + sha256(utf8) + R"("}]])");
}

// Text gathered in the driver's own buffer keeps two zero bytes of
// terminator room after the data, whichever part brings the data to one or
// two bytes short of the buffer's size or to its size (the AddressSanitizer
// build sees a write past the end); the host stores exactly the text.
TEST_F(DaeCallTest, TextFillingTheGatheringBufferToItsEdgeKeepsItsTerminatorInside) {
  // Narrow text is tried with every distance from 2 to 0. Wide text moves in steps of two bytes,
  // so it has only the two ends.
  struct Case {
    SQLSMALLINT cType;
    int shortOf;  // bytes the data stops short of the buffer's size
  } cases[] = {{SQL_C_CHAR, 2}, {SQL_C_CHAR, 1}, {SQL_C_CHAR, 0}, {SQL_C_WCHAR, 2}, {SQL_C_WCHAR, 0}};
  database(R"x("sql": ["CREATE TABLE V (ID INTEGER, T VARCHAR(4000))"])x");
  int id = 0;
  for (const Case& c : cases) {
    ++id;
    const bool wide = c.cType == SQL_C_WCHAR;
    SCOPED_TRACE(std::string(wide ? "wide" : "narrow") + " short of " + std::to_string(c.shortOf));
    ASSERT_EQ(prepare(L"INSERT INTO V (ID, T) VALUES (?, ?)"), 0u);
    SQLINTEGER key = id;
    SQLLEN ind = SQL_DATA_AT_EXEC;
    char token = 0;
    ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key, 0, nullptr),
              SQL_SUCCESS);
    ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, c.cType, SQL_VARCHAR, 4000, 0, &token, 0, &ind),
              SQL_SUCCESS);
    ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_NEED_DATA) << state();
    SQLPOINTER asked = nullptr;
    // This call selects parameter 2 as the one that the SQLPutData calls below fill.
    ASSERT_EQ(odbcapi::SQLParamData(stmt, &asked), SQL_NEED_DATA) << state();
    // A first small part sizes the buffer; the rest fills it as the case says.
    const std::size_t unit = wide ? 2 : 1;
    // Long enough for any fill taken from it here and no longer than the column. The seed changes
    // with the case, so a row left by another case cannot match.
    const std::string text = pattern(4000, 11 + id, true);
    std::string bytes;
    for (char ch : text) {
      bytes += ch;
      if (wide) bytes += '\0';  // UTF-16LE of ASCII letters
    }
    ASSERT_EQ(odbcapi::SQLPutData(stmt, const_cast<char*>(bytes.data()), static_cast<SQLLEN>(unit)), SQL_SUCCESS);
    // The record has a buffer only once a first part has arrived, so it is looked up after that
    // put.
    ASSERT_NE(s_->dataAtExecValue(2), nullptr);
    const odbcexec::DataAtExecValue& record = *s_->dataAtExecValue(2);
    ASSERT_NE(record.buffer, nullptr);
    // Computed from the capacity after the first part and then kept fixed, although the buffer may
    // grow while the rest arrives. Short of 2, data and terminator just fit; short of 1 or 0, the
    // buffer has to grow before the zeros are written.
    const std::size_t total = record.capacity - static_cast<std::size_t>(c.shortOf);
    // The first character was sent already, so the rest starts one unit in and goes on in parts of
    // at most 300 bytes.
    for (std::size_t at = unit; at < total;) {
      const std::size_t n = std::min<std::size_t>(300, total - at);
      ASSERT_EQ(odbcapi::SQLPutData(stmt, const_cast<char*>(bytes.data() + at), static_cast<SQLLEN>(n)), SQL_SUCCESS)
          << state();
      at += n;
    }
    ASSERT_EQ(record.length, total);
    // Read through the reference again: this is the capacity after any growth, and it has to hold
    // the data plus two bytes.
    ASSERT_GE(record.capacity, total + 2);
    // The pointer is taken only now, since a growing buffer may have moved during the puts.
    const auto* gathered = static_cast<const unsigned char*>(record.buffer);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(gathered), total), bytes.substr(0, total));
    EXPECT_EQ(gathered[total], 0);
    EXPECT_EQ(gathered[total + 1], 0);
    ASSERT_EQ(odbcapi::SQLParamData(stmt, &asked), SQL_SUCCESS) << state();
    // Back from bytes to characters: the wide text has two bytes for each stored letter.
    const std::string stored = text.substr(0, total / unit);
    EXPECT_EQ(rows("SELECT ID, T FROM V WHERE ID = " + std::to_string(id)),
              "[[" + std::to_string(id) + R"(, {"length": )" + std::to_string(stored.size()) + R"(, "sha256": ")" +
                  sha256(stored) + R"("}]])");
  }
}

// The octet-length pointer may be set apart from the indicator: an
// indicator asking for data at execution wins over an octet length of 0,
// and the parts sent are what the host stores.
TEST_F(DaeCallTest, DataAtExecutionOnTheIndicatorWithAZeroOctetLengthApartStoresTheParts) {
  database(R"x("sql": ["CREATE TABLE V (ID INTEGER, T VARCHAR(40))"])x");
  ASSERT_EQ(prepare(L"INSERT INTO V (ID, T) VALUES (?, ?)"), 0u);
  SQLINTEGER key = 1;
  SQLLEN ind = SQL_DATA_AT_EXEC;
  SQLLEN octets = 0;
  char token = 0;
  ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key, 0, nullptr),
            SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0, &token, 0, &ind),
            SQL_SUCCESS);
  // SQLBindParameter points the indicator and the octet length at the same variable. The
  // descriptor field is therefore changed after the bind; the other way round the bind would undo
  // it.
  SQLHDESC apd = nullptr;
  ASSERT_EQ(odbcapi::SQLGetStmtAttr(stmt, SQL_ATTR_APP_PARAM_DESC, &apd, 0, nullptr), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLSetDescField(apd, 2, SQL_DESC_OCTET_LENGTH_PTR, &octets, 0), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_NEED_DATA) << state();
  SQLPOINTER asked = nullptr;
  ASSERT_EQ(odbcapi::SQLParamData(stmt, &asked), SQL_NEED_DATA) << state();
  // The token comes back although the octet length says 0, so the parameter was not taken for an
  // empty value.
  EXPECT_EQ(asked, &token);
  ASSERT_EQ(odbcapi::SQLPutData(stmt, const_cast<char*>("abc"), 3), SQL_SUCCESS) << state();
  ASSERT_EQ(odbcapi::SQLParamData(stmt, &asked), SQL_SUCCESS) << state();
  EXPECT_EQ(rows("SELECT ID, T FROM V"), R"([[1, "abc"]])");
}

// Two statements whose parameter descriptor is one the application
// allocated, each in a data-at-execution dialogue of its own, interleaved in
// one thread: what each put stays its own, and a dialogue the other ends or
// cancels takes nothing with it. Every step of a case is a call on S1 or S2;
// the rows the host then holds are read back. An empty binary part is an
// empty value too.
TEST_F(DaeCallTest, TwoDialoguesThroughOneSharedParameterDescriptorKeepTheirOwnParts) {
  // What each step expects: kExec starts a dialogue and must return SQL_NEED_DATA, kAsk is the
  // SQLParamData that selects the parameter, kPut sends one part, kEnd is the SQLParamData that
  // runs the insert, and kCancel gives the dialogue up.
  enum Op { kExec, kAsk, kPut, kEnd, kCancel };
  struct Step {
    int statement;      // 1 or 2
    Op op;
    const char* part;   // what kPut sends
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    const char* rows;   // what W holds afterwards
  };
  const std::vector<Case> cases = {
      {"S2's whole dialogue inside S1's",
       {{1, kExec, ""}, {1, kAsk, ""}, {1, kPut, "A1"}, {2, kExec, ""}, {2, kAsk, ""}, {2, kPut, "B2"},
        {2, kEnd, ""}, {1, kPut, "C1"}, {1, kEnd, ""}},
       R"([[1, "A1C1"], [2, "B2"]])"},
      {"S1 puts nothing before S2's dialogue",
       {{1, kExec, ""}, {1, kAsk, ""}, {2, kExec, ""}, {2, kAsk, ""}, {2, kPut, "B2"}, {2, kEnd, ""},
        {1, kPut, "C1"}, {1, kEnd, ""}},
       R"([[1, "C1"], [2, "B2"]])"},
      {"S2 cancels its dialogue",
       {{1, kExec, ""}, {1, kAsk, ""}, {1, kPut, "A1"}, {2, kExec, ""}, {2, kAsk, ""}, {2, kPut, "B2"},
        {2, kCancel, ""}, {1, kPut, "C1"}, {1, kEnd, ""}},
       R"([[1, "A1C1"]])"},
      {"the two alternate part by part",
       {{1, kExec, ""}, {2, kExec, ""}, {1, kAsk, ""}, {2, kAsk, ""}, {1, kPut, "A"}, {2, kPut, "B"},
        {1, kPut, "1"}, {2, kPut, "2"}, {2, kEnd, ""}, {1, kEnd, ""}},
       R"([[1, "A1"], [2, "B2"]])"},
  };
  // One explicitly allocated descriptor for both statements. It holds the bindings they share, but
  // the parts put so far have to be kept for each statement apart.
  SQLHDESC shared = SQL_NULL_HANDLE;
  ASSERT_EQ(tqztest::allocOnUnopened(SQL_HANDLE_DESC, dbc, &shared), SQL_SUCCESS);
  SQLHSTMT other = SQL_NULL_HANDLE;
  ASSERT_EQ(tqztest::allocOnUnopened(SQL_HANDLE_STMT, dbc, &other), SQL_SUCCESS);
  const SQLHSTMT statements[] = {stmt, other};
  // Both dialogues use this one indicator and this one token, so the token cannot tell them apart;
  // only the handle can.
  SQLLEN ind = SQL_DATA_AT_EXEC;
  char token = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // W starts empty in each case, as the expected rows are the whole table.
    database(R"x("sql": ["DROP TABLE IF EXISTS W", "CREATE TABLE W (ID INTEGER, T VARCHAR(40))"])x");
    for (int n = 0; n < 2; ++n) {
      const SQLHSTMT h = statements[n];
      ASSERT_EQ(odbcapi::SQLSetStmtAttr(h, SQL_ATTR_APP_PARAM_DESC, shared, 0), SQL_SUCCESS);
      // The ID is written into the text, which leaves a single marker. It also shows which
      // statement a stored value came through.
      const std::string insert = "INSERT INTO W (ID, T) VALUES (" + std::to_string(n + 1) + ", ?)";
      ASSERT_EQ(odbcapi::SQLPrepare(h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(insert.c_str())), SQL_NTS),
                SQL_SUCCESS);
    }
    // Bound once, through the descriptor both statements read.
    ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0, &token, 0, &ind),
              SQL_SUCCESS);
    for (const Step& step : c.steps) {
      const SQLHSTMT h = statements[step.statement - 1];
      SCOPED_TRACE("S" + std::to_string(step.statement) + " step " + std::to_string(static_cast<int>(step.op)));
      SQLPOINTER asked = nullptr;
      switch (step.op) {
        case kExec: ASSERT_EQ(odbcapi::SQLExecute(h), SQL_NEED_DATA); break;
        case kAsk:
          ASSERT_EQ(odbcapi::SQLParamData(h, &asked), SQL_NEED_DATA);
          EXPECT_EQ(asked, &token);
          break;
        case kPut:
          // Parts are sent as terminated strings, and "A1" followed by "C1" must be stored as A1C1
          // without the terminator between them.
          ASSERT_EQ(odbcapi::SQLPutData(h, const_cast<char*>(step.part), SQL_NTS), SQL_SUCCESS);
          break;
        case kEnd: ASSERT_EQ(odbcapi::SQLParamData(h, &asked), SQL_SUCCESS); break;
        case kCancel:
          // The cancelled statement's B2 must not reach the table, and the other dialogue goes on
          // with the A1 it already has.
          ASSERT_EQ(odbcapi::SQLCancel(h), SQL_SUCCESS);
          EXPECT_EQ(odbcapi::SQLParamData(h, &asked), SQL_ERROR) << "the cancel ended the dialogue";
          break;
      }
    }
    EXPECT_EQ(rows("SELECT ID, T FROM W ORDER BY ID"), c.rows);
  }
  // An empty binary value sent as one empty part.
  database(R"x("sql": ["CREATE TABLE E (ID INTEGER, B VARBINARY(10))"])x");
  // A null handle gives the statement its own implicit descriptor back. The binding made in the
  // shared one is no longer seen, so the parameter is bound again below.
  ASSERT_EQ(odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_APP_PARAM_DESC, SQL_NULL_HANDLE, 0), SQL_SUCCESS);
  SQLCHAR insert[] = "INSERT INTO E (ID, B) VALUES (7, ?)";
  ASSERT_EQ(odbcapi::SQLPrepare(stmt, insert, SQL_NTS), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY, 10, 0, &token, 0, &ind),
            SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_NEED_DATA);
  SQLPOINTER asked = nullptr;
  ASSERT_EQ(odbcapi::SQLParamData(stmt, &asked), SQL_NEED_DATA);
  // A part of length 0 counts as a value that was sent. The column must hold an empty value, for
  // which length(B) is 0, and not NULL.
  ASSERT_EQ(odbcapi::SQLPutData(stmt, &token, 0), SQL_SUCCESS) << state();
  ASSERT_EQ(odbcapi::SQLParamData(stmt, &asked), SQL_SUCCESS) << state();
  EXPECT_EQ(rows("SELECT ID, length(B) FROM E"), "[[7, 0]]");
  // The second statement still uses the shared descriptor, so it is freed first.
  odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, other);
  odbcapi::SQLFreeHandle(SQL_HANDLE_DESC, shared);
}

// A value bound whole is known in full at SQLExecute, so no dialogue is needed. The driver sends
// all 300000 bytes in one write from offset 0, and the locator is filled before the execute
// request refers to it.
TEST_F(DaeCallTest, LocatorParametersBoundWholeAreWrittenAheadOfTheExecute) {
  procedure(R"("lob_markers": "locator")");
  const std::string blob = pattern(300000, 3, false);
  ASSERT_EQ(insertThroughLocator(5, blob), SQL_SUCCESS) << state();
  const auto writes = host.events("lob_write");
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(HostSim::number(writes[0], "length"), 300000);
  EXPECT_EQ(HostSim::number(writes[0], "offset"), 0);
  const auto requests = host.events("sql_request");
  // Collects the two kinds of request as one string, so that a single comparison checks their
  // order and that each came just once.
  std::string order;
  for (const std::string& r : requests) {
    const std::string name = HostSim::text(r, "name");
    if (name == "write_lob" || name == "execute") order += name + " ";
  }
  EXPECT_EQ(order, "write_lob execute ");
  EXPECT_EQ(rows("SELECT ID, B FROM L"),
            R"([[5, {"length": 300000, "sha256": ")" + sha256(blob) + R"("}]])");
}

// The return value takes marker 1, which moves the procedure's own parameters to 2, 3 and 4. With
// 5 as IN and 10 as INOUT, the INOUT becomes 15, the OUT text is "sum=5" and the return value is
// 5.
TEST_F(DaeCallTest, ReturnValueInoutAndOutComeBackFromTheProcedure) {
  procedure(R"j("name": "P", "params": [["IN", "INTEGER"], ["INOUT", "INTEGER"], ["OUT", "VARCHAR(30)"]], )j"
            R"("body": "inc")");
  ASSERT_EQ(prepare(L"{?=call P(?, ?, ?)}"), 0u);
  SQLINTEGER ret = -1;
  SQLINTEGER in = 5;
  SQLINTEGER inout = 10;
  char out[31] = {};
  SQLLEN retInd = 0;
  SQLLEN inoutInd = 0;
  SQLLEN outInd = 0;
  ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &ret, 0, &retInd),
            SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &in, 0, nullptr),
            SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 3, SQL_PARAM_INPUT_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &inout, 0,
                                      &inoutInd),
            SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 4, SQL_PARAM_OUTPUT, SQL_C_CHAR, SQL_VARCHAR, 30, 0, out, sizeof out,
                                      &outInd),
            SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << state();
  EXPECT_EQ(ret, 5);
  EXPECT_EQ(inout, 15);
  EXPECT_STREQ(out, "sum=5");
  EXPECT_EQ(outInd, 5);
  const auto calls = host.events("procedure_run");
  ASSERT_EQ(calls.size(), 1u);
  // The host sees the procedure's three parameters only: the return value is not among them, and
  // the OUT one goes in without a value.
  EXPECT_EQ(HostSim::text(calls[0], "arguments"), "[5, 10, None]");
}

// One OUT parameter of each declared type, delivered into a C type.
struct OutCase {
  // declared and value are pasted into the host's command, so a string value carries its own JSON
  // quotes and null stands bare.
  const char* declared;
  const char* value;  // JSON
  SQLSMALLINT cType;
  SQLSMALLINT sqlType;
  std::string expect;  // the buffer's bytes as text, or "NULL"
};

// Turns a delivered buffer into text for comparison. The indicator is looked at first, because
// with SQL_NULL_DATA the buffer holds no value. Numbers are copied out with memcpy since a byte
// buffer need not be aligned for them.
std::string shown(SQLSMALLINT cType, const unsigned char* buffer, SQLLEN ind) {
  if (ind == SQL_NULL_DATA) return "NULL";
  switch (cType) {
    case SQL_C_CHAR: return std::string(reinterpret_cast<const char*>(buffer));
    case SQL_C_SLONG: { SQLINTEGER v; std::memcpy(&v, buffer, 4); return std::to_string(v); }
    case SQL_C_SSHORT: { SQLSMALLINT v; std::memcpy(&v, buffer, 2); return std::to_string(v); }
    case SQL_C_SBIGINT: { long long v; std::memcpy(&v, buffer, 8); return std::to_string(v); }
    case SQL_C_DOUBLE: { double v; std::memcpy(&v, buffer, 8); char t[40]; std::snprintf(t, sizeof t, "%.17g", v); return t; }
    case SQL_C_TYPE_TIMESTAMP: {
      SQL_TIMESTAMP_STRUCT t;
      std::memcpy(&t, buffer, sizeof t);
      char s[64];
      // The fraction is in nanoseconds, so the host's .123456 appears with nine digits as
      // .123456000.
      std::snprintf(s, sizeof s, "%04d-%02u-%02u %02u:%02u:%02u.%09u", t.year, t.month, t.day, t.hour, t.minute,
                    t.second, static_cast<unsigned>(t.fraction));
      return s;
    }
    case SQL_C_NUMERIC: {
      SQL_NUMERIC_STRUCT n;
      std::memcpy(&n, buffer, sizeof n);
      // val holds the magnitude with its lowest byte first, so it is read from the top down; 64
      // bits are enough for the values used here. sign is 1 for positive numbers. Magnitude 12
      // with sign 0 and scale 0 prints as -12e-0.
      unsigned long long v = 0;
      for (int i = 15; i >= 0; --i) v = v * 256 + n.val[i];
      return std::string(n.sign ? "" : "-") + std::to_string(v) + "e-" + std::to_string(n.scale);
    }
    // Any other C type is shown as the hex of the bytes the indicator counts.
    default: return hex(buffer, static_cast<std::size_t>(ind));
  }
}

// Some values are chosen for a particular loss. 9007199254740993 is 2^53 + 1, which a double
// cannot hold, so a detour through one would show. "AB" read as binary must arrive as c1c2, the
// host's EBCDIC bytes without conversion to the client's characters.
TEST_F(DaeCallTest, OutputsOfEachTypeReachEachCType) {
  // Expected values from the C library's and ODBC's own forms of them.
  const std::vector<OutCase> cases = {
      {"INTEGER", "1234", SQL_C_SLONG, SQL_INTEGER, "1234"},
      {"INTEGER", "1234", SQL_C_CHAR, SQL_VARCHAR, "1234"},
      {"INTEGER", "-7", SQL_C_SSHORT, SQL_SMALLINT, "-7"},
      {"INTEGER", "1234", SQL_C_DOUBLE, SQL_DOUBLE, "1234"},
      {"BIGINT", "9007199254740993", SQL_C_SBIGINT, SQL_BIGINT, "9007199254740993"},
      {"DECIMAL(10,2)", "\"-12.34\"", SQL_C_CHAR, SQL_DECIMAL, "-12.34"},
      {"DECIMAL(10,2)", "\"-12.34\"", SQL_C_DOUBLE, SQL_DECIMAL, "-12.34"},
      // The application descriptor's scale of SQL_C_NUMERIC is 0 unless set.
      {"DECIMAL(10,2)", "\"-12.34\"", SQL_C_NUMERIC, SQL_DECIMAL, "-12e-0"},
      {"DOUBLE", "0.5", SQL_C_DOUBLE, SQL_DOUBLE, "0.5"},
      {"DOUBLE", "0.5", SQL_C_CHAR, SQL_VARCHAR, "0.5"},
      {"VARCHAR(30)", "\"h\\u00e9llo\"", SQL_C_CHAR, SQL_VARCHAR, "h\xC3\xA9llo"},
      {"VARCHAR(30)", "\"AB\"", SQL_C_BINARY, SQL_VARBINARY, "c1c2"},
      {"TIMESTAMP", "\"2024-02-29-10.11.12.123456\"", SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP,
       "2024-02-29 10:11:12.123456000"},
      {"INTEGER", "null", SQL_C_SLONG, SQL_INTEGER, "NULL"},
      {"VARCHAR(30)", "null", SQL_C_CHAR, SQL_VARCHAR, "NULL"},
  };
  int n = 0;
  for (const OutCase& c : cases) {
    SCOPED_TRACE(std::string(c.declared) + " " + c.value + " as C type " + std::to_string(c.cType));
    // Each case defines a procedure of its own, O1, O2 and so on, since the declared type differs.
    const std::string name = "O" + std::to_string(++n);
    procedure(R"("name": ")" + name + R"(", "params": [["OUT", ")" + c.declared + R"("]], "body": "set", )"
              R"("outputs": [)" + c.value + "]");
    // Widening character by character is enough for these ASCII names.
    const std::wstring text = L"CALL " + std::wstring(name.begin(), name.end()) + L"(?)";
    ASSERT_EQ(prepare(text), 0u);
    unsigned char buffer[64];
    std::memset(buffer, 0, sizeof buffer);
    SQLLEN ind = 0;
    // Size 30, scale 2 and a buffer length of 40 are passed for each type alike; the 64-byte
    // buffer has more room than it is said to have.
    ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_OUTPUT, c.cType, c.sqlType, 30, 2, buffer, 40, &ind),
              SQL_SUCCESS);
    const SQLRETURN rc = odbcapi::SQLExecute(stmt);
    // The host's complaints are collected before the checks, so that a failure prints the cause on
    // the host's side as well.
    std::string why;
    for (const char* e : {"procedure_error", "param_error", "param_format"}) {
      for (const std::string& line : host.events(e)) why += line + "\n";
    }
    // A conversion may add its warning (01S07 for -12.34 as a double).
    ASSERT_TRUE(rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) << state() << "\n" << why;
    EXPECT_EQ(shown(c.cType, buffer, ind), c.expect) << why;
  }
}

// The procedure raises the state itself. The driver must pass on that state unchanged and give
// -438, the SQLCODE of a SIGNAL, as the native error.
TEST_F(DaeCallTest, SignalledStateIsTheDiagnosticsWithNativeMinus438) {
  procedure(R"("name": "S", "params": [["IN", "INTEGER"]], "body": "signal", "state": "75001", "text": "NO GOOD")");
  ASSERT_EQ(prepare(L"CALL S(?)"), 0u);
  SQLINTEGER in = 1;
  ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &in, 0, nullptr),
            SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLExecute(stmt), SQL_ERROR);
  SQLINTEGER native = 0;
  EXPECT_EQ(state(&native), "75001");
  EXPECT_EQ(native, -438);
}

// The procedure leaves two sets. The execute opens the first by itself, so one is left to come,
// and both the statement's count and the host's event say so.
TEST_F(DaeCallTest, ProcedureWithResultSetsLeavesTheFirstOpenForFetching) {
  procedure(R"("name": "R", "params": [], "body": "results", "sql": ["SELECT A FROM T", "SELECT A FROM T"])");
  ASSERT_EQ(prepare(L"CALL R"), 0u);
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << state();
  EXPECT_EQ(s_->state, STATEMENT_INFO::kResultOpen);
  EXPECT_TRUE(s_->callWithResultSets);
  EXPECT_EQ(s_->req.resultSetsLeft, 1u);
  const auto opened = host.events("procedure_result_set");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(HostSim::number(opened[0], "left"), 1);
}

TEST_F(DaeCallTest, ReplyWithoutWhatTheOutputsNeedIs30187) {
  defineQ();
  // The return value comes in the SQLCA: a reply without one cannot give it.
  for (const char* misreply : {"no_result_data", "short_row", "bad_column_count", "bad_indicator_size", "bad_prefix",
                               "no_sqlca"}) {
    SCOPED_TRACE(misreply);
    // Set before the prepare, the spoiled reply stays in force until it is cleared or replaced, so
    // each pass overwrites the one before.
    procedure(std::string(R"("misreply": ")") + misreply + "\"");
    ASSERT_EQ(prepare(L"{?=call Q(?, ?)}"), 0u);
    // Outputs start with values that the procedure would change. They are compared afterwards
    // because a bad reply has to be refused before anything is written to the application's
    // buffers.
    SQLINTEGER ret = -1;
    SQLINTEGER inout = 1;
    char out[11] = "untouched";
    SQLLEN outInd = 77;
    odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &ret, 0, nullptr);
    odbcapi::SQLBindParameter(stmt, 2, SQL_PARAM_INPUT_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &inout, 0, nullptr);
    odbcapi::SQLBindParameter(stmt, 3, SQL_PARAM_OUTPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, out, sizeof out, &outInd);
    EXPECT_EQ(odbcapi::SQLExecute(stmt), SQL_ERROR);
    SQLINTEGER native = 0;
    EXPECT_EQ(state(&native), "HY000");
    EXPECT_EQ(native, 30187);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(outInd, 77);
    EXPECT_EQ(inout, 1);
    EXPECT_TRUE(s_->isConnected()) << "the link stays";
  }
  // With good replies again, an ordinary SELECT on the same statement shows that the six failures
  // left the connection usable.
  procedure(R"("misreply": "clear")");
  ASSERT_EQ(prepare(L"SELECT A FROM T"), 0u);
  EXPECT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << state();
}

TEST_F(DaeCallTest, CallRepliesWithoutTheirSqlcaGiveRowCountMinusOneAndWhatTheyCarry) {
  defineQ();
  procedure(R"("name": "R", "params": [], "body": "results", "sql": ["SELECT A FROM T"])");
  procedure(R"("misreply": "no_sqlca")");
  // Without a return-value marker the outputs need only the result data.
  QOutputs o;
  // Unlike the call with ?= in the test above, this one asks for no return value, so the missing
  // SQLCA costs it nothing but the row count.
  ASSERT_EQ(callQ(o), SQL_SUCCESS) << state();
  EXPECT_EQ(o.inout, 3);
  EXPECT_STREQ(o.out, "abc");
  // This local hides the fixture's rows() for the rest of the test. The -1 expected in it is
  // ODBC's answer for an unknown row count.
  SQLLEN rows = 0;
  EXPECT_EQ(odbcapi::SQLRowCount(stmt, &rows), SQL_SUCCESS);
  EXPECT_EQ(rows, -1);
  // The number of result sets is the SQLCA's: without it none is opened.
  // (The statement prepared anew has no outputs of the CALL before it.)
  odbcapi::SQLFreeStmt(stmt, SQL_RESET_PARAMS);
  ASSERT_EQ(prepare(L"CALL R"), 0u);
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << state();
  EXPECT_FALSE(s_->callWithResultSets);
  // Executed but with no result open, although the procedure did produce a set.
  EXPECT_EQ(s_->state, STATEMENT_INFO::kExecuted);
  EXPECT_TRUE(host.events("procedure_result_set").empty());
  EXPECT_EQ(odbcapi::SQLRowCount(stmt, &rows), SQL_SUCCESS);
  EXPECT_EQ(rows, -1);
  procedure(R"("misreply": "clear")");
  EXPECT_TRUE(s_->isConnected());
  // The same CALL with its SQLCA back opens the set, so the difference above came from the missing
  // SQLCA alone.
  ASSERT_EQ(prepare(L"CALL R"), 0u);
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << state();
  EXPECT_TRUE(s_->callWithResultSets);
}

// What a CALL expects back must be worked out anew by each prepare. If the two outputs of Q were
// still expected, the reply to R, which carries none, would be refused as malformed.
TEST_F(DaeCallTest, ACallWithoutOutputsPreparedAfterOneWithOutputsExpectsNone) {
  defineQ();
  procedure(R"("name": "R", "params": [], "body": "results", "sql": ["SELECT A FROM T"])");
  QOutputs o;
  ASSERT_EQ(callQ(o), SQL_SUCCESS) << state();
  // Q's bindings go first, as R has no markers for them.
  odbcapi::SQLFreeStmt(stmt, SQL_RESET_PARAMS);
  // The same statement, a CALL with no marker: its reply carries no outputs.
  ASSERT_EQ(prepare(L"CALL R"), 0u);
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << state();
  EXPECT_TRUE(s_->callWithResultSets);
}

// Only the reply to the write is damaged, not the write. The parameter that carried the SQLCA now
// has an unknown code point, and the driver has to go on to the execute with the locator as if the
// write had been confirmed.
TEST_F(DaeCallTest, ALocatorWriteWhoseReplyLostItsSqlcaStillWritesTheValue) {
  procedure(R"("lob_markers": "locator")");
  // The SQLCA's code point 0x3807 of the write's reply becomes 0x3F07.
  database(R"("damage": {"request_id": 6167, "cp": 14343, "offset": 4, "bytes": "3F"})");
  const std::string blob = pattern(5000, 4, false);
  ASSERT_EQ(insertThroughLocator(6, blob), SQL_SUCCESS) << state();
  // Proves that the damage hit a reply. Without it the test would pass just as well on an
  // undamaged exchange.
  EXPECT_EQ(host.events("damaged").size(), 1u);
  EXPECT_EQ(rows("SELECT ID, B FROM L"), R"([[6, {"length": 5000, "sha256": ")" + sha256(blob) + R"("}]])");
}

// The outputs' null indicators read as a fetched block's: any negative one
// is NULL, any other a value.
TEST_F(DaeCallTest, AnyNegativeIndicatorOfAnOutputIsNull) {
  defineQ();
  // The two-byte indicators as they travel, high byte first: FFFE is -2 and 8000 is -32768, both
  // NULL. 0005 is positive and so marks a value, exactly like 0000.
  const struct {
    const char* hex;
    bool null;
  } cases[] = {{"FFFF", true}, {"FFFE", true}, {"FFFD", true}, {"8000", true},
               {"0000", false}, {"0001", false}, {"0005", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    // The indicators of the two outputs, from 26 of the result data.
    database(std::string(R"("damage": {"request_id": 6149, "cp": 14350, "offset": 26, "bytes": ")") + c.hex +
             R"(", "repeat": 2})");
    QOutputs o;
    ASSERT_EQ(callQ(o), SQL_SUCCESS) << state();
    // For a NULL only the indicators are checked, as the buffers then carry no value.
    if (c.null) {
      EXPECT_EQ(o.inoutInd, SQL_NULL_DATA);
      EXPECT_EQ(o.outInd, SQL_NULL_DATA);
    } else {
      EXPECT_EQ(o.inout, 3);
      EXPECT_STREQ(o.out, "abc");
      // The indicator given to the application is the text's length, 3, and not the number the
      // host sent, such as 5.
      EXPECT_EQ(o.outInd, 3);
    }
    // o ends with this pass, so the bindings to its members are dropped before the next prepare.
    odbcapi::SQLFreeStmt(stmt, SQL_RESET_PARAMS);
  }
  // One for each of the seven cases: every reply was really changed, including those where the
  // values came through as usual.
  EXPECT_EQ(host.events("damaged").size(), 7u);
}

}  // namespace
}  // namespace dstest
