// Diagnostics: SQLSTATEs, ranks and order of stored records, host errors,
// core-library return codes, the SQLCA path and the limits of a store.
#include <iconv.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "odbc_test_util.hpp"
#include "odbcerr_tables.hpp"
#include "odbcmsgids.hpp"
#include "odbcutil.hpp"
#include "tqzco.h"
#include "support/odbc_settings.hpp"

namespace {

using namespace odbctest;

// An independent transcription of the message-number table, grouped as
// documented, with the rows applications act on: 30018 22003, 30030 HY004,
// 30127 22001, 30209 01000, 30210 01S07, 30211 HY019, 30212 HY000.
struct Group {
  // state3 is expected when the list works as ODBC 3, state2 when it works as ODBC 2.
  const char* state3;
  const char* state2;
  // A lower rank sorts earlier within a row. The same message number can be stored as a warning or
  // as an error, and the rank follows from that choice.
  int warningRank;
  int errorRank;
  std::vector<unsigned int> ids;
};
const std::vector<Group>& groups() {
  // One SQLSTATE can have several groups, because the ranks or the ODBC 2 state differ: HY000
  // appears with ranks 15/5 and 14/4. A message number may appear once only, since their count is
  // compared with the size of the driver's table.
  static const std::vector<Group> g = {
      {"01000", "01000", 15, 15, {30096, 30104, 30202, 30304, 30205, 30208, 30220}},
      {"01000", "01000", 15, 5, {30122, 30129, 30209, 30222}},
      {"01002", "01002", 15, 5, {30001, 30223}},
      {"01004", "01004", 15, 5, {30002, 30196, 30016}},
      {"01S00", "01S00", 15, 5, {30221}},
      {"01S01", "01S01", 15, 5, {30073}},
      {"01S02", "01S02", 15, 5, {30005}},
      {"01S06", "01000", 15, 5, {30156}},
      {"01S07", "01000", 15, 5, {30074, 30210}},
      {"07002", "07001", 15, 5, {30007, 30190, 30138}},
      {"07005", "24000", 15, 5, {30076}},
      {"24000", "24000", 15, 5, {30022}},
      {"07006", "07006", 15, 5, {30009}},
      {"07008", "07008", 16, 6, {30128}},
      {"07009", "S1002", 15, 5, {30077, 30028, 30042}},
      {"07S01", "S1000", 15, 5, {30159}},
      {"08001", "08001", 15, 5, {30100, 30305}},
      {"08003", "08003", 15, 5, {30013}},
      {"08007", "08007", 15, 5, {30014}},
      {"08S01", "08S01", 15, 5, {30135}},
      {"22001", "22001", 15, 5, {30124, 30125, 30126, 30207, 30127}},
      {"22002", "S1000", 15, 5, {30078}},
      {"22003", "22003", 15, 5, {30160, 30018}},
      {"22007", "22007", 15, 5, {30079, 30080}},
      {"22008", "22008", 15, 5, {30121}},
      {"22015", "S1000", 15, 5, {30162}},
      {"22018", "22005", 15, 5, {30019, 30200, 30270, 30280, 30289, 30290}},
      {"22026", "22026", 15, 5, {30165}},
      {"23000", "23000", 2, 2, {30116}},
      {"25000", "25000", 2, 2, {30023}},
      {"25S01", "S1000", 2, 2, {30166}},
      {"25S02", "S1000", 2, 2, {30167}},
      {"34000", "34000", 15, 5, {30024}},
      {"3C000", "3C000", 15, 5, {30115}},
      {"40001", "40001", 2, 2, {30114}},
      {"40002", "40002", 2, 2, {30170}},
      {"42000", "37000", 15, 5, {30025, 30102, 30130, 30131, 30133, 30185, 30186, 30113}},
      {"42S01", "S0001", 15, 5, {30085}},
      {"42S02", "S0002", 15, 5, {30086}},
      {"42S21", "S0021", 15, 5, {30089}},
      {"42S22", "S0022", 15, 5, {30090}},
      {"HY000", "S1000", 15, 5, {30203}},
      {"HY000", "S1000", 14, 4, {30245, 30224, 30225, 30226, 30227, 30228, 30229, 30255, 30091, 30201, 30306, 30195, 30098, 30101, 30184, 30187, 30188, 30191, 30193,
                                  30194, 30137, 30118, 30119, 30400, 30212}},
      {"HY001", "S1001", 14, 4, {30027}},
      {"HY003", "S1003", 14, 4, {30029}},
      {"HY004", "S1004", 14, 4, {30030}},
      {"HY005", "HY005", 16, 6, {30111}},
      {"HY007", "S1010", 14, 4, {30110, 30139}},
      {"HY008", "S1008", 14, 4, {30071}},
      {"HY009", "S1009", 14, 4, {30031}},
      {"HY010", "S1010", 14, 4, {30032}},
      {"HY011", "S1011", 14, 4, {30033}},
      {"HY012", "S1012", 14, 4, {30034}},
      {"HY016", "S1000", 14, 4, {30141}},
      {"HY017", "S1000", 14, 4, {30072}},
      {"HY018", "70100", 14, 4, {30142}},
      {"HY019", "S1000", 14, 4, {30211}},
      {"HY020", "S1000", 14, 4, {30144}},
      {"HY021", "S1000", 14, 4, {30145}},
      {"HY024", "S1009", 14, 4, {30070}},
      {"HY090", "S1090", 14, 4, {30038, 30197}},
      {"HY091", "S1091", 14, 4, {30039}},
      {"HY092", "S1092", 14, 4, {30041}},
      {"HY094", "S1094", 16, 6, {30043}},
      {"HY096", "S1096", 14, 4, {30045}},
      {"HY104", "S1104", 14, 4, {30051}},
      {"HY105", "S1105", 14, 4, {30149}},
      {"HY106", "S1106", 14, 4, {30053}},
      {"HY107", "S1107", 14, 4, {30054}},
      {"HY108", "S1108", 14, 4, {30055}},
      {"HYC00", "S1C00", 14, 4, {30058}},
      {"HYDE0", "HYDE0", 16, 6, {30059}},
      {"HYT00", "S1T00", 14, 4, {30189}},
      {"HYT01", "S1T00", 14, 4, {30171}},
      {"IM008", "IM008", 15, 5, {30183}},
      {"IM009", "IM009", 15, 5, {30123}},
      {"HY000", "HY000", 15, 5, {30204, 30206}},
  };
  return g;
}

// A connection and statement to store on.
class Diagnostics : public OdbcTest {
 protected:
  void SetUp() override {
    OdbcTest::SetUp();
    env_ = allocEnv();
    dbc_ = alloc(SQL_HANDLE_DBC, env_);
    stmt_ = alloc(SQL_HANDLE_STMT, dbc_);
  }
  void TearDown() override {
    // Handles are freed child first, the reverse of SetUp, and each call must succeed whatever
    // records the test left behind.
    EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt_), SQL_SUCCESS);
    EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc_), SQL_SUCCESS);
    EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env_), SQL_SUCCESS);
    OdbcTest::TearDown();
  }
  STATEMENT_INFO& stmt() { return object<STATEMENT_INFO>(stmt_); }
  ERROR_LIST_INFO& list() { return stmt().errList; }

  SQLHANDLE env_ = nullptr, dbc_ = nullptr, stmt_ = nullptr;
};

