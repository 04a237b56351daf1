// Error handles and the other service handles: which message an index picks,
// the copy rules of the text, name and substitution-data queries, and the
// codes of handles that name nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/service/PiSvLogMessage.hpp"
#include "base/service/PiSvMessage.hpp"
#include "capi/tqzco_frame.hpp"
#include "capi/tqzsv.hpp"
#include "platform/return_codes.hpp"
#include "tqzsv.h"

namespace {

// An error handle whose snapshot holds the given messages, as a failed call
// leaves it.
class ErrorHandle : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp makes googletest skip the test body, so no test runs with a handle
  // that was not created.
  void SetUp() override { ASSERT_EQ(tqzSV_CreateErrHandle(&handle_), 0u); }
  void TearDown() override { tqzSV_DeleteErrHandle(handle_); }

  // The snapshot is taken from the shared message list, so the messages have to pass through it.
  // Clearing first keeps out leftovers of earlier calls, and clearing afterwards leaves nothing
  // for later ones. A second fill replaces what the handle held before.
  void fill(const std::vector<PiSvMessage>& messages) {
    PiSvMessage::clearMessageList();
    for (const PiSvMessage& m : messages) {
      // The source messages are const, so a copy is what gets inserted.
      PiSvMessage copy(m);
      copy.insert(16);
    }
    tqzSV_errorMessageHandleMgr.hold(handle_)->setSnapshotList();
    PiSvMessage::clearMessageList();
  }
  static PiSvMessage text(const char* t, PiSvMessage::MessageClass c = PiSvMessage::Error) {
    PiSvMessage m("p", "c", c);
    m.setText(t);
    return m;
  }
  // For short texts only: one that does not fit in 128 bytes returns 111 and fails the check.
  std::string textAt(unsigned long index) {
    char buffer[128];
    unsigned long needed = 0;
    EXPECT_EQ(tqzSV_GetErrTextIndexed(handle_, index, buffer, sizeof buffer, &needed), 0u);
    return buffer;
  }

  unsigned long handle_ = 0;
};

TEST_F(ErrorHandle, FreshHandleHoldsNoMessages) {
  // Starts at 9, so the 0 below must have been written by the call. An empty handle is no error
  // for the count, but asking it for a text or class gives kNoMessages.
  unsigned long count = 9;
  EXPECT_EQ(tqzSV_GetErrCount(handle_, &count), 0u);
  EXPECT_EQ(count, 0u);
  char buffer[8];
  EXPECT_EQ(tqzSV_GetErrText(handle_, buffer, sizeof buffer, nullptr), tqz::rc::kNoMessages);
  unsigned long cls = 0;
  EXPECT_EQ(tqzSV_GetErrClass(handle_, &cls), tqz::rc::kNoMessages);
}

TEST_F(ErrorHandle, IndexZeroIsTheFirstAndPastTheCountTheLast) {
  fill({text("first", PiSvMessage::Information), text("second"), text("third", PiSvMessage::Warning)});
  unsigned long count = 0;
  ASSERT_EQ(tqzSV_GetErrCount(handle_, &count), 0u);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(textAt(0), "first");
  EXPECT_EQ(textAt(1), "first");
  EXPECT_EQ(textAt(2), "second");
  EXPECT_EQ(textAt(3), "third");
  // An index past the end is no error; it gives the last message, which is also what the calls
  // without an index return.
  EXPECT_EQ(textAt(99), "third");
  char buffer[32];
  ASSERT_EQ(tqzSV_GetErrText(handle_, buffer, sizeof buffer, nullptr), 0u);
  EXPECT_STREQ(buffer, "third");
  unsigned long cls = 9;
  // Index 0 reads the first message, Information, as class 0. The call without an index reads the
  // last one, Warning, as class 1.
  ASSERT_EQ(tqzSV_GetErrClassIndexed(handle_, 0, &cls), 0u);
  EXPECT_EQ(cls, 0u);
  ASSERT_EQ(tqzSV_GetErrClass(handle_, &cls), 0u);
  EXPECT_EQ(cls, 1u);
  // Clearing empties the handle.
  ASSERT_EQ(tqzSV_ClearErrHandle(handle_), 0u);
  ASSERT_EQ(tqzSV_GetErrCount(handle_, &count), 0u);
  EXPECT_EQ(count, 0u);
}

