// The frame of the system-object functions, driven by one table: what each
// gives for handle 0 and a deleted handle, for a null out-pointer (before or
// after the look-up), out-of-range values, settings after a sign-on and
// settings an administrator mandates; the message an argument failure logs;
// and that no call leaves a use of the object behind.
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "platform/return_codes.hpp"
#include "system_test_util.hpp"
#include "tqzco.h"
#include "tqzsv.h"

namespace systest {
namespace {

// Puts the system-object functions of the C interface through the same checks by way of a table,
// then tests ranges, mandates, error handles and threads one by one. A row pairs a call with the
// same call given a null out-pointer; the table test runs them against live, zero and deleted
// handles and compares the object's use count around them. The rows write into static variables
// that they share, so the table is meant for one thread at a time. The threaded tests use locals
// of their own and pass handles between threads through an atomic.
struct Call {
  const char* name;
  std::function<unsigned int(unsigned long)> call;
  // The same call with its out-pointer null, or empty when it has none.
  std::function<unsigned int(unsigned long)> withNull;
  // Which error wins when handle and out-pointer are both bad: true expects kNullPointer, false
  // kBadHandle. Without a withNull call it has no effect.
  bool nullBeforeLookUp;
};

// Builds the rows from small adapters that turn a function pointer into a call taking just the
// handle. The output variables are static because the rows run after this function has returned;
// automatic ones would be gone by then.
std::vector<Call> calls() {
  static unsigned long ul;
  static void* window;
  static char text[128];
  static unsigned long length;
  static _tqz_DateTime date;
  static unsigned short count;
  // Sets length afresh at each call, since the function before may have written its result length
  // there and the next would take that for the buffer size.
  auto textCall = [](unsigned int (*f)(unsigned long, char*, unsigned long*)) {
    return [f](unsigned long h) {
      length = sizeof text;
      return f(h, text, &length);
    };
  };
  auto textNull = [](unsigned int (*f)(unsigned long, char*, unsigned long*)) {
    return [f](unsigned long h) {
      length = sizeof text;
      return f(h, nullptr, &length);
    };
  };
  // Captures f by value, because the returned lambda outlives the parameter; ul takes the answer,
  // which no row reads.
  auto getter = [](unsigned int (*f)(unsigned long, unsigned long*)) {
    return [f](unsigned long h) { return f(h, &ul); };
  };
  auto getterNull = [](unsigned int (*f)(unsigned long, unsigned long*)) {
    return [f](unsigned long h) { return f(h, nullptr); };
  };
  // Rows run in this order on one handle, so the setters at the top have run before the getters. A
  // row need not succeed: tqzCO_GetHostVersionEx has no version to give before a sign-on. It can
  // point both outputs at ul because the values are not looked at.
  std::vector<Call> all = {
      {"tqzCO_SetUserIDEx", [](unsigned long h) { return tqzCO_SetUserIDEx(h, "USERA"); }, {}, false},
      {"tqzCO_SetPassword", [](unsigned long h) { return tqzCO_SetPassword(h, "pw"); }, {}, false},
      {"tqzCO_GetUserIDEx", textCall(tqzCO_GetUserIDEx), textNull(tqzCO_GetUserIDEx), false},
      {"tqzCO_GetSystemName", textCall(tqzCO_GetSystemName), textNull(tqzCO_GetSystemName), false},
      {"tqzCO_GetDescription", textCall(tqzCO_GetDescription), textNull(tqzCO_GetDescription), false},
      {"tqzCO_GetIPAddress", textCall(tqzCO_GetIPAddress), textNull(tqzCO_GetIPAddress), false},
      {"tqzCO_SetPersistenceMode", [](unsigned long h) { return tqzCO_SetPersistenceMode(h, 1); }, {}, false},
      {"tqzCO_SetValidateMode", [](unsigned long h) { return tqzCO_SetValidateMode(h, 101); }, {}, false},
      {"tqzCO_SetDefaultUserMode", [](unsigned long h) { return tqzCO_SetDefaultUserMode(h, 2); }, {}, false},
      {"tqzCO_SetPromptMode", [](unsigned long h) { return tqzCO_SetPromptMode(h, 1); }, {}, false},
      {"tqzCO_SetWindowHandle", [](unsigned long h) { return tqzCO_SetWindowHandle(h, nullptr); }, {}, false},
      {"tqzCO_UseSecureSockets", [](unsigned long h) { return tqzCO_UseSecureSockets(h, 0); }, {}, false},
      {"tqzCO_SetIPAddressLookupMode", [](unsigned long h) { return tqzCO_SetIPAddressLookupMode(h, 1); }, {}, false},
      {"tqzCO_SetPortLookupMode", [](unsigned long h) { return tqzCO_SetPortLookupMode(h, 2); }, {}, false},
      {"tqzCO_SetConnectTimeout", [](unsigned long h) { return tqzCO_SetConnectTimeout(h, 20); }, {}, false},
      {"tqzCO_GetPersistenceMode", getter(tqzCO_GetPersistenceMode), getterNull(tqzCO_GetPersistenceMode), true},
      {"tqzCO_GetValidateMode", getter(tqzCO_GetValidateMode), getterNull(tqzCO_GetValidateMode), true},
      {"tqzCO_GetDefaultUserMode", getter(tqzCO_GetDefaultUserMode), getterNull(tqzCO_GetDefaultUserMode), true},
      {"tqzCO_GetPromptMode", getter(tqzCO_GetPromptMode), getterNull(tqzCO_GetPromptMode), true},
      {"tqzCO_GetWindowHandle", [](unsigned long h) { return tqzCO_GetWindowHandle(h, &window); },
       [](unsigned long h) { return tqzCO_GetWindowHandle(h, nullptr); }, true},
      {"tqzCO_IsSecureSockets", getter(tqzCO_IsSecureSockets), getterNull(tqzCO_IsSecureSockets), true},
      {"tqzCO_GetIPAddressLookupMode", getter(tqzCO_GetIPAddressLookupMode),
       getterNull(tqzCO_GetIPAddressLookupMode), true},
      {"tqzCO_GetPortLookupMode", getter(tqzCO_GetPortLookupMode), getterNull(tqzCO_GetPortLookupMode), true},
      {"tqzCO_GetConnectTimeout", getter(tqzCO_GetConnectTimeout), getterNull(tqzCO_GetConnectTimeout), true},
      {"tqzCO_HasSignedOn", getter(tqzCO_HasSignedOn), getterNull(tqzCO_HasSignedOn), true},
      {"tqzCO_CanModifyDefaultUserMode", getter(tqzCO_CanModifyDefaultUserMode),
       getterNull(tqzCO_CanModifyDefaultUserMode), true},
      {"tqzCO_CanModifyIPAddressLookupMode", getter(tqzCO_CanModifyIPAddressLookupMode),
       getterNull(tqzCO_CanModifyIPAddressLookupMode), true},
      {"tqzCO_CanModifyPortLookupMode", getter(tqzCO_CanModifyPortLookupMode),
       getterNull(tqzCO_CanModifyPortLookupMode), true},
      {"tqzCO_CanModifyPersistenceMode", getter(tqzCO_CanModifyPersistenceMode),
       getterNull(tqzCO_CanModifyPersistenceMode), true},
      {"tqzCO_CanModifyUseSecureSockets", getter(tqzCO_CanModifyUseSecureSockets),
       getterNull(tqzCO_CanModifyUseSecureSockets), true},
      {"tqzCO_CanModifyIPAddress", getter(tqzCO_CanModifyIPAddress), getterNull(tqzCO_CanModifyIPAddress), true},
      {"tqzCO_CanModifyDescription", getter(tqzCO_CanModifyDescription), getterNull(tqzCO_CanModifyDescription),
       true},
      {"tqzCO_GetUserIDOrigin", getter(tqzCO_GetUserIDOrigin), getterNull(tqzCO_GetUserIDOrigin), true},
      {"tqzCO_IsAdminSystem", getter(tqzCO_IsAdminSystem), getterNull(tqzCO_IsAdminSystem), true},
      {"tqzCO_GetHostVersionEx", [](unsigned long h) { return tqzCO_GetHostVersionEx(h, &ul, &ul); },
       [](unsigned long h) { return tqzCO_GetHostVersionEx(h, &ul, nullptr); }, true},
      {"tqzCO_GetHostCCSID", getter(tqzCO_GetHostCCSID), {}, false},
      {"tqzCO_IsConnected", [](unsigned long h) { return tqzCO_IsConnected(h, 101, nullptr); }, {}, false},
      {"tqzCO_GetSignonDate", [](unsigned long h) { return tqzCO_GetSignonDate(h, &date); }, {}, false},
      {"tqzCO_GetPrevSignonDate", [](unsigned long h) { return tqzCO_GetPrevSignonDate(h, &date); }, {}, false},
      {"tqzCO_GetPasswordExpireDate", [](unsigned long h) { return tqzCO_GetPasswordExpireDate(h, &date); }, {},
       false},
      {"tqzCO_GetFailedSignons", [](unsigned long h) { return tqzCO_GetFailedSignons(h, &count); }, {}, false},
      {"tqzCO_GetHostVRM", [](unsigned long h) { return tqzCO_GetHostVRM(h, nullptr, nullptr, nullptr); }, {},
       false},
      {"tqzCO_Disconnect", [](unsigned long h) { return tqzCO_Disconnect(h, 101, 0); }, {}, false},
      {"tqzCO_RcToMsg", [](unsigned long h) {
         length = sizeof text;
         return tqzCO_RcToMsg(h, 8051, text, &length);
       }, {}, false},
  };
  return all;
}

class CapiFrame : public SystemTest {
 protected:
  // Sets no user or password, so tests that sign on add their own. The caller must delete the
  // handle.
  unsigned long create() {
    unsigned long handle = 0;
    EXPECT_EQ(tqzCO_CreateSystem(host.address().c_str(), &handle), 0u);
    EXPECT_EQ(tqzCO_SetPortLookupMode(handle, 2), 0u);
    EXPECT_EQ(tqzCO_SetConnectTimeout(handle, 10), 0u);
    return handle;
  }
  // Reads the use count through a look-up, which itself adds a use, and takes that one off: a
  // count of 2 gives 1. A handle that names nothing gives 0.
  static unsigned long uses(unsigned long handle) {
    PiCoSystem* object = nullptr;
    if (PiCoSystem::getObject(handle, &object) != 0) return 0;
    const unsigned long count = object->useCount() - 1;
    PiCoSystem::releaseObject(object);
    return count;
  }
};

TEST_F(CapiFrame, EveryFunctionRefusesNamelessHandlesAndKeepsTheUseCount) {
  const unsigned long handle = create();
  // Created and deleted again, this gives a handle that was once valid, unlike 0, which names
  // nothing from the start.
  const unsigned long deleted = create();
  ASSERT_EQ(tqzCO_DeleteSystem(deleted), 0u);
  const unsigned long before = uses(handle);
  for (const Call& c : calls()) {
    SCOPED_TRACE(c.name);
    // Some calls rightly fail on a system that has not signed on, so the test asks just that the
    // handle was recognised.
    const unsigned int rc = c.call(handle);
    EXPECT_NE(rc, tqz::rc::kBadHandle);
    // An unchanged count shows that the call gave back its use on whichever path it returned.
    EXPECT_EQ(uses(handle), before);
    if (std::string(c.name) == "tqzCO_RcToMsg") {
      // A nameless handle is no error here: the text has empty names.
      EXPECT_EQ(c.call(0), 0u);
      continue;
    }
    EXPECT_EQ(c.call(0), tqz::rc::kBadHandle);
    EXPECT_EQ(c.call(deleted), tqz::rc::kBadHandle);
    if (c.withNull) {
      EXPECT_EQ(c.withNull(handle), tqz::rc::kNullPointer);
      EXPECT_EQ(uses(handle), before);
      // Getters test the pointer first; text getters after the look-up.
      EXPECT_EQ(c.withNull(0), c.nullBeforeLookUp ? tqz::rc::kNullPointer : tqz::rc::kBadHandle);
    }
  }
  EXPECT_EQ(tqzCO_DeleteSystem(deleted), tqz::rc::kBadHandle);
  EXPECT_EQ(tqzCO_DeleteSystem(handle), 0u);
}

TEST_F(CapiFrame, AnArgumentFailureLogsItsPositionAndFunction) {
  // The count of exactly 2 below needs a list without messages from earlier calls.
  PiSvMessage::clearMessageList();
  EXPECT_EQ(tqzCO_GetPromptMode(0, nullptr), tqz::rc::kNullPointer);
  // Whatever handle 1 names, the null pointer decides the result. It is reported as argument 3
  // because positions count from 1, starting with the handle.
  EXPECT_EQ(tqzCO_CreateSystemLike(1, "X", nullptr), tqz::rc::kNullPointer);
  const auto messages = PiSvMessage::getMessageList();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].getHelpID(), 4011u);
  const std::wstring first = messages[0].getText(), second = messages[1].getText();
  EXPECT_NE(first.find(L"Argument 2 of tqzCO_GetPromptMode"), std::wstring::npos) << first;
  EXPECT_NE(second.find(L"Argument 3 of tqzCO_CreateSystemLike"), std::wstring::npos) << second;
}

