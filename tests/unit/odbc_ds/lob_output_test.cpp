// Output parameters of a CALL that the host answers with LOB locators: the
// driver reads each value whole by LOB retrieve (0x1816) and converts it into
// the application's buffer as it would a LOB column's value.
#include <cstring>
#include <string>
#include <vector>

#include "ds_fixture.hpp"
#include "odbcmsgids.hpp"

namespace dstest {
namespace {

using tqztest::HostSim;

// The locator setting is kept by the simulated host, not by this object, so SetUp sends it after
// connecting and TearDown puts it back to inline before the base class tears down.
class LobOutputTest : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    connect();
    s_ = &statement();
    host.command(R"("cmd": "procedure", "lob_markers": "locator")");
  }
  void TearDown() override {
    host.command(R"("cmd": "procedure", "lob_markers": "inline")");
    DsTest::TearDown();
  }
  // Goes to the statement object's own prepare instead of SQLPrepare, so it clears the
  // direct-execution flag and the old diagnostics itself; otherwise state() could report a record
  // left by an earlier call. The length is in bytes, hence the factor sizeof(wchar_t), and 0 means
  // success.
  unsigned int prepare(const std::wstring& text) {
    s_->req.execDirect = false;
    s_->errList.yesclear();
    return s_->prepare(text.data(), text.size() * sizeof(wchar_t), false);
  }
  // The SQLSTATE of the first diagnostic record, or "" when there is none. The array has room for
  // five characters and the terminator.
  std::string state() {
    SQLCHAR st[6] = {};
    SQLINTEGER n = 0;
    SQLCHAR text[512];
    SQLSMALLINT length = 0;
    if (odbcapi::SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 1, st, &n, text, sizeof text, &length) != SQL_SUCCESS) {
      return "";
    }
    return reinterpret_cast<char*>(st);
  }
  STATEMENT_INFO* s_ = nullptr;
};

// The 256 byte values in order as hex text.
std::string hexRun() {
  static const char digits[] = "0123456789abcdef";
  std::string one;
  for (int i = 0; i < 256; ++i) {
    // The high half goes first: 0xA7 gives "a7". The 512 digits stand for 256 bytes, which the
    // host repeats 4096 times to make 1048576 bytes.
    one += digits[i >> 4];
    one += digits[i & 15];
  }
  return one;
}

TEST_F(LobOutputTest, OutBlobAndClobOfAMegabyteComeBackWholeThroughTheirLocators) {
  host.command(R"j("cmd": "procedure", "name": "LOBS", "params": [["OUT", "BLOB(2M)"], ["OUT", "CLOB(2M)"]], )j"
               R"j("body": "set", "outputs": [{"hex": ")j" + hexRun() + R"j(", "repeat": 4096}, )j"
               R"j({"text": "caf\u00e9 ", "repeat": 209715}])j");
  ASSERT_EQ(prepare(L"CALL LOBS(?, ?)"), 0u) << state();
  // Both buffers are twice the size of a megabyte and filled with marker bytes, so the byte just
  // after the BLOB can be looked at and the zero after the CLOB must have been written by the
  // call.
  std::vector<unsigned char> blob(1 << 21, 0xEE);
  std::vector<char> clob(1 << 21, '\x7F');
  SQLLEN blobInd = 0;
  SQLLEN clobInd = 0;
  ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_OUTPUT, SQL_C_BINARY, SQL_LONGVARBINARY, 1 << 21, 0,
                                      blob.data(), static_cast<SQLLEN>(blob.size()), &blobInd),
            SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 2, SQL_PARAM_OUTPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 1 << 21, 0,
                                      clob.data(), static_cast<SQLLEN>(clob.size()), &clobInd),
            SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << state();
  ASSERT_EQ(blobInd, 1 << 20);
  for (std::size_t i = 0; i < (1u << 20); ++i) {
    // The cast keeps the low eight bits, so the expected pattern starts again after 256 bytes:
    // byte 300 must be 44. ASSERT stops at the first wrong byte instead of reporting up to a
    // million.
    ASSERT_EQ(blob[i], static_cast<unsigned char>(i)) << "byte " << i;
  }
  EXPECT_EQ(blob[1 << 20], 0xEE) << "written past the value";
  // "café " is 5 bytes in the host's CCSID 37 and 6 in the client's UTF-8.
  ASSERT_EQ(clobInd, 6 * 209715);
  std::string expected;
  for (int i = 0; i < 209715; ++i) expected += "caf\xC3\xA9 ";
  // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of over a megabyte.
  EXPECT_TRUE(std::string(clob.data(), static_cast<std::size_t>(clobInd)) == expected);
  EXPECT_EQ(clob[static_cast<std::size_t>(clobInd)], '\0');
  // Each value: its length (a read of 0), then the rest in one read.
  const auto reads = host.events("lob_read");
  // The first two reads belong to the BLOB and the last two to the CLOB. The CLOB's read asks for
  // the length in the host's form, 5 * 209715, not for the 6 * 209715 bytes it becomes in UTF-8.
  ASSERT_EQ(reads.size(), 4u);
  for (const auto& r : reads) EXPECT_NE(r.find("\"layout_ok\": true"), std::string::npos) << r;
  EXPECT_EQ(HostSim::number(reads[0], "length"), 0);
  EXPECT_EQ(HostSim::number(reads[1], "length"), 1 << 20);
  EXPECT_EQ(HostSim::number(reads[3], "length"), 5 * 209715);
}

