// A system object whose password changes after it connected signs on with
// the new password: the level-4 key it kept from the old one must not stand
// in for it. An object that never validates its credentials (validate mode
// 101, as a connection verification's copy) takes a new password at any time,
// and each of its connections signs on at the start-server exchange.
#include "platform/return_codes.hpp"
#include "system_test_util.hpp"

namespace systest {
namespace {

constexpr unsigned long kValidateNever = 101;

class PasswordChangeSignon : public SystemTest {};

TEST_F(PasswordChangeSignon, ANewPasswordIsWhatTheNextConnectSignsOnWith) {
  hostSecurity(4);
  SystemPtr system = makeSystem();
  ASSERT_TRUE(system);
  ASSERT_EQ(system->setValidateMode(kValidateNever), 0u);
  ASSERT_EQ(system->connect(kDatabase, nullptr), 0u);
  ASSERT_EQ(system->disconnect(kDatabase, 0), 0u);

  // A wrong password: refused by the host, whatever was kept from the last.
  ASSERT_EQ(system->setPassword("Wrong999"), 0u);
  EXPECT_EQ(system->connect(kDatabase, nullptr), tqz::rc::kSignonPasswordIncorrect);
  // The right one again: accepted.
  ASSERT_EQ(system->setPassword(kPassword), 0u);
  EXPECT_EQ(system->connect(kDatabase, nullptr), 0u);
  EXPECT_EQ(system->disconnect(kDatabase, 0), 0u);

  // The same while another service stays connected with the old password.
  ASSERT_EQ(system->connect(kDataQueue, nullptr), 0u);
  ASSERT_EQ(system->setPassword("Wrong999"), 0u);
  EXPECT_EQ(system->connect(kDatabase, nullptr), tqz::rc::kSignonPasswordIncorrect);
  EXPECT_EQ(system->disconnect(kDataQueue, 0), 0u);

  // What the host saw (each logged before its answer): the substitutes of
  // the wrong password did not match.
  const auto starts = host.events("start_server");
  ASSERT_EQ(starts.size(), 5u);
  const char* accepted[] = {"true", "false", "true", "true", "false"};
  for (std::size_t i = 0; i < starts.size(); ++i) EXPECT_EQ(tqztest::HostSim::text(starts[i], "ok"), accepted[i]) << i;
}

}  // namespace
}  // namespace systest
