// Service messages: the message ID at the start of a text, classes, copies,
// the line they leave in the history log and the detail trace, and the
// process-wide message list that error handles take their snapshots from.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/service/PiSvMessage.hpp"
#include "base/trace/PiSvRuntimeConfig.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "base/service/PiSvLogMessage.hpp"
#include "mri_test_files.hpp"
#include "nls/PiNlStrFile.hpp"
#include "nls/PiNlStrFile_messages.hpp"

namespace {

using tqz::trace::QueueSettings;

// A closing line feed adds no empty entry, since getline ends there: "a\nb\n" gives two lines, and
// empty content gives none.
std::vector<std::string> lines(const std::string& content) {
  std::vector<std::string> out;
  std::istringstream in(content);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// The records of a queue file: the lines between the column line and the end
// marker.
std::vector<std::string> records(const std::string& path) {
  std::vector<std::string> all = lines(tqztest::readFile(path));
  // The size is checked first because front() and back() need a non-empty vector, and the range
  // below needs both marker lines. A file of just those two lines gives an empty result, which is
  // how a test sees a log without records.
  if (all.size() < 2 || all.front() != tqz::trace::kColumnLine || all.back() != tqz::trace::kEndMarker) {
    // ASSERT macros need a void function, so the failure is recorded here and an empty vector goes
    // back to the caller.
    ADD_FAILURE() << "not a queue file: " << path;
    return {};
  }
  return std::vector<std::string>(all.begin() + 1, all.end() - 1);
}

// Splits at ";".
std::vector<std::string> fields(const std::string& line) {
  // Empty fields are kept, so positions stay fixed: "a;;b" gives "a", "" and "b", and an empty
  // line gives one empty field.
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    std::size_t semi = line.find(';', from);
    // With no further ";" semi is npos, and npos - from is still at least as long as the rest of
    // the line, so substr takes the whole tail.
    out.push_back(line.substr(from, semi - from));
    if (semi == std::string::npos) return out;
    // After a ";" at the very end from equals the line's length, which find and substr both
    // accept; the last field is then empty.
    from = semi + 1;
  }
}

// The login name as the system's own tool reports it.
std::string loginName() {
  int status = 0;
  // The command's output ends with a line feed, which has to go before the name can equal a
  // record's last field.
  std::string name = tqztest::runCommand("id -un", &status);
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

// Each test starts in a UTF-8 locale with an empty message list. The history log is not part of
// the setup: a test that reads records has to call activateHistoryLog before it raises messages.
class ServiceMessage : public ::testing::Test {
 protected:
  void SetUp() override {
    // The texts hold characters beyond ASCII and are compared in narrow and wide form, so a UTF-8
    // locale is required. A fatal failure in SetUp keeps the test body from running.
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    // The list belongs to the process, not to a message object, so entries from elsewhere would
    // upset the exact sizes the tests expect.
    PiSvMessage::clearMessageList();
  }
  // The locale is process-wide as well; "C" is the one a program starts in.
  void TearDown() override { std::setlocale(LC_ALL, "C"); }

  // Switches the history log on (it is off in a test process until then).
  void activateHistoryLog(QueueSettings settings = QueueSettings()) {
    // A new folder for the file keeps records of other tests out of the counts.
    historyPath_ = tqztest::makeTempDir("log") + "/history.csv";
    ASSERT_TRUE(tqz::trace::activateQueue(PiSvRuntimeConfig::HistoryLog, historyPath_, settings));
  }
  // Reads the file afresh at each call, so call it after the writes it is to see. The path is
  // empty until activateHistoryLog has run.
  std::vector<std::string> historyRecords() const { return records(historyPath_); }

  std::string historyPath_;
};

TEST_F(ServiceMessage, MessageIdAtTheStartBecomesThePrefix) {
  struct Case {
    const wchar_t* text;
    const wchar_t* prefix;
    unsigned int helpID;
    const wchar_t* withoutPrefix;
  };
  // An ID is TQZ, optional capitals, exactly four digits and then a blank. The help ID is the
  // number without leading zeros, so TQZNL0203 gives 203. The separator " - " is cut off together
  // with the ID, but a lone blank stays in front of the rest. A text that misses any part of the
  // pattern comes back whole, with prefix "" and help ID 0.
  const Case cases[] = {
      {L"TQZ1234 - abc", L"TQZ1234", 1234, L"abc"},
      {L"TQZNL0203 - file(12)", L"TQZNL0203", 203, L"file(12)"},
      {L"TQZ0008 rest", L"TQZ0008", 8, L" rest"},
      {L"TQZ1234", L"", 0, L"TQZ1234"},         // no blank after the digits
      {L"TQZ12345 - x", L"", 0, L"TQZ12345 - x"},  // five digits
      {L"TQZnl0203 - x", L"", 0, L"TQZnl0203 - x"},
      {L"TQZAB123 - x", L"", 0, L"TQZAB123 - x"},  // three digits
      {L" TQZ1234 - x", L"", 0, L" TQZ1234 - x"},
      {L"plain text", L"", 0, L"plain text"},
  };
  for (const Case& c : cases) {
    PiSvMessage message("Quenlar", "NLS", c.text, PiSvMessage::Error);
    EXPECT_EQ(message.getMessagePrefix(), c.prefix) << message.getText();
    EXPECT_EQ(message.getHelpID(), c.helpID) << message.getText();
    EXPECT_EQ(message.getTextNoPrefix(), c.withoutPrefix) << message.getText();
  }
}

TEST_F(ServiceMessage, TextWithoutMessageIdKeepsTheEarlierPrefix) {
  PiSvMessage message("Quenlar", "NLS", L"TQZ1234 - abc", PiSvMessage::Error);
  // Three digits make no ID, so this text replaces the old one but leaves prefix and number as
  // they were.
  message.setText("TQZAB123 - def");
  EXPECT_EQ(message.getMessagePrefix(), L"TQZ1234");
  EXPECT_EQ(message.getHelpID(), 1234u);
  // A reset keeps the prefix too; the text left is empty, not read past.
  message.reset();
  // The prefix still has seven characters while the text has none, so cutting by the prefix's
  // length alone would start beyond the end of the text.
  EXPECT_EQ(message.getText(), L"");
  EXPECT_EQ(message.getTextNoPrefix(), L"");
}

TEST_F(ServiceMessage, EveryTextFormDropsATrailingNul) {
  PiSvMessage message;
  const char narrow[] = "abc";
  // sizeof counts the closing NUL, so the length passed is 4 for three letters; the stored text
  // must not hold that fourth character.
  message.setText(narrow, sizeof narrow);
  EXPECT_EQ(message.getText(), L"abc");
  const wchar_t wide[] = L"TQZ0001 - x";
  // Here the length is in characters, not bytes: 11 for the text plus 1 for the NUL.
  message.setText(wide, sizeof wide / sizeof(wchar_t));
  EXPECT_EQ(message.getText(), L"TQZ0001 - x");
  EXPECT_EQ(message.getMessagePrefix(), L"TQZ0001");
  message.setText(PiNlString("d\xc3\xa9j\xc3\xa0"));
  EXPECT_EQ(message.getText(), L"d\u00e9j\u00e0");
  // The cast picks the narrow overload; a null pointer empties the text instead of leaving the
  // previous one.
  message.setText(static_cast<const char*>(nullptr));
  EXPECT_EQ(message.getText(), L"");
}

TEST_F(ServiceMessage, OnlyHostSeveritiesAreKeptByNumber) {
  PiSvMessage message;
  // These are plain numbers and so take the unsigned overload, which accepts the tens from 10 to
  // 90 and 99.
  for (unsigned int kept : {10u, 20u, 30u, 40u, 50u, 60u, 70u, 80u, 90u, 99u}) {
    message.setMessageClass(kept);
    EXPECT_EQ(message.getMessageClass(), kept);
  }
  for (unsigned int dropped : {1u, 2u, 3u, 9u, 11u, 45u, 100u}) {
    // A non-zero class is set first, so the 0 expected below proves that the refused number reset
    // the class and did not just leave it alone.
    message.setMessageClass(PiSvMessage::Warning);
    message.setMessageClass(dropped);
    EXPECT_EQ(message.getMessageClass(), 0u) << dropped;
  }
  // The enumerator takes the other overload. Error is stored as 2, although the number 2 was
  // turned into 0 in the loop above.
  message.setMessageClass(PiSvMessage::Error);
  EXPECT_EQ(message.getMessageClass(), 2u);
}

TEST_F(ServiceMessage, InsertsReplaceTheirPlaceholderOnce) {
  PiSvMessage message("Quenlar", "NLS", L"from %1 to %2, again %1", PiSvMessage::Information);
  // One call fills one occurrence, the first it finds, so the second %1 is still there at the end.
  // The narrow and the wide overload are both used.
  message.setInsertText(PiNlString("%1"), PiNlString("37"));
  message.setInsertText(PiNlWString(L"%2"), PiNlWString(L"1208"));
  EXPECT_EQ(message.getText(), L"from 37 to 1208, again %1");
}

TEST_F(ServiceMessage, CopiesOwnTheirSubstitutionDataAndHelpText) {
  PiSvMessage original("Quenlar", "NLS", L"TQZ0001 - x", PiSvMessage::Warning);
  // The 0 in the middle shows that the data goes by its length and is not treated as a C string.
  const unsigned char bytes[] = {1, 0, 2, 0xFF};
  original.setSubstitutionText(bytes, sizeof bytes);
  original.setHelpText("help");
  original.setMessageFileName(L"file");

  PiSvMessage copy(original);
  EXPECT_TRUE(copy == original);
  unsigned long length = 0;
  const unsigned char* copied = copy.getSubstitutionText(&length);
  ASSERT_EQ(length, sizeof bytes);
  // Equal bytes at a different address: the copy has a buffer of its own. The help text is checked
  // the same way below.
  EXPECT_NE(copied, original.getSubstitutionText(nullptr));
  EXPECT_EQ(std::memcmp(copied, bytes, sizeof bytes), 0);
  EXPECT_NE(copy.getHelpText(), original.getHelpText());
  EXPECT_STREQ(copy.getHelpText(), "help");

  // Differs from the first array only in the last byte, behind the 0, so the comparison has to
  // cover the full length to notice it.
  const unsigned char other[] = {1, 0, 2, 0xFE};
  copy.setSubstitutionText(other, sizeof other);
  EXPECT_TRUE(copy != original);

  PiSvMessage assigned;
  assigned = original;
  EXPECT_TRUE(assigned == original);
  // A null pointer clears the data whatever length comes with it: the length reads back as 0, not
  // 4.
  assigned.setSubstitutionText(nullptr, 4);
  EXPECT_EQ(assigned.getSubstitutionText(&length), nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_TRUE(assigned != original);
  // The original's last byte is still 0xFF after one copy was changed and the other cleared.
  EXPECT_EQ(original.getSubstitutionText(&length)[3], 0xFF);
}

TEST_F(ServiceMessage, InsertHoldingAPlaceholderIsNotFilledByTheNextInsert) {
  tqztest::installMessageFiles();
  PiSvMessage handleMessage;
  // The first insert is itself "%2". Filling the placeholders one after the other in the growing
  // text would put 1208 into that insert and give "from CCSID 1208 to CCSID %2".
  PiSV_Log_Message(&handleMessage, PiNlString("NLS"), &CO_MsgFile, 2001, PiSvMessage::Error, "%2", "1208",
                   nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(handleMessage.getText(), L"TQZNL2001 - Conversion from CCSID %2 to CCSID 1208 is not supported.");
}

TEST_F(ServiceMessage, NumberedMessageWithInsertsReachesHistoryLogListAndHandle) {
  activateHistoryLog();
  tqztest::installMessageFiles();
  PiSvMessage handleMessage;
  // One call has to leave the same text in three places: a history record, an entry in the
  // process-wide list, and the handle message with its snapshot of that list.
  PiSV_Log_Message(&handleMessage, PiNlString("NLS"), &CO_MsgFile, 2001, PiSvMessage::Error, "37", "1208",
                   nullptr, nullptr, nullptr, 0);

  const std::string text = "TQZNL2001 - Conversion from CCSID 37 to CCSID 1208 is not supported.";
  std::vector<std::string> recs = historyRecords();
  ASSERT_EQ(recs.size(), 1u);
  std::vector<std::string> f = fields(recs[0]);
  // Checked before the fields are indexed. Of the seven, the test reads component (2), process ID
  // (3), class letter with text (5) and login name (6).
  ASSERT_EQ(f.size(), 7u) << recs[0];
  EXPECT_EQ(f[2], "NLS");
  EXPECT_EQ(f[3], std::to_string(::getpid()));
  EXPECT_EQ(f[5], "E - " + text);
  EXPECT_EQ(f[6], loginName());

  std::vector<PiSvMessage> list = PiSvMessage::getMessageList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].getText(), PiNlString::other(text.c_str()));
  EXPECT_EQ(list[0].getMessagePrefix(), L"TQZNL2001");
  EXPECT_STREQ(list[0].getComponentID(), "NLS");
  EXPECT_EQ(list[0].getMessageClass(), 2u);

  EXPECT_EQ(handleMessage.getText(), list[0].getText());
  // The snapshot holds the message just raised, so the list entry is made before the handle takes
  // its copy.
  ASSERT_EQ(handleMessage.getSnapshotList().size(), 1u);
  EXPECT_EQ(handleMessage.getSnapshotList()[0].getText(), list[0].getText());
}

TEST_F(ServiceMessage, MissingFileAndMissingNumberAreLoggedAsTheirStandInTexts) {
  activateHistoryLog();
  tqztest::installMessageFiles();
  PiNlStrFile missing("tqznone.dll");
  PiSV_Log_Message(nullptr, PiNlString("NLS"), &missing, 2001, PiSvMessage::Error, "x", nullptr, nullptr,
                   nullptr, nullptr, 0);
  PiSV_Log_Message(nullptr, PiNlString("NLS"), &CO_MsgFile, 1143, PiSvMessage::Warning, "x", nullptr, nullptr,
                   nullptr, nullptr, 0);
  std::vector<std::string> recs = historyRecords();
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(fields(recs[0])[5], "E - " + mritest::moduleNotFound("tqznone.dll", 2001));
  EXPECT_EQ(fields(recs[1])[5], "W - " + mritest::notFound("tqzcomsg.dll", 1143));
  std::vector<PiSvMessage> list = PiSvMessage::getMessageList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].getMessagePrefix(), L"TQZNL0202");
  EXPECT_EQ(list[1].getMessagePrefix(), L"TQZNL0203");
}

