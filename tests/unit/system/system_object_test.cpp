// System objects: the registry and its handles, the settings rules, the C
// interface over both, and raw I/O through server handles.
#include <thread>

#include "platform/return_codes.hpp"
#include "system_test_util.hpp"
#include "tqzco.h"

namespace systest {
namespace {

// Exercises system objects through their C++ methods and through the C calls that reach them by
// handle. A typical C test creates a handle, sets user ID and password, connects a service and
// deletes the handle again; one also takes a server handle and moves raw bytes over it. Lifetime
// is the common thread: deleting a handle ends its use at once, while a reference from getObject
// or a server handle keeps the object behind it until released. The host's event log shows what
// really happened on the connection.
class SystemObject : public SystemTest {};

TEST_F(SystemObject, ADeletedHandleNeverReachesALaterObject) {
  unsigned long first = 0;
  ASSERT_EQ(tqzCO_CreateSystem(host.address().c_str(), &first), 0u);
  ASSERT_EQ(tqzCO_DeleteSystem(first), 0u);
  EXPECT_EQ(tqzCO_DeleteSystem(first), tqz::rc::kBadHandle);
  unsigned long second = 0;
  ASSERT_EQ(tqzCO_CreateSystem(host.address().c_str(), &second), 0u);
  // If the value were given out again, a caller still holding the old handle would silently change
  // the new object.
  EXPECT_NE(second, first);
  EXPECT_EQ(tqzCO_SetUserIDEx(first, kUser), tqz::rc::kBadHandle);
  PiCoSystem* object = nullptr;
  EXPECT_EQ(PiCoSystem::getObject(first, &object), tqz::rc::kBadHandle);
  EXPECT_EQ(object, nullptr);
  // The same call that the stale handle was refused works on the new one, so the refusal came from
  // the handle and not from the user ID.
  EXPECT_EQ(tqzCO_SetUserIDEx(second, kUser), 0u);
  EXPECT_EQ(tqzCO_DeleteSystem(second), 0u);
}

TEST_F(SystemObject, DeleteWhileAnotherUserHoldsTheObjectKeepsItAliveButInvalidatesTheHandle) {
  unsigned long handle = 0;
  ASSERT_EQ(tqzCO_CreateSystem(host.address().c_str(), &handle), 0u);
  PiCoSystem* held = nullptr;
  // A successful getObject hands out a reference that has to be given back with releaseObject.
  ASSERT_EQ(PiCoSystem::getObject(handle, &held), 0u);
  EXPECT_EQ(tqzCO_DeleteSystem(handle), 0u);
  EXPECT_EQ(tqzCO_DeleteSystem(handle), tqz::rc::kBadHandle);
  EXPECT_STREQ(held->getSystemName(), host.address().c_str());  // still alive for its holder
  // The handle is already deleted, so the pointer must not be used after this.
  PiCoSystem::releaseObject(held);
}

TEST_F(SystemObject, SettingsFollowTheirRules) {
  SystemPtr system = makeSystem();
  // A timeout that is too large is accepted and cut to 3600, whereas the lookup modes below refuse
  // a value out of range.
  EXPECT_EQ(system->setConnectTimeout(5000), 0u);
  EXPECT_EQ(system->getConnectTimeout(), 3600u);
  EXPECT_EQ(system->setIPAddrLookupMode(6), tqz::rc::kInvalidParameter);
  EXPECT_EQ(system->setPortLookupMode(3), tqz::rc::kInvalidParameter);
  EXPECT_EQ(system->setIPAddr("host.example"), tqz::rc::kInvalidParameter);
  // Mode 1 is accepted but reads back as 2, so a caller can't expect to get the value it set.
  EXPECT_EQ(system->setPromptMode(1), 0u);
  EXPECT_EQ(system->getPromptMode(), 2u);
  EXPECT_EQ(system->setValidateMode(2), tqz::rc::kInvalidParameter);
  unsigned long ccsid = 0;
  // The call reports that the CCSID is unknown and still fills in 500, so the return code alone
  // tells a default from a real value.
  EXPECT_EQ(system->getHostCCSID(&ccsid), tqz::rc::kHostCcsidUnknown);
  EXPECT_EQ(ccsid, 500u);
  EXPECT_EQ(system->signon(), 0u);
  // Deciding to sign on checks nothing: only the host's acceptance of the
  // credentials marks the object signed on.
  EXPECT_FALSE(system->isValidated());
  hostSecurity(2);
  ASSERT_EQ(system->connect(kDatabase, nullptr), 0u);
  EXPECT_TRUE(system->isValidated());
  // Once the host has accepted the credentials the user ID is fixed, while a description, which
  // plays no part in them, can still change.
  EXPECT_EQ(system->setUserID("other"), tqz::rc::kSignedOnAlready);
  EXPECT_EQ(system->setDescriptionW(L"still allowed"), 0u);
}

TEST_F(SystemObject, SystemNamesAreCheckedAndKeptInCapitals) {
  unsigned long handle = 0;
  EXPECT_EQ(tqzCO_CreateSystem("has blank", &handle), tqz::rc::kBadSystemName);
  EXPECT_EQ(tqzCO_CreateSystem(std::string(256, 'a').c_str(), &handle), tqz::rc::kBadSystemName);
  // No name asks for the default system, and none is configured here.
  EXPECT_EQ(tqzCO_CreateSystem(nullptr, &handle), tqz::rc::kBadSystemName);
  EXPECT_EQ(tqzCO_CreateSystem("myhost", nullptr), tqz::rc::kNullPointer);
  ASSERT_EQ(tqzCO_CreateSystem("myhost", &handle), 0u);
  char name[16];
  // The length goes in as the buffer's size and comes back as the size needed: MYHOST takes 6
  // characters and a terminator, so 3 becomes 7. The second call passes that 7 on unchanged and
  // succeeds.
  unsigned long length = 3;
  EXPECT_EQ(tqzCO_GetSystemName(handle, name, &length), tqz::rc::kBufferOverflow);
  EXPECT_EQ(length, 7u);
  EXPECT_EQ(tqzCO_GetSystemName(handle, name, &length), 0u);
  EXPECT_STREQ(name, "MYHOST");
  ASSERT_EQ(tqzCO_SetUserIDEx(handle, "abc"), 0u);
  ASSERT_EQ(tqzCO_SetPassword(handle, "Pw"), 0u);
  char user[TQZCO_USERID_SIZE], password[TQZCO_PASSWORD_SIZE];
  // Before a sign-on the password is not handed out.
  std::memset(password, 'x', sizeof password);
  // The call fails and yet writes both buffers: the user ID in capitals, and an empty password
  // over the x filling.
  ASSERT_EQ(tqzCO_GetUserIDPassword(handle, user, password), tqz::rc::kNotSignedOn);
  EXPECT_STREQ(user, "ABC");
  EXPECT_STREQ(password, "");
  EXPECT_EQ(tqzCO_SetUserIDEx(handle, "elevenchars"), tqz::rc::kBadUserID);
  EXPECT_EQ(tqzCO_DeleteSystem(handle), 0u);
}

TEST_F(SystemObject, ConnectThroughTheCInterfaceFillsTheErrorHandleOnlyOnFailure) {
  hostSecurity(2);
  unsigned long handle = 0;
  ASSERT_EQ(tqzCO_CreateSystem(host.address().c_str(), &handle), 0u);
  ASSERT_EQ(tqzCO_SetUserIDEx(handle, kUser), 0u);
  ASSERT_EQ(tqzCO_SetPassword(handle, "bad"), 0u);
  EXPECT_EQ(tqzCO_Connect(handle, kDatabase, 0), tqz::rc::kSignonPasswordIncorrect);
  // The refused attempt leaves the object open to change, so the same handle connects once the
  // password is right.
  ASSERT_EQ(tqzCO_SetPassword(handle, kPassword), 0u);
  EXPECT_EQ(tqzCO_Connect(handle, kDatabase, 0), 0u);
  // A service number that is not known is refused by connect and disconnect alike, with the system
  // already connected.
  EXPECT_EQ(tqzCO_Connect(handle, 19, 0), tqz::rc::kBadService);
  EXPECT_EQ(tqzCO_Disconnect(handle, 19, 0), tqz::rc::kBadService);
  EXPECT_EQ(tqzCO_Disconnect(handle, TQZCO_SERVICE_ALL, 0), 0u);
  EXPECT_EQ(tqzCO_DeleteSystem(handle), 0u);
}

TEST_F(SystemObject, RawIOThroughAServerHandleAndAReleasedHandleIsRefused) {
  hostSecurity(2);
  unsigned long handle = 0;
  ASSERT_EQ(tqzCO_CreateSystem(host.address().c_str(), &handle), 0u);
  ASSERT_EQ(tqzCO_SetUserIDEx(handle, kUser), 0u);
  ASSERT_EQ(tqzCO_SetPassword(handle, kPassword), 0u);
  // This 0 is a handle value meaning no connection, not a return code for success.
  EXPECT_EQ(tqzCO_GetSrvHandle(handle, kDatabase), 0u);  // not connected yet
  ASSERT_EQ(tqzCO_Connect(handle, kDatabase, 0), 0u);
  const unsigned long server = tqzCO_GetSrvHandle(handle, kDatabase);
  ASSERT_NE(server, 0u);
  // The first four bytes hold the total length, 24, in big-endian order: 20 bytes of header and
  // the 4 letters of the payload.
  const unsigned char request[24] = {0, 0, 0, 24, 0, 0, 0xE0, 0x04, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0x18, 0x07,
                                     'p', 'i', 'n', 'g'};
  EXPECT_EQ(tqzCO_Send(server, request, sizeof request), 0u);
  // Flushing after the send makes sure the request is on its way before the receive waits for its
  // echo.
  EXPECT_EQ(tqzCO_Flush(server), 0u);
  unsigned char reply[64] = {};
  // On the way in this is the number of bytes wanted, on the way out the number received; the
  // buffer's capacity is passed separately. It is therefore set anew before each receive.
  unsigned long length = 24;
  EXPECT_EQ(tqzCO_Recv(server, reply, &length, sizeof reply), 0u);
  EXPECT_EQ(length, 24u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(reply + 20), 4), "ping");
  // The server handle keeps the system alive past its deletion: the system
  // handle names nothing at once, the server handle works on.
  const std::size_t closedBefore = host.events("close").size();
  // The count of closes was taken just before, so that the check further down can show that
  // deleting the handle did not end the connection.
  EXPECT_EQ(tqzCO_DeleteSystem(handle), 0u);
  char name[64];
  unsigned long nameLength = sizeof name;
  EXPECT_EQ(tqzCO_GetSystemName(handle, name, &nameLength), tqz::rc::kBadHandle);
  // With the system handle gone no new server handle can be had from it, although the one already
  // given still works.
  EXPECT_EQ(tqzCO_GetSrvHandle(handle, kDatabase), 0u);
  EXPECT_EQ(tqzCO_Send(server, request, sizeof request), 0u);
  EXPECT_EQ(tqzCO_Flush(server), 0u);
  length = 24;
  EXPECT_EQ(tqzCO_Recv(server, reply, &length, sizeof reply), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(reply + 20), 4), "ping");
  EXPECT_EQ(tqzCO_Alive(server), 0u);
  EXPECT_EQ(host.events("close").size(), closedBefore);
  // Only the handle GetSrvHandle gave, for its own system handle, releases;
  // server handle 0 ("no connection") is 6, any other it did not give 4010.
  EXPECT_EQ(tqzCO_ReleaseSrvHandle(handle, 0), 6u);
  EXPECT_EQ(tqzCO_ReleaseSrvHandle(0, 0), 6u);
  // The server handle is valid here, but it is refused because it was given for another system
  // handle.
  EXPECT_EQ(tqzCO_ReleaseSrvHandle(handle + 1, server), tqz::rc::kBadHandle);
  EXPECT_EQ(tqzCO_ReleaseSrvHandle(handle, server + 1000), tqz::rc::kBadHandle);
  // None of the refused releases may have let go of the object, so the server handle must still
  // send.
  EXPECT_EQ(tqzCO_Send(server, request, sizeof request), 0u);
  // The release lets the object go, and its connection with it.
  EXPECT_EQ(tqzCO_ReleaseSrvHandle(handle, server), 0u);
  // The wait takes a total and not an increase, hence the earlier count plus one.
  EXPECT_GT(host.waitForEvents("close", closedBefore + 1).size(), closedBefore);
  // This has to follow the release: the server handle now names nothing and must be refused just
  // as 0 is.
  for (unsigned long bad : {0ul, server}) {
    EXPECT_EQ(tqzCO_Send(bad, request, sizeof request), tqz::rc::kBadHandle);
    EXPECT_EQ(tqzCO_Flush(bad), tqz::rc::kBadHandle);
    EXPECT_EQ(tqzCO_Alive(bad), tqz::rc::kBadHandle);
    // Set to something other than 0 so that the check below shows the failed receive clearing it.
    length = 4;
    EXPECT_EQ(tqzCO_Recv(bad, reply, &length, sizeof reply), tqz::rc::kBadHandle);
    EXPECT_EQ(length, 0u);
    unsigned short port = 1;
    EXPECT_EQ(tqzCO_GetRemotePort(bad, &port), tqz::rc::kBadHandle);
  }
  // Releasing twice is an error and not a second release, and the deleted system handle has not
  // come back to life either.
  EXPECT_EQ(tqzCO_ReleaseSrvHandle(handle, server), tqz::rc::kBadHandle);
  EXPECT_EQ(tqzCO_DeleteSystem(handle), tqz::rc::kBadHandle);
}