TEST_F(Diagnostics, EveryMessageNumberGetsItsStatesAndRanksInBothVersions) {
  std::size_t count = 0;
  for (const Group& g : groups()) {
    for (unsigned int id : g.ids) {
      SCOPED_TRACE(id);
      // Counted outside the version loop, so a number tested under both versions still counts
      // once.
      ++count;
      for (int version3 : {1, 0}) {
        list().yesclear();
        // Set before the store, which picks the ODBC 3 or ODBC 2 state by it.
        list().odbcVersion3 = static_cast<std::uint8_t>(version3);
        list().vstoreError(id);
        const ERROR_INFO* e = list().record(1);
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->sqlState, version3 ? g.state3 : g.state2);
        EXPECT_EQ(e->rank, g.errorRank);
        EXPECT_EQ(e->nativeError, static_cast<std::int32_t>(id));
        // The error has to go first. Its rank would in many groups put it ahead of the warning,
        // and record(1) would still be the error.
        list().yesclear();
        list().vstoreError(odbcmsg::warning(id));
        EXPECT_EQ(list().record(1)->rank, g.warningRank);
        // The marking that warning() puts on the number must not reach the application: the native
        // error is the plain message number.
        EXPECT_EQ(list().record(1)->nativeError, static_cast<std::int32_t>(id));
        EXPECT_STREQ(list().record(1)->sqlState, version3 ? g.state3 : g.state2);
      }
    }
  }
  // Row 0 and nothing more: the table holds exactly the transcribed numbers.
  EXPECT_EQ(odbcerr::aStateTableSize, count + 1);
  list().yesclear();
  list().odbcVersion3 = 1;
}

TEST_F(Diagnostics, AWarningSetsTheWarningFlagAndAFollowingErrorMakesTheListAnError) {
  list().vstoreError(odbcmsg::warning(odbcmsg::kStringTruncated));
  // The list's return codes are ODBC's own: 1 is SQL_SUCCESS_WITH_INFO and -1 is SQL_ERROR.
  EXPECT_EQ(list().returnCode, 1);
  EXPECT_EQ(list().flags & 0x03, 0x03);
  EXPECT_STREQ(list().record(1)->sqlState, "01004");
  list().vstoreError(odbcmsg::kOutOfMemory);
  EXPECT_EQ(list().returnCode, -1);
  EXPECT_EQ(list().flags & 0x03, 0x03);
  list().yesclear();
  EXPECT_EQ(list().flags & 0x1F, 0);
  EXPECT_EQ(list().count(), 0);
}

