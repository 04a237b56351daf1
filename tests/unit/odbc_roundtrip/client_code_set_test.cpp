// The client code set a data source names with its CCSID keyword, as an
// application meets it: an EBCDIC code set of double-byte characters, mixed
// (single bytes and double-byte runs between shift-out and shift-in) or
// double-byte only, is refused at connect
// with a message that names the keyword, before the host is asked anything,
// and as the client CCSID attribute (2147) of a connection or a statement,
// the code set in use kept; one the "Ansi Codepage" setting names is refused
// at connect too, naming the setting; a single-byte EBCDIC code set runs statements
// written in it. So is every other code set the driver cannot read narrow
// text in (UTF-16 and the like, or one the host has no conversion tables
// for), with a message of its own; every code set it can read keeps working,
// the single-byte EBCDIC ones with the connect's own texts and names reaching
// the host as what they are. With neither the keyword nor the setting, the
// process locale's code set is the client's: one the driver knows runs
// statements written in it, one it has no CCSID for is refused at connect,
// naming it, never read as another code set; the keyword and the setting
// still choose over it.
#include "nls/PiNlKeyWord.hpp"
#include "support/hostsim.hpp"
#include "process_locale.hpp"
#include "read_checks.hpp"

namespace roundtrip {
namespace {

class ClientCodeSet : public RoundTripTest {
 protected:
  // The connect fails with the one record named, before the host is asked
  // unless the code set's converters only the connect can build (the host
  // serves the tables), and leaves the handle free for the next connect.
  void expectRefusedAtConnect(const std::string& label, const std::string& keywords, SQLINTEGER native,
                              const std::string& naming, bool beforeHost = true) {
    SQLHDBC c = newConnection();
    const std::size_t before = host.events("accept").size();
    const SQLRETURN rc = driverConnect(c, baseString() + keywords);
    const std::vector<Diag> told = diagnostics(SQL_HANDLE_DBC, c);
    if (rc != SQL_ERROR || told.size() != 1 || told[0].state != "HY000" || told[0].native != native ||
        told[0].text.find(naming) == std::string::npos) {
      fault(label, "answered " + std::to_string(rc) + " " + states(SQL_HANDLE_DBC, c) +
                       (told.empty() ? "" : " (" + std::to_string(told[0].native) + " " + told[0].text + ")") +
                       ", HY000 " + std::to_string(native) + " naming '" + naming + "' expected");
    }
    if (beforeHost && host.events("accept").size() != before) fault(label, "the host was asked");
    if (rc != SQL_ERROR) {
      odbcapi::SQLDisconnect(c);
      return;
    }
    const SQLRETURN again = driverConnect(c, baseString() + "CCSID=1208;");
    if (again != SQL_SUCCESS) fault(label, "the handle did not connect again: " + states(SQL_HANDLE_DBC, c));
    odbcapi::SQLDisconnect(c);
  }

  // A connection made with the keywords whose client CCSID is `ccsid`; null
  // (and the fault noted) where the connect failed.
  SQLHDBC connectedAs(const std::string& label, const std::string& keywords, SQLUINTEGER ccsid) {
    SQLHDBC c = newConnection();
    if (driverConnect(c, baseString() + keywords) != SQL_SUCCESS) {
      fault(label, "the connect answered " + states(SQL_HANDLE_DBC, c));
      return SQL_NULL_HANDLE;
    }
    SQLUINTEGER client = 0;
    if (odbcapi::SQLGetConnectAttr(c, 2147, &client, sizeof client, nullptr) != SQL_SUCCESS || client != ccsid) {
      fault(label, "the connection's client CCSID is " + std::to_string(client) + ", " + std::to_string(ccsid) +
                       " expected");
    }
    return c;
  }

  // A statement on `c` that has run `insert` (UTF-8, one parameter marker),
  // the statement and its parameter `value` (UTF-8) written in the code
  // set iconv names, the parameter bound as SQL_C_CHAR to `sqlType`; an
  // insert that fails is a fault. Null where no statement could be made.
  SQLHSTMT insertWrittenIn(const std::string& label, SQLHDBC c, const char* iconvName, const std::string& insert,
                           const std::string& value, SQLSMALLINT sqlType) {
    std::string parameter = iconvert(iconvName, "UTF-8", value);
    SQLLEN parameterLength = static_cast<SQLLEN>(parameter.size());
    SQLHSTMT s = SQL_NULL_HANDLE;
    if (odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, c, &s) != SQL_SUCCESS) {
      fault(label, "no statement");
      return SQL_NULL_HANDLE;
    }
    if (odbcapi::SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_CHAR, sqlType, 20, 0, parameter.data(),
                                  parameterLength, &parameterLength) != SQL_SUCCESS) {
      fault(label, "the parameter's bind answered " + states(SQL_HANDLE_STMT, s));
    } else if (execDirect(s, iconvert(iconvName, "UTF-8", insert)) != SQL_SUCCESS) {
      const std::vector<Diag> told = diagnostics(SQL_HANDLE_STMT, s);
      fault(label, "the insert answered " + states(SQL_HANDLE_STMT, s) +
                       (told.empty() ? "" : " (" + std::to_string(told[0].native) + " " + told[0].text + ")"));
    }
    odbcapi::SQLFreeStmt(s, SQL_RESET_PARAMS);
    return s;
  }

