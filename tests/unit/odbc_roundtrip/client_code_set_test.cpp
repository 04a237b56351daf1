// The client code set a data source names with its CCSID keyword, as an
// application meets it: an EBCDIC code set of double-byte characters, mixed
// (single bytes and double-byte runs between shift-out and shift-in) or
// double-byte only, is refused at connect
// with a message that names the keyword, before the host is asked anything,
// and as the client CCSID attribute (2147) of a connection or a statement,
// the code set in use kept; one the "Ansi Codepage" setting names is refused
// at connect too, naming the setting; a single-byte EBCDIC code set runs statements
// written in it.
#include "nls/PiNlKeyWord.hpp"
#include "read_checks.hpp"

namespace roundtrip {
namespace {

class ClientCodeSet : public RoundTripTest {
 protected:
  // The connect fails with the one record named, before the host is asked.
  void expectRefusedAtConnect(const std::string& label, const std::string& keywords, SQLINTEGER native,
                              const std::string& naming) {
    SQLHDBC c = newConnection();
    const std::size_t before = host.events("accept").size();
    const SQLRETURN rc = driverConnect(c, baseString() + keywords);
    const std::vector<Diag> told = diagnostics(SQL_HANDLE_DBC, c);
    if (rc != SQL_ERROR || told.size() != 1 || told[0].state != "HY000" || told[0].native != native ||
        told[0].text.find(naming) == std::string::npos) {
      fault(label, "answered " + std::to_string(rc) + " " + states(SQL_HANDLE_DBC, c) +
                       (told.empty() ? "" : " (" + told[0].text + ")") + ", HY000 " + std::to_string(native) +
                       " naming '" + naming + "' expected");
    }
    if (host.events("accept").size() != before) fault(label, "the host was asked");
    if (rc != SQL_ERROR) odbcapi::SQLDisconnect(c);
  }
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

}  // namespace
}  // namespace roundtrip