TEST_F(Diagnostics, RecordsAreOrderedByRowThenRankAndKeepTheirOrderOtherwise) {
  STATEMENT_INFO& s = stmt();
  // currentRow counts from 0 while the record's row number counts from 1, so a store with 2
  // belongs to row 3. kNone stands for a record without a row.
  auto store = [&](std::uint32_t row, unsigned int id) {
    s.currentRow = row;
    list().vstoreError(id);
  };
  store(STATEMENT_INFO::kNone, 30027);  // no row, rank 4
  store(2, 30041);                      // row 3, rank 4
  store(2, 30022);                      // row 3, rank 5
  store(0, 30002);                      // row 1, rank 5
  store(2, 30116);                      // row 3, rank 2
  store(STATEMENT_INFO::kNone, 30135);  // no row, rank 5
  store(STATEMENT_INFO::kNone, 30031);  // no row, rank 4: before the rank-5 one
  store(2, 30032);                      // row 3, rank 4: after the first rank 4
  s.currentRow = STATEMENT_INFO::kNone;
  std::vector<std::int32_t> natives;
  std::vector<std::int64_t> rows;
  for (int i = 1; i <= list().count(); ++i) {
    natives.push_back(list().record(i)->nativeError);
    // The row number means something only where hasRow is set, so -1 marks the others in the
    // comparison.
    rows.push_back(list().record(i)->hasRow ? list().record(i)->rowNumber : -1);
  }
  // Row 1 comes first although its record has rank 5. Row 3 follows with rank 2, then both rank-4
  // records in the order they were stored, then rank 5. Records without a row come last, again by
  // rank and then by age.
  EXPECT_EQ(natives, (std::vector<std::int32_t>{30002, 30116, 30041, 30032, 30022, 30027, 30031, 30135}));
  EXPECT_EQ(rows, (std::vector<std::int64_t>{1, 3, 3, 3, 3, -1, -1, -1}));
  SQLLEN row = 0;
  SQLSMALLINT length = 0;
  // Record 6 is the first one without a row, so the field reads SQL_NO_ROW_NUMBER, which is -1.
  EXPECT_EQ(odbcapi::SQLGetDiagField(SQL_HANDLE_STMT, stmt_, 6, SQL_DIAG_ROW_NUMBER, &row, 0, &length),
            SQL_SUCCESS);
  EXPECT_EQ(row, -1);
  EXPECT_EQ(odbcapi::SQLGetDiagField(SQL_HANDLE_STMT, stmt_, 1, SQL_DIAG_ROW_NUMBER, &row, 0, &length),
            SQL_SUCCESS);
  EXPECT_EQ(row, 1);
}

// Every encoding a password could leak in: as typed, UTF-16 either way and
// EBCDIC 37 (glibc iconv), each also in capitals (what sign-on sends).
std::vector<std::string> passwordForms(const std::string& password) {
  std::string upper = password;
  // toupper is undefined for negative values, which a plain char above 0x7F can have, hence the
  // cast to unsigned char.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::vector<std::string> forms;
  for (const std::string& p : {password, upper}) {
    forms.push_back(p);
    // The byte order is named because plain UTF-16 makes glibc put a byte order mark in front, and
    // the form would then not be found inside a text.
    for (const char* set : {"UTF-16LE", "UTF-16BE", "CP037"}) {
      iconv_t cd = iconv_open(set, "UTF-8");
      EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << set;
      // Four bytes for each input byte are more than any of these sets needs. A password of 9
      // ASCII characters gets 36 bytes, UTF-16 uses 18, and the resize below drops the 18 left
      // over.
      std::string out(p.size() * 4, '\0');
      // iconv takes a pointer to non-const input but does not write through it.
      char* in = const_cast<char*>(p.data());
      std::size_t inLeft = p.size();
      char* to = &out[0];
      std::size_t outLeft = out.size();
      EXPECT_NE(iconv(cd, &in, &inLeft, &to, &outLeft), static_cast<std::size_t>(-1)) << set;
      iconv_close(cd);
      out.resize(out.size() - outLeft);
      forms.push_back(out);
    }
  }
  return forms;
}

TEST_F(Diagnostics, CoreLibraryReturnCodesNameTheCodeItsMeaningAndNeverThePassword) {
  // The connection's system object, with a user, a password and an address.
  const char* const password = "Pw7Secret";
  unsigned long system = 0;
  ASSERT_EQ(tqzCO_CreateSystem("SYSA", &system), 0u);
  ASSERT_EQ(tqzCO_SetUserIDEx(system, "USERX"), 0u);
  ASSERT_EQ(tqzCO_SetPassword(system, password), 0u);
  ASSERT_EQ(tqzCO_SetIPAddress(system, "10.1.2.3"), 0u);
  // The connection now refers to the test's own system object, from which the sign-on codes take
  // the address shown in their text.
  object<CONNECT_INFO>(dbc_).systemHandle = system;
  const std::string prefix = "[Morvanta][ODBC Driver]A communication error occurred.";
  // The expected meaning comes from the core library itself, so the test checks how the record is
  // put together and not the core's wording. The length goes in as the size of the buffer.
  auto coreText = [&](unsigned int code) {
    char text[1024] = {};
    unsigned long length = sizeof text;
    EXPECT_EQ(tqzCO_RcToMsg(system, code, text, &length), 0u);
    return std::string(text);
  };
  // Expected behind the meaning for the codes of SQLSTATE 28000 only; the communication and
  // connection codes end with the meaning itself.
  const std::string signOn = ", Prompt Mode = Never, System IP Address = 10.1.2.3";
  struct Case {
    unsigned int code;
    const char* state;
    std::string meaning;
  } cases[] = {{8409, "08S01", coreText(8409)},
               {10061, "08004", coreText(10061)},
               {8500, "08004", "The setting is mandated by the administrator and cannot be changed."},
               {8002, "28000", coreText(8002) + signOn},
               {8001, "28000", coreText(8001) + signOn},
               {8011, "28000", coreText(8011) + signOn},
               {8000, "28000", coreText(8000) + signOn},
               {8299, "28000", coreText(8299) + signOn},
               {8300, "08S01", coreText(8300)},
               {4014, "08S01", coreText(4014)}};
  const std::vector<std::string> forms = passwordForms(password);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // With an empty meaning the comparison below would also accept a record that explains nothing.
    ASSERT_FALSE(c.meaning.empty());
    list().yesclear();
    list().vstoreError(c.code);
    const ERROR_INFO* e = list().record(1);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->sqlState, c.state);
    // Rank 2 places a core-library error ahead of the driver's own errors of rank 4 and 5 in the
    // same row.
    EXPECT_EQ(e->rank, 2);
    EXPECT_EQ(e->nativeError, static_cast<std::int32_t>(c.code));
    const std::string text(e->text, e->textLength);
    // Comparing the whole text, not a part of it, also catches anything added behind the meaning.
    EXPECT_EQ(text, prefix + " comm rc=" + std::to_string(c.code) + " - " + c.meaning);
    // Neither the password in any form nor its length.
    for (const std::string& form : forms) EXPECT_EQ(text.find(form), std::string::npos) << text;
    EXPECT_EQ(text.find("length"), std::string::npos) << text;
  }
  list().yesclear();
  // The connection has to let go of the handle before the system object is deleted, because
  // TearDown frees the connection afterwards.
  object<CONNECT_INFO>(dbc_).systemHandle = 0;
  EXPECT_EQ(tqzCO_DeleteSystem(system), 0u);
}