  // A connection whose client code set is the one iconv names (connected
  // with UNICODESQL=1, which sends statements in Unicode): a statement
  // written in it stores the text (UTF-8) from its own text and from a
  // parameter into VARGRAPHIC columns, the host's table holds it, and each
  // reads back in the code set as iconv writes it. The table LOCALE_CS is
  // created once by the test.
  void expectStatementsWrittenIn(const std::string& label, SQLHDBC c, const char* iconvName,
                                 const std::string& text) {
    static int key = 0;
    const std::string k = std::to_string(++key);
    const SQLHSTMT s = insertWrittenIn(label, c, iconvName,
                                       "INSERT INTO LOCALE_CS VALUES (" + k + ", '" + text + "', ?)", text,
                                       SQL_WVARCHAR);
    if (s == SQL_NULL_HANDLE) return;
    const auto hostColumn = [](const char* name) {
      return Column{name, "LOCALE_CS", "K", name, "VARGRAPHIC(20)", Family::Text1208, false, false, 0, SQL_WVARCHAR,
                    20};
    };
    const std::string fromText = stored(hostColumn("T"))[std::stoll(k)];
    const std::string fromParameter = stored(hostColumn("P"))[std::stoll(k)];
    if (fromText != text || fromParameter != text) {
      fault(label, "the host holds " + hexOf(fromText) + " and " + hexOf(fromParameter) + ", " + hexOf(text) +
                       " expected");
    }
    const std::string want = iconvert(iconvName, "UTF-8", text);
    for (const char* column : {"T", "P"}) {
      const std::string select = std::string("SELECT ") + column + " FROM LOCALE_CS WHERE K = " + k;
      if (execDirect(s, iconvert(iconvName, "UTF-8", select)) != SQL_SUCCESS) {
        fault(label, select + " answered " + states(SQL_HANDLE_STMT, s));
        continue;
      }
      const BoundRead got = fetchBound(s, SQL_C_CHAR, 20);
      if (!got.problem.empty() || got.rc != SQL_SUCCESS || got.indicator != static_cast<SQLLEN>(want.size()) ||
          std::string(got.buffer.data(), want.size()) != want) {
        fault(label, std::string(column) + " read " +
                         hexOf(std::string(got.buffer.data(), std::min<std::size_t>(got.buffer.size(), 12))) + " (" +
                         got.diag + ") " + got.problem + ", " + hexOf(want) + " expected");
      }
      odbcapi::SQLFreeStmt(s, SQL_CLOSE);
    }
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
  }

  void createLocaleTable() {
    database(R"x("sql": ["CREATE TABLE LOCALE_CS (K INTEGER, T VARGRAPHIC(20) CCSID 1200, )x"
             R"x(P VARGRAPHIC(20) CCSID 1200)"])x");
  }
};

// Locales of code sets the driver has no CCSID for (glibc names them so).
const LocaleSource kKoi8U{"uk_UA.KOI8-U", "uk_UA", "KOI8-U"};
const LocaleSource kArmscii8{"hy_AM.ARMSCII-8", "hy_AM", "ARMSCII-8"};
// Locales of code sets it has CCSIDs for.
const LocaleSource kAscii{"C", nullptr, "ANSI_X3.4-1968"};
const LocaleSource kKoi8R{"ru_RU.KOI8-R", "ru_RU", "KOI8-R"};
const LocaleSource kThaiLocale{"th_TH.TIS-620", "th_TH", "TIS-620"};
// 'жъ': D6 DF in KOI8-U (and KOI8-R), E6 FA in CCSID 1251.
const std::string kCyrillic = "\xD0\xB6\xD1\x8A";
// 'ภาษา': C0 D2 C9 D2 in TIS-620 (CCSID 874).
const std::string kThai = "\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2";

// The code sets narrow text cannot be in: each character two bytes or more
// (UTF-16, UCS-2, UTF-32, double-byte only), refused before the host is
// asked; and those the simulated host has no
// conversion tables for (it builds them from Python's codecs and glibc),
// once the connect knows.
struct Unservable {
  int ccsid;
  bool beforeHost;
};
const Unservable kUnservable[] = {
    {1200, true},  {13488, true}, {1202, true}, {1232, true},  {1234, true},  {17584, true},
    {61952, true}, {301, true},   {926, true},  {1381, false}, {5348, false},
    {1375, false}, {1370, false}, {1385, false}, {54936, false}, {858, false},
};

TEST_F(ClientCodeSet, AnEbcdicDoubleByteCodeSetIsRefusedAtConnectNamingTheKeyword) {
  for (const int ccsid : {1399, 930, 939, 933, 935, 937, 1364, 1371, 1377, 1388, 1390, 5026, 300, 834, 16684}) {
    const std::string n = std::to_string(ccsid);
    expectRefusedAtConnect("CCSID=" + n, "CCSID=" + n + ";", 30224, "CCSID keyword names " + n);
  }
}