TEST_F(ServiceMessage, LinePrefixFollowsClassAndHostSeverity) {
  activateHistoryLog();
  struct Case {
    unsigned int messageClass;
    const wchar_t* text;
    const char* line;
  };
  const Case cases[] = {
      {0, L"plain", "I - plain"},
      {1, L"TQZ0001 - warned", "W - TQZ0001 - warned"},
      {2, L"failed", "E - failed"},
      {99, L"host text", "I - host text"},
      {99, L"TQZ0099 - host text", "E - TQZ0099 - host text"},
      {30, L"TQZAB0030 - host", "E - TQZAB0030 - host"},
  };
  for (const Case& c : cases) {
    PiSvMessage message("Quenlar", "Communication", PiSvMessage::Information);
    // The cast matters: passed as plain numbers, 1 and 2 would be stored as 0 and both lines would
    // begin with "I".
    if (c.messageClass <= 2)
      message.setMessageClass(static_cast<PiSvMessage::MessageClass>(c.messageClass));
    else
      message.setMessageClass(c.messageClass);
    message.write(c.text);
  }
  std::vector<std::string> recs = historyRecords();
  // Records come in the order of the cases, one for each; the loop below uses the record's index
  // on both arrays, so a different count must stop the test here.
  ASSERT_EQ(recs.size(), std::size(cases));
  for (std::size_t i = 0; i < recs.size(); ++i) EXPECT_EQ(fields(recs[i])[5], cases[i].line) << recs[i];
}