TEST_F(Diagnostics, WithoutTheMessageFileARecordHoldsOneStandInNamingItsMessage) {
  // From here on no message text can be looked up, so a record can only name the message file and
  // the number it wanted.
  tqztest::removeMessageFile(OD_MsgFile);
  struct Case {
    unsigned int id;
    std::string text;
  } cases[] = {
      // a core code: the stand-in of the communication error's text, then the code and the core's text
      {8409, "TQZNL0202 - tqzodmsg.dll(30135) comm rc=8409 - "},
      // a driver message with an insert: the insert has no place to go
      {30189, "TQZNL0202 - tqzodmsg.dll(30189)"},
      {30042, "TQZNL0202 - tqzodmsg.dll(30042)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    list().yesclear();
    // The insert names another code, 8413, so the rc=8409 expected for the first case can come
    // only from the stored code itself.
    list().vstoreError(c.id, " comm rc=8413 - detail");
    const ERROR_INFO* e = list().record(1);
    ASSERT_NE(e, nullptr);
    const std::string text(e->text, e->textLength);
    EXPECT_EQ(text.substr(0, c.text.size()), c.text);
    EXPECT_EQ(text.find("TQZNL0202", 1), std::string::npos) << text;  // once
  }
  list().yesclear();
}

// The host's answers for the last reply, as the database-server layer gives
// them; counts the requests.
class FakeHost : public HostMessageSource {
 public:
  unsigned int retrieveHostMessage(odbcComm&, const ServerReturnCodes&, bool withSecondLevel,
                                   HostMessage& out) override {
    // Counted before anything can return, so failed and nested requests are included.
    ++requests;
    askedSecondLevel = withSecondLevel;
    // Stores into a list while that list may be waiting for this very answer, which leads back
    // into this method. Nothing here ends the recursion; the limit has to come from the list.
    if (nested != nullptr) nested->vstoreError(odbcmsg::kHostError);
    // Any result but 0 means the request failed, and out is then left as it was.
    if (fail) return 8409;
    out = message;
    return 0;
  }
  bool lastReplySqlState(STATEMENT_INFO&, char (&state)[6]) override {
    if (!hasSqlca) return false;
    // Six bytes are the five characters of the SQLSTATE and its terminator.
    std::memcpy(state, sqlcaState, 6);
    return true;
  }
  HostMessage message;
  int requests = 0;
  bool askedSecondLevel = false;
  bool fail = false;
  bool hasSqlca = false;
  char sqlcaState[6] = "42704";
  ERROR_LIST_INFO* nested = nullptr;
};

TEST_F(Diagnostics, HostErrorsMapByClassAndSqlcode) {
  FakeHost host;
  host.message.messageId = "SQL0204";
  host.message.hasFirstLevel = true;
  host.message.firstLevel = "T1 in LIB not found";
  // host is local to the test, so the statement must forget it before the test returns.
  stmt().hostMessages = &host;
  // For class 1 the native error is the SQLCODE itself. For classes 2 and 8 it is class x 10000 +
  // return code: 2 and 5 give 20005, 2 and -5 give 19995, 8 and 1 give 80001. A positive code ends
  // as 01000, a negative one as its mapped state or the general HY000, S1000 in ODBC 2.
  struct Case {
    std::uint32_t errorClass;
    std::int32_t rc;
    int version3;
    const char* state;
    std::int32_t native;
  } cases[] = {
      {1, -204, 1, "42S02", -204},  {1, -204, 0, "S0002", -204},  {2, 5, 1, "01000", 20005},
      {2, -5, 1, "HY000", 19995},   {2, -5, 0, "S1000", 19995},   {8, 1, 1, "01000", 80001},
      {1, -501, 1, "24000", -501},  {1, -502, 0, "24000", -502},  {1, -507, 1, "24000", -507},
      {1, -508, 1, "24000", -508},  {1, -226, 1, "24000", -226},  {1, -227, 1, "24000", -227},
      {1, -304, 1, "22003", -304},  {1, -406, 1, "22003", -406},  {1, 180, 1, "01000", 180},
      {1, 181, 1, "01000", 181},    {1, 183, 1, "01000", 183},    {1, 551, 1, "01000", 551},
      {1, 552, 1, "01000", 552},    {1, -180, 1, "22008", -180},  {1, -551, 1, "42000", -551},
      {1, -803, 1, "23000", -803},  {1, -999, 1, "HY000", -999},  {1, -999, 0, "S1000", -999},
      {1, 12, 1, "01000", 12},      {1, -104, 0, "37000", -104},  {1, -206, 1, "42S22", -206},
      // Class x 10000 + return code past an SQLINTEGER is held at its end.
      {8, INT32_MAX, 1, "01000", INT32_MAX},
      {2, INT32_MAX - 19999, 1, "01000", INT32_MAX},
      {2, INT32_MAX - 20000, 1, "01000", INT32_MAX},
      {8, INT32_MIN, 1, "HY000", INT32_MIN + 80000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.errorClass) + "/" + std::to_string(c.rc));
    list().yesclear();
    list().odbcVersion3 = static_cast<std::uint8_t>(c.version3);
    list().hostCodes = {c.errorClass, c.rc};
    // The sign of the code decides how it is stored: positive codes are warnings, negative ones
    // errors.
    const bool warning = c.rc > 0;
    list().vstoreError(warning ? odbcmsg::warning(odbcmsg::kHostError) : odbcmsg::kHostError);
    ASSERT_EQ(list().count(), 1);
    const ERROR_INFO* e = list().record(1);
    EXPECT_STREQ(e->sqlState, c.state);
    EXPECT_EQ(e->nativeError, c.native);
    // Host records get rank 16 or 6, one behind the 15 and 5 of most driver messages, so a driver
    // record of the same kind and row comes first.
    EXPECT_EQ(e->rank, warning ? 16 : 6);
    // The message identifier and the first-level text are joined with " - " in the first record.
    EXPECT_NE(std::string(e->text).find("SQL0204 - T1 in LIB not found"), std::string::npos) << e->text;
  }
  list().odbcVersion3 = 1;
  // Other classes make no host request and no native error.
  const int before = host.requests;
  list().yesclear();
  list().hostCodes = {0, -5};
  list().vstoreError(odbcmsg::kHostError);
  EXPECT_EQ(host.requests, before);
  EXPECT_EQ(list().record(1)->nativeError, 0);
  // The connection's choice asks for the second-level text.
  object<CONNECT_INFO>(dbc_).secondLevelText = true;
  // The option was written straight into the connection, so the change is announced before the
  // next store depends on it.
  tqztest::settingsChanged(object<CONNECT_INFO>(dbc_));
  list().yesclear();
  list().hostCodes = {1, -204};
  list().vstoreError(odbcmsg::kHostError);
  EXPECT_TRUE(host.askedSecondLevel);
  // A failed request still stores the record, with the text so far.
  host.fail = true;
  list().yesclear();
  list().vstoreError(odbcmsg::kHostError);
  ASSERT_EQ(list().count(), 1);
  // The SQLSTATE is mapped from hostCodes, not from the reply, so it survives a failed request.
  // Only the message text is lost.
  EXPECT_STREQ(list().record(1)->sqlState, "42S02");
  EXPECT_EQ(std::string(list().record(1)->text).find("SQL0204"), std::string::npos);
  stmt().hostMessages = nullptr;
  list().yesclear();
}