// With no CCSID keyword the setting chooses the code set, and names it in
// the refusal; a keyword naming a code set of its own overrides the setting.
TEST_F(ClientCodeSet, AnEbcdicDoubleByteAnsiCodePageSettingIsRefusedAtConnectNamingTheSetting) {
  PiNlKeyWord settings;
  struct Restore {
    PiNlKeyWord& s;
    ~Restore() { s.setAnsiCodePageOverrideW(L"0"); }
  } restore{settings};
  for (const int ccsid : {1399, 930, 5026, 300}) {
    const std::string n = std::to_string(ccsid);
    settings.setAnsiCodePageOverrideW(PiNlWString(std::to_wstring(ccsid)));
    expectRefusedAtConnect("Ansi Codepage " + n, "", 30225, "\"Ansi Codepage\" setting names " + n);

    SQLHDBC keyword = newConnection();
    EXPECT_EQ(driverConnect(keyword, baseString() + "CCSID=1208;"), SQL_SUCCESS)
        << "Ansi Codepage " << n << ": " << states(SQL_HANDLE_DBC, keyword);
    odbcapi::SQLDisconnect(keyword);
  }
}

// With no CCSID keyword the "Ansi Codepage" setting is the client code set,
// whatever number it holds, in a process that never set its locale (ASCII):
// 819 too, the number the settings read that locale as when nothing is set.
// A statement written in it stores 'é' from its text and from a parameter,
// the host's table holds the character, and it reads back in the code set as
// glibc's iconv writes it.
TEST_F(ClientCodeSet, TheAnsiCodepageSettingIsTheClientCodeSetWhateverNumberItHolds) {
  database(R"x("sql": ["CREATE TABLE ACP (K INTEGER, V VARCHAR(20), P VARCHAR(20))"])x");
  PiNlKeyWord settings;
  struct Restore {
    PiNlKeyWord& s;
    ~Restore() { s.setAnsiCodePageOverrideW(L"0"); }
  } restore{settings};
  const struct {
    SQLUINTEGER ccsid;
    const char* iconvName;
  } set[] = {{819, "ISO-8859-1"}, {850, "CP850"}, {1252, "CP1252"}, {923, "ISO-8859-15"}};
  const auto hostColumn = [](const char* name) {
    return Column{name, "ACP", "K", name, "VARCHAR(20)", Family::Text37, false, false, 0, SQL_VARCHAR, 20};
  };
  int key = 0;
  for (const auto& cs : set) {
    const std::string label = "Ansi Codepage " + std::to_string(cs.ccsid);
    settings.setAnsiCodePageOverrideW(PiNlWString(std::to_wstring(cs.ccsid)));
    SQLHDBC c = connectedAs(label, "", cs.ccsid);
    if (c == SQL_NULL_HANDLE) continue;
    const std::string k = std::to_string(++key);
    const SQLHSTMT s = insertWrittenIn(label, c, cs.iconvName, "INSERT INTO ACP VALUES (" + k + ", 'caf" + kE + "-', ?)",
                                       "caf" + kE + "+", SQL_VARCHAR);
    if (s == SQL_NULL_HANDLE) {
      odbcapi::SQLDisconnect(c);
      continue;
    }
    // The host's table, as UTF-8.
    const std::string fromText = stored(hostColumn("V"))[key];
    const std::string fromParameter = stored(hostColumn("P"))[key];
    if (fromText != "caf" + kE + "-" || fromParameter != "caf" + kE + "+") {
      fault(label, "the host holds " + hexOf(fromText) + " and " + hexOf(fromParameter) + ", " +
                       hexOf("caf" + kE + "-") + " and " + hexOf("caf" + kE + "+") + " expected");
    }
    if (execDirect(s, iconvert(cs.iconvName, "UTF-8", "SELECT V || P FROM ACP WHERE K = " + k)) != SQL_SUCCESS) {
      fault(label, "the query answered " + states(SQL_HANDLE_STMT, s));
    } else {
      const BoundRead got = fetchBound(s, SQL_C_CHAR, 20);
      const std::string want = iconvert(cs.iconvName, "UTF-8", "caf" + kE + "-caf" + kE + "+");
      if (!got.problem.empty() || got.indicator != static_cast<SQLLEN>(want.size()) ||
          std::string(got.buffer.data(), want.size()) != want) {
        fault(label, "read " + hexOf(std::string(got.buffer.data(), std::min<std::size_t>(got.buffer.size(), 12))) +
                         " " + got.problem + ", " + hexOf(want) + " expected");
      }
    }
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
    odbcapi::SQLDisconnect(c);
  }
}