TEST_F(ErrorHandle, NarrowTextIsCutTerminatedAndNeededCountsTheTerminator) {
  fill({text("0123456789")});
  struct Case {
    unsigned long length;
    unsigned int rc;
    const char* copied;
  } cases[] = {{11, 0, "0123456789"}, {10, 111, "012345678"}, {1, 111, ""}};
  // Ten characters and a terminator need 11 bytes. A length of 10 therefore copies nine characters
  // and the terminator and returns 111, and a length of 1 leaves only the terminator. The needed
  // size is 11 in each case.
  for (const Case& c : cases) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    unsigned long needed = 0;
    EXPECT_EQ(tqzSV_GetErrTextIndexed(handle_, 1, buffer, c.length, &needed), c.rc) << c.length;
    EXPECT_STREQ(buffer, c.copied) << c.length;
    EXPECT_EQ(needed, 11u);
    // Nothing past the given length is touched.
    EXPECT_EQ(buffer[c.length], 'x');
  }
  // With an empty text and a length of 0 not even the terminator fits, so the result is 111 with 1
  // byte needed.
  fill({text("")});
  char none[1];
  unsigned long needed = 0;
  EXPECT_EQ(tqzSV_GetErrTextIndexed(handle_, 1, none, 0, &needed), 111u);
  EXPECT_EQ(needed, 1u);
  EXPECT_EQ(tqzSV_GetErrTextIndexed(handle_, 1, nullptr, 4, &needed), tqz::rc::kNullPointer);
}

TEST_F(ErrorHandle, WideTextTakesBytesOfFourAndLeavesAllAloneWhenShort) {
  fill({text("0123456789")});
  wchar_t buffer[16];
  std::wmemset(buffer, L'x', 16);
  // The 5 is a marker: unlike the narrow form, the wide form does not report the needed size when
  // the buffer is short.
  unsigned long needed = 5;
  // 40 bytes are 10 characters: too small for 10 and the terminator.
  EXPECT_EQ(tqzSV_GetErrTextIndexedW(handle_, 1, buffer, 40, &needed), 111u);
  EXPECT_EQ(needed, 5u);
  EXPECT_EQ(buffer[0], L'x');
  // The length is in bytes: 11 characters of 4 bytes make 44, an exact fit.
  ASSERT_EQ(tqzSV_GetErrTextW(handle_, buffer, 44, &needed), 0u);
  EXPECT_EQ(std::wstring(buffer), L"0123456789");
  EXPECT_EQ(needed, 44u);
  // The W forms test the buffer before the handle.
  EXPECT_EQ(tqzSV_GetErrTextIndexedW(0, 1, nullptr, 40, &needed), tqz::rc::kNullPointer);
  EXPECT_EQ(tqzSV_GetErrTextIndexedW(0, 1, buffer, 40, &needed), tqz::rc::kInvalidHandle);
}

TEST_F(ErrorHandle, NamesAndSubstitutionDataFollowTheirOwnRules) {
  PiSvMessage m = text("with data");
  // The zero in the third byte would end a copy that treats the data as text. All 8 bytes must
  // arrive, so they are compared by length.
  const unsigned char data[8] = {1, 2, 0, 4, 5, 6, 7, 8};
  m.setSubstitutionText(data, sizeof data);
  m.setMessageFileName(L"TQZMSG");
  // The message with data comes first and the plain one last, so index 1 finds the attributes
  // while the calls without an index find none.
  fill({m, text("plain")});
  unsigned char out[8];
  unsigned long needed = 0;
  ASSERT_EQ(tqzSV_GetErrSubstTextIndexed(handle_, 1, out, 8, &needed), 0u);
  EXPECT_EQ(std::memcmp(out, data, 8), 0);
  EXPECT_EQ(needed, 8u);
  std::memset(out, 0xEE, sizeof out);
  // Substitution data is cut without a terminator: 7 of the 8 bytes are copied, the marker after
  // them stays, and the needed size is still 8.
  EXPECT_EQ(tqzSV_GetErrSubstTextIndexed(handle_, 1, out, 7, &needed), 111u);
  EXPECT_EQ(std::memcmp(out, data, 7), 0);
  EXPECT_EQ(out[7], 0xEE);
  EXPECT_EQ(needed, 8u);
  // The last message has no data, no file name and no library.
  EXPECT_EQ(tqzSV_GetErrSubstText(handle_, out, 8, &needed), tqz::rc::kValueNotKnown);
  char name[16];
  EXPECT_EQ(tqzSV_GetErrFileName(handle_, name, sizeof name, &needed), tqz::rc::kValueNotKnown);
  // The first message has a file name but was given no library, so each attribute is reported as
  // unknown on its own.
  EXPECT_EQ(tqzSV_GetErrLibNameIndexed(handle_, 1, name, sizeof name, &needed), tqz::rc::kValueNotKnown);
  ASSERT_EQ(tqzSV_GetErrFileNameIndexed(handle_, 1, name, sizeof name, &needed), 0u);
  EXPECT_STREQ(name, "TQZMSG");
  wchar_t wide[16];
  // As for wide texts, the size is passed in bytes, hence sizeof and not the number of characters.
  ASSERT_EQ(tqzSV_GetErrFileNameIndexedW(handle_, 1, wide, sizeof wide, &needed), 0u);
  EXPECT_EQ(std::wstring(wide), L"TQZMSG");
}