TEST_F(Diagnostics, TheSqlcaSqlStateIsTakenWhenTheConnectionAsksForIt) {
  FakeHost host;
  host.hasSqlca = true;
  std::memcpy(host.sqlcaState, "38501", 6);
  stmt().hostMessages = &host;
  // Without this flag the state for -204 would be mapped to 42S02; with it the host's own 38501
  // wins.
  list().flags |= ERROR_LIST_INFO::kHostSqlState;
  list().hostCodes = {1, -204};
  list().vstoreError(odbcmsg::kHostError);
  EXPECT_STREQ(list().record(1)->sqlState, "38501");
  // No SQLCA: the mapping applies.
  host.hasSqlca = false;
  list().yesclear();
  // hostCodes is not set again: clearing the list keeps it, so the mapping still works from class
  // 1 and -204.
  list().vstoreError(odbcmsg::kHostError);
  EXPECT_STREQ(list().record(1)->sqlState, "42S02");
  // While rows are fetched a host error counts as one of the rows.
  stmt().fetchingRows = true;
  list().yesclear();
  // Outside a fetch these codes give HY000 and 19995, as in the mapping test above. While rows are
  // fetched they become SQLCODE -913 with state 42000.
  list().hostCodes = {2, -5};
  list().vstoreError(odbcmsg::kHostError);
  EXPECT_EQ(list().record(1)->nativeError, -913);
  EXPECT_STREQ(list().record(1)->sqlState, "42000");
  stmt().fetchingRows = false;
  stmt().hostMessages = nullptr;
  // The complement is computed as an int, so it is cast back to the width of the flags before the
  // bit is removed.
  list().flags &= static_cast<std::uint8_t>(~ERROR_LIST_INFO::kHostSqlState);
  list().yesclear();
}