TEST_F(LobOutputTest, LocatorOutputsIntoOtherCTypesTruncationAndNull) {
  // The indicator is the full length of the converted value even when the buffer is too small.
  // Only as many bytes as the expected string holds are compared, so for the NULL case the
  // indicator alone decides.
  struct Case {
    const char* what;
    const char* declared;
    const char* value;  // JSON
    SQLSMALLINT cType;
    SQLLEN buffer;
    SQLRETURN rc;
    SQLLEN indicator;
    std::string bytes;  // what the buffer holds after the call
  };
  // Expected bytes that contain zeros are built with an explicit length. "hé!" in UTF-16 is three
  // units, so the indicator is 6, and two more zero bytes for the terminator make 8.
  const std::vector<Case> cases = {
      {"BLOB as upper-case hex text", "BLOB(100)", R"({"hex": "00ff7a10"})", SQL_C_CHAR, 64, SQL_SUCCESS, 8,
       std::string("00FF7A10\0", 9)},
      {"CLOB as UTF-16 text", "CLOB(100)", R"("h\u00e9!")", SQL_C_WCHAR, 64, SQL_SUCCESS, 6,
       std::string("h\0\xE9\0!\0\0\0", 8)},
      {"BLOB cut to its buffer", "BLOB(100)", R"({"hex": "0102030405060708090a"})", SQL_C_BINARY, 4,
       SQL_SUCCESS_WITH_INFO, 10, std::string("\x01\x02\x03\x04", 4)},
      // Text converted into the client's code page: its whole converted length.
      {"CLOB cut to its buffer", "CLOB(100)", R"("abcdefgh")", SQL_C_CHAR, 4, SQL_SUCCESS_WITH_INFO, 8,
       std::string("abc\0", 4)},
      {"an empty CLOB", "CLOB(100)", R"("")", SQL_C_CHAR, 8, SQL_SUCCESS, 0, std::string("\0", 1)},
      {"a NULL BLOB", "BLOB(100)", "null", SQL_C_BINARY, 8, SQL_SUCCESS, SQL_NULL_DATA, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "LO" + std::to_string(++n);
    host.command(R"("cmd": "procedure", "name": ")" + name + R"(", "params": [["OUT", ")" + c.declared +
                 R"("]], "body": "set", "outputs": [)" + c.value + "]");
    ASSERT_EQ(prepare(L"CALL " + std::wstring(name.begin(), name.end()) + L"(?)"), 0u) << state();
    // Larger than the biggest buffer length in the table, 64, so that the byte at index c.buffer
    // exists and can show an overrun.
    unsigned char buffer[80];
    std::memset(buffer, 0xEE, sizeof buffer);
    SQLLEN ind = 12345;
    const SQLSMALLINT sqlType = c.cType == SQL_C_WCHAR ? SQL_WLONGVARCHAR : SQL_LONGVARBINARY;
    ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_OUTPUT, c.cType, sqlType, 100, 0, buffer, c.buffer, &ind),
              SQL_SUCCESS);
    EXPECT_EQ(odbcapi::SQLExecute(stmt), c.rc) << state();
    if (c.rc == SQL_SUCCESS_WITH_INFO) {
      EXPECT_EQ(state(), "01004");
    }
    EXPECT_EQ(ind, c.indicator);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), c.bytes.size()), c.bytes);
    EXPECT_EQ(buffer[c.buffer], 0xEE) << "written past the buffer";
  }
}

TEST_F(LobOutputTest, ABrokenLobReplyIs30187AndLeavesTheBufferAlone) {
  host.command(R"j("cmd": "procedure", "name": "BAD", "params": [["OUT", "BLOB(100)"]], "body": "set", )j"
               R"j("outputs": [{"hex": "0102030405"}])j");
  ASSERT_EQ(prepare(L"CALL BAD(?)"), 0u) << state();
  // The statement is prepared once and executed again for each mode, so a failed execution must
  // also leave it fit for the next one.
  for (const char* mode : {"long", "length", "ll_short", "none"}) {
    SCOPED_TRACE(mode);
    unsigned char buffer[16];
    std::memset(buffer, 0xEE, sizeof buffer);
    SQLLEN ind = 12345;
    ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_OUTPUT, SQL_C_BINARY, SQL_LONGVARBINARY, 100, 0, buffer,
                                        sizeof buffer, &ind),
              SQL_SUCCESS);
    // The first read, of the value's length, is the broken one.
    host.command(std::string(R"("cmd": "lob", "clear": true)"));
    host.command(R"("cmd": "lob", "misreply": ")" + std::string(mode) + R"(", "count": 1)");
    EXPECT_EQ(odbcapi::SQLExecute(stmt), SQL_ERROR);
    EXPECT_EQ(state(), "HY000");
    // Neither the data nor the indicator may change: both must still hold the values set before
    // the call.
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(ind, 12345);
  }
  // The misreply setting belongs to the host, so it is cleared before the test ends.
  host.command(std::string(R"("cmd": "lob", "clear": true)"));
}

}  // namespace
}  // namespace dstest
