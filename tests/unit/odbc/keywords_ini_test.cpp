// The keyword set over odbc.ini files of the test's own, read through
// unixODBC's installer library as a connect reads them: absent and empty
// keys, corrections of values the file gives, and the password taken only
// from a file private to the user.
#include "keywords_util.hpp"

namespace odbctest {
namespace {

TEST_F(KeywordTest, AnAbsentKeyYieldsTheDefaultAndAnEmptyKeyAnEmptyValueReadFromTheFile) {
  writeIni(userIni(),
           "[D]\nSystem = h\nBlockSizeKB =\nDescription =\nDefaultLibraries = LIB1, LIB2   \n", 0600);
  build("DSN=D");
  EXPECT_EQ(value(KW_SYSTEM), "h");
  EXPECT_TRUE(kw_->readFromIni(KW_SYSTEM));
  // Present but empty: read from the file, the default for a number.
  EXPECT_TRUE(kw_->readFromIni(KW_BLOCKSIZE));
  EXPECT_EQ(value(KW_BLOCKSIZE), "256");
  EXPECT_FALSE(kw_->modifiedByDriver(KW_BLOCKSIZE));
  EXPECT_TRUE(kw_->readFromIni(KW_DESC));
  EXPECT_EQ(value(KW_DESC), "");
  // Absent: the default, not read from the file.
  EXPECT_FALSE(kw_->readFromIni(KW_CMT));
  EXPECT_EQ(value(KW_CMT), "2");
  EXPECT_FALSE(kw_->readFromIni(KW_UID));
  EXPECT_EQ(value(KW_UID), "");
  // A string's blanks at its end go; the library list is normalised.
  EXPECT_EQ(value(KW_DBQ), "LIB1 LIB2");
}

TEST_F(KeywordTest, ValuesFromTheFileAreCorrectedAndTraced) {
  writeIni(userIni(),
           "[D]\nSystem = h\nBlockSizeKB = 9000\nDateFormat = 6\nDateSeparator = 0\nAlwaysScrollable = 1\n"
           "QueryStorageLimit = 2147352579\nXMLDeclarationFormat = 5\n",
           0600);
  traceOn();
  build("DSN=D");
  EXPECT_EQ(value(KW_BLOCKSIZE), "256");
  EXPECT_TRUE(kw_->modifiedByDriver(KW_BLOCKSIZE));
  EXPECT_EQ(value(KW_DSP), "2");
  EXPECT_TRUE(kw_->modifiedByDriver(KW_DSP));
  EXPECT_EQ(value(KW_BLOCKFETCH), "0");
  EXPECT_TRUE(kw_->modifiedByDriver(KW_BLOCKFETCH));
  EXPECT_EQ(value(KW_QRYSTGLMT), "-1");
  EXPECT_TRUE(kw_->modifiedByDriver(KW_QRYSTGLMT));
  EXPECT_EQ(value(KW_XMLDECLARATION), "7");
  const std::string t = trace();
  EXPECT_NE(t.find("Invalid value for BlockSizeKB: '9000', changing to 256"), std::string::npos) << t;
  EXPECT_NE(t.find("Invalid value for DateSeparator: '0', changing to 2"), std::string::npos) << t;
  EXPECT_NE(t.find("Invalid value for QueryStorageLimit: '2147352579', changing to -1"), std::string::npos) << t;
  EXPECT_NE(t.find("Invalid value for XMLDECLARATION: '5', changing to 7"), std::string::npos) << t;
}

TEST_F(KeywordTest, TheConnectionStringWinsOverTheFile) {
  writeIni(userIni(), "[D]\nSystem = fromfile\nBlockSizeKB = 128\nDefaultLibraries = FILELIB\n", 0600);
  build("DSN=D;SYSTEM=fromstring;BLOCKSIZE=64");
  EXPECT_EQ(value(KW_SYSTEM), "fromstring");
  EXPECT_FALSE(kw_->readFromIni(KW_SYSTEM));
  EXPECT_EQ(value(KW_BLOCKSIZE), "64");
  EXPECT_EQ(value(KW_DBQ), "FILELIB");
  EXPECT_TRUE(kw_->readFromIni(KW_DBQ));
}

TEST_F(KeywordTest, AnEmptyConnectionStringReadsTheDefaultSection) {
  writeIni(userIni(), "[Default]\nSystem = dflt\nNaming = 1\n", 0600);
  build("");
  EXPECT_EQ(value(KW_DSN), "Default");
  EXPECT_EQ(value(KW_SYSTEM), "dflt");
  EXPECT_EQ(value(KW_NAM), "1");
}

TEST_F(KeywordTest, NothingIsReadWithoutADataSourceName) {
  writeIni(userIni(), "[Default]\nSystem = dflt\n", 0600);
  build("DRIVER=x;UID=u");
  EXPECT_EQ(value(KW_SYSTEM), "");
}

TEST_F(KeywordTest, ValuesForHostCommandsFromTheFileAreCheckedToo) {
  writeIni(userIni(), "[D]\nSystem = h\nQAQQINILibrary = A'B\nSQDiagCode = X') ; CALL EVIL('\n", 0600);
  build("DSN=D");
  EXPECT_EQ(value(KW_QAQQINILIB), "");
  EXPECT_EQ(value(KW_SQDIAGCODE), "");
  const auto d = diags();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].state, "01S00");
  EXPECT_EQ(d[1].state, "01S00");
}