// 1,200 bytes of second-level text in several-byte characters arrive in
// three further records of whole characters, none above 510 bytes.
TEST_F(Diagnostics, SecondLevelTextIsSplitIntoRecordsOfWholeCharacters) {
  FakeHost host;
  stmt().hostMessages = &host;
  list().hostCodes = {1, -204};
  struct Case {
    const char* what;
    std::string unit;  // UTF-8 bytes of one character
    // A record takes as many whole characters as fit into 510 bytes. 510 divides by 1, 2 and 3 but
    // not by 4, so four-byte characters stop at 127 x 4 = 508, and 1200 - 2 x 508 leaves 184 for
    // the last record.
    std::vector<std::size_t> pieces;
  } cases[] = {
      {"ASCII", "a", {510, 510, 180}},
      {"two-byte", "\xC3\xA9", {510, 510, 180}},
      {"three-byte", "\xE4\xB8\xAD", {510, 510, 180}},
      {"four-byte", "\xF0\x9F\x98\x80", {508, 508, 184}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    while (text.size() < 1200) text += c.unit;
    // 1200 is a multiple of 1, 2, 3 and 4, so each unit reaches it exactly and the sizes in the
    // table apply.
    ASSERT_EQ(text.size(), 1200u);
    // Starts from an empty message, so nothing but the second-level text of this case is stored.
    host.message = HostMessage{};
    host.message.secondLevel = text;
    list().yesclear();
    list().vstoreError(odbcmsg::kHostError);
    ASSERT_EQ(list().count(), 4);
    std::string joined;
    for (int i = 2; i <= 4; ++i) {
      const ERROR_INFO* e = list().record(i);
      EXPECT_EQ(e->textLength, c.pieces[static_cast<std::size_t>(i - 2)]);
      // Further records have neither a native error nor an SQLSTATE. They share the rank of the
      // host error, which keeps them directly behind it in the order they were stored.
      EXPECT_EQ(e->nativeError, 0);
      EXPECT_STREQ(e->sqlState, "");
      EXPECT_EQ(e->rank, list().record(1)->rank);
      joined.append(e->text, e->textLength);
    }
    // Putting the pieces together again shows that no byte was lost or repeated at a cut.
    EXPECT_EQ(joined, text);
    // Each record widens back to whole characters: no replacement character.
    for (int i = 2; i <= 4; ++i) {
      EXPECT_EQ(list().wideText(*list().record(i)).find(L'\xFFFD'), std::wstring::npos);
    }
  }
  stmt().hostMessages = nullptr;
  list().yesclear();
}

// A store made while another one reports itself nests; a third level is
// dropped instead of recursing further.
TEST_F(Diagnostics, AThirdNestedStoreIsDropped) {
  FakeHost host;
  // The fake host stores into the same list that is asking it, so every request starts another
  // store.
  host.nested = &list();
  stmt().hostMessages = &host;
  list().hostCodes = {1, -204};
  const ERROR_INFO& outer = list().vstoreError(odbcmsg::kHostError);
  // The outer store makes request 1, during which the host stores again; that store makes request
  // 2, during which the host tries a third store. The third is dropped before it asks, so two
  // records remain.
  EXPECT_EQ(host.requests, 2);  // the outer store and the nested one asked; the third did not
  EXPECT_EQ(list().count(), 2);
  // The depth must return to 0, or later stores would be taken for nested ones and dropped.
  EXPECT_EQ(list().nesting, 0u);
  // The returned reference is the outer store's own record, although another one entered the list
  // while it was being built.
  EXPECT_EQ(outer.nativeError, -204);
  stmt().hostMessages = nullptr;
  list().yesclear();
}

// A host error whose SQLCA the caller passes: SQLSTATE (EBCDIC) and SQLCODE
// come from the SQLCA; an SQLCA shorter than its fields is not read past.
TEST_F(Diagnostics, ASqlcaGivesItsSqlStateAndSqlcode) {
  // The SQLSTATE bytes in EBCDIC, as Python's codec writes them.
  int status = 0;
  // Python writes the bytes, so the expected EBCDIC does not depend on the converter under test.
  // Five characters come back as ten hex digits.
  const std::string ebcdic = tqztest::runCommand(
      std::string(TQZ_TEST_PYTHON) + " -c \"print('42704'.encode('cp037').hex())\"", &status);
  ASSERT_EQ(status, 0);
  // The SQLSTATE occupies offsets 137 to 141, so 142 bytes is the shortest SQLCA that holds it.
  std::vector<unsigned char> sqlca(142, 0);
  sqlca[3] = 142;  // LL
  sqlca[4] = 0x38;
  sqlca[5] = 0x07;
  const std::int32_t code = -204;
  // The SQLCODE is big-endian at offset 18: -204 is FFFFFF34, written as FF FF FF 34. Shifting it
  // as unsigned avoids depending on how negative values are shifted.
  for (int i = 0; i < 4; ++i) sqlca[18 + i] = static_cast<unsigned char>(static_cast<std::uint32_t>(code) >> (24 - 8 * i));
  ASSERT_GE(ebcdic.size(), 10u);
  for (std::size_t i = 0; i < 5; ++i) sqlca[137 + i] = static_cast<unsigned char>(std::stoi(ebcdic.substr(2 * i, 2), nullptr, 16));
  list().hostCodes = {1, -204};
  list().vstoreError(odbcmsg::kHostSqlca, sqlca.data());
  // 42704 can come only from the SQLCA, because the mapping for -204 gives 42S02.
  EXPECT_STREQ(list().record(1)->sqlState, "42704");
  EXPECT_EQ(list().record(1)->nativeError, -204);
  EXPECT_EQ(list().record(1)->rank, 6);
  list().yesclear();
  // The buffer keeps its 142 bytes and its SQLSTATE; only the length field shrinks. That the state
  // falls back to the mapped 42S02 shows that the length is respected.
  sqlca[3] = 100;  // too short to hold the SQLSTATE
  list().vstoreError(odbcmsg::kHostSqlca, sqlca.data());
  EXPECT_STREQ(list().record(1)->sqlState, "42S02");
  list().yesclear();
  list().vstoreError(odbcmsg::warning(odbcmsg::kHostSqlca));  // no SQLCA at all
  // Even without an SQLCA a record is stored, with the warning rank of host messages.
  EXPECT_EQ(list().record(1)->rank, 16);
  list().yesclear();
}

TEST_F(Diagnostics, InsertsFillTheirPlaceholdersAndMissingOnesStayEmpty) {
  const ErrInsert two[] = {ErrInsert("abc"), ErrInsert(-42)};
  // The format between the exclamation marks belongs to the placeholder and vanishes with it.
  // Numbers beyond the inserts given, here 3 and 9, turn into nothing.
  EXPECT_EQ(formatInserts("[%1|%2!d!|%3|%9]", two, 2), "[abc|-42||]");
  // The count decides, not the array: with 0 inserts %1 stays empty although two[0] exists. A
  // doubled percent sign becomes a single one.
  EXPECT_EQ(formatInserts("100%% %1", two, 0), "100% ");
  // A percent sign not followed by a digit from 1 to 9 or by another percent sign is copied as it
  // stands.
  EXPECT_EQ(formatInserts("%0 %a %", two, 2), "%0 %a %");
  const ErrInsert wide[] = {ErrInsert(L"\x00E9t\x00E9"), ErrInsert(7u)};
  // Wide inserts are converted to UTF-8, so each é becomes the two bytes C3 A9.
  EXPECT_EQ(formatInserts("%1/%2", wide, 2), "\xC3\xA9t\xC3\xA9/7");
  // Through a store: message 30126 carries the parameter number.
  list().vstoreError(30126, 3);
  EXPECT_NE(std::string(list().record(1)->text).find("parameter 3"), std::string::npos) << list().record(1)->text;
  list().yesclear();
  list().vstoreError(30126);
  // The full stop directly behind the space shows that the placeholder was removed and the rest of
  // the message kept.
  EXPECT_NE(std::string(list().record(1)->text).find("parameter ."), std::string::npos) << list().record(1)->text;
  list().yesclear();
}

TEST_F(Diagnostics, ConnectionsAndStatementsTakeTheEnvironmentsVersion) {
  // 3.80 is a version value of its own but must select the ODBC 3 states, so only SQL_OV_ODBC2
  // expects S1002.
  for (SQLINTEGER version : {SQL_OV_ODBC2, SQL_OV_ODBC3, SQL_OV_ODBC3_80}) {
    SCOPED_TRACE(version);
    SQLHANDLE env = allocEnv(version);
    SQLHANDLE dbc = alloc(SQL_HANDLE_DBC, env);
    SQLHANDLE stmt = alloc(SQL_HANDLE_STMT, dbc);
    // Neither list gets its version from the test. Both must have taken it over from the
    // environment when their handles were allocated.
    object<STATEMENT_INFO>(stmt).errList.vstoreError(odbcmsg::kInvalidDescriptorIndex);
    object<CONNECT_INFO>(dbc).errList.vstoreError(odbcmsg::kInvalidDescriptorIndex);
    const char* expected = version == SQL_OV_ODBC2 ? "S1002" : "07009";
    EXPECT_EQ(firstState(SQL_HANDLE_STMT, stmt), expected);
    EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), expected);
    EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt), SQL_SUCCESS);
    EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc), SQL_SUCCESS);
    EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_SUCCESS);
  }
}

