/*
 * Checks the trace queue and the objects that write to it: record layout, trace IDs, component
 * filter, wrapping of the file, number formats, data dumps and function entry and exit records. A
 * test usually activates the detail trace on a temporary file, appends to a PiSvTrcData object
 * until std::endl ends the record, then reads the file back and parses its lines. Activation comes
 * before the trace object is made, since objects made under an inactive queue are inactive. Some
 * tests share one object between threads to check that a record belongs to one thread until it is
 * ended or abandoned.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/trace/PiSvDTrace.hpp"
#include "base/trace/PiSvRuntimeConfig.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "platform/thread_id.hpp"
#include "support/failing_files.hpp"
#include "support/test_support.hpp"

namespace {

using tqz::trace::QueueSettings;

// A last line without a line feed still counts, which is how the end marker comes out as the last
// element.
std::vector<std::string> splitLines(const std::string& content) {
  std::vector<std::string> lines;
  std::istringstream in(content);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string hexOf(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // Read as unsigned, so bytes from 0x80 up give an index of 0 to 15 and not a negative one: 0xff
  // becomes ff.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// One record as the detail trace writes it.
struct Record {
  std::string component;
  unsigned long pid = 0;
  unsigned long tid = 0;
  unsigned long traceID = 0;
  std::string text;
};

// Whether text has the shape of pattern, where '9' stands for any digit.
bool shaped(const std::string& text, const std::string& pattern) {
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cast matters because isdigit is undefined for negative char values.
    if (pattern[i] == '9' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != pattern[i]) return false;
  }
  return true;
}

bool allDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// date;time;component;pid;tid;traceID;text. With ticks the time is a number.
bool parseRecord(const std::string& line, Record& out, bool ticks = false) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  // Only the first six semicolons separate fields; whatever follows is text and may hold more of
  // them.
  for (int i = 0; i < 6; ++i) {
    std::size_t semi = line.find(';', from);
    if (semi == std::string::npos) return false;
    fields.push_back(line.substr(from, semi - from));
    from = semi + 1;
  }
  if (!shaped(fields[0], "9999-99-99")) return false;
  if (ticks ? !allDigits(fields[1]) : !shaped(fields[1], "99:99:99.999")) return false;
  if (!allDigits(fields[3]) || !allDigits(fields[4]) || !allDigits(fields[5])) return false;
  out.component = fields[2];
  out.pid = std::stoul(fields[3]);
  out.tid = std::stoul(fields[4]);
  out.traceID = std::stoul(fields[5]);
  out.text = line.substr(from);
  return true;
}

class TraceTest : public ::testing::Test {
 protected:
  // ASSERT_TRUE leaves only this function, so a test goes on after a failed activation. The
  // settings are taken by value, so a test can change its own and activate again.
  void activate(QueueSettings settings = QueueSettings()) {
    path_ = tqztest::makeTempDir("trace") + "/detail.csv";
    ASSERT_TRUE(tqz::trace::activateQueue(PiSvRuntimeConfig::DetailTrace, path_, settings));
  }
  std::string content() const { return tqztest::readFile(path_); }
  // The records of the file: the lines after the column line, the end marker
  // taken off the last one.
  std::vector<std::string> recordLines() const {
    std::vector<std::string> lines = splitLines(content());
    // These are EXPECT checks because ASSERT cannot be used in a function that returns a value;
    // the empty case is therefore handled by hand below.
    EXPECT_FALSE(lines.empty());
    if (lines.empty()) return lines;
    EXPECT_EQ(lines.front(), tqz::trace::kColumnLine);
    EXPECT_EQ(lines.back(), tqz::trace::kEndMarker);
    return std::vector<std::string>(lines.begin() + 1, lines.end() - 1);
  }
  std::string path_;
};

TEST_F(TraceTest, InactiveQueueMakesObjectsInactiveAndWritesNothing) {
  PiSvTrcData trace("Comm-API", 0);
  EXPECT_FALSE(PiSvTrcData::isTraceActive());
  EXPECT_FALSE(trace.isActive());
  trace << "dropped " << 5 << std::endl;
  EXPECT_EQ(trace.dataBuffer(), "");
  EXPECT_FALSE(dTraceCO.isActive());
}

TEST_F(TraceTest, RecordCarriesHeaderTraceIdAndText) {
  activate();
  PiSvTrcData trace("Comm-API", 17);
  ASSERT_TRUE(trace.isActive());
  trace << "connect rc=" << 0 << std::endl;
  std::vector<std::string> lines = recordLines();
  ASSERT_EQ(lines.size(), 1u);
  Record r;
  ASSERT_TRUE(parseRecord(lines[0], r)) << lines[0];
  EXPECT_EQ(r.component, "Comm-API");
  EXPECT_EQ(r.pid, static_cast<unsigned long>(::getpid()));
  EXPECT_EQ(r.tid, tqz::platform::currentThreadId());
  EXPECT_EQ(r.traceID, 17u);
  EXPECT_EQ(r.text, "connect rc=0");
  // The marker has no line feed after it, so it is exactly the last five bytes.
  EXPECT_EQ(content().substr(content().size() - 5), "<EOF>");
}

TEST_F(TraceTest, ShortAndInterruptedWritesStillGiveWholeRecords) {
  activate();
  PiSvTrcData trace("Comm-API", 3);
  {
    tqztest::StutteringFileCalls stuttering;
    // Declared after the object it uses and so destroyed before it; both are gone when the file is
    // read back.
    tqztest::ScopedFileCalls installed(stuttering);
    trace << "first record" << std::endl;
    trace << "second" << std::endl;
  }
  std::vector<std::string> lines = recordLines();
  ASSERT_EQ(lines.size(), 2u);
  Record first, second;
  ASSERT_TRUE(parseRecord(lines[0], first)) << lines[0];
  ASSERT_TRUE(parseRecord(lines[1], second)) << lines[1];
  EXPECT_EQ(first.text, "first record");
  EXPECT_EQ(second.text, "second");
}

TEST_F(TraceTest, UseTicksPutsTickCountInPlaceOfTime) {
  QueueSettings settings;
  settings.UseTicks = 1;
  activate(settings);
  PiSvTrcData trace("NLS", 0);
  trace << "x" << std::endl;
  std::vector<std::string> lines = recordLines();
  ASSERT_EQ(lines.size(), 1u);
  Record r;
  ASSERT_TRUE(parseRecord(lines[0], r, true)) << lines[0];
  EXPECT_EQ(r.component, "NLS");
  EXPECT_EQ(r.text, "x");
}

TEST_F(TraceTest, NewObjectsTakeNextTraceIdUnlessGivenOne) {
  activate();
  // Taken after activation, just before the objects are made. a gets base + 1, b keeps its own 99
  // without using up a number, and c gets base + 2 although 55 was passed.
  const std::uint64_t base = TraceIDBase;
  PiSvTrcData a("A", 0);
  PiSvTrcData b("B", 99);
  PiSvTrcData c("product", "C", 55);
  EXPECT_EQ(a.getTraceID(), base + 1);
  EXPECT_EQ(b.getTraceID(), 99u);
  EXPECT_EQ(c.getTraceID(), base + 2) << "the three-argument form always takes a new ID";
  EXPECT_EQ(TraceIDBase, base + 2);
  // The library's own objects were numbered at start-up, in their fixed order.
  EXPECT_EQ(dTraceCO1.getTraceID(), dTraceCO.getTraceID() + 1);
  EXPECT_EQ(dTraceCF.getTraceID(), dTraceCO.getTraceID() + 6);
  EXPECT_STREQ(dTraceCO3.getComponentID(), "Comm-System");
}

TEST_F(TraceTest, ComponentLongerThan32IsCutInHeader) {
  activate();
  const std::string forty(40, 'K');
  PiSvTrcData trace(forty.c_str(), 0);
  trace << "t" << std::endl;
  Record r;
  ASSERT_TRUE(parseRecord(recordLines().at(0), r));
  EXPECT_EQ(r.component, std::string(32, 'K'));
}

TEST_F(TraceTest, FilterListsComponentsIgnoringCase) {
  QueueSettings settings;
  settings.UseFilter = 1;
  settings.components = {"comm-api", "NLS"};
  activate(settings);
  EXPECT_TRUE(PiSvTrcData("Comm-API", 0).isActive());
  EXPECT_TRUE(PiSvTrcData("nls", 0).isActive());
  EXPECT_FALSE(PiSvTrcData("Security", 0).isActive());
  // The whole name must match; beginning with a listed name is not enough.
  EXPECT_FALSE(PiSvTrcData("Comm-API2", 0).isActive());
  // The library's own objects existed before this filter was set, so they are checked only after
  // this call.
  tqz::trace::startGlobalTraceObjects();
  EXPECT_TRUE(dTraceCO1.isActive());
  EXPECT_TRUE(dTraceNL.isActive());
  EXPECT_FALSE(dTraceSY.isActive());
  EXPECT_FALSE(dTraceCO.isActive());
}

TEST_F(TraceTest, RingFileWrapsAndMarksNewestRecord) {
  QueueSettings settings;
  // One unit is 1,024,000 bytes, so the file wraps after a little over ten thousand records of 100
  // bytes.
  settings.MaxFileSize = 1;
  activate(settings);
  // 99 characters and the line feed: after the 40-byte column line, record k
  // starts at 40 + 100k; the first start past 1,024,000 is that of record
  // 10240, so record 10240 goes to offset 0.
  auto recordText = [](int k) {
    std::string text = "record " + std::to_string(k) + " ";
    text.resize(99, '.');
    return text;
  };
  // Records 0 to 10240, so that only the last one wraps. Record 10239 starts at 1,023,940, still
  // under the limit, and is written whole although it ends past it.
  const int kRecords = 10241;
  for (int k = 0; k < kRecords; ++k) {
    std::string text = recordText(k);
    PiSvRuntimeConfig::write(PiSvRuntimeConfig::DetailTrace, text.data(), text.size());
  }
  const std::string file = content();
  // The 5 is the marker behind record 10239. Wrapping does not shorten the file, so that old
  // marker stays at the end while the new one stands near the start.
  ASSERT_EQ(file.size(), 40u + 100u * 10240u + 5u);
  EXPECT_EQ(file.substr(0, 105), recordText(10240) + "\n<EOF>");
  // Record 10240 fills bytes 0 to 99 and its marker 100 to 104. From 105 on the first pass must
  // still be there: the rest of record 0, which ran from 40 to 139, and then the start of record
  // 1.
  const std::string oldStart = std::string(tqz::trace::kColumnLine) + "\n" + recordText(0) + "\n" + recordText(1);
  EXPECT_EQ(file.substr(105, 100), oldStart.substr(105, 100)) << "older text after the marker remains";
  EXPECT_EQ(file.substr(file.size() - 105), recordText(10239) + "\n<EOF>");

  // The next record overwrites the marker.
  std::string next = recordText(10241);
  PiSvRuntimeConfig::write(PiSvRuntimeConfig::DetailTrace, next.data(), next.size());
  // The record starts at byte 100, where the marker was, and the marker moves on to byte 200.
  EXPECT_EQ(content().substr(0, 205), recordText(10240) + "\n" + next + "\n<EOF>");
}

TEST_F(TraceTest, LargeMaxFileSizeDoesNotWrap32Bits) {
  QueueSettings settings;
  settings.MaxFileSize = 5000;
  activate(settings);
  // The product is 5,120,000,000, more than 32 bits can hold; cut to 32 bits it would be
  // 825,032,704 and the file would wrap far too early.
  EXPECT_EQ(PiSvRuntimeConfig::cfg_[PiSvRuntimeConfig::DetailTrace].maxFileSize, 5000ull * 1024000ull);
  settings.MaxFileSize = 0xFFFFFFFFu;
  activate(settings);
  EXPECT_EQ(PiSvRuntimeConfig::cfg_[PiSvRuntimeConfig::DetailTrace].maxFileSize, 0xFFFFFFFFull * 1024000ull);
}

TEST_F(TraceTest, FileIsOwnerOnlyAndNeverOpenedThroughSymlink) {
  const std::string dir = tqztest::makeTempDir("perm");
  const std::string existing = dir + "/old.csv";
  tqztest::writeFile(existing, "old content");
  // Starts with wider rights, so the check shows that activation narrows a file that already
  // exists and not just one it creates.
  ASSERT_EQ(::chmod(existing.c_str(), 0644), 0);
  ASSERT_TRUE(tqz::trace::activateQueue(PiSvRuntimeConfig::HistoryLog, existing, QueueSettings()));
  struct stat st;
  ASSERT_EQ(::stat(existing.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::string target = dir + "/target";
  const std::string link = dir + "/link.csv";
  tqztest::writeFile(target, "keep me");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  // Activation must fail without emptying or changing the file behind the link, so the target is
  // read both now and after a write.
  EXPECT_FALSE(tqz::trace::activateQueue(PiSvRuntimeConfig::DetailTrace, link, QueueSettings()));
  EXPECT_EQ(tqztest::readFile(target), "keep me");
  // The queue is on but its records are lost.
  PiSvTrcData trace("X", 0);
  trace << "lost" << std::endl;
  EXPECT_EQ(tqztest::readFile(target), "keep me");
}

TEST_F(TraceTest, NumbersFollowFormatMode) {
  activate();
  PiSvTrcData trace("F", 0);
  // In hex, signed values are widened to 64 bits first, so short -1 shows sixteen F digits while
  // 255 shows only FF. In binary, the value's own bytes are appended, two for a short and four for
  // an int, lowest byte first here. The smallest long is written as a subtraction because its
  // digits alone do not fit the type.
  struct Case {
    std::function<void(PiSvTrcData&)> append;
    std::string expected;
  } cases[] = {
      {[](PiSvTrcData& t) { t << short(-1); }, "-1"},
      {[](PiSvTrcData& t) { t << setHex << short(-1); }, "0xFFFFFFFFFFFFFFFF"},
      {[](PiSvTrcData& t) { t << setBin << short(-1); }, std::string("\xff\xff", 2)},
      {[](PiSvTrcData& t) { t << setHex << 255 << ' ' << 255u; }, "0xFF 0xFF"},
      {[](PiSvTrcData& t) { t << setBin << 1; }, std::string("\x01\0\0\0", 4)},
      {[](PiSvTrcData& t) { t << setBin << 'A' << (unsigned char)'B'; }, "AB"},
      {[](PiSvTrcData& t) { t << setHex << -2LL << setDec << ' ' << 18446744073709551615ULL; },
       "0xFFFFFFFFFFFFFFFE 18446744073709551615"},
      {[](PiSvTrcData& t) { t << (long)-9223372036854775807L - 1; }, "-9223372036854775808"},
      {[](PiSvTrcData& t) { t << L"wide" << (const unsigned char*)"!"; }, "wide!"},
  };
  for (const Case& c : cases) {
    // A mode stays set for the appends that follow it, as the two numbers after one setHex show,
    // so each case has to start from decimal again.
    trace.setFormatMode(PiSvTrcData::Decimal);
    c.append(trace);
    EXPECT_EQ(trace.dataBuffer(), c.expected);
    // No case ends its record, so the text has to be dropped here or it would run into the next
    // case.
    trace.abandonRecord();
  }
}

TEST(TraceFormatters, DecimalAndHexText) {
  EXPECT_STREQ(toDec(short(-5)), "-5");
  EXPECT_STREQ(toDec(4294967295u), "4294967295");
  EXPECT_STREQ(toDec(-9223372036854775807LL - 1), "-9223372036854775808");
  EXPECT_STREQ(toHex(short(-1)), "0xFFFFFFFFFFFFFFFF");
  EXPECT_STREQ(toHex(255u), "0xFF");
  EXPECT_STREQ(toHex(0), "0x0");
  EXPECT_STREQ(toHex(reinterpret_cast<const void*>(0xABCDEF)), "0xABCDEF");
}

TEST(TraceFormatters, HexStrShortensOver200Bytes) {
  std::string bytes;
  // Multiplying by 7 makes nearby bytes differ, so a piece cut at the wrong place does not compare
  // equal by chance.
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 7);
  EXPECT_EQ(std::string(toHexStr(bytes.data(), 200)), hexOf(bytes.substr(0, 200)));
  // Over the limit, the first 184 and the last 16 bytes remain with three dots between them. At
  // 201 bytes just the byte at index 184 is left out, yet the text is the fixed 368 + 3 + 32
  // characters long, as it is for 300.
  EXPECT_EQ(std::string(toHexStr(bytes.data(), 201)),
            hexOf(bytes.substr(0, 184)) + "..." + hexOf(bytes.substr(201 - 16, 16)));
  EXPECT_EQ(std::strlen(toHexStr(bytes.data(), 300)), 368u + 3u + 32u);
  EXPECT_STREQ(toHexStr(nullptr, 5), "*");
  EXPECT_STREQ(toHexStr(bytes.data(), 0), "*");
}

TEST_F(TraceTest, EightThreadsThroughOneObjectGiveOnlyWholeLines) {
  activate();
  PiSvTrcData shared("Shared", 0);
  constexpr int kThreads = 8;
  constexpr int kPerThread = 10000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while the threads run.
    threads.emplace_back([&shared, t] {
      for (int i = 0; i < kPerThread; ++i) {
        // Several appends per record, so a record is open across calls.
        shared << "thread " << t << " record " << i << " payload " << toHexStr(&i, sizeof i) << std::endl;
      }
    });
  }
  for (std::thread& th : threads) th.join();
  std::vector<std::string> lines = recordLines();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kPerThread));
  std::map<int, int> nextPerThread;
  for (const std::string& line : lines) {
    Record r;
    ASSERT_TRUE(parseRecord(line, r)) << line;
    std::istringstream body(r.text);
    std::string w1, w2, w3, hex, rest;
    int t = -1, i = -1;
    body >> w1 >> t >> w2 >> i >> w3 >> hex;
    // Reaching the end of the text right after the hex word means that nothing from another thread
    // was added behind it.
    ASSERT_TRUE(w1 == "thread" && w2 == "record" && w3 == "payload" && body.eof()) << line;
    // Building the text again from the parsed parts also catches changed spacing or digits that
    // the stream would skip over.
    ASSERT_EQ(r.text, "thread " + std::to_string(t) + " record " + std::to_string(i) + " payload " + hex) << line;
    // A missing key starts at 0, so each thread's records must appear as 0, 1, 2 and so on,
    // however the threads are interleaved.
    EXPECT_EQ(i, nextPerThread[t]++) << "records of one thread keep their order";
    EXPECT_EQ(hex, std::string(toHexStr(&i, sizeof i)));
  }
}

TEST_F(TraceTest, ScopedRecordReleasesObjectWhenBuildingThrows) {
  activate();
  PiSvTrcData shared("Shared", 0);
  try {
    // The first append takes hold of the object and no std::endl follows. The destructor, run as
    // the exception leaves the block, has to drop the text and let go.
    PiSvTrcData::ScopedRecord record(shared);
    record << "half " << 1;
    throw std::runtime_error("formatting failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(shared.dataBuffer(), "") << "the half-built text is dropped";

  // Another thread can write through the object at once; it would block
  // for ever if a hold had been left behind.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  // Detached, because a join would hang the test if the object were still held. The thread shares
  // ownership of the promise, so setting it stays valid even after the test has stopped waiting.
  std::thread([&shared, done] {
    shared << "from other thread" << std::endl;
    done->set_value();
  }).detach();
  ASSERT_EQ(finished.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  std::vector<std::string> lines = recordLines();
  ASSERT_EQ(lines.size(), 1u);
  Record r;
  ASSERT_TRUE(parseRecord(lines[0], r));
  EXPECT_EQ(r.text, "from other thread");
}

TEST_F(TraceTest, AbandonFromThreadThatHoldsNothingLeavesHolderAlone) {
  activate();
  PiSvTrcData shared("Shared", 0);
  std::promise<void> appended, abandoned;
  // The two promises fix the order: the record is open before the other thread calls
  // abandonRecord, and it is finished only after that call.
  std::thread holder([&] {
    shared << "start ";
    appended.set_value();
    abandoned.get_future().wait();
    shared << "end" << std::endl;
  });
  appended.get_future().wait();
  shared.abandonRecord();  // this thread holds nothing
  abandoned.set_value();
  holder.join();
  Record r;
  ASSERT_TRUE(parseRecord(recordLines().at(0), r));
  EXPECT_EQ(r.text, "start end");
}

class CommDumpTest : public TraceTest {
 protected:
  // Writes one dump and returns its lines as hex, with the text of the leading record in first.
  // The whole file is read back, so a test can call this once per activation; a second dump would
  // be mixed with the earlier one.
  std::vector<std::string> dumpBodies(const std::string& bytes, bool isSSL, std::string& first) {
    PiSvTrcData trace("Communication", 0);
    trace.coWriteCommData("send", bytes.data(), static_cast<unsigned long>(bytes.size()), isSSL);
    std::vector<std::string> lines = recordLines();
    std::vector<std::string> bodies;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      Record r;
      EXPECT_TRUE(parseRecord(lines[i], r)) << lines[i];
      if (i == 0) {
        first = r.text;
      } else {
        bodies.push_back(hexOf(r.text));
      }
    }
    return bodies;
  }
  static std::vector<std::string> expected(const std::string& bytes, const std::string& which) {
    // The expected lines come from a separate script, which gets the data as hex and a choice of
    // lines: all, or a list of line numbers.
    return splitLines(tqztest::runPython("tests/unit/base/oracles/comm_dump.py", {hexOf(bytes), which}));
  }
};

TEST_F(CommDumpTest, EbcdicColumnMatchesCodePage37) {
  activate();
  std::string bytes;
  // Every byte value occurs once, so the whole code page table is compared. With the five bytes
  // added below, the 261 bytes make sixteen full lines of 16 and a short one.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  bytes += "\xc8\x85\x93\x93\x96";  // "Hello" in EBCDIC: a short last line
  std::string first;
  std::vector<std::string> bodies = dumpBodies(bytes, false, first);
  EXPECT_EQ(first, "send:261 ");
  EXPECT_EQ(bodies, expected(bytes, "all"));
}

TEST_F(CommDumpTest, FormatShortensLongDumpKeepingLineNumbers) {
  QueueSettings settings;
  settings.Format = 1;
  activate(settings);
  std::string bytes(161, 'A');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0x40 + i % 64);
  std::string first;
  std::vector<std::string> bodies = dumpBodies(bytes, false, first);
  EXPECT_EQ(bodies, expected(bytes, "1,2,3,4,5,7,8,9,10,11"));
}

TEST_F(CommDumpTest, ShortDumpOrFormatOffShowsEveryLine) {
  QueueSettings settings;
  settings.Format = 1;
  activate(settings);
  std::string first;
  // Exactly ten full lines, the longest dump that Format still shows whole.
  EXPECT_EQ(dumpBodies(std::string(160, '\x81'), false, first).size(), 10u);
}

TEST_F(CommDumpTest, TlsDataWithShowSslOffWritesOnlyFirstRecord) {
  activate();
  std::string first;
  // The data itself must not reach the file while ShowSSL is off; only the direction and the
  // length of 6 are recorded.
  EXPECT_TRUE(dumpBodies("secret", true, first).empty());
  EXPECT_EQ(first, "<SSL>send:6 ");
}

TEST_F(CommDumpTest, TlsDataWithShowSslOnIsDumped) {
  QueueSettings settings;
  settings.ShowSSL = 1;
  activate(settings);
  std::string first;
  EXPECT_EQ(dumpBodies("secret", true, first), expected("secret", "all"));
}

TEST_F(TraceTest, FunctionEntryAndExitRecords) {
  activate();
  PiSvTrcData trace("Comm-API", 0);
  {
    int rc = 0;
    // The scope keeps the address of rc and reads it when it is destroyed, so the exit record
    // shows -8405 and not the 0 from entry. The variable has to be declared before the scope so
    // that it still exists then.
    PiSvDTrace scope(trace, PiSvDTrace::Int, &rc, "tqzCO_Connect");
    rc = -8405;
  }
  {
    void* result = nullptr;
    PiSvDTrace scope(trace, PiSvDTrace::Pointer, &result, "make", "SysObj");
  }
  {
    bool ok = true;
    PiSvDTrace scope(trace, PiSvDTrace::Bool, &ok, "check");
  }
  {
    unsigned long n = 7;
    int object = 0;
    // With an object and no class name, the object's address stands in front of the function name.
    PiSvDTrace scope(trace, PiSvDTrace::ULong, &n, "count", nullptr, &object);
  }
  std::vector<std::string> texts;
  for (const std::string& line : recordLines()) {
    Record r;
    ASSERT_TRUE(parseRecord(line, r)) << line;
    texts.push_back(r.text);
  }
  // Four scopes, each with one entry and one exit record, in that order.
  ASSERT_EQ(texts.size(), 8u);
  EXPECT_EQ(texts[0], "tqzCO_Connect Entry");
  EXPECT_EQ(texts[1], "tqzCO_Connect Exit rc=-8405");
  EXPECT_EQ(texts[2], "SysObj: make Entry");
  EXPECT_EQ(texts[3], "SysObj: make Exit ptr=NULL");
  EXPECT_EQ(texts[5], "check Exit rc=true ");
  EXPECT_EQ(texts[6].substr(0, 2), "0x");
  // The address differs from run to run, so the entry is compared from the colon on, and the exit
  // must then repeat the same address.
  EXPECT_EQ(texts[6].substr(texts[6].find(':')), ": count Entry") << texts[6];
  EXPECT_EQ(texts[7], texts[6].substr(0, texts[6].find(':')) + ": count Exit rc=7");
}

}  // namespace
