// Host commands through QCMDEXC, the isolation level and the library list,
// as the simulated host reads them.
#include "connect_fixture.hpp"
#include "odbcconnect.hpp"

namespace connecttest {
namespace {

using tqztest::HostSim;

// The number after the text is the command's length before its apostrophes are doubled, as ten
// digits and five decimals. ADDENVVAR X VALUE('A') has 22 characters and is sent with
// 0000000022.00000, although the quoted text has grown to 24. System naming puts a slash after
// QSYS, SQL naming a point.
TEST(QcmdexcText, ApostrophesAreDoubledAndTheLengthIsTheCommandsOwn) {
  struct Case {
    std::wstring command;
    bool systemNaming;
    std::wstring text;
  } cases[] = {
      {L"ENDDBG", true, L"CALL QSYS/QCMDEXC('ENDDBG', 0000000006.00000)"},
      {L"ENDDBG", false, L"CALL QSYS.QCMDEXC('ENDDBG', 0000000006.00000)"},
      {L"ADDENVVAR X VALUE('A')", true, L"CALL QSYS/QCMDEXC('ADDENVVAR X VALUE(''A'')', 0000000022.00000)"},
  };
  for (const Case& c : cases) EXPECT_EQ(odbcconnect::qcmdexcText(c.command, c.systemNaming), c.text);
  // A long command is never cut: the host reads all of it.
  const std::wstring longCommand(400, L'X');
  const std::wstring text = odbcconnect::qcmdexcText(longCommand, true);
  // Searching for the command together with its closing apostrophe and length catches both a
  // shortened text and a wrong count.
  EXPECT_NE(text.find(longCommand + L"', 0000000400.00000)"), std::wstring::npos);
}

TEST_F(ConnectTest, HostCommandsReachQcmdexcExactlyAsGiven) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  // The commands hold what quoting could damage: a comma inside apostrophes, special characters,
  // 400 characters in a row, and apostrophes that are already doubled. The last one has four
  // apostrophes, which become eight on the way, and the host must read four again.
  const std::wstring commands[] = {L"ADDENVVAR QQEV_SQL_SERVICE VALUE('A1,B2')", L"CHGQRYA JOB(*)",
                                   std::wstring(400, L'Y'), L"SNDMSG MSG('it''s') TOUSR(X)"};
  for (const std::wstring& command : commands) EXPECT_EQ(conn().executeVelkCommand(command), 0u);
  auto logged = host.waitForEvents("command", 4);
  ASSERT_EQ(logged.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(HostSim::text(logged[i], "text"), odbctext::toNarrow(commands[i]));
    EXPECT_EQ(HostSim::text(logged[i], "separator"), ".");
  }
  EXPECT_TRUE(events("qcmdexc_refused").empty());
}

TEST_F(ConnectTest, TraceBitsStartAndEndTheHostTracesInOrder) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  CONNECT_INFO& c = conn();
  // 0x3E sets the five bits 0x02 to 0x20. The next test sets 0x20 alone and gets just the STRTRC,
  // ENDTRC and DLTTRC commands of this list, so the debug, monitor and job log commands come from
  // the lower bits.
  c.opt.TRACE = 0x3E;
  // Naming changed after the connect applies to the commands that follow, seen as the slash the
  // host logs for each of them.
  c.opt.NAM = 1;
  ConnectKeywords kw;
  ASSERT_EQ(c.startTraces(kw), 0u);
  ASSERT_EQ(c.endTraces(), 0u);
  auto logged = host.waitForEvents("command", 8);
  std::vector<std::string> texts;
  for (const auto& line : logged) {
    texts.push_back(HostSim::text(line, "text"));
    EXPECT_EQ(HostSim::text(line, "separator"), "/");
  }
  // Three commands start the traces and five end them. The order is part of the contract: DLTTRC
  // has to follow ENDTRC, which stores and prints the data that DLTTRC removes.
  const std::vector<std::string> expected = {
      "STRDBG UPDPROD(*YES)",
      "STRDBMON OUTFILE(QUSRSYS/QODB123456) JOB(*) TYPE(*DETAIL) INCSYSSQL(*YES)",
      "STRTRC SSNID(QDPC123456) JOB(*) MAXSTG(128000) JOBTRCTYPE(*ALL) TRCTYPE((*DBHSVR *INFO))",
      "ENDDBG",
      "ENDTRC SSNID(QDPC123456) DTAOPT(*LIB) DTALIB(QUSRSYS) RPLDTA(*YES) PRTTRC(*YES)",
      "DLTTRC DTAMBR(QDPC123456) DTALIB(QUSRSYS)",
      "ENDDBMON",
      "DSPJOBLOG JOB(*) OUTPUT(*PRINT)"};
  EXPECT_EQ(texts, expected);
}