TEST_F(ServiceMessage, EmptyTextInactiveLogAndFilteredComponentWriteNothing) {
  // History log off: nothing is written, not even a file.
  {
    // This block has to run before activateHistoryLog, while the log is still off.
    PiSvMessage message("Quenlar", "NLS", L"TQZ0001 - x", PiSvMessage::Error);
    EXPECT_FALSE(message.isActive());
    message.write();
  }
  QueueSettings settings;
  settings.UseFilter = 1;
  // The filter is written in small letters and still lets component "NLS" through, so case does
  // not count.
  settings.components = {"nls"};
  activateHistoryLog(settings);
  PiSvMessage security("Quenlar", "Security", L"filtered out", PiSvMessage::Error);
  EXPECT_FALSE(security.isActive());
  security.write();
  // This component passes the filter, so it is the missing text alone that keeps the two writes
  // below out of the log.
  PiSvMessage empty("Quenlar", "NLS", PiSvMessage::Error);
  empty.write();
  empty.write(static_cast<const char*>(nullptr));
  // A message that does get through shows that the log was working, so the absence of the others
  // means something.
  PiSvMessage nls("Quenlar", "NLS", L"kept", PiSvMessage::Error);
  EXPECT_TRUE(nls.isActive());
  nls.write();
  std::vector<std::string> recs = historyRecords();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(fields(recs[0])[5], "E - kept");
}