TEST_F(ClientCodeSet, AnEbcdicDoubleByteCodeSetIsRefusedAsTheClientCcsidAttributeAndTheOneInUseStays) {
  SQLHSTMT s = SQL_NULL_HANDLE;
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, utf8_, &s), SQL_SUCCESS);
  const auto value = [](SQLINTEGER v) { return reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(v)); };
  EXPECT_EQ(odbcapi::SQLSetConnectAttr(utf8_, 2147, value(1399), 0), SQL_ERROR);
  EXPECT_EQ(states(SQL_HANDLE_DBC, utf8_), "HY024");
  EXPECT_EQ(odbcapi::SQLSetStmtAttr(s, 2147, value(930), 0), SQL_ERROR);
  EXPECT_EQ(states(SQL_HANDLE_STMT, s), "HY024");
  EXPECT_EQ(odbcapi::SQLSetStmtAttr(s, 2147, value(300), 0), SQL_ERROR);
  EXPECT_EQ(states(SQL_HANDLE_STMT, s), "HY024");
  SQLUINTEGER kept = 0;
  EXPECT_EQ(odbcapi::SQLGetConnectAttr(utf8_, 2147, &kept, sizeof kept, nullptr), SQL_SUCCESS);
  EXPECT_EQ(kept, 1208u);
  kept = 0;
  EXPECT_EQ(odbcapi::SQLGetStmtAttr(s, 2147, &kept, sizeof kept, nullptr), SQL_SUCCESS);
  EXPECT_EQ(kept, 1208u);
  // A single-byte EBCDIC code set is taken.
  EXPECT_EQ(odbcapi::SQLSetStmtAttr(s, 2147, value(37), 0), SQL_SUCCESS) << states(SQL_HANDLE_STMT, s);
  odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
}

// Statement text and data of CCSID 37 (glibc's CP037 writes them here).
TEST_F(ClientCodeSet, ASingleByteEbcdicCodeSetRunsStatementsWrittenInIt) {
  database(R"x("sql": ["CREATE TABLE CC37 (K INTEGER, V VARCHAR(20))"])x");
  SQLHDBC c = newConnection();
  ASSERT_EQ(driverConnect(c, baseString() + "CCSID=37;"), SQL_SUCCESS) << states(SQL_HANDLE_DBC, c);
  SQLHSTMT s = SQL_NULL_HANDLE;
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, c, &s), SQL_SUCCESS);
  EXPECT_EQ(execDirect(s, iconvert("CP037", "UTF-8", "INSERT INTO CC37 VALUES (1, 'abc')")), SQL_SUCCESS)
      << states(SQL_HANDLE_STMT, s);
  EXPECT_EQ(execDirect(s, iconvert("CP037", "UTF-8", "SELECT V FROM CC37")), SQL_SUCCESS)
      << states(SQL_HANDLE_STMT, s);
  const BoundRead got = fetchBound(s, SQL_C_CHAR, 20);
  EXPECT_EQ(got.rc, SQL_SUCCESS) << got.diag;
  ASSERT_EQ(got.indicator, 3);
  EXPECT_EQ(hexOf(std::string(got.buffer.data(), 3)), "818283");
  odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
}

TEST_F(ClientCodeSet, ACodeSetNarrowTextCannotBeInIsRefusedAtConnectNamingTheKeyword) {
  for (const Unservable& u : kUnservable) {
    const std::string n = std::to_string(u.ccsid);
    expectRefusedAtConnect("CCSID=" + n, "CCSID=" + n + ";", 30226, "CCSID keyword names " + n, u.beforeHost);
  }
}

TEST_F(ClientCodeSet, ACodeSetNarrowTextCannotBeInIsRefusedAtConnectNamingTheAnsiCodepageSetting) {
  PiNlKeyWord settings;
  struct Restore {
    PiNlKeyWord& s;
    ~Restore() { s.setAnsiCodePageOverrideW(L"0"); }
  } restore{settings};
  for (const Unservable& u : {Unservable{1200, true}, Unservable{13488, true}, Unservable{1381, false},
                              Unservable{5348, false}}) {
    const std::string n = std::to_string(u.ccsid);
    settings.setAnsiCodePageOverrideW(PiNlWString(std::to_wstring(u.ccsid)));
    expectRefusedAtConnect("Ansi Codepage " + n, "", 30227, "\"Ansi Codepage\" setting names " + n, u.beforeHost);
  }
}

