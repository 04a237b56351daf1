// The set-server-attributes exchange against the simulated host: what the
// host decodes from the request, what the driver takes from the reply, the
// package suffix and the job name.
#include <filesystem>
#include <functional>

#include "ds_fixture.hpp"
#include "nls/PiNlKeyWord.hpp"
#include "nls/language.hpp"
#include "odbcmsgids.hpp"
#include "odbcpkg.hpp"
#include "odbcsa.hpp"
#include "platform/build_config.hpp"

namespace dstest {
namespace {

using tqztest::HostSim;

// Fixture for exchanges over an open connection. A test first calls connect(), may then adjust the
// options in conn() or the host's reply through database(), and calls exchange() to run the driver
// code. It checks both ends afterwards: the JSON line in which the host reports what it decoded,
// and the fields of CONNECT_INFO that the reply filled in. The same connection can serve several
// exchanges, so values stored by one are still there for the next.
class ServerAttributes : public DsTest {
 protected:
  // Runs the exchange and returns the host's decoding of the last request.
  std::string exchange(const char* defaultLibrary = nullptr, unsigned int expectedRc = 0) {
    // Counted before the call, so that the wait below asks for one line more than there was and
    // cannot be satisfied by the line of an earlier exchange. If no line arrives, the result is an
    // empty string.
    const std::size_t before = host.events("server_attributes").size();
    EXPECT_EQ(odbcsa::exchangeServerAttributes(conn(), defaultLibrary), expectedRc);
    auto lines = host.waitForEvents("server_attributes", before + 1);
    return lines.empty() ? std::string() : lines.back();
  }
  // Looks for the quoted name with its colon, so a value that happens to equal the name does not
  // match. This tells an absent member from one sent as 0.
  static bool has(const std::string& line, const std::string& member) {
    return line.find("\"" + member + "\":") != std::string::npos;
  }
};

TEST_F(ServerAttributes, DefaultsReachTheHostInOrderAndTheReplyFillsTheConnection) {
  connect();
  const std::string line = exchange("MYLIB");
  // Compared as one string: a parameter that is added, dropped or moved fails here. The 26 code
  // points must agree with the count checked at the end of the test.
  EXPECT_EQ(HostSim::text(line, "codepoints"),
            "3802 3803 3807 3808 3809 380A 380B 380C 380E 3806 3812 380F 3811 3804 3821 3822 3825 3834 3835 383C "
            "383D 383E 383F 3824 3840 3844");
  EXPECT_EQ(HostSim::text(line, "feature_code"), "2924");
  EXPECT_EQ(HostSim::number(line, "text_ccsid"), 37);
  EXPECT_EQ(HostSim::text(line, "client_level_text"), "V7R1M0    ");
  // The name goes into the failure message, because all the rows share one EXPECT. The field
  // length is in bytes while the option counts units of 1024: the default gives 32 * 1024, and
  // MAXFIELDLEN 64 in the next test gives 65536.
  struct Number {
    const char* member;
    long long value;
  } numbers[] = {{"date_format", 5},        {"date_separator", 1},      {"time_format", 0},
                 {"time_separator", 0},     {"decimal_separator", 0},   {"naming", 0},
                 {"commit_mode", 2},        {"cp3806", 1},              {"package_flag", 0},
                 {"concurrency", 1},        {"sort_type", 0},           {"cp3821", 0xF2},
                 {"max_field_length", 32 * 1024}, {"query_storage_limit", 0xFFFFFFFFLL},
                 {"decfloat_rounding", 0},  {"cp383f", 0xE8},           {"autocommit_commit", 0xE8},
                 {"concurrent_access", 0},  {"xml_declaration", 7}};
  for (const Number& n : numbers) EXPECT_EQ(HostSim::number(line, n.member), n.value) << n.member;
  EXPECT_EQ(HostSim::text(line, "default_library"), "MYLIB");
  EXPECT_EQ(HostSim::text(line, "autocommit_bits"), "fc000000");
  EXPECT_EQ(HostSim::text(line, "client_type"), "ODBC");
  EXPECT_EQ(HostSim::text(line, "client_product"), "Morvanta for Linux x86-64");
  EXPECT_EQ(HostSim::text(line, "client_level"), "0701027");
  // With default options the decimal limits are left out of the request altogether, not sent as
  // zeros.
  EXPECT_FALSE(has(line, "max_decimal"));

  CONNECT_INFO& c = conn();
  EXPECT_EQ(c.hostCCSID, 37u);
  EXPECT_EQ(c.databaseName, L"HOSTDB");
  // Version times ten plus release: V7R1 becomes 71.
  EXPECT_EQ(c.serverLevel, 71);
  EXPECT_EQ(c.serverFunctionalLevel, 10);
  EXPECT_EQ(c.serverLevelChanged, 1);  // the connection knew no level before
  EXPECT_EQ(c.dbmsVersion, "07.01.0010");
  ServerJobInfo job;
  // serverJob holds the job identifier as raw bytes, so they are copied into the structure instead
  // of being read through a cast pointer. It must hold at least sizeof job bytes.
  std::memcpy(&job, c.serverJob, sizeof job);
  EXPECT_EQ(ServerJobName(job), "123456/QUSER/QZDASOINIT");
  EXPECT_EQ(c.opt.QUERYTIMEOUT, 2);
  EXPECT_EQ(c.errList.count(), 0);
  // The request's header: template length 20, both result-set handles 1.
  auto requests = events("db_request", 0x1F80);
  // Must be an ASSERT: back() on an empty vector is undefined.
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(HostSim::text(requests.back(), "bitmap"), "81000000");
  EXPECT_EQ(HostSim::text(requests.back(), "handles"), "00010001");
  EXPECT_EQ(HostSim::number(requests.back(), "count"), 26);
}

// Runs one exchange per row and checks a single member of each request. A setting that influences
// several members therefore has several rows, such as SORTTYPE 3 with its table, library and
// length.
TEST_F(ServerAttributes, EachSettingIsSentAsTheHostReadsIt) {
  connect();
  using Setup = std::function<void(CONNECT_INFO&)>;
  // The decimal rows show the adjustments: a precision of 40 goes out as 63, a scale of 45 lies
  // above its precision of 40 and goes out as 31, and 31/31/0 sends nothing. The DEBUG rows show a
  // combination: 0x8000 gives 3, adding 0x100 gives 2, 0x100 alone gives 0, and no bits at all
  // omit the member.
  struct Case {
    const char* name;
    Setup setup;
    const char* member;
    // When this is set, the number is ignored; such rows just fill it with 0.
    const char* text;     // expected text, or null
    // Since -1 means absence, a row cannot expect a negative number from the host.
    long long number;     // expected number when text is null; -1: the member is absent
  } cases[] = {
      {"MAXDEC 40/35/0", [](CONNECT_INFO& c) { c.opt.MAXDECPREC = 40; c.opt.MAXDECSCALE = 35; }, "max_decimal",
       "63,35,0", 0},
      {"MAXDEC 31/31/0", [](CONNECT_INFO& c) { c.opt.MAXDECPREC = 31; c.opt.MAXDECSCALE = 31; }, "max_decimal",
       nullptr, -1},
      {"MAXDEC 31/20/5", [](CONNECT_INFO& c) { c.opt.MAXDECSCALE = 20; c.opt.MINDIVSCALE = 5; }, "max_decimal",
       "31,20,5", 0},
      {"MAXDEC scale above precision", [](CONNECT_INFO& c) { c.opt.MAXDECPREC = 40; c.opt.MAXDECSCALE = 45; },
       "max_decimal", "63,31,0", 0},
      {"SORTTYPE 0", [](CONNECT_INFO& c) { c.opt.SORTTYPE = "0"; }, "sort_type", nullptr, 0},
      {"SORTTYPE 1", [](CONNECT_INFO& c) { c.opt.SORTTYPE = "1"; }, "sort_type", nullptr, 0},
      {"SORTTYPE 2 weighted", [](CONNECT_INFO& c) { c.opt.SORTTYPE = "2"; c.opt.SORTWEIGHT = 1; c.opt.LANGUAGEID = "ENU"; },
       "sort_type", nullptr, 2},
      {"SORTTYPE 2 language", [](CONNECT_INFO& c) { c.opt.SORTTYPE = "2"; c.opt.LANGUAGEID = "DEU"; },
       "sort_language", "DEU", 0},
      {"SORTTYPE 2 unweighted", [](CONNECT_INFO& c) { c.opt.SORTTYPE = "2"; c.opt.LANGUAGEID = "DEU"; },
       "sort_type", nullptr, 1},
      {"SORTTYPE 3 table", [](CONNECT_INFO& c) { c.opt.SORTTYPE = "3"; c.opt.SORTTABLE = "QSYS/QLA10025"; },
       "sort_table", "QLA10025", 0},
      {"SORTTYPE 3 library", [](CONNECT_INFO& c) { c.opt.SORTTYPE = "3"; c.opt.SORTTABLE = "QSYS/QLA10025"; },
       "sort_library", "QSYS", 0},
      {"SORTTYPE 3 length", [](CONNECT_INFO& c) { c.opt.SORTTYPE = "3"; c.opt.SORTTABLE = "QSYS/QLA10025"; },
       "sort_length", nullptr, 14 + 8 + 4},
      {"SORTTYPE 3 without a library", [](CONNECT_INFO& c) { c.opt.SORTTYPE = "3"; c.opt.SORTTABLE = "QLA10025"; },
       "sort_type", nullptr, -1},
      {"QRYSTGLMT *NOMAX", [](CONNECT_INFO& c) { c.opt.QRYSTGLMT = "*NOMAX"; }, "query_storage_limit", nullptr, 0},
      {"QRYSTGLMT 1000", [](CONNECT_INFO& c) { c.opt.QRYSTGLMT = "1000"; }, "query_storage_limit", nullptr, 1000},
      {"UNICODESQL", [](CONNECT_INFO& c) { c.unicodeSql = true; }, "sql_text_ccsid", nullptr, 1200},
      {"no UNICODESQL", [](CONNECT_INFO&) {}, "sql_text_ccsid", nullptr, -1},
      {"client user", [](CONNECT_INFO& c) { c.clientInfo[0] = L"alice"; }, "client_user", "alice", 0},
      {"client workstation", [](CONNECT_INFO& c) { c.clientInfo[1] = L"ws-07"; }, "client_workstation", "ws-07", 0},
      {"client application", [](CONNECT_INFO& c) { c.clientInfo[2] = L"Payroll"; }, "client_application",
       "Payroll", 0},
      {"client accounting", [](CONNECT_INFO& c) { c.clientInfo[3] = L"ACCT 12"; }, "client_accounting", "ACCT 12",
       0},
      {"client program", [](CONNECT_INFO& c) { c.clientInfo[4] = L"PGM1"; }, "client_program", "PGM1", 0},
      {"TRUEAUTOCOMMIT 2 bits", [](CONNECT_INFO& c) { c.opt.TRUEAUTOCOMMIT = 2; }, "autocommit_bits", "bc000000",
       0},
      {"TRUEAUTOCOMMIT 2 commit", [](CONNECT_INFO& c) { c.opt.TRUEAUTOCOMMIT = 2; }, "autocommit_commit", nullptr,
       -1},
      {"autocommit off", [](CONNECT_INFO& c) { c.autocommit = false; }, "autocommit_commit", nullptr, -1},
      {"HEXPARSEROPT", [](CONNECT_INFO& c) { c.opt.HEXPARSEROPT = 1; }, "hex_parser", nullptr, 1},
      {"QUERYOPTIMIZEGOAL 1", [](CONNECT_INFO& c) { c.opt.QUERYOPTIMIZEGOAL = 1; }, "optimize_goal", nullptr, 0xC6},
      {"QUERYOPTIMIZEGOAL 2", [](CONNECT_INFO& c) { c.opt.QUERYOPTIMIZEGOAL = 2; }, "optimize_goal", nullptr, 0xC1},
      {"QUERYOPTIMIZEGOAL 0", [](CONNECT_INFO&) {}, "optimize_goal", nullptr, -1},
      {"DECFLOATERROROPTION", [](CONNECT_INFO& c) { c.opt.DECFLOATERROROPTION = 1; }, "decfloat_error", nullptr, 1},
      {"DECFLOATROUNDMODE", [](CONNECT_INFO& c) { c.opt.DECFLOATROUNDMODE = 3; }, "decfloat_rounding", nullptr, 3},
      {"database name", [](CONNECT_INFO& c) { c.databaseName = L"MYRDB"; }, "rdb_name", "MYRDB             ", 0},
      {"database name length", [](CONNECT_INFO& c) { c.databaseName = L"MYRDB"; }, "rdb_length", nullptr, 26},
      {"DEBUG 0x8000", [](CONNECT_INFO& c) { c.opt.DEBUG = 0x8000; }, "debug_option", nullptr, 3},
      {"DEBUG 0x8100", [](CONNECT_INFO& c) { c.opt.DEBUG = 0x8100; }, "debug_option", nullptr, 2},
      {"DEBUG 0x100", [](CONNECT_INFO& c) { c.opt.DEBUG = 0x100; }, "debug_option", nullptr, 0},
      {"DEBUG 0", [](CONNECT_INFO&) {}, "debug_option", nullptr, -1},
      {"CONCURRENCY 1", [](CONNECT_INFO& c) { c.opt.CONCURRENCY = 1; }, "concurrency", nullptr, -1},
      {"XDYNAMIC 0", [](CONNECT_INFO& c) { c.opt.XDYNAMIC = 0; }, "package_flag", nullptr, -1},
      {"date format", [](CONNECT_INFO& c) { c.opt.DFT = 1; }, "date_format", nullptr, 1},
      {"naming", [](CONNECT_INFO& c) { c.opt.NAM = 1; }, "naming", nullptr, 1},
      {"commit mode", [](CONNECT_INFO& c) { c.commitMode = 4; }, "commit_mode", nullptr, 4},
      {"MAXFIELDLEN", [](CONNECT_INFO& c) { c.opt.MAXFIELDLEN = 64; }, "max_field_length", nullptr, 65536},
      {"concurrent access", [](CONNECT_INFO& c) { c.concurrentAccessResolution = 2; }, "concurrent_access",
       nullptr, 2},
      {"XML declaration", [](CONNECT_INFO& c) { c.xmlDeclaration = 3; }, "xml_declaration", nullptr, 3},
  };
  // All rows use one connection, so everything a setup may change has to be put back before the
  // next row. A new row that touches another field needs a reset for it here too.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CONNECT_INFO& c = conn();
    c.opt = CONNECT_INFO::Options{};
    c.unicodeSql = false;
    c.autocommit = true;
    c.commitMode = 2;
    // The reply stores the host's database name in the connection, and a name found there is sent
    // with the next request. Without this, each row would send the name learned by the row before.
    c.databaseName.clear();
    for (auto& info : c.clientInfo) info.clear();
    c.concurrentAccessResolution = 0;
    c.xmlDeclaration = 7;
    c.request380D = false;
    // The row with a sort table but no library leaves a warning behind.
    c.errList.yesclear();
    k.setup(c);
    const std::string line = exchange();
    // The text decides first, then the sign of the number, so absence can only be expected by a
    // row whose text is null.
    if (k.text != nullptr) {
      EXPECT_EQ(HostSim::text(line, k.member), k.text);
    } else if (k.number < 0) {
      EXPECT_FALSE(has(line, k.member)) << line;
    } else {
      EXPECT_EQ(HostSim::number(line, k.member), k.number);
    }
  }
}

TEST_F(ServerAttributes, ASortTableWithoutLibraryIsAWarningAndNoParameter) {
  connect();
  conn().opt.SORTTYPE = "3";
  conn().opt.SORTTABLE = "QLA10025";
  // exchange() also expects return code 0 here: the bad table name costs the sort parameter but
  // does not stop the exchange.
  const std::string line = exchange();
  EXPECT_FALSE(has(line, "sort_type"));
  auto d = records(conn().errList);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].state, "01000");
  EXPECT_EQ(d[0].native, 30202);
}