TEST_F(ServiceMessage, WrittenMessageIsAlsoADetailTraceRecordOfCommunication) {
  activateHistoryLog();
  std::string detail = tqztest::makeTempDir("trace") + "/detail.csv";
  ASSERT_TRUE(tqz::trace::activateQueue(PiSvRuntimeConfig::DetailTrace, detail, QueueSettings()));
  // The detail queue is switched on first, then the trace object is started; both come before the
  // write that is to be recorded.
  ASSERT_TRUE(dTraceCO.startup());
  PiSvMessage message("Quenlar", "NLS", L"TQZ0001 - traced", PiSvMessage::Warning);
  message.write();
  std::vector<std::string> recs = records(detail);
  ASSERT_EQ(recs.size(), 1u);
  std::vector<std::string> f = fields(recs[0]);
  ASSERT_EQ(f.size(), 8u) << recs[0];  // the detail trace adds the trace ID
  // The record carries the trace object's component, not the message's own "NLS". The text is at
  // index 6 here, one further than in a history record.
  EXPECT_EQ(f[2], "Communication");
  EXPECT_EQ(f[6], "W - TQZ0001 - traced");
  EXPECT_EQ(f[7], loginName());
}

TEST_F(ServiceMessage, ListTakesNoMoreThanItsLimit) {
  PiSvMessage message("Quenlar", "NLS", L"m", PiSvMessage::Information);
  // The argument is the list's limit for this call: the message is added while the list holds
  // fewer entries than that.
  for (int i = 0; i < 3; ++i) message.insert(3);
  EXPECT_EQ(PiSvMessage::getMessageList().size(), 3u);
  message.insert(3);
  EXPECT_EQ(PiSvMessage::getMessageList().size(), 3u);
  // A limit of 0 means no limit, so the list grows from 3 to 5.
  message.insert(0);
  message.insert(0);
  EXPECT_EQ(PiSvMessage::getMessageList().size(), 5u);
  PiSvMessage::clearMessageList();
  EXPECT_TRUE(PiSvMessage::getMessageList().empty());
}