TEST(ServiceHandles, HandlesThatNameNothingGiveSixEverywhere) {
  unsigned long deleted = 0;
  ASSERT_EQ(tqzSV_CreateErrHandle(&deleted), 0u);
  ASSERT_EQ(tqzSV_DeleteErrHandle(deleted), 0u);
  char buffer[8];
  unsigned long n = 0;
  // Three ways to name nothing: the null handle, one already deleted, and a number that was not
  // handed out. No handle is created after the deletion, so the deleted number cannot have come
  // into use again.
  for (unsigned long h : {0ul, deleted, 100000ul}) {
    EXPECT_EQ(tqzSV_DeleteErrHandle(h), 6u) << h;
    EXPECT_EQ(tqzSV_ClearErrHandle(h), 6u) << h;
    EXPECT_EQ(tqzSV_GetErrCount(h, &n), 6u) << h;
    EXPECT_EQ(tqzSV_GetErrText(h, buffer, sizeof buffer, &n), 6u) << h;
    EXPECT_EQ(tqzSV_GetErrClass(h, &n), 6u) << h;
    EXPECT_EQ(tqzSV_DeleteMessageTextHandle(h), 6u) << h;
    EXPECT_EQ(tqzSV_SetMessageClass(h, 1), 6u) << h;
    EXPECT_EQ(tqzSV_SetTraceComponent(h, "x"), 6u) << h;
    EXPECT_EQ(tqzSV_DeleteTraceDataHandle(h), 6u) << h;
  }
  EXPECT_EQ(tqzSV_CreateErrHandle(nullptr), tqz::rc::kNullPointer);
}

TEST(ServiceHandles, MessageAndTraceHandlesKeepTheirSettingsAndLogNothing) {
  unsigned long message = 0, trace = 0;
  ASSERT_EQ(tqzSV_CreateMessageTextHandleW(L"prod", L"Comp", &message), 0u);
  // Created through the wide form but read back as narrow text, so the component name must have
  // been converted.
  EXPECT_STREQ(tqzSV_messageTextHandleMgr.hold(message)->getComponentID(), "Comp");
  EXPECT_EQ(tqzSV_SetMessageClass(message, 2), 0u);
  // Class 3 is refused, and the check after it shows that the class set before, 2, is kept.
  EXPECT_EQ(tqzSV_SetMessageClass(message, 3), tqz::rc::kNotConfigured);
  EXPECT_EQ(tqzSV_messageTextHandleMgr.hold(message)->getMessageClass(), 2u);
  EXPECT_EQ(tqzSV_SetMessageProduct(message, "other"), 0u);
  EXPECT_EQ(tqzSV_LogMessageText(message, "x"), 0u);
  // Logging message text returns 0 even for handle 0, whereas logging trace data returns 6 even
  // for a valid handle.
  EXPECT_EQ(tqzSV_LogMessageText(0, "x"), 0u);
  ASSERT_EQ(tqzSV_CreateTraceDataHandle("prod", "TrcComp", &trace), 0u);
  EXPECT_STREQ(tqzSV_traceDataHandleMgr.hold(trace)->getComponentID(), "TrcComp");
  EXPECT_EQ(tqzSV_LogTraceData(trace, "x", 1), 6u);
  EXPECT_EQ(tqzSV_DeleteMessageTextHandle(message), 0u);
  EXPECT_EQ(tqzSV_DeleteTraceDataHandle(trace), 0u);
  // Starts at 7 to show that an unknown log type still sets the output to 0 besides returning its
  // error.
  unsigned long active = 7;
  EXPECT_EQ(tqzSV_IsLogActive(1, &active), tqz::rc::kLogTypeUnknown);
  EXPECT_EQ(active, 0u);
  EXPECT_EQ(tqzSV_IsLogActive(3, &active), 0u);
  EXPECT_EQ(tqzSV_IsLogActive(2, nullptr), tqz::rc::kNullPointer);
}