TEST_F(Diagnostics, HeaderAndRecordFieldsAnswerAsDocumented) {
  auto& s = stmt();
  // The error becomes record 1 and the warning record 2, because ranks of errors are lower. The
  // record fields below rely on this order.
  s.errList.vstoreError(odbcmsg::kInvalidAttribute);
  s.errList.vstoreError(odbcmsg::warning(odbcmsg::kStringTruncated));
  object<CONNECT_INFO>(dbc_).dataSourceName = "SAMPLEDSN";
  object<CONNECT_INFO>(dbc_).systemName = "HOSTSYS";
  SQLINTEGER number = 0;
  SQLSMALLINT length = 0;
  EXPECT_EQ(odbcapi::SQLGetDiagField(SQL_HANDLE_STMT, stmt_, 0, SQL_DIAG_NUMBER, &number, 0, &length), SQL_SUCCESS);
  EXPECT_EQ(number, 2);
  SQLRETURN code = 0;
  EXPECT_EQ(odbcapi::SQLGetDiagField(SQL_HANDLE_STMT, stmt_, 0, SQL_DIAG_RETURNCODE, &code, 0, &length),
            SQL_SUCCESS);
  EXPECT_EQ(code, 1);
  SQLLEN rows = 0;
  EXPECT_EQ(odbcapi::SQLGetDiagField(SQL_HANDLE_STMT, stmt_, 0, SQL_DIAG_ROW_COUNT, &rows, 0, &length), SQL_SUCCESS);
  // The row count reads -1 until the list's flag says it is known, whatever rowCount holds.
  EXPECT_EQ(rows, -1);
  s.rowCount = 17;
  s.errList.flags |= ERROR_LIST_INFO::kRowCountKnown;
  EXPECT_EQ(odbcapi::SQLGetDiagField(SQL_HANDLE_STMT, stmt_, 0, SQL_DIAG_ROW_COUNT, &rows, 0, &length), SQL_SUCCESS);
  EXPECT_EQ(rows, 17);
  EXPECT_EQ(odbcapi::SQLGetDiagField(SQL_HANDLE_STMT, stmt_, 0, SQL_DIAG_CURSOR_ROW_COUNT, &rows, 0, &length),
            SQL_SUCCESS);
  EXPECT_EQ(rows, -1);  // forward-only cursor
  // The cursor row count follows the same rowCount, but is given only when the cursor is not
  // forward-only.
  s.attrs.cursorType = SQL_CURSOR_STATIC;
  EXPECT_EQ(odbcapi::SQLGetDiagField(SQL_HANDLE_STMT, stmt_, 0, SQL_DIAG_CURSOR_ROW_COUNT, &rows, 0, &length),
            SQL_SUCCESS);
  EXPECT_EQ(rows, 17);
  char text[64] = {};
  EXPECT_EQ(odbcapi::SQLGetDiagField(SQL_HANDLE_STMT, stmt_, 1, SQL_DIAG_CLASS_ORIGIN, text, sizeof text, &length),
            SQL_SUCCESS);
  EXPECT_STREQ(text, "ISO 9075");
  // The reported length leaves out the terminator.
  EXPECT_EQ(length, 8);
  EXPECT_EQ(odbcapi::SQLGetDiagField(SQL_HANDLE_STMT, stmt_, 2, SQL_DIAG_CONNECTION_NAME, text, sizeof text,
                                     &length),
            SQL_SUCCESS);
  EXPECT_STREQ(text, "SAMPLEDSN");
  EXPECT_EQ(odbcapi::SQLGetDiagField(SQL_HANDLE_STMT, stmt_, 2, SQL_DIAG_SERVER_NAME, text, sizeof text, &length),
            SQL_SUCCESS);
  EXPECT_STREQ(text, "HOSTSYS");
  // No statement kind: no dynamic function.
  EXPECT_EQ(odbcapi::SQLGetDiagField(SQL_HANDLE_STMT, stmt_, 0, SQL_DIAG_DYNAMIC_FUNCTION, text, sizeof text,
                                     &length),
            SQL_ERROR);
  // The function name is derived from the statement kind. Before a kind is set the field has no
  // answer, and the call fails instead of returning an empty text.
  s.statementKind = 85;
  EXPECT_EQ(odbcapi::SQLGetDiagField(SQL_HANDLE_STMT, stmt_, 0, SQL_DIAG_DYNAMIC_FUNCTION, text, sizeof text,
                                     &length),
            SQL_SUCCESS);
  EXPECT_STREQ(text, "SELECT CURSOR");
  SQLINTEGER column = 0;
  EXPECT_EQ(odbcapi::SQLGetDiagField(SQL_HANDLE_STMT, stmt_, 1, SQL_DIAG_COLUMN_NUMBER, &column, 0, &length),
            SQL_SUCCESS);
  EXPECT_EQ(column, -1);
  // Record fields out of range, and unknown identifiers.
  EXPECT_EQ(odbcapi::SQLGetDiagField(SQL_HANDLE_STMT, stmt_, 3, SQL_DIAG_NATIVE, &column, 0, &length), SQL_NO_DATA);
  // Record 0 is the header, so asking it for a record field finds no data, just like a number past
  // the last record. An unknown identifier on an existing record is an error instead.
  EXPECT_EQ(odbcapi::SQLGetDiagField(SQL_HANDLE_STMT, stmt_, 0, SQL_DIAG_NATIVE, &column, 0, &length), SQL_NO_DATA);
  EXPECT_EQ(odbcapi::SQLGetDiagField(SQL_HANDLE_STMT, stmt_, 1, 999, &column, 0, &length), SQL_ERROR);
  // An SQLSTATE starting with I is of ODBC's own class.
  s.errList.yesclear();
  // Message 30183 has the state IM008, a class that ODBC defines itself and not ISO 9075.
  s.errList.vstoreError(30183);
  EXPECT_EQ(odbcapi::SQLGetDiagField(SQL_HANDLE_STMT, stmt_, 1, SQL_DIAG_SUBCLASS_ORIGIN, text, sizeof text,
                                     &length),
            SQL_SUCCESS);
  EXPECT_STREQ(text, "ODBC 3.0");
  s.errList.yesclear();
}