TEST_F(ServiceMessage, TwentyMessagesInOneCallLeaveSixteenInTheHandleButAllInTheLog) {
  activateHistoryLog();
  PiSvMessage handleMessage;
  // The list is not cleared between the calls, so it reaches its bound of 16 and the last four
  // messages find no room. The history log has no such bound and records 20.
  for (int i = 0; i < 20; ++i) {
    std::string n = std::to_string(i);
    PiSV_Log_Message(&handleMessage, PiNlString("NLS"), &CO_MsgFile, 2001, PiSvMessage::Error, n.c_str(), "1",
                     nullptr, nullptr, nullptr, 0);
  }
  EXPECT_EQ(PiSvMessage::getMessageList().size(), 16u);
  EXPECT_EQ(handleMessage.getSnapshotList().size(), 16u);
  EXPECT_EQ(historyRecords().size(), 20u);
}

TEST_F(ServiceMessage, ThreadsRaisingAtOnceLeaveWholeLinesAndABoundedList) {
  activateHistoryLog();
  constexpr int kThreads = 4;
  constexpr int kEach = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      // Every thread fills a handle message of its own; what they share is the list, the log file
      // and CO_MsgFile.
      PiSvMessage mine;
      for (int i = 0; i < kEach; ++i) {
        std::string a = std::to_string(t), b = std::to_string(i);
        PiSV_Log_Message(&mine, PiNlString("NLS"), &CO_MsgFile, 2001, PiSvMessage::Error, a.c_str(), b.c_str(),
                         nullptr, nullptr, nullptr, 0);
        // Clears at i = 0, 5, 10, 15 and 20, so the list is emptied while other threads may be
        // adding to it or copying it.
        if (i % 5 == 0) PiSvMessage::clearMessageList();
      }
    });
  }
  for (auto& th : threads) th.join();
  std::vector<std::string> recs = historyRecords();
  ASSERT_EQ(recs.size(), static_cast<std::size_t>(kThreads * kEach));
  for (const std::string& r : recs) {
    std::vector<std::string> f = fields(r);
    // Lines written into each other would show as a wrong number of fields, and lost ones as a
    // count other than 4 * 25 = 100.
    ASSERT_EQ(f.size(), 7u) << r;
    EXPECT_EQ(f[5], "E - " + mritest::moduleNotFound("tqzcomsg.dll", 2001));
  }
  // How many entries are left depends on how the clears and inserts fall together, so just the
  // upper bound can be tested.
  EXPECT_LE(PiSvMessage::getMessageList().size(), 16u);
}