// Twenty messages raised in one call: the handle keeps the first sixteen.
TEST(ServiceHandles, TwentyMessagesInOneCallLeaveSixteen) {
  unsigned long handle = 0;
  ASSERT_EQ(tqzSV_CreateErrHandle(&handle), 0u);
  {
    // The frame lives in its own block, so it is finished and destroyed before the handle is read.
    tqz::service::ErrorHandleFrame frame(handle);
    for (int i = 0; i < 20; ++i) logMessage(frame.message(), 4014, nullptr, nullptr, nullptr, nullptr, nullptr);
    frame.finish(tqz::rc::kNullPointer);
  }
  unsigned long count = 0;
  ASSERT_EQ(tqzSV_GetErrCount(handle, &count), 0u);
  EXPECT_EQ(count, 16u);
  tqzSV_DeleteErrHandle(handle);
}

// Threads that create, fill, read and delete error handles at once, while
// another thread deletes handles that a call of their owner is still using:
// the call keeps its message until it returns.
TEST(ServiceHandles, ThreadsCreatingUsingAndDeletingHandlesAtOnce) {
  constexpr int kWorkers = 3;
  std::atomic<bool> stop{false};
  // One slot per worker, where nonzero means the handle may be deleted. Both sides take it with
  // exchange(0), so just one thread gets the number and each handle is deleted once.
  std::atomic<unsigned long> published[kWorkers] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < kWorkers; ++t) {
    // The index is captured by value because the loop changes it while the thread runs. The rest
    // is shared by reference and outlives the threads, which are joined before the test ends.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        unsigned long h = 0;
        // Inside the lambda a failed ASSERT ends only this worker.
        ASSERT_EQ(tqzSV_CreateErrHandle(&h), 0u);
        {
          tqz::service::ErrorHandleFrame frame(h);
          logMessage(frame.message(), 4014, nullptr, nullptr, nullptr, nullptr, nullptr);
          frame.finish(1);
        }
        char buffer[64];
        unsigned long needed = 0;
        // The message list is shared: another thread's call may have emptied
        // it before this one copied it.
        const unsigned int rc = tqzSV_GetErrTextIndexed(h, 0, buffer, sizeof buffer, &needed);
        EXPECT_TRUE(rc == 0 || rc == tqz::rc::kNoMessages) << rc;
        {
          // From here on the other thread may delete the handle.
          tqz::service::ErrorHandleFrame frame(h);
          // Published only once the frame exists, so the frame has the handle's object before the
          // other thread can delete it. Publishing earlier would let the deletion come first.
          published[t] = h;
          logMessage(frame.message(), 4014, nullptr, nullptr, nullptr, nullptr, nullptr);
          // The call must return its own code even if the handle was deleted in the meantime, and
          // the message object must still be readable afterwards.
          EXPECT_EQ(frame.finish(1), 1u);
          EXPECT_LE(frame.message()->getSnapshotList().size(), 16u);
        }
        // A nonzero value means the other thread has not taken the handle, so its owner deletes
        // it. Zero means the deletion is already in the other thread's hands.
        const unsigned long mine = published[t].exchange(0);
        if (mine != 0) {
          EXPECT_EQ(tqzSV_DeleteErrHandle(mine), 0u);
        }
      }
    });
  }
  threads.emplace_back([&] {
    while (!stop) {
      for (auto& slot : published) {
        const unsigned long h = slot.exchange(0);
        if (h != 0) {
          EXPECT_EQ(tqzSV_DeleteErrHandle(h), 0u);
        }
      }
    }
  });
  // The order matters: the deleting thread runs until stop is set, so joining it earlier would
  // hang, and setting stop before the workers finish would end the contention the test is about.
  for (int t = 0; t < kWorkers; ++t) threads[t].join();
  stop = true;
  threads[kWorkers].join();
}

}  // namespace