TEST_F(ClientCodeSet, ACodeSetNarrowTextCannotBeInIsRefusedAsTheClientCcsidAttributeAndTheOneInUseStays) {
  SQLHSTMT s = SQL_NULL_HANDLE;
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, utf8_, &s), SQL_SUCCESS);
  const auto value = [](SQLINTEGER v) { return reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(v)); };
  for (const Unservable& u : kUnservable) {
    const std::string label = "attribute 2147 = " + std::to_string(u.ccsid);
    if (odbcapi::SQLSetConnectAttr(utf8_, 2147, value(u.ccsid), 0) != SQL_ERROR ||
        states(SQL_HANDLE_DBC, utf8_) != "HY024") {
      fault(label, "the connection answered " + states(SQL_HANDLE_DBC, utf8_) + ", HY024 expected");
    }
    if (odbcapi::SQLSetStmtAttr(s, 2147, value(u.ccsid), 0) != SQL_ERROR || states(SQL_HANDLE_STMT, s) != "HY024") {
      fault(label, "the statement answered " + states(SQL_HANDLE_STMT, s) + ", HY024 expected");
    }
  }
  SQLUINTEGER kept = 0;
  EXPECT_EQ(odbcapi::SQLGetConnectAttr(utf8_, 2147, &kept, sizeof kept, nullptr), SQL_SUCCESS);
  EXPECT_EQ(kept, 1208u);
  kept = 0;
  EXPECT_EQ(odbcapi::SQLGetStmtAttr(s, 2147, &kept, sizeof kept, nullptr), SQL_SUCCESS);
  EXPECT_EQ(kept, 1208u);
  // The code set in use reads the statement's text as before.
  EXPECT_EQ(execDirect(s, "SELECT K_C37 FROM RT_C37"), SQL_SUCCESS) << states(SQL_HANDLE_STMT, s);
  odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
}

// Every code set the driver serves connects with a library list and runs a
// statement written in it: its text, the value read and the cursor name read
// back are in the code set as glibc's iconv writes it, and the host has the
// connect's own texts (the interface's name, the library) as they are, the
// single-byte EBCDIC code sets too, whose converters would read their ASCII
// as other characters.
TEST_F(ClientCodeSet, EveryCodeSetServedConnectsAndRunsStatementsWrittenInIt) {
  database(R"x("sql": ["CREATE TABLE SERVED (V VARCHAR(20))", "INSERT INTO SERVED VALUES ('abc')"])x");
  const struct {
    int ccsid;
    const char* iconvName;
  } served[] = {
      // 943's ASCII is Shift-JIS's, all this reads and writes of it.
      {1208, "UTF-8"},   {819, "ISO-8859-1"}, {1252, "CP1252"},   {943, "SHIFT_JIS"}, {1386, "GBK"},
      {1392, "GB18030"}, {949, "CP949"},      {950, "CP950"},     {964, "EUC-TW"},    {37, "CP037"},
      {273, "CP273"},    {1140, "CP1140"},    {1047, "CP1047"},   {38, "CP038"},      {274, "CP274"},
      {870, "CP870"},    {875, "CP875"},      {424, "CP424"},     {1025, "CP1025"},   {1160, "CP1160"},
  };
  for (const auto& cs : served) {
    const std::string label = "CCSID=" + std::to_string(cs.ccsid);
    SQLHDBC c = newConnection();
    const std::size_t attributesBefore = host.events("server_attributes").size();
    const std::size_t listsBefore = host.events("library_list").size();
    if (driverConnect(c, baseString() + "CCSID=" + std::to_string(cs.ccsid) + ";DBQ=MYLIB;") != SQL_SUCCESS) {
      fault(label, "the connect answered " + states(SQL_HANDLE_DBC, c));
      continue;
    }
    const std::vector<std::string> attributes = host.events("server_attributes");
    if (attributes.size() <= attributesBefore ||
        tqztest::HostSim::text(attributes[attributesBefore], "client_type") != "ODBC" ||
        tqztest::HostSim::text(attributes[attributesBefore], "default_library") != "MYLIB") {
      fault(label, "the host got other server attributes: " +
                       (attributes.size() > attributesBefore ? attributes[attributesBefore] : std::string("none")));
    }
    const std::vector<std::string> lists = host.events("library_list");
    if (lists.size() <= listsBefore || tqztest::HostSim::text(lists[listsBefore], "entries") != "C:MYLIB") {
      fault(label, "the host got another library list: " +
                       (lists.size() > listsBefore ? lists[listsBefore] : std::string("none")));
    }
    SQLHSTMT s = SQL_NULL_HANDLE;
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, c, &s), SQL_SUCCESS);
    SQLCHAR name[32] = {};
    SQLSMALLINT nameLength = 0;
    const std::string generated = iconvert(cs.iconvName, "UTF-8", "SQL_CUR");
    if (odbcapi::SQLGetCursorName(s, name, sizeof name, &nameLength) != SQL_SUCCESS ||
        std::string(reinterpret_cast<char*>(name), generated.size()) != generated) {
      fault(label, "the cursor name read back is " + hexOf(std::string(reinterpret_cast<char*>(name),
                                                                       static_cast<std::size_t>(nameLength))));
    }
    if (execDirect(s, iconvert(cs.iconvName, "UTF-8", "SELECT V FROM SERVED")) != SQL_SUCCESS) {
      fault(label, "the statement answered " + states(SQL_HANDLE_STMT, s));
    } else {
      const BoundRead got = fetchBound(s, SQL_C_CHAR, 20);
      const std::string want = iconvert(cs.iconvName, "UTF-8", "abc");
      if (!got.problem.empty() || got.indicator != static_cast<SQLLEN>(want.size()) ||
          std::string(got.buffer.data(), want.size()) != want) {
        fault(label, "read " + hexOf(std::string(got.buffer.data(), std::min<std::size_t>(got.buffer.size(), 8))) +
                         " " + got.problem + ", " + hexOf(want) + " expected");
      }
    }
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
    odbcapi::SQLDisconnect(c);
  }
}