TEST_F(CapiFrame, OutOfRangeValuesPinnedValuesAndSettingsAfterTheSignOn) {
  hostSecurity(2);
  const unsigned long handle = create();
  // Each bad value is chosen for its setter: 2 is out of range for persistence but valid for port
  // lookup, which takes 3 as its bad value.
  const struct {
    const char* name;
    unsigned int (*set)(unsigned long, unsigned long);
    unsigned long bad;
  } ranges[] = {{"persistence", tqzCO_SetPersistenceMode, 2}, {"validate", tqzCO_SetValidateMode, 2},
                {"default user", tqzCO_SetDefaultUserMode, 5},  {"prompt", tqzCO_SetPromptMode, 3},
                {"IP lookup", tqzCO_SetIPAddressLookupMode, 6}, {"port lookup", tqzCO_SetPortLookupMode, 3}};
  for (const auto& r : ranges) EXPECT_EQ(r.set(handle, r.bad), tqz::rc::kInvalidParameter) << r.name;
  unsigned long value = 0;
  // Mode 1 is accepted but reads back as 2, so callers cannot rely on getting the value they set.
  EXPECT_EQ(tqzCO_SetPromptMode(handle, 1), 0u);
  ASSERT_EQ(tqzCO_GetPromptMode(handle, &value), 0u);
  EXPECT_EQ(value, 2u);
  // Too long a timeout is cut down and not refused: 5000 is stored as 3600. The 10 is put back
  // afterwards for the connections below.
  EXPECT_EQ(tqzCO_SetConnectTimeout(handle, 5000), 0u);
  ASSERT_EQ(tqzCO_GetConnectTimeout(handle, &value), 0u);
  EXPECT_EQ(value, 3600u);
  EXPECT_EQ(tqzCO_SetConnectTimeout(handle, 10), 0u);
  EXPECT_EQ(tqzCO_SetIPAddress(handle, "300.1.1.1"), tqz::rc::kInvalidParameter);
  ASSERT_EQ(tqzCO_GetIPAddressLookupMode(handle, &value), 0u);
  EXPECT_NE(value, 4u);  // a refused address leaves the lookup mode as it was

  ASSERT_EQ(tqzCO_SetUserIDEx(handle, kUser), 0u);
  ASSERT_EQ(tqzCO_SetPassword(handle, kPassword), 0u);
  EXPECT_EQ(tqzCO_Signon(handle, 0), 0u);
  ASSERT_EQ(tqzCO_Connect(handle, kDatabase, 0), 0u);
  ASSERT_EQ(tqzCO_HasSignedOn(handle, &value), 0u);
  EXPECT_EQ(value, 1u);
  // The state now decides: the setters that answered kInvalidParameter above give kSignedOnAlready
  // for 0, so the settings a sign-on was made with stay as they are.
  for (const auto& r : ranges) EXPECT_EQ(r.set(handle, 0), tqz::rc::kSignedOnAlready) << r.name;
  EXPECT_EQ(tqzCO_SetUserIDEx(handle, "OTHER"), tqz::rc::kSignedOnAlready);
  EXPECT_EQ(tqzCO_UseSecureSockets(handle, 1), tqz::rc::kSignedOnAlready);
  EXPECT_EQ(tqzCO_SetWindowHandle(handle, &value), 0u);  // still allowed
  ASSERT_EQ(tqzCO_CanModifyPortLookupMode(handle, &value), 0u);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(tqzCO_DeleteSystem(handle), 0u);
}