// Calls the driver directly, because one call sends two requests and exchange() would return only
// the last line.
TEST_F(ServerAttributes, AnUnknownHostVersionSendsGroupAThenGroupB) {
  connect();
  conn().hostVersionUnknown = true;
  EXPECT_EQ(odbcsa::exchangeServerAttributes(conn(), "LIB1"), 0u);
  // Waiting for a total of 2 works because connect() itself produces no such event; the size check
  // below would catch one.
  auto lines = host.waitForEvents("server_attributes", 2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(HostSim::text(lines[0], "codepoints"),
            "3802 3803 3807 3808 3809 380A 380B 380C 380E 3806 3812 380F 3811 3804 3821 3822");
  // The first ten code points are sent again in the second request, followed by those that the
  // first left out. Code point 3826 is extra: the single request with default settings does not
  // have it.
  EXPECT_EQ(HostSim::text(lines[1], "codepoints"),
            "3802 3803 3807 3808 3809 380A 380B 380C 380E 3806 3825 3826 3834 3835 383C 383D 383E 383F 3824 3840 3844");
  EXPECT_EQ(conn().attributesSent, 1);
  EXPECT_EQ(conn().attributesResetPending, 0);
  // The exchange clears the flag that made it split the request.
  EXPECT_FALSE(conn().hostVersionUnknown);
}

// Changes the job's CCSID between exchanges on one connection. The database name in the same reply
// must already be read with the new converters, so they have to be rebuilt before the name is
// converted.
TEST_F(ServerAttributes, TheJobCcsidRebuildsTheConverters) {
  // Byte 0x4A is the cent sign in 37 but a capital A with diaeresis in 273, and 0x9F is the euro
  // sign in 1140 but the currency sign in 37. A name read with the wrong page thus comes out as a
  // different character.
  struct Case {
    unsigned long ccsid;
    const char* rdb;      // UTF-8; a character whose byte differs between the code pages
    const wchar_t* wide;
  } cases[] = {{37, "DB\xC2\xA2", L"DB\u00A2"}, {273, "DB\xC3\x84", L"DB\u00C4"}, {1140, "DB\xE2\x82\xAC", L"DB\u20AC"}};
  // 500 is none of the CCSIDs below, so even the first case has to bring about a change.
  connect(500);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ccsid);
    // Builds members of the reply as JSON text, for example "ccsid": 273 followed by "rdb" with
    // the UTF-8 name.
    database(R"("ccsid": )" + std::to_string(k.ccsid) + R"(, "rdb": ")" + k.rdb + "\"");
    exchange();
    CONNECT_INFO& c = conn();
    EXPECT_EQ(c.hostCCSID, k.ccsid);
    // The wire form has the high byte first: 273 is 0x0111, stored as 0x01 and 0x11.
    EXPECT_EQ(c.hostCCSIDWire[0], static_cast<unsigned char>(k.ccsid >> 8));
    EXPECT_EQ(c.hostCCSIDWire[1], static_cast<unsigned char>(k.ccsid));
    // Stops the test before the next line would follow a null pointer.
    ASSERT_NE(c.convHostToWide, nullptr);
    EXPECT_EQ(c.convHostToWide->sourceCCSID(), k.ccsid);
    EXPECT_EQ(c.convClientToHost->targetCCSID(), k.ccsid);
    EXPECT_EQ(c.databaseName, k.wide);
  }
  // The next request carries the job's CCSID in its texts.
  const std::string line = exchange();
  EXPECT_EQ(HostSim::number(line, "text_ccsid"), 1140);
}