// The next connect of a handle reads its connection string in the locale's
// code set again, not in the EBCDIC one the last connection had.
TEST_F(ClientCodeSet, AHandleThatRanWithAnEbcdicClientCodeSetConnectsAgain) {
  SQLHDBC c = newConnection();
  ASSERT_EQ(driverConnect(c, baseString() + "CCSID=37;"), SQL_SUCCESS) << states(SQL_HANDLE_DBC, c);
  ASSERT_EQ(odbcapi::SQLDisconnect(c), SQL_SUCCESS);
  EXPECT_EQ(driverConnect(c, baseString()), SQL_SUCCESS) << states(SQL_HANDLE_DBC, c);
  odbcapi::SQLDisconnect(c);
}

// Read as Latin-1, as the settings read a code set they know no CCSID for,
// the application's 'жъ' of KOI8-U (D6 DF) would be stored as 'Öß' with
// success, and read back as substitutes. The refusal names the code set as
// the locale does and comes before the host is asked anything; the same
// handle connects with a CCSID keyword under the same locale. CCSID 2 and 3
// name the workstation's and the ANSI code page, here the locale's.
TEST_F(ClientCodeSet, ALocaleCodeSetWithoutACcsidIsRefusedAtConnectNamingIt) {
  for (const LocaleSource& l : {kKoi8U, kArmscii8}) {
    ScopedProcessLocale locale(l);
    if (!locale.ok()) {
      fault(l.name, "the locale is not installed and localedef could not build it");
      continue;
    }
    for (const char* keywords : {"", "CCSID=2;", "CCSID=3;"}) {
      expectRefusedAtConnect(std::string(l.name) + " " + keywords, keywords, 30228,
                             std::string("The code set of the locale, ") + l.charmap + ",");
    }
  }
}

// The CCSID keyword and the "Ansi Codepage" setting choose the client code
// set over a locale whose code set the driver has no CCSID for.
TEST_F(ClientCodeSet, TheKeywordAndTheSettingChooseOverALocaleCodeSetWithoutACcsid) {
  createLocaleTable();
  PiNlKeyWord settings;
  struct Restore {
    PiNlKeyWord& s;
    ~Restore() { s.setAnsiCodePageOverrideW(L"0"); }
  } restore{settings};
  const struct {
    const char* label;
    const char* keywords;
    const wchar_t* setting;
    SQLUINTEGER ccsid;
    const char* iconvName;
  } chosen[] = {
      {"CCSID=1208", "CCSID=1208;", L"0", 1208, "UTF-8"},
      {"CCSID=1251", "CCSID=1251;", L"0", 1251, "CP1251"},
      {"Ansi Codepage 1251", "", L"1251", 1251, "CP1251"},
      {"CCSID=1208 over Ansi Codepage 1251", "CCSID=1208;", L"1251", 1208, "UTF-8"},
  };
  ScopedProcessLocale locale(kKoi8U);
  ASSERT_TRUE(locale.ok()) << "the locale is not installed and localedef could not build it";
  for (const auto& cs : chosen) {
    const std::string label = std::string(kKoi8U.name) + ", " + cs.label;
    settings.setAnsiCodePageOverrideW(PiNlWString(cs.setting));
    SQLHDBC c = connectedAs(label, std::string(cs.keywords) + "UNICODESQL=1;", cs.ccsid);
    if (c == SQL_NULL_HANDLE) continue;
    expectStatementsWrittenIn(label, c, cs.iconvName, kCyrillic);
    odbcapi::SQLDisconnect(c);
  }
}

// The locales whose code sets the driver knows keep them as the client's:
// ASCII without a locale, UTF-8, Latin-1 and the two Cyrillic code sets it
// has CCSIDs for; CCSID 2 and 3 name them too (the workstation's and the
// ANSI code page).
TEST_F(ClientCodeSet, ALocaleCodeSetTheDriverKnowsIsTheClientCodeSet) {
  createLocaleTable();
  const struct {
    LocaleSource locale;
    SQLUINTEGER ccsid;
    std::string text;  // UTF-8, characters of the code set
    const char* keywords = "";
  } known[] = {
      {kAscii, 367, "abc"},
      {{"POSIX", nullptr, "ANSI_X3.4-1968"}, 367, "abc"},
      {{"C.UTF-8", nullptr, "UTF-8"}, 1208, kCyrillic + kE},
      {{"de_DE.UTF-8", "de_DE", "UTF-8"}, 1208, kCyrillic + kE},
      {{"de_DE.ISO-8859-1", "de_DE", "ISO-8859-1"}, 819, "caf" + kE},
      {kKoi8R, 878, kCyrillic},
      {kKoi8R, 878, kCyrillic, "CCSID=2;"},
      {kKoi8R, 878, kCyrillic, "CCSID=3;"},
      {{"ru_RU.CP1251", "ru_RU", "CP1251"}, 1251, kCyrillic},
  };
  for (const auto& k : known) {
    const std::string label = std::string(k.locale.name) + (k.keywords[0] != '\0' ? " " : "") + k.keywords;
    ScopedProcessLocale locale(k.locale);
    if (!locale.ok()) {
      fault(label, "the locale is not installed and localedef could not build it");
      continue;
    }
    SQLHDBC c = connectedAs(label, std::string(k.keywords) + "UNICODESQL=1;", k.ccsid);
    if (c == SQL_NULL_HANDLE) continue;
    expectStatementsWrittenIn(label, c, k.locale.charmap, k.text);
    odbcapi::SQLDisconnect(c);
  }
}

