// The small exported helpers of the C interface's frame: the text hash, the
// administration error report and the first step of a call with an error
// handle.
#include <gtest/gtest.h>

#include "base/service/PiSvLogMessage.hpp"
#include "capi/tqzco_frame.hpp"
#include "support/message_files.hpp"
#include "tqzsv.h"

namespace {

// The hash worked out by hand: each byte after the hash moved six bits left,
// XOR its own top six bits.
TEST(FrameHelpers, HashOfTexts) {
  EXPECT_EQ(hashIt(PiNlString("")), 0u);
  EXPECT_EQ(hashIt(PiNlString("A")), 65u);
  // 65 << 6 is 4160 (0x1040); XOR 66 (0x42) is 0x1002. (4226 would be the
  // sum, not the XOR the hash is made of.)
  EXPECT_EQ(hashIt(PiNlString("AB")), 4098u);
  // Longer texts shift bits out of the 32: the same steps written out here.
  std::uint32_t expected = 0;
  for (char c : std::string("SYSTEM-NAME-42")) {
    expected = (expected << 6) ^ (expected & 0xFC000000u) ^ static_cast<unsigned char>(c);
  }
  EXPECT_EQ(hashIt(PiNlString("SYSTEM-NAME-42")), expected);
}

TEST(FrameHelpers, AdministrationErrorsAndTheFirstStepOfACall) {
  tqztest::installMessageFiles();
  unsigned long handle = 0;
  ASSERT_EQ(tqzSV_CreateErrHandle(&handle), 0u);
  PiSvMessage* message = nullptr;
  EXPECT_EQ(PiSV_Init_Message(handle, &message), 0u);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(adReport_Simple_Error(8, message), 8u);
  EXPECT_EQ(adReport_Simple_Error(5, message), 5u);
  unsigned long count = 0;
  ASSERT_EQ(tqzSV_GetErrCount(handle, &count), 0u);
  ASSERT_EQ(count, 2u);
  unsigned long cls = 0;
  ASSERT_EQ(tqzSV_GetErrClassIndexed(handle, 1, &cls), 0u);
  EXPECT_EQ(cls, 2u);
  char text[256];
  ASSERT_EQ(tqzSV_GetErrTextIndexed(handle, 1, text, sizeof text, nullptr), 0u);
  EXPECT_NE(std::string(text).find("TQZ0008"), std::string::npos) << text;
  ASSERT_EQ(tqzSV_GetErrTextIndexed(handle, 2, text, sizeof text, nullptr), 0u);
  EXPECT_NE(std::string(text).find("TQZ0111"), std::string::npos) << text;
  // The next call's first step empties the handle; an unknown handle gives
  // no message and leaves the pointer alone.
  EXPECT_EQ(PiSV_Init_Message(handle, &message), 0u);
  ASSERT_EQ(tqzSV_GetErrCount(handle, &count), 0u);
  EXPECT_EQ(count, 0u);
  PiSvMessage* none = nullptr;
  EXPECT_EQ(PiSV_Init_Message(987654, &none), 0u);
  EXPECT_EQ(none, nullptr);
  tqzSV_DeleteErrHandle(handle);
}

}  // namespace