// The diagnostic calls read and never clear; the next other call does.
TEST_F(Diagnostics, ReadingTwiceGivesTheSameRecordsAndTheNextCallClearsThem) {
  object<ENVIRONMENT_INFO>(env_).errList.vstoreError(odbcmsg::kAttributeCannotBeSetNow);
  auto first = diagnostics(SQL_HANDLE_ENV, env_);
  auto second = diagnostics(SQL_HANDLE_ENV, env_);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].state, second[0].state);
  EXPECT_EQ(first[0].text, second[0].text);
  // rfind with position 0 matches only at the very start, so this checks that the text begins with
  // the driver's tag.
  EXPECT_EQ(first[0].text.rfind("[Morvanta][ODBC Driver]", 0), 0u) << first[0].text;
  SQLCHAR state[6];
  // Records are numbered from 1. With one record stored, both 0 and 2 are outside the list, and
  // neither call may disturb it.
  EXPECT_EQ(odbcapi::SQLGetDiagRec(SQL_HANDLE_ENV, env_, 0, state, nullptr, nullptr, 0, nullptr), SQL_NO_DATA);
  EXPECT_EQ(odbcapi::SQLGetDiagRec(SQL_HANDLE_ENV, env_, 2, state, nullptr, nullptr, 0, nullptr), SQL_NO_DATA);
  SQLINTEGER version = 0;
  // This call only reads an attribute, yet it clears the list, as any call other than the
  // diagnostic ones does. An application has to fetch its records before calling anything else on
  // the handle.
  EXPECT_EQ(odbcapi::SQLGetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, &version, 0, nullptr), SQL_SUCCESS);
  EXPECT_TRUE(diagnostics(SQL_HANDLE_ENV, env_).empty());
}

}  // namespace