// A mandated setting accepts only its value. The settings layer reads no
// mandate of a number yet, so the object's may-change flags are set as its
// fill from the settings would set them.
TEST_F(CapiFrame, MandatedSettingsAcceptOnlyTheirValue) {
  const unsigned long handle = create();
  PiCoSystem* object = nullptr;
  ASSERT_EQ(PiCoSystem::getObject(handle, &object), 0u);
  // Set on the object itself, with the use given back before the C calls begin. IP lookup has no
  // row in the table below; its mandate is tested through tqzCO_SetIPAddress.
  object->setMayChange(PiCoSystem::kMayPortLookup, 0);
  object->setMayChange(PiCoSystem::kMaySecure, 0);
  object->setMayChange(PiCoSystem::kMayPersistence, 0);
  object->setMayChange(PiCoSystem::kMayDefaultUserMode, 0);
  object->setMayChange(PiCoSystem::kMayIPLookup, 0);
  PiCoSystem::releaseObject(object);
  // current is the value a system from create() has, port lookup 2 being set there; other is a
  // different value, which has to be refused because of the mandate.
  const struct {
    const char* name;
    unsigned int (*set)(unsigned long, unsigned long);
    unsigned int (*canModify)(unsigned long, unsigned long*);
    unsigned long current, other;
  } mandated[] = {
      {"port lookup", tqzCO_SetPortLookupMode, tqzCO_CanModifyPortLookupMode, 2, 1},
      {"TLS", tqzCO_UseSecureSockets, tqzCO_CanModifyUseSecureSockets, 0, 1},
      {"persistence", tqzCO_SetPersistenceMode, tqzCO_CanModifyPersistenceMode, 0, 1},
      {"default user", tqzCO_SetDefaultUserMode, tqzCO_CanModifyDefaultUserMode, 0, 2},
  };
  for (const auto& m : mandated) {
    // 9 is neither answer, so the 0 checked below must have been written by the call.
    unsigned long canModify = 9;
    ASSERT_EQ(m.canModify(handle, &canModify), 0u) << m.name;
    EXPECT_EQ(canModify, 0u) << m.name;
    // The refused value goes first, so that accepting the current one also shows the stored
    // setting has not moved.
    EXPECT_EQ(m.set(handle, m.other), tqz::rc::kSettingMandated) << m.name;
    EXPECT_EQ(m.set(handle, m.current), 0u) << m.name;
  }
  // A stored address needs lookup mode 4, which is mandated away.
  EXPECT_EQ(tqzCO_SetIPAddress(handle, "10.1.2.3"), tqz::rc::kSettingMandated);
  unsigned long canModify = 9;
  ASSERT_EQ(tqzCO_CanModifyIPAddress(handle, &canModify), 0u);
  EXPECT_EQ(canModify, 0u);
  EXPECT_EQ(tqzCO_DeleteSystem(handle), 0u);
}

