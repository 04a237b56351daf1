// Details of the sign-on server protocol: the reply walks on given bytes,
// the return codes as message text, host message items, and what the
// requests carry for the host's version, leading digits and "*CURRENT".
#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

#include "base/settings/signon_cache_store.hpp"
#include "platform/return_codes.hpp"
#include "signon/PiSySocket.hpp"
#include "signon/signon_replies.hpp"
#include "system_test_util.hpp"

namespace systest {
namespace {

using tqz::signon::SignonReply;
using tqz::signon::SignonReplyKind;
using tqztest::HostSim;

// Replies are built byte by byte and given to the reply parser and to PiSySocket's message parser;
// the last tests run real exchanges and read from the host's log what the requests carried. item
// and reply write big-endian lengths that count their own headers, so a well-formed reply passes
// the length checks and a bad one is made by cutting it, extending it or writing an item by hand.
// walk joins parsing and the judgement of the host's return codes into one result.
std::string item(unsigned cp, const std::string& body) {
  // Four bytes of length and two of code point are counted in: a 4-byte CCSID gives an item of
  // length 10.
  const std::size_t ll = body.size() + 6;
  std::string out = {char(ll >> 24), char(ll >> 16), char(ll >> 8), char(ll), char(cp >> 8), char(cp)};
  return out + body;
}

std::string reply(const std::string& items, int primary = 0, int secondary = 0) {
  // 24 is the 20-byte header plus the two 2-byte return codes, so a reply with one 10-byte item is
  // 34 long.
  const std::size_t total = 24 + items.size();
  std::string out = {char(total >> 24), char(total >> 16), char(total >> 8), char(total), 0, 0, char(0xE0), 9};
  out += std::string(8, '\0');
  out += {0, 4, char(0xF0), 4, char(primary >> 8), char(primary), char(secondary >> 8), char(secondary)};
  return out + items;
}

const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

unsigned int walk(const std::string& r, SignonReply& out, const unsigned char* des = nullptr) {
  // A parse error is returned as it is. The host's own return codes are looked at only after the
  // items have been walked without one.
  unsigned int rc = tqz::signon::parseSignonReply(SignonReplyKind::GetSignon, bytes(r), r.size(), des, nullptr, out);
  return rc != 0 ? rc : tqz::signon::signonReplyResult(out, tqz::signon::mapHostRC(out.primary, out.secondary, false));
}

TEST(SignonReplies, AMatchingVerifyTokenGoesOnADifferingOneStopsUnlessTheHostRefused) {
  const unsigned char token[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The length 4 is given because the literal starts with zero bytes, which would otherwise end
  // the string. 0x0111 is 273.
  const std::string ccsid = item(0x1114, std::string("\0\0\x01\x11", 4));
  SignonReply r;
  EXPECT_EQ(walk(reply(item(0x110B, std::string(reinterpret_cast<const char*>(token), 8)) + ccsid), r, token), 0u);
  EXPECT_TRUE(r.hasCCSID);
  EXPECT_EQ(r.ccsid, 273u);
  EXPECT_EQ(walk(reply(item(0x110B, std::string(8, 'x')) + ccsid), r, token), tqz::rc::kSignonVerifyMismatch);
  // The CCSID item stands after the token, so a mismatch stops the walk before it. r still held a
  // CCSID from the first walk, so this also shows that a parse clears its output.
  EXPECT_FALSE(r.hasCCSID);
  // Host codes 3 and 11 mean a wrong password. A refusal comes before the token check, so the
  // caller learns the real reason.
  EXPECT_EQ(walk(reply(item(0x110B, std::string(8, 'x')) + ccsid, 3, 11), r, token),
            tqz::rc::kSignonPasswordIncorrect);
}

TEST(SignonReplies, BadLengthsShortRepliesAndTheEmptyReply) {
  SignonReply r;
  EXPECT_EQ(walk(reply(""), r), 0u);  // 24 bytes, no items: nothing learnt
  EXPECT_FALSE(r.hasCCSID || r.hasUserID || r.hasDate[0]);
  EXPECT_EQ(walk(reply("").substr(0, 23), r), tqz::rc::kSignonMalformedReply);
  EXPECT_EQ(walk(reply(item(0x1109, "\x01")), r), tqz::rc::kSignonMalformedReply);  // fixed length 8
  // An item of length 0 would never move the walk forward, so it must end as malformed.
  std::string zero = reply(std::string("\0\0\0\0\x11\x14", 6));
  EXPECT_EQ(walk(zero, r), tqz::rc::kSignonMalformedReply);
  // The item claims 0x40, that is 64 bytes, where 8 are left.
  std::string past = reply(std::string("\0\0\0\x40\x11\x14\0\0", 8));
  EXPECT_EQ(walk(past, r), tqz::rc::kSignonMalformedReply);
  // The header's length must be what arrived.
  std::string longer = reply("") + "x";
  EXPECT_EQ(walk(longer, r), tqz::rc::kSignonMalformedReply);
  // An unknown code point is skipped.
  EXPECT_EQ(walk(reply(item(0x7777, "abc") + item(0x1109, std::string("\0\x05", 2))), r), 0u);
  EXPECT_EQ(r.failedSignons, 5);
}

TEST(SignonReplies, ReturnCodesAsTextPutAZeroBeforeAOneDigitSecondary) {
  struct Case {
    int primary, secondary;
    const char* text;
  } cases[] = {{0, 0, "000"}, {3, 1, "301"}, {3, 15, "315"}, {6, 9, "609"}};
  for (const Case& c : cases) {
    PiSySocket socket;
    // The text is the primary code followed by two digits of the secondary, so 3 and 1 give "301"
    // and 3 and 15 give "315".
    socket.parseRCs(static_cast<std::uint16_t>(c.primary), static_cast<std::uint16_t>(c.secondary));
    char text[16];
    socket.getRC(text);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(PiNlWString::other(socket.getRCW().c_str()), std::string(c.text));
  }
}

// A host message item: CCSIDs, severity and seven length-prefixed fields.
std::string messageItem(const std::string& text, const std::string& data, int severity, std::uint32_t ccsid = 37) {
  auto field = [](const std::string& f) {
    // Unlike an item's length, a field's length counts its text alone, so an empty field is four
    // zero bytes.
    const std::size_t n = f.size();
    return std::string({char(n >> 24), char(n >> 16), char(n >> 8), char(n)}) + f;
  };
  std::string body = {char(ccsid >> 24), char(ccsid >> 16), char(ccsid >> 8), char(ccsid),
                      char(ccsid >> 24), char(ccsid >> 16), char(ccsid >> 8), char(ccsid),
                      char(severity >> 8), char(severity)};
  // "CPF1234" in code page 37.
  const std::string id = "\xC3\xD7\xC6\xF1\xF2\xF3\xF4";
  body += field(id) + field(id) + field("") + field("") + field(text) + field(data) + field("");
  return item(0x112B, body);
}

TEST(HostMessages, TextOrSubstitutionDataBecomeAMessageWithTheHostsSeverity) {
  tqztest::installMessageFiles();
  PiSvMessage::clearMessageList();
  PiSySocket socket;
  const std::string hello = "\xC8\xC5\xD3\xD3\xD6";  // HELLO
  socket.parseHostMsg(messageItem(hello, "", 40));
  socket.parseHostMsg(messageItem("", hello, 7));
  // A field that claims more bytes than the item has stays empty.
  std::string broken = messageItem(hello, "", 10);
  // The first field begins at 16, after 6 bytes of item header and 10 of CCSIDs and severity. Its
  // lowest length byte is at 19, so the length goes from 7 to 100, more than the item holds.
  broken[16 + 3] = 100;
  socket.parseHostMsg(broken);
  std::vector<PiSvMessage> list;
  // The list is shared by the process, so it is narrowed to the messages of the Security
  // component.
  for (const PiSvMessage& m : PiSvMessage::getMessageList())
    if (std::strcmp(m.getComponentID(), "Security") == 0) list.push_back(m);
  ASSERT_EQ(list.size(), 3u);
  // Before the host CCSID is known the message ID is taken as binary.
  EXPECT_EQ(list[0].getText(), L"??????? - HELLO");
  EXPECT_EQ(list[0].getMessageClass(), 40u);
  EXPECT_EQ(list[1].getText(), L"HELLO");
  EXPECT_EQ(list[1].getMessageClass(), 0u);  // not a host severity
  EXPECT_EQ(list[2].getText().find(L"HELLO"), std::wstring::npos);
}

class SignonRequests : public SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    tqz::config::SignonCacheStore::instance().clear();
  }
};

TEST_F(SignonRequests, FunctionRegistrationFollowsTheHostsVersion) {
  hostSecurity(2);
  struct Case {
    // The pairs sit on either side of each change: nothing is sent up to 0x040200, "01" from
    // 0x040300, and "03" at 0x050200.
    long vrm;
    const char* funcReg;
  } cases[] = {{0x040200, ""}, {0x040300, "01"}, {0x050100, "01"}, {0x050200, "03"}};
  // One object serves all the cases, so the request has to follow the version the host reports in
  // that exchange, not one learnt before.
  SystemPtr system = makeSystem(nullptr, nullptr);
  for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    host.command(R"("cmd": "signon", "vrm": )" + std::to_string(cases[i].vrm));
    ASSERT_EQ(system->verifyUserIDPassword(kUser, kPassword), 0u);
    auto signons = host.waitForEvents("get_signon", i + 1);
    ASSERT_EQ(signons.size(), i + 1);
    EXPECT_EQ(HostSim::text(signons[i], "func_reg"), cases[i].funcReg) << std::hex << cases[i].vrm;
    // 0x34b0 is 13488, the client's CCSID.
    EXPECT_EQ(HostSim::text(signons[i], "client_ccsid"), "000034b0");
  }
}