TEST_F(ServerAttributes, TheServerLevelAndItsChangeComeFromTheLevelText) {
  connect();
  exchange();
  EXPECT_EQ(conn().serverLevel, 71);
  // The first exchange raised the flag. It is lowered by hand so that the 0 after the second
  // exchange shows that an unchanged level does not raise it again.
  conn().serverLevelChanged = 0;
  exchange();
  EXPECT_EQ(conn().serverLevelChanged, 0);
  // Read as version 7, release 4, modification 0 and functional level 0023. This gives level 74,
  // functional level 23 and the version text 07.04.0023.
  database(R"("level_text": "V7R4M00023")");
  exchange();
  EXPECT_EQ(conn().serverLevel, 74);
  EXPECT_EQ(conn().serverFunctionalLevel, 23);
  EXPECT_EQ(conn().serverLevelChanged, 1);
  EXPECT_EQ(conn().dbmsVersion, "07.04.0023");
}

TEST_F(ServerAttributes, TheJobIdentifierBecomesNumberUserName) {
  connect();
  // The host is given name, user, number; the driver's text has them in reverse, with the zeros in
  // front of the number kept.
  database(R"("job": ["JOBA", "USERB", "000123"])");
  exchange();
  ServerJobInfo job;
  std::memcpy(&job, conn().serverJob, sizeof job);
  EXPECT_EQ(ServerJobName(job), "000123/USERB/JOBA");
  // Directly: a field of blanks only becomes empty.
  ServerJobInfo blanks;
  // 0x40 is the EBCDIC blank. Filling the whole structure blanks all three parts, and just the two
  // separators remain.
  std::memset(&blanks, 0x40, sizeof blanks);
  EXPECT_EQ(ServerJobName(blanks), "//");
}