TEST_F(SystemObject, ConcurrentConnectsOfOneSystemSignOnOnceAndShareTheConnection) {
  hostSecurity(2);
  SystemPtr system = makeSystem();
  // Filled with 1 so that a thread that stored no result would fail the check. Each thread writes
  // only its own element, and they are read after the joins.
  unsigned int rcs[4] = {1, 1, 1, 1};
  std::vector<std::thread> threads;
  // The index is captured by value because the loop goes on changing it while the threads run.
  for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { rcs[i] = system->connect(kDatabase, nullptr); });
  for (std::thread& t : threads) t.join();
  for (unsigned int rc : rcs) EXPECT_EQ(rc, 0u);
  EXPECT_EQ(host.events("start_server").size(), 1u);
  EXPECT_TRUE(system->isValidated());
  // Each of the four connects is matched by a disconnect, and yet the host sees a single end, as
  // there was only one connection to share.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(system->disconnect(kDatabase, 0), 0u);
  EXPECT_EQ(host.waitForEvents("end_template", 1).size(), 1u);
}

TEST_F(SystemObject, LookupsByNameAndIndexCountRegisteredObjects) {
  // Both objects carry the host's address as their name, so only the index can tell them apart. No
  // credentials are needed, since nothing connects.
  SystemPtr a = makeSystem(nullptr, nullptr);
  SystemPtr b = makeSystem(nullptr, nullptr);
  PiCoSystem* found = nullptr;
  // The index counts from 1: 2 finds the second object made, and 0 is refused below. An index of 1
  // fails too when the argument before it is 2 instead of 0.
  ASSERT_EQ(PiCoSystem::getObject(host.address().c_str(), &found, 0, 2), 0u);
  EXPECT_EQ(found, b.get());
  PiCoSystem::releaseObject(found);
  EXPECT_EQ(PiCoSystem::getObject(host.address().c_str(), &found, 0, 0), tqz::rc::kSystemNotInEnvironment);
  EXPECT_EQ(PiCoSystem::getObject(host.address().c_str(), &found, 2, 1), tqz::rc::kSystemNotInEnvironment);
}

}  // namespace
}  // namespace systest