TEST_F(SignonRequests, ALeadingDigitGetsAQAndCurrentIsTheLoginName) {
  struct passwd* me = getpwuid(geteuid());
  ASSERT_NE(me, nullptr);
  std::string login = me->pw_name;
  // The cast to unsigned char is needed because toupper is undefined for a negative char.
  for (char& c : login) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A host user ID has at most ten characters, so the test needs a login name no longer than that.
  ASSERT_LE(login.size(), 10u);
  host.command(R"("cmd": "security", "level": 0, "users": {"Q12345": "9pass", ")" + login + R"(": "pw"})");
  SystemPtr system = makeSystem(nullptr, nullptr);
  EXPECT_EQ(system->verifyUserIDPassword("12345", "9pass"), 0u);
  EXPECT_EQ(system->verifyUserIDPassword("*current", "pw"), 0u);
  auto checks = host.waitForEvents("signon_credentials", 2);
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_EQ(HostSim::text(checks[0], "user"), "Q12345");
  EXPECT_EQ(HostSim::text(checks[1], "user"), login);
  // Followed by anything it is a user ID like any other.
  EXPECT_EQ(system->verifyUserIDPassword("*currentx", "pw"), tqz::rc::kSignonUserUnknown);
}

}  // namespace
}  // namespace systest