TEST_F(CapiFrame, AWrongPasswordLeavesTheSignOnMessagesInTheErrorHandle) {
  hostSecurity(2);
  const unsigned long handle = create();
  ASSERT_EQ(tqzCO_SetUserIDEx(handle, kUser), 0u);
  ASSERT_EQ(tqzCO_SetPassword(handle, "wrong1"), 0u);
  unsigned long error = 0;
  ASSERT_EQ(tqzSV_CreateErrHandle(&error), 0u);
  EXPECT_EQ(tqzCO_Connect(handle, kDatabase, error), tqz::rc::kSignonPasswordIncorrect);
  unsigned long count = 0;
  ASSERT_EQ(tqzSV_GetErrCount(error, &count), 0u);
  ASSERT_GE(count, 1u);
  char first[512], atOne[512], last[512], past[512];
  // The index is forgiving at both ends: 0 gives the first text, the same as 1, and a number past
  // the count gives the last. With 2 messages, index 7 returns the second.
  ASSERT_EQ(tqzSV_GetErrTextIndexed(error, 0, first, sizeof first, nullptr), 0u);
  ASSERT_EQ(tqzSV_GetErrTextIndexed(error, 1, atOne, sizeof atOne, nullptr), 0u);
  ASSERT_EQ(tqzSV_GetErrTextIndexed(error, count, last, sizeof last, nullptr), 0u);
  ASSERT_EQ(tqzSV_GetErrTextIndexed(error, count + 5, past, sizeof past, nullptr), 0u);
  EXPECT_STREQ(first, atOne);
  EXPECT_STREQ(last, past);
  // Among them the sign-on's own: the password of the user is not correct.
  bool sawPassword = false;
  for (unsigned long i = 1; i <= count; ++i) {
    char text[512];
    ASSERT_EQ(tqzSV_GetErrTextIndexed(error, i, text, sizeof text, nullptr), 0u);
    sawPassword = sawPassword || std::string(text).find("TQZ1401") != std::string::npos;
  }
  EXPECT_TRUE(sawPassword);
  // A successful call leaves the handle reset and empty.
  ASSERT_EQ(tqzCO_SetPassword(handle, kPassword), 0u);
  // The same error handle is passed again on purpose: its messages from the failure must be gone,
  // not added to.
  ASSERT_EQ(tqzCO_Connect(handle, kDatabase, error), 0u);
  ASSERT_EQ(tqzSV_GetErrCount(error, &count), 0u);
  EXPECT_EQ(count, 0u);
  tqzSV_DeleteErrHandle(error);
  EXPECT_EQ(tqzCO_DeleteSystem(handle), 0u);
}