// A negative return code fails the exchange with the driver's own error number. A positive one
// lets it succeed, with a warning for class 1 or 2; class 2 with 304 and class 7 with 5 leave no
// record.
TEST_F(ServerAttributes, ClassAndReturnCodeOfTheReplyDecideTheOutcome) {
  connect();
  struct Case {
    int cls;
    int rc;
    unsigned int result;
    const char* state;  // the first record's SQLSTATE, or "" for none
  } cases[] = {
      {7, -704, 30305, "08001"}, {1, -5, 30176, "HY000"}, {1, 5, 0, "01000"}, {2, 5, 0, "01000"},
      {7, 5, 0, ""},             {2, 304, 0, ""},         {0, 0, 0, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.cls) + "/" + std::to_string(k.rc));
    // The connection is shared by the cases, and a record from an earlier one would otherwise be
    // taken for this case's first.
    conn().errList.yesclear();
    // 8064 is 0x1F80, the request whose header the first test examines, so the forced outcome
    // applies to the attribute exchange.
    database(R"("force": {"request_id": 8064, "class": )" + std::to_string(k.cls) + R"(, "rc": )" +
             std::to_string(k.rc) + "}");
    exchange(nullptr, k.result);
    auto d = records(conn().errList);
    if (k.state[0] == '\0') {
      EXPECT_TRUE(d.empty());
    } else {
      // Only the first record is compared; further records may follow it.
      ASSERT_FALSE(d.empty());
      EXPECT_EQ(d[0].state, k.state);
    }
  }
}