// The client CCSID attribute's values 0 and 2 name the workstation's code
// page (the "OEM Codepage" setting, else the locale's code set) and 3 the
// ANSI one (the "Ansi Codepage" setting, else the locale's), on a
// connection and on a statement alike, and the attribute then tells the
// CCSID they named. The locale's code set is the one the connect would
// take: ASCII (367) in a process that never set its locale, where a byte
// above 0x7F is no character and is refused. One the driver has no CCSID
// for is refused with HY024 and the code set in use stays: read as Latin-1,
// KOI8-U's 'жъ' would be stored as 'Öß' with success.
TEST_F(ClientCodeSet, TheClientCcsidAttributeNamesTheWorkstationOrAnsiCodePageAsTheLocaleHasIt) {
  createLocaleTable();
  PiNlKeyWord settings;
  struct Restore {
    PiNlKeyWord& s;
    ~Restore() {
      s.setAnsiCodePageOverrideW(L"0");
      s.setOemCodePageOverrideW(L"0");
    }
  } restore{settings};
  const struct {
    const LocaleSource& locale;
    const wchar_t* oemSetting;
    const wchar_t* ansiSetting;
    SQLINTEGER value;
    SQLUINTEGER ccsid;  // 0: refused, and the connection's 1208 kept
    const char* iconvName;
    std::string text;  // UTF-8, characters of the code set
  } cases[] = {
      {kKoi8U, L"0", L"0", 0, 0, "UTF-8", kCyrillic},
      {kKoi8U, L"0", L"0", 2, 0, "UTF-8", kCyrillic},
      {kKoi8U, L"0", L"0", 3, 0, "UTF-8", kCyrillic},
      {kKoi8U, L"0", L"1251", 0, 0, "UTF-8", kCyrillic},
      {kKoi8U, L"1251", L"0", 0, 1251, "CP1251", kCyrillic},
      {kKoi8U, L"1251", L"0", 2, 1251, "CP1251", kCyrillic},
      {kKoi8U, L"0", L"1251", 3, 1251, "CP1251", kCyrillic},
      {kKoi8R, L"0", L"0", 0, 878, "KOI8-R", kCyrillic},
      {kKoi8R, L"0", L"0", 2, 878, "KOI8-R", kCyrillic},
      {kKoi8R, L"0", L"0", 3, 878, "KOI8-R", kCyrillic},
      {kAscii, L"0", L"0", 0, 367, "ANSI_X3.4-1968", "abc"},
      {kAscii, L"0", L"0", 2, 367, "ANSI_X3.4-1968", "abc"},
      {kAscii, L"0", L"0", 3, 367, "ANSI_X3.4-1968", "abc"},
  };
  const auto value = [](SQLINTEGER v) { return reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(v)); };
  // Latin-1's 'é', a byte above 0x7F, into a parameter: refused under ASCII.
  const auto refusesByteAboveAscii = [&](const std::string& label, SQLHSTMT s) {
    std::string parameter = "caf\xE9";
    SQLLEN length = static_cast<SQLLEN>(parameter.size());
    if (odbcapi::SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_WVARCHAR, 20, 0, parameter.data(), length,
                                  &length) != SQL_SUCCESS ||
        execDirect(s, "INSERT INTO LOCALE_CS VALUES (0, 'x', ?)") != SQL_ERROR ||
        states(SQL_HANDLE_STMT, s).compare(0, 5, "22018") != 0) {
      fault(label, "a byte above 0x7F answered " + states(SQL_HANDLE_STMT, s) + ", 22018 expected");
    }
    odbcapi::SQLFreeStmt(s, SQL_RESET_PARAMS);
  };
  for (const auto& k : cases) {
    const std::string label = std::string(k.locale.name) + ", attribute 2147 = " + std::to_string(k.value) +
                              (k.oemSetting[0] != L'0' ? ", OEM Codepage set" : "") +
                              (k.ansiSetting[0] != L'0' ? ", Ansi Codepage set" : "");
    ScopedProcessLocale locale(k.locale);
    if (!locale.ok()) {
      fault(label, "the locale is not installed and localedef could not build it");
      continue;
    }
    settings.setOemCodePageOverrideW(PiNlWString(k.oemSetting));
    settings.setAnsiCodePageOverrideW(PiNlWString(k.ansiSetting));
    SQLHDBC c = newConnection();
    if (driverConnect(c, baseString() + "CCSID=1208;UNICODESQL=1;") != SQL_SUCCESS) {
      fault(label, "the connect answered " + states(SQL_HANDLE_DBC, c));
      continue;
    }
    const SQLRETURN expected = k.ccsid != 0 ? SQL_SUCCESS : SQL_ERROR;
    const SQLUINTEGER want = k.ccsid != 0 ? k.ccsid : 1208;
    SQLHSTMT s = SQL_NULL_HANDLE;
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, c, &s), SQL_SUCCESS);
    const SQLRETURN onStatement = odbcapi::SQLSetStmtAttr(s, 2147, value(k.value), 0);
    if (onStatement != expected || (expected == SQL_ERROR && states(SQL_HANDLE_STMT, s) != "HY024")) {
      fault(label, "the statement answered " + std::to_string(onStatement) + " " + states(SQL_HANDLE_STMT, s));
    }
    SQLUINTEGER told = 0;
    if (odbcapi::SQLGetStmtAttr(s, 2147, &told, sizeof told, nullptr) != SQL_SUCCESS || told != want) {
      fault(label, "the statement's client CCSID is " + std::to_string(told) + ", " + std::to_string(want) +
                       " expected");
    }
    const SQLRETURN onConnection = odbcapi::SQLSetConnectAttr(c, 2147, value(k.value), 0);
    if (onConnection != expected || (expected == SQL_ERROR && states(SQL_HANDLE_DBC, c) != "HY024")) {
      fault(label, "the connection answered " + std::to_string(onConnection) + " " + states(SQL_HANDLE_DBC, c));
    }
    told = 0;
    if (odbcapi::SQLGetConnectAttr(c, 2147, &told, sizeof told, nullptr) != SQL_SUCCESS || told != want) {
      fault(label, "the connection's client CCSID is " + std::to_string(told) + ", " + std::to_string(want) +
                       " expected");
    }
    if (want == 367) {
      refusesByteAboveAscii(label + ", statement", s);
      SQLHSTMT other = SQL_NULL_HANDLE;
      ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, c, &other), SQL_SUCCESS);
      refusesByteAboveAscii(label + ", connection", other);
      odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, other);
    }
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
    expectStatementsWrittenIn(label, c, k.iconvName, k.text);
    odbcapi::SQLDisconnect(c);
  }
}