// Two threads failing their own sign-ons, each as a user of its own, at the
// same time: each error handle receives the messages of its own calls only
// (the messages name the user, so another caller's would show the other).
TEST_F(CapiFrame, ThreadsFailingTheirOwnCallsSeeOnlyTheirOwnMessages) {
  const char* const users[2] = {"TQZUSRA", "TQZUSRB"};
  // Both users exist with the same password, so each failure comes from the wrong password and the
  // two threads differ in the user name alone.
  host.command(R"("cmd": "security", "level": 2, "users": {"TQZUSRA": "Secret12", "TQZUSRB": "Secret12"})");
  // Thread t writes foreign[t] alone, and the main thread reads after the joins, so no lock is
  // needed.
  std::vector<std::string> foreign[2];
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    // t is captured by value because the loop changes it while the threads run; the rest may go by
    // reference as it lives until the joins.
    threads.emplace_back([&, t] {
      const unsigned long system = create();
      unsigned long error = 0;
      ASSERT_EQ(tqzCO_SetUserIDEx(system, users[t]), 0u);
      ASSERT_EQ(tqzSV_CreateErrHandle(&error), 0u);
      // Both threads count themselves in and spin until they are two, so that their failing calls
      // overlap as far as possible.
      ++ready;
      while (ready.load() < 2) std::this_thread::yield();
      // Stops once five or more foreign messages are collected; by then the test has failed and
      // more would add nothing.
      for (int i = 0; i < 100 && foreign[t].size() < 5; ++i) {
        ASSERT_EQ(tqzCO_SetPassword(system, "wrong1"), 0u);
        EXPECT_EQ(tqzCO_Connect(system, kDatabase, error), tqz::rc::kSignonPasswordIncorrect);
        unsigned long count = 0;
        ASSERT_EQ(tqzSV_GetErrCount(error, &count), 0u);
        bool own = false;
        for (unsigned long m = 1; m <= count; ++m) {
          char text[1024] = {};
          if (tqzSV_GetErrTextIndexed(error, m, text, sizeof text, nullptr) != 0) continue;
          const std::string line(text);
          // Without this check an empty error handle would pass, since it holds no foreign message
          // either.
          own = own || line.find(users[t]) != std::string::npos;
          if (line.find(users[1 - t]) != std::string::npos) foreign[t].push_back(line);
        }
        EXPECT_TRUE(own) << "call " << i << " of " << users[t] << " left no message naming its user";
      }
      tqzSV_DeleteErrHandle(error);
      EXPECT_EQ(tqzCO_DeleteSystem(system), 0u);
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 2; ++t) {
    // foreign[t][0] is evaluated only when the expectation fails, and then the vector has an
    // element.
    EXPECT_TRUE(foreign[t].empty()) << users[t] << "'s error handle received: " << foreign[t][0];
  }
}

// Threads that create, use and delete system objects at once, one of them
// deleting the objects the others are using: a call in progress keeps its
// object, and every later call on the handle gives 4010.
TEST_F(CapiFrame, ThreadsCreatingUsingAndDeletingSystemsAtOnce) {
  // 0 until the first system is published; readers that start earlier get kBadHandle, which they
  // accept.
  std::atomic<unsigned long> shared{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> users;
  for (int t = 0; t < 3; ++t) {
    users.emplace_back([&] {
      while (!stop) {
        // Loaded once, so the calls below ask about the same handle. The system may be deleted
        // between them, which is why a success followed by kBadHandle is a valid outcome.
        const unsigned long h = shared.load();
        char name[64];
        unsigned long length = sizeof name;
        const unsigned int rc = tqzCO_GetSystemName(h, name, &length);
        EXPECT_TRUE(rc == 0 || rc == tqz::rc::kBadHandle) << rc;
        // Readers only: the settings of one system object are not meant to
        // be changed by two threads at once.
        unsigned long mode = 0;
        const unsigned int rc2 = tqzCO_GetPortLookupMode(h, &mode);
        EXPECT_TRUE(rc2 == 0 || rc2 == tqz::rc::kBadHandle) << rc2;
        unsigned long signedOn = 0;
        tqzCO_HasSignedOn(h, &signedOn);
      }
    });
  }
  for (int i = 0; i < 200; ++i) {
    unsigned long h = 0;
    ASSERT_EQ(tqzCO_CreateSystem("THREADSYS", &h), 0u);
    // The new handle is published before the old one is deleted, and exchange hands each old
    // handle back once, so none is deleted twice. The first round gets 0 and deletes nothing; the
    // other 199 rounds delete one system each.
    const unsigned long old = shared.exchange(h);
    if (old != 0) {
      EXPECT_EQ(tqzCO_DeleteSystem(old), 0u);
    }
  }
  // The readers are stopped and joined first; then the last of the 200 systems, still in shared,
  // is deleted.
  stop = true;
  for (auto& th : users) th.join();
  EXPECT_EQ(tqzCO_DeleteSystem(shared.load()), 0u);
}

}  // namespace
}  // namespace systest