TEST_F(ServiceMessage, DisplayPrintsTheTextAndALineFeed) {
  tqztest::installMessageFiles();
  testing::internal::CaptureStdout();
  PiSvMessage message("Quenlar", "NLS", L"TQZ0001 - shown", PiSvMessage::Error);
  message.display();
  // An empty message still prints its line feed, which is the blank line in the expected output.
  PiSvMessage().display();
  // The last argument asks for display: 1 prints the text, while the same call with 2 below adds
  // nothing to the output.
  PiSV_Log_Message(nullptr, PiNlString("NLS"), &CO_MsgFile, 2001, PiSvMessage::Error, "37", "500", nullptr,
                   nullptr, nullptr, 1);
  PiSV_Log_Message(nullptr, PiNlString("NLS"), &CO_MsgFile, 2001, PiSvMessage::Error, "37", "500", nullptr,
                   nullptr, nullptr, 2);  // only 1 displays
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "TQZ0001 - shown\n\nTQZNL2001 - Conversion from CCSID 37 to CCSID 500 is not supported.\n");
}

TEST_F(ServiceMessage, HelpFileIsNamedAfterThePrefixInTheLanguageFolder) {
  tqztest::installMessageFiles();
  const std::string folder = tqztest::messageFolder();
  // The name is the prefix without its digits plus "er.chm": TQZ1234 gives TQZer.chm and TQZNL0202
  // gives TQZNLer.chm. Without a prefix there is no name at all, not even the folder.
  EXPECT_EQ(PiSvMessage("Quenlar", "NLS", L"TQZ1234 - a", PiSvMessage::Error).getHelpFileName(),
            PiNlString::other((folder + "TQZer.chm").c_str()));
  EXPECT_EQ(PiSvMessage("Quenlar", "NLS", L"TQZNL0202 - a", PiSvMessage::Error).getHelpFileName(),
            PiNlString::other((folder + "TQZNLer.chm").c_str()));
  EXPECT_EQ(PiSvMessage("Quenlar", "NLS", L"no id", PiSvMessage::Error).getHelpFileName(), L"");
}