// The language version is settled at the first lookup of the process, so
// each case forgets what earlier cases settled, configures its own before
// the driver loads its message file, and leaves the setting and a fresh
// settle to the cases after it.
class FeatureCode : public ServerAttributes {
 protected:
  // Stands in for SetUp and has to be called before connect(). The order matters: the old setting
  // is saved before it is overwritten, the settled language is forgotten once the new one is in
  // place, and the base SetUp comes last so that the driver starts with the new language.
  void useLanguage(const wchar_t* nlv, const char* folder) {
    std::filesystem::create_directories(std::filesystem::path(tqz::platform::installDir()) / folder);
    saved_ = pinlkeyword().getNationalLanguageVersionW();
    changed_ = true;
    pinlkeyword().setNationalLanguageVersionW(nlv);
    tqz::nls::forgetSettledLanguageForTesting();
    ServerAttributes::SetUp();
  }
  // Deliberately empty: the base SetUp must wait until useLanguage() has configured the language.
  void SetUp() override {}
  // The base part is taken down while the test's language still applies; then the old setting
  // returns and the settled language is forgotten again, so the next test looks it up afresh.
  void TearDown() override {
    ServerAttributes::TearDown();
    if (changed_) pinlkeyword().setNationalLanguageVersionW(saved_);
    tqz::nls::forgetSettledLanguageForTesting();
  }
  PiNlWString saved_;
  // Guards the restore: without a call to useLanguage(), saved_ is empty and would overwrite the
  // real setting.
  bool changed_ = false;
};