// ---- the password

struct PasswordCase {
  const char* name;
  bool userFile;  // the data source is a user's (else the system's)
  mode_t mode;
  bool taken;
};

TEST_F(KeywordTest, APasswordIsTakenOnlyFromAFilePrivateToTheUser) {
  const PasswordCase cases[] = {
      {"user file 0600", true, 0600, true},
      {"user file 0400", true, 0400, true},
      {"user file 0644", true, 0644, false},
      {"user file 0640", true, 0640, false},
      {"user file 0602", true, 0602, false},
      {"system file 0600", false, 0600, true},
      {"system file 0644", false, 0644, false},
  };
  for (const PasswordCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case a data source of its own name: the installer library may
    // keep what it read of a file.
    const std::string dsn = std::string("P") + std::to_string(&c - cases);
    const std::string file = c.userFile ? userIni() : systemIni();
    writeIni(c.userFile ? userIni() : systemIni(), "", 0600);
    writeIni(c.userFile ? systemIni() : userIni(), "", 0600);
    writeIni(file, "[" + dsn + "]\nSystem = h\nUserID = u\nPassword = s3cret  \n", c.mode);
    connection().errList.yesclear();
    kw_ = std::make_unique<stKeyword>(&connection().errList);
    build("DSN=" + dsn);
    EXPECT_EQ(value(KW_UID), "u");
    const auto d = diags();
    if (c.taken) {
      EXPECT_EQ(value(KW_PWD), "s3cret");
      EXPECT_TRUE(kw_->readFromIni(KW_PWD));
      EXPECT_TRUE(d.empty());
    } else {
      EXPECT_EQ(value(KW_PWD), "");
      EXPECT_FALSE(kw_->readFromIni(KW_PWD));
      ASSERT_EQ(d.size(), 1u);
      EXPECT_EQ(d[0].state, "01000");
      EXPECT_EQ(d[0].native, static_cast<SQLINTEGER>(odbcmsg::kIniPasswordIgnored));
      EXPECT_NE(d[0].text.find(file), std::string::npos) << d[0].text;
    }
  }
}

TEST_F(KeywordTest, APasswordOnTheConnectionStringLeavesTheFileUnread) {
  writeIni(userIni(), "[D]\nSystem = h\nPassword = fromfile\n", 0644);
  build("DSN=D;PWD=given");
  EXPECT_EQ(value(KW_PWD), "given");
  EXPECT_TRUE(diags().empty());
}

TEST_F(KeywordTest, TheOptionListingMarksAPasswordFromTheFileWithoutItsValue) {
  writeIni(userIni(), "[D]\nSystem = h\nPassword = fromfile\n", 0600);
  build("DSN=D");
  ASSERT_EQ(value(KW_PWD), "fromfile");
  const std::string listing = kw_->formatKeywordListing();
  EXPECT_NE(listing.find(" +PWD [Password] \n"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("fromfile"), std::string::npos);
}

// ---- writing back

TEST_F(KeywordTest, WritingBackStoresValuesUnderTheirKeysButNeverAPassword) {
  writeIni(userIni(), "[D]\nSystem = h\nRecordBlocking = 1\nAlwaysScrollable = 0\n", 0600);
  build("DSN=D;PWD=secret;BLOCKSIZE=64;DESC=written");
  EXPECT_FALSE(kw_->writePrivateProfileString(KW_PWD));
  EXPECT_FALSE(kw_->writePrivateProfileString(KW_NEWPWD));
  EXPECT_TRUE(kw_->setAllAttributesInRegistry());
  const std::string text = tqztest::readFile(userIni());
  EXPECT_EQ(text.find("secret"), std::string::npos) << text;
  EXPECT_NE(text.find("BlockSizeKB"), std::string::npos) << text;
  EXPECT_NE(text.find("written"), std::string::npos) << text;
  EXPECT_EQ(text.find("RecordBlocking"), std::string::npos) << text;
  EXPECT_EQ(text.find("AlwaysScrollable"), std::string::npos) << text;
}

}  // namespace
}  // namespace odbctest