TEST_F(ServiceMessage, ErrorHandlesAreValidOnlyWhileTheirSlotHoldsAMessage) {
  EXPECT_FALSE(PiSvMessage::validErrorHandle(0));
  EXPECT_EQ(PiSvMessage::convertErrorHandle(0), nullptr);
  // Handles are checked against the slot count, so the count itself is the first value out of
  // range; ~0UL tries the largest one.
  const unsigned long past = static_cast<unsigned long>(tqzSV_errorMessageHandleMgr.slotCount());
  EXPECT_FALSE(PiSvMessage::validErrorHandle(past));
  EXPECT_FALSE(PiSvMessage::validErrorHandle(~0UL));

  PiSvMessage message;
  // The manager keeps the pointer, not a copy, as the same address comes back from it. A message
  // therefore has to live until its handle is released.
  unsigned long handle = tqzSV_errorMessageHandleMgr.getHandle(&message);
  EXPECT_TRUE(PiSvMessage::validErrorHandle(handle));
  EXPECT_EQ(PiSvMessage::convertErrorHandle(handle), &message);
  // Release hands the pointer back and empties the slot; the old handle number is refused from
  // then on.
  EXPECT_EQ(tqzSV_errorMessageHandleMgr.release(handle), &message);
  EXPECT_FALSE(PiSvMessage::validErrorHandle(handle));
  EXPECT_EQ(PiSvMessage::convertErrorHandle(handle), nullptr);
}

TEST_F(ServiceMessage, NlsShortcutsFillAllFiveInsertsUnderComponentNls) {
  activateHistoryLog();
  // Five placeholders between bars show which position each insert went to.
  mritest::compileIntoLanguageFolder({{7777, "TQZNL7777 - %1|%2|%3|%4|%5"}}, "tqzcomsg.dll");
  createMessage(7777, PiSvMessage::Warning, 12345, "a", "b", "c", "d", "e");
  createMessage(7777, PiSvMessage::Error, 0, "only one");
  PiSvMessage filled;
  // A null insert leaves its placeholder standing and does not shift the ones after it: "3" still
  // goes to %3. Inserts left out at the end behave the same.
  processMessage(&filled, 7777, PiSvMessage::Error, "1", nullptr, "3");
  std::vector<std::string> recs = historyRecords();
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(fields(recs[0])[2], "NLS");
  // Compares from the class letter to the end of the line, which covers text and login name in one
  // go.
  EXPECT_EQ(recs[0].substr(recs[0].find("W - ")), "W - TQZNL7777 - a|b|c|d|e;" + loginName());
  EXPECT_EQ(recs[1].substr(recs[1].find("E - ")), "E - TQZNL7777 - only one|%2|%3|%4|%5;" + loginName());
  EXPECT_EQ(filled.getText(), L"TQZNL7777 - 1|%2|3|%4|%5");
  EXPECT_STREQ(filled.getComponentID(), "NLS");
  // The snapshot takes the whole process list, so the two messages raised by createMessage are in
  // it along with this one.
  EXPECT_EQ(filled.getSnapshotList().size(), 3u);
}

TEST_F(ServiceMessage, ProcessMessageOfIdZeroRaisesNothing) {
  activateHistoryLog();
  PiSvMessage untouched("Quenlar", "Security", L"as before", PiSvMessage::Warning);
  // With ID 0 the call must change none of the three places a message goes to: the handle message,
  // the list and the log.
  processMessage(&untouched, 0, PiSvMessage::Error, "x");
  EXPECT_EQ(untouched.getText(), L"as before");
  EXPECT_TRUE(PiSvMessage::getMessageList().empty());
  EXPECT_TRUE(historyRecords().empty());
}

}  // namespace