TEST_F(FeatureCode, FollowsTheLanguageVersionInUse) {
  useLanguage(L"MRI2962", "MRI2962");
  connect();
  // The code is the digits of the language version from its 2 on: MRI2962 gives 2962.
  EXPECT_EQ(HostSim::text(exchange(), "feature_code"), "2962");
}

TEST_F(FeatureCode, ALanguageVersionWithoutATwoKeepsTheStoredCode) {
  // X stands where MRI2962 has its first 2. The 2 at the very end of MRIX962 does not count as the
  // start of a code, so the request carries 2924, as with default settings.
  useLanguage(L"MRIX962", "MRIX962");
  connect();
  EXPECT_EQ(HostSim::text(exchange(), "feature_code"), "2924");
}

// ---- package name

TEST(PackageSuffix, EncodesTheSqlEnvironment) {
  // The expected suffix has four characters and depends on the connection's options alone, so no
  // host is needed and the handle is never connected.
  struct Case {
    const char* name;
    std::function<void(CONNECT_INFO&)> setup;
    const char* suffix;
  } cases[] = {
      {"defaults", [](CONNECT_INFO&) {}, "AVBA"},
      {"unicode", [](CONNECT_INFO& c) { c.unicodeSql = true; }, "9O89"},
      {"CMT 4 DSP 1", [](CONNECT_INFO& c) { c.opt.CMT = 4; c.opt.HEXPARSEROPT = 1; c.opt.TSP = 3; c.opt.TFT = 4; },
       "BNGT"},
      {"CMT 4 DSP 3", [](CONNECT_INFO& c) { c.opt.CMT = 4; c.opt.DSP = 3; c.opt.NAM = 1; c.opt.DEC = 1; }, "AN5A"},
      {"CMT 0", [](CONNECT_INFO& c) { c.opt.CMT = 0; c.opt.DFT = 7; c.opt.DSP = 4; c.opt.NAM = 1; c.opt.DEC = 1; },
       "AH2A"},
  };
  // These tests do not use the fixture, so they initialize the driver and allocate their handles
  // themselves.
  odbcload::initializeDriver();
  SQLHANDLE henv = SQL_NULL_HANDLE, hdbc = SQL_NULL_HANDLE;
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &henv), SQL_SUCCESS);
  // ODBC requires the version to be set before a connection handle is allocated from the
  // environment. The value travels in the pointer argument itself, not behind it.
  odbcapi::SQLSetEnvAttr(henv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, henv, &hdbc), SQL_SUCCESS);
  for (const Case& k : cases) {
    CONNECT_INFO& c = object<CONNECT_INFO>(hdbc);
    // Rows set several options at once, so the whole set is replaced rather than single fields.
    c.opt = CONNECT_INFO::Options{};
    c.unicodeSql = false;
    k.setup(c);
    EXPECT_EQ(getPkgSuffix(c), k.suffix) << k.name;
  }
  // The connection goes first, since ODBC refuses to free an environment that still has
  // connections.
  odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, hdbc);
  odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, henv);
}

