// Return codes for callers: the public fold of internal codes, and the
// message each code takes with its inserts. The expected texts are built from
// the message source file itself, so a code that picks the wrong message or
// fills the wrong insert shows as a different text.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "capi/tqzco_rcmsg.hpp"
#include "nls/PiNlStrFile.hpp"
#include "platform/return_codes.hpp"
#include "support/message_files.hpp"
#include "support/test_support.hpp"
#include "tqzco.h"

namespace {

// The message texts as the source file has them.
std::map<unsigned int, std::string> sourceTexts() {
  std::map<unsigned int, std::string> texts;
  std::ifstream in(std::string(TQZ_TEST_SOURCE_DIR) + "/core/messages/mri2924/tqzcomsg.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto tab = line.find('\t');
    texts[static_cast<unsigned int>(std::stoul(line.substr(0, tab)))] = line.substr(tab + 1);
  }
  return texts;
}

// Message id with inserts 1..4 filled in by plain text replacement.
std::string expected(unsigned int id, const std::vector<std::string>& inserts) {
  static const auto texts = sourceTexts();
  auto at = texts.find(id);
  if (at == texts.end()) return "<no message " + std::to_string(id) + ">";
  std::string text = at->second;
  for (std::size_t k = inserts.size(); k-- > 0;) {
    const std::string mark = "%" + std::to_string(k + 1);
    for (const std::string& form : {mark + "!d!", mark + "!i!", mark}) {
      for (auto pos = text.find(form); pos != std::string::npos; pos = text.find(form, pos + inserts[k].size()))
        text.replace(pos, form.size(), inserts[k]);
    }
  }
  for (int k = 1; k <= 8; ++k) {
    const std::string mark = "%" + std::to_string(k);
    for (const std::string& form : {mark + "!d!", mark}) {
      for (auto pos = text.find(form); pos != std::string::npos; pos = text.find(form)) text.replace(pos, form.size(), "");
    }
  }
  return text;
}

std::string narrow(unsigned int code, const char* system = "SYSA", const char* user = "USERX") {
  char buffer[1024];
  unsigned long length = sizeof buffer;
  EXPECT_EQ(tqzCO_RcToMsg2(system, user, code, buffer, &length), 0u) << code;
  return buffer;
}

std::wstring wide(unsigned int code, const wchar_t* system = L"SYSA", const wchar_t* user = L"USERX") {
  wchar_t buffer[1024];
  unsigned long length = 1024;
  EXPECT_EQ(tqzCO_RcToMsg2W(system, user, code, buffer, &length), 0u) << code;
  return buffer;
}

std::wstring widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

bool endsWith(const std::wstring& text, const std::wstring& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class ReturnCodeText : public ::testing::Test {
 protected:
  void SetUp() override { tqztest::installMessageFiles(); }
};

TEST(ReturnCodeMap, FoldsInternalCodesIntoThePublicOnes) {
  const struct {
    unsigned int in, out;
  } cases[] = {{0, 0},         {87, 87},       {7999, 7999},   {8000, 4004},   {8006, 4019},  {8013, 4000},
               {8014, 4012},   {8019, 4015},   {8026, 4015},   {8299, 4004},   {8300, 4019},  {8406, 4015},
               {8407, 4015},   {8409, 4019},   {10054, 4019},  {10060, 4012},  {10061, 4015}, {10064, 4012},
               {10065, 4012},  {10091, 4022},  {10092, 4022},  {11001, 4012},  {11002, 4012}, {11003, 4019},
               {19999, 4019},  {20000, 20000}, {25000, 25000}, {25999, 25999}, {26000, 4019}, {0xFFFFFFFFu, 4019}};
  for (const auto& c : cases) EXPECT_EQ(tqzCO_eXpressRCmap(c.in), c.out) << c.in;
}

TEST_F(ReturnCodeText, EachCodeTakesItsMessageAndInserts) {
  const struct {
    unsigned int code;
    unsigned int message;
    std::vector<std::string> inserts;
  } cases[] = {
      {6, 6, {}},
      {110, 4018, {}},
      {65, 5, {}},
      {112, 8, {}},
      {253, 53, {}},
      {4010, 4010, {}},
      {4012, 4012, {"SYSA"}},
      {4024, 4024, {"", "", "4024"}},
      {4026, 4026, {"", "4026"}},
      {4022, 1002, {"TCP/IP", "4022"}},
      {8001, 1400, {"USERX", "SYSA"}},
      {8003, 1402, {"USERX", "SYSA"}},
      {8007, 1423, {"8007"}},  // the user ID starts with no digit: the code
      {8011, 1403, {"USERX", "SYSA"}},
      {8013, 4000, {}},
      {8014, 1418, {"SYSA"}},
      {8018, 1427, {}},
      {8051, 1470, {}},
      {8052, 1471, {"SYSA"}},
      {8058, 1477, {"SYSA", "8058"}},
      {8072, 1492, {"SYSA"}},
      {8257, 1405, {}},
      {8264, 1412, {}},
      {8268, 1415, {}},
      {8274, 1436, {}},
      {8500, 1700, {expected(1740, {})}},
      {10061, 1154, {}},
      {8415, 1168, {"SYSA"}},
      {10091, 1019, {"TCP/IP"}},
      {11003, 1004, {}},
      {11004, 1011, {}},
      {10048, 1003, {std::strerror(EADDRINUSE), "10048", "SYSA", ", "}},
      {12345, 1003, {expected(1136, {}), "12345", "SYSA", ", "}},
      {22000, 1134, {expected(1136, {}), "22000", "SYSA", ", "}},
      {25099, 1134, {expected(1142, {}), "25099", "SYSA", ", "}},
      {25414, 1155, {}},
      // The default: the code as insert 1.
      {8265, 999, {"8265"}},
      {8999, 999, {"8999"}},
      {300, 999, {"300"}},
      {26000, 999, {"26000"}},
  };
  for (const auto& c : cases) EXPECT_EQ(narrow(c.code), expected(c.message, c.inserts)) << c.code;
}

// A socket or TLS code without a message of its own takes the socket layer's
// failure message (1003, TLS 1134): the code in words, or that it is
// unknown, in the slot of the call's name (the C library's words for the
// error the socket code stands for), the code as a number, the system name,
// and the separator only before a system name, so no text ends in a comma.
TEST_F(ReturnCodeText, ASocketOrTlsCodeWithoutAMessageOfItsOwnTakesTheLayersMessageWithItsWords) {
  const struct {
    unsigned int code;
    const char* system;
    unsigned int message;
    std::string words;
  } cases[] = {
      {10048, "SYSA", 1003, std::strerror(EADDRINUSE)},
      {10048, "", 1003, std::strerror(EADDRINUSE)},
      {10013, "SYSA", 1003, std::strerror(EACCES)},
      {12345, "SYSA", 1003, expected(1136, {})},
      {12345, "", 1003, expected(1136, {})},
      {19999, "", 1003, expected(1136, {})},
      {22000, "SYSB", 1134, expected(1136, {})},
      {25099, "", 1134, expected(1142, {})},
      {25021, "SYSB", 1134, expected(1141, {})},
  };
  for (const auto& c : cases) {
    for (bool wideForm : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.code << " '" << c.system << "'" << (wideForm ? " wide" : " narrow"));
      const std::wstring system = widen(c.system);
      tqz::capi::Insert slots[tqz::capi::kInsertSlots];
      EXPECT_EQ(tqz::capi::chooseMessage(c.code, system, L"USERX", wideForm, slots), c.message);
      EXPECT_FALSE(slots[0].isNumber);
      EXPECT_EQ(slots[0].text, widen(c.words));
      EXPECT_TRUE(slots[1].isNumber);
      EXPECT_EQ(slots[1].number, c.code);
      EXPECT_FALSE(slots[2].isNumber);
      EXPECT_EQ(slots[2].text, system);
      EXPECT_FALSE(slots[3].isNumber);
      EXPECT_EQ(slots[3].text, system.empty() ? L"" : L", ");
      for (int k = 4; k < tqz::capi::kInsertSlots; ++k) EXPECT_TRUE(!slots[k].isNumber && slots[k].text.empty()) << k;
    }
    // The whole text through both exported forms.
    const std::string text =
        expected(c.message, {c.words, std::to_string(c.code), c.system, c.system[0] != '\0' ? ", " : ""});
    const struct {
      const char* form;
      std::wstring got;
    } forms[] = {{"narrow", widen(narrow(c.code, c.system))}, {"wide", wide(c.code, widen(c.system).c_str())}};
    for (const auto& f : forms) {
      EXPECT_EQ(f.got, widen(text)) << c.code << ' ' << f.form;
      // Nothing trails the last insert: the system name after its
      // separator, or the code when no system name follows it.
      const std::string tail = c.system[0] != '\0' ? std::string(", ") + c.system : " " + std::to_string(c.code);
      EXPECT_TRUE(endsWith(f.got, widen(tail)))
          << c.code << ' ' << f.form << " \"" << std::string(f.got.begin(), f.got.end()) << '"';
    }
  }
}

// Through a system handle: the names come from the object, or are empty
// when the handle names nothing (a program that lost its object).
TEST_F(ReturnCodeText, ASocketCodeThroughAHandleTakesTheObjectsSystemName) {
  unsigned long system = 0;
  ASSERT_EQ(tqzCO_CreateSystem("SYSC", &system), 0u);
  const std::string words = std::strerror(EADDRINUSE);
  char buffer[256];
  unsigned long length = sizeof buffer;
  ASSERT_EQ(tqzCO_RcToMsg(system, 10048, buffer, &length), 0u);
  EXPECT_EQ(std::string(buffer), expected(1003, {words, "10048", "SYSC", ", "}));
  wchar_t wbuffer[256];
  length = 256;
  ASSERT_EQ(tqzCO_RcToMsgW(system, 10048, wbuffer, &length), 0u);
  EXPECT_EQ(std::wstring(wbuffer), widen(expected(1003, {words, "10048", "SYSC", ", "})));
  EXPECT_EQ(tqzCO_DeleteSystem(system), 0u);

  // Without a system name the text ends in the code.
  const std::string nameless = expected(1003, {expected(1136, {}), "12345", "", ""});
  length = sizeof buffer;
  ASSERT_EQ(tqzCO_RcToMsg(123456, 12345, buffer, &length), 0u);
  EXPECT_EQ(std::string(buffer), nameless);
  EXPECT_TRUE(endsWith(widen(buffer), L" 12345")) << '"' << buffer << '"';
  length = 256;
  ASSERT_EQ(tqzCO_RcToMsgW(123456, 12345, wbuffer, &length), 0u);
  EXPECT_EQ(std::wstring(wbuffer), widen(nameless));
  EXPECT_TRUE(endsWith(wbuffer, L" 12345"));
}

TEST_F(ReturnCodeText, DigitRuleAndTheTwoFormsDiffer) {
  EXPECT_EQ(narrow(8026, "S", "1ABC"), expected(1424, {"1ABC"}));
  EXPECT_EQ(narrow(8026, "S", "ABC"), expected(1424, {"8026"}));
  // The wide form names the socket layer differently ...
  EXPECT_EQ(wide(4022), widen(expected(1002, {"WinSock", "4022"})));
  EXPECT_EQ(wide(8058, L"SYSA", L"9Z"), widen(expected(1477, {"SYSA", "9Z"})));
  // ... and has no top-bit rule.
  const unsigned int topBit = 0x80000000u | 1111u;
  EXPECT_EQ(narrow(topBit), expected(1111, {}));
  EXPECT_EQ(wide(topBit), widen(expected(999, {std::to_string(static_cast<int>(topBit))})));
}

TEST_F(ReturnCodeText, BufferRulesOfBothForms) {
  const std::string text = narrow(8051);
  const unsigned long needed = text.size() + 1;
  char buffer[512];
  // Code 0: no text, the buffer holds only the terminator.
  buffer[0] = 'x';
  unsigned long length = sizeof buffer;
  EXPECT_EQ(tqzCO_RcToMsg2("S", "U", 0, buffer, &length), 0u);
  EXPECT_EQ(buffer[0], '\0');
  // No length: nothing copied, 0.
  buffer[0] = 'x';
  EXPECT_EQ(tqzCO_RcToMsg2("S", "U", 8051, buffer, nullptr), 0u);
  EXPECT_EQ(buffer[0], 'x');
  // Exact fit.
  length = needed;
  EXPECT_EQ(tqzCO_RcToMsg2("S", "U", 8051, buffer, &length), 0u);
  EXPECT_EQ(length, needed);
  EXPECT_EQ(std::string(buffer), text);
  // One short: 111, the needed length, only the terminator.
  length = needed - 1;
  EXPECT_EQ(tqzCO_RcToMsg2("S", "U", 8051, buffer, &length), tqz::rc::kBufferOverflow);
  EXPECT_EQ(length, needed);
  EXPECT_EQ(buffer[0], '\0');
  // A null buffer with a length asks for the size.
  length = 0;
  EXPECT_EQ(tqzCO_RcToMsg2(nullptr, nullptr, 8051, nullptr, &length), tqz::rc::kBufferOverflow);
  EXPECT_EQ(length, needed);

  // The wide form counts characters.
  wchar_t wbuffer[512];
  unsigned long wlength = needed;
  EXPECT_EQ(tqzCO_RcToMsg2W(L"S", L"U", 8051, wbuffer, &wlength), 0u);
  EXPECT_EQ(std::wstring(wbuffer), widen(text));
  wlength = needed - 1;
  EXPECT_EQ(tqzCO_RcToMsg2W(L"S", L"U", 8051, wbuffer, &wlength), tqz::rc::kBufferOverflow);
  EXPECT_EQ(wlength, needed);
  EXPECT_EQ(wbuffer[0], L'\0');
}

TEST_F(ReturnCodeText, AHandleThatNamesNothingFormatsWithEmptyNames) {
  char buffer[256];
  unsigned long length = sizeof buffer;
  EXPECT_EQ(tqzCO_RcToMsg(123456, 8001, buffer, &length), 0u);
  EXPECT_EQ(std::string(buffer), expected(1400, {"", ""}));
  wchar_t wbuffer[256];
  length = 256;
  EXPECT_EQ(tqzCO_RcToMsgW(0, 4012, wbuffer, &length), 0u);
  EXPECT_EQ(std::wstring(wbuffer), widen(expected(4012, {""})));
}

// Without the core message file each text is the reader's stand-in, once,
// naming the message it stands for, inserts and all (8500 takes a second
// message as its insert).
TEST_F(ReturnCodeText, WithoutTheMessageFileEachTextIsOneStandInWithItsNumber) {
  tqztest::removeMessageFile(CO_MsgFile);
  const struct {
    unsigned int code;
    const char* text;
  } cases[] = {{8002, "TQZNL0202 - tqzcomsg.dll(1401)"},
               {8500, "TQZNL0202 - tqzcomsg.dll(1700)"},
               {10013, "TQZNL0202 - tqzcomsg.dll(1003)"},
               {8999, "TQZNL0202 - tqzcomsg.dll(999)"}};
  for (const auto& c : cases) {
    EXPECT_EQ(narrow(c.code), c.text) << c.code;
    EXPECT_EQ(wide(c.code), widen(c.text)) << c.code;
  }
}

// An insert form that disagrees with what its slot holds prints the slot's
// value: a number is never read as a pointer to text.
TEST(InsertSlots, AFormThatDisagreesWithItsSlotPrintsTheValue) {
  tqz::capi::Insert slots[tqz::capi::kInsertSlots];
  slots[0] = {true, L"", 4242};
  slots[1] = {false, L"text", 0};
  EXPECT_EQ(tqz::capi::formatInserts(L"a %1 b %2!d! c %3 d %9 e %", slots), L"a 4242 b text c  d %9 e %");
  EXPECT_EQ(tqz::capi::formatInserts(L"%1!d!%2", slots), L"4242text");
}

}  // namespace