TEST_F(ConnectTest, QueryOptionsAndDiagnosticCodeAddTheirCommandsAndRemoveTheVariable) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  CONNECT_INFO& c = conn();
  c.opt.TRACE = 0x20;
  ConnectKeywords kw;
  // The query options library adds one CHGQRYA. The diagnostic code adds the ADDENVVAR and the
  // CHGQRYA JOB(*) after it, and a RMVENVVAR at the end. With the three trace commands that makes
  // seven.
  kw.qaqqinilib = L"QUSRSYS";
  kw.sqdiagcode = L"A1,B2";
  ASSERT_EQ(c.startTraces(kw), 0u);
  ASSERT_EQ(c.endTraces(), 0u);
  std::vector<std::string> texts;
  for (const auto& line : host.waitForEvents("command", 7)) texts.push_back(HostSim::text(line, "text"));
  const std::vector<std::string> expected = {
      "STRTRC SSNID(QDPC123456) JOB(*) MAXSTG(128000) JOBTRCTYPE(*TRCTYPE) TRCTYPE((*DBHSVR *INFO))",
      "CHGQRYA QRYOPTLIB(QUSRSYS)",
      "ADDENVVAR QQEV_SQL_SERVICE VALUE('A1,B2')",
      "CHGQRYA JOB(*)",
      "ENDTRC SSNID(QDPC123456) DTAOPT(*LIB) DTALIB(QUSRSYS) RPLDTA(*YES) PRTTRC(*YES)",
      "DLTTRC DTAMBR(QDPC123456) DTALIB(QUSRSYS)",
      "RMVENVVAR ENVVAR(QQEV_SQL_SERVICE)"};
  EXPECT_EQ(texts, expected);
}

TEST_F(ConnectTest, IsolationIsSetOnlyWhenItChanges) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  CONNECT_INFO& c = conn();
  c.autocommit = false;
  c.opt.CMT = 1;
  c.txnIsolation = SQL_TXN_SERIALIZABLE;
  c.txnIsolationSet = true;
  // The first call sends RR for serializable. Four calls in this test give three requests, because
  // the second finds nothing changed.
  EXPECT_EQ(c.setTransactionIfNeeded(), 0u);
  EXPECT_EQ(c.setTransactionIfNeeded(), 0u);  // the host has it already
  c.txnIsolation = SQL_TXN_READ_COMMITTED;
  EXPECT_EQ(c.setTransactionIfNeeded(), 0u);
  c.autocommit = true;
  // With autocommit on, the host is told NONE even though the connection still holds read
  // committed.
  EXPECT_EQ(c.setTransactionIfNeeded(), 0u);
  auto set = host.waitForEvents("set_transaction", 3);
  ASSERT_EQ(set.size(), 3u);
  EXPECT_EQ(HostSim::text(set[0], "level"), "RR");
  EXPECT_EQ(HostSim::text(set[1], "level"), "CS");
  EXPECT_EQ(HostSim::text(set[2], "level"), "NONE");
}

// Names are raised to upper case unless quoted, and *USRLIBL is left out of them. Its position
// counts from 1, with 0 for absent: it is 2 in ",LIBA *USRLIBL LIBB". A leading comma means that
// there is no default library; otherwise the first name is the default.
TEST(LibraryList, DbqIsSplitIntoNamesWithTheirPositions) {
  struct Case {
    std::string dbq;
    std::vector<std::string> names;
    std::size_t usrlibl;
    std::string defaultLibrary;
  } cases[] = {
      {"liba libb", {"LIBA", "LIBB"}, 0, "LIBA"},
      {",LIBA *USRLIBL LIBB", {"LIBA", "LIBB"}, 2, ""},
      {"*USRLIBL LIBA", {"LIBA"}, 1, "LIBA"},
      {"\"MyLib\" other", {"\"MyLib\"", "OTHER"}, 0, "\"MyLib\""},
      {"", {}, 0, ""},
  };
  for (const Case& c : cases) {
    const LibraryList list = odbcconnect::parseLibraryList(c.dbq, "");
    EXPECT_EQ(list.names, c.names) << c.dbq;
    EXPECT_EQ(list.usrliblPosition, c.usrlibl) << c.dbq;
    EXPECT_EQ(list.defaultLibrary, c.defaultLibrary) << c.dbq;
  }
  // The current default library is not stored again; at most 75 names.
  EXPECT_EQ(odbcconnect::parseLibraryList("A B", "A").names, std::vector<std::string>{"B"});
  std::string many;
  for (int i = 0; i < 80; ++i) many += "L" + std::to_string(i) + " ";
  // Of the 80 names given, the 75 allowed are kept.
  EXPECT_EQ(odbcconnect::parseLibraryList(many, "").names.size(), 75u);
}

TEST_F(ConnectTest, TheLibraryListReachesTheHostWithItsIndicators) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  struct Case {
    std::string dbq;
    std::string entries;
  } cases[] = {
      {",LIBA *USRLIBL LIBB", "F:LIBA L:LIBB"},
      {"LIBA LIBB LIBC", "C:LIBA L:LIBB L:LIBC"},
      {"LIBA LIB2 *USRLIBL LONGERTHANTEN LIBC", "F:LIB2 F:LIBA L:LIBC"},
  };
  std::size_t n = 0;
  for (const Case& c : cases) {
    ASSERT_EQ(conn().processLibraryList(odbcconnect::parseLibraryList(c.dbq, "")), 0u) << c.dbq;
    // Each case adds one request, so the expected count grows by one and the last line belongs to
    // the case at hand.
    auto lists = host.waitForEvents("library_list", ++n);
    ASSERT_EQ(lists.size(), n);
    EXPECT_EQ(HostSim::text(lists.back(), "entries"), c.entries) << c.dbq;
    EXPECT_TRUE(isTrue(lists.back(), "ok")) << lists.back();
  }
  // Nothing to send: no request.
  EXPECT_EQ(conn().processLibraryList(odbcconnect::parseLibraryList("", "")), 0u);
  EXPECT_EQ(events("library_list").size(), n);
}

}  // namespace
}  // namespace connecttest