TEST(PackageSuffix, RegistrationNumbersAreCorrectedAndTheNameCleaned) {
  odbcload::initializeDriver();
  SQLHANDLE henv = SQL_NULL_HANDLE, hdbc = SQL_NULL_HANDLE;
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &henv), SQL_SUCCESS);
  odbcapi::SQLSetEnvAttr(henv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, henv, &hdbc), SQL_SUCCESS);
  CONNECT_INFO& c = object<CONNECT_INFO>(hdbc);
  // In the second row 3, 2, 3, 1, 0 become 2, 0, 1, 1, 512: each number but the fourth is
  // replaced. The third row's numbers are all kept. Text that cannot be parsed gives the same
  // numbers as the first row.
  struct Case {
    const char* pkg;
    unsigned int numbers[5];  // after the corrections (the fourth as registered)
  } cases[] = {
      {"A/DEFAULT(QEV),2,0,1,0,512", {2, 0, 1, 0, 512}},
      {"a/default(qev),3,2,3,1,0", {2, 0, 1, 1, 512}},
      {"LIB/PKG(ABC),1,1,2,0,100", {1, 1, 2, 0, 100}},
      {"not a package text", {2, 0, 1, 0, 512}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.pkg);
    c.opt.PKG = k.pkg;
    // A new object for each text, so no number or name carries over from the case before.
    packageRegInfo info;
    info.parseAndUpdate(c);
    char expected[128];
    // The library and name written in the option do not survive; only its numbers do. The first
    // case gives QGPL/UNIT_OAVBA(AVBA),2,0,1,0,512, in which the suffix appears at the end of the
    // name and again in parentheses.
    std::snprintf(expected, sizeof expected, "QGPL/%s(AVBA),%u,%u,%u,%u,%u", info.name.c_str(), k.numbers[0],
                  k.numbers[1], k.numbers[2], k.numbers[3], k.numbers[4]);
    EXPECT_EQ(info.registration, expected);
    EXPECT_EQ(info.numbers[3], 0u);  // used once
  }
  // The name: the application's, cut to six, the suffix after it.
  packageRegInfo info;
  info.parseAndUpdate(c);
  EXPECT_EQ(AppName::the(), "UNIT_ODBC_DS");
  // UNIT_ODBC_DS is cut to UNIT_O, and AVBA brings it to ten characters.
  EXPECT_EQ(info.name, "UNIT_OAVBA");
  EXPECT_EQ(info.library, "QGPL");
  // An attribute's name: capitals, invalid characters replaced, a leading
  // underscore turned into Z.
  info.setLibOrName(false, "_ab-c", 5, c, true);
  // The first argument selects the target: true sets the library, false the package name.
  info.setLibOrName(true, "mylib", 5, c, true);
  info.parseAndUpdate(c);
  // _ab-c becomes ZAB_C, too short to be cut, and gets the suffix of the default options. The name
  // set by attribute takes precedence over the application's.
  EXPECT_EQ(info.name, "ZAB_CAVBA");
  EXPECT_EQ(info.library, "MYLIB");
  c.opt.DFT = 1;
  // Recomputes just the last four characters from the current options: date format 1 turns AVBA
  // into ARBA, while ZAB_C stays.
  info.resetSuffix(c);
  EXPECT_EQ(info.name, "ZAB_CARBA");
  odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, hdbc);
  odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, henv);
}

}  // namespace
}  // namespace dstest