// Until the host names the code set of its job, the connect writes its own
// texts in the host CCSID that goes with the ANSI code page where neither the
// "EBCDIC Codepage" setting nor a sign-on names one: 838 under a Thai locale
// (874), for which the simulated host has no tables. The connect fails
// naming that CCSID and the setting, whatever the client code set, and
// never as a want of memory; the same handle connects once the setting
// names the host's CCSID, and the locale's Thai is the client code set.
TEST_F(ClientCodeSet, AHostCcsidTheDriverHasNoConversionForIsToldAtConnectNamingIt) {
  createLocaleTable();
  PiNlKeyWord settings;
  struct Restore {
    PiNlKeyWord& s;
    ~Restore() { s.SetEbcdicCcsidOverrideW(L"0"); }
  } restore{settings};
  ScopedProcessLocale locale(kThaiLocale);
  ASSERT_TRUE(locale.ok()) << "the locale is not installed and localedef could not build it";
  SQLHDBC c = newConnection();
  for (const char* keywords : {"", "CCSID=1208;"}) {
    const std::string label = std::string(kThaiLocale.name) + " " + keywords;
    const SQLRETURN rc = driverConnect(c, baseString() + keywords);
    const std::vector<Diag> told = diagnostics(SQL_HANDLE_DBC, c);
    if (rc != SQL_ERROR || told.size() != 1 || told[0].state != "HY000" || told[0].native != 30229 ||
        told[0].text.find("CCSID 838") == std::string::npos ||
        told[0].text.find("\"EBCDIC Codepage\" setting") == std::string::npos) {
      fault(label, "answered " + std::to_string(rc) + " " + states(SQL_HANDLE_DBC, c) +
                       (told.empty() ? "" : " (" + std::to_string(told[0].native) + " " + told[0].text + ")") +
                       ", HY000 30229 naming CCSID 838 and the setting expected");
    }
    if (rc != SQL_ERROR) odbcapi::SQLDisconnect(c);
  }
  settings.SetEbcdicCcsidOverrideW(L"37");
  ASSERT_EQ(driverConnect(c, baseString() + "UNICODESQL=1;"), SQL_SUCCESS) << states(SQL_HANDLE_DBC, c);
  SQLUINTEGER client = 0;
  EXPECT_EQ(odbcapi::SQLGetConnectAttr(c, 2147, &client, sizeof client, nullptr), SQL_SUCCESS);
  EXPECT_EQ(client, 874u);
  expectStatementsWrittenIn(kThaiLocale.name, c, "TIS-620", kThai);
  odbcapi::SQLDisconnect(c);
}

}  // namespace
}  // namespace roundtrip
