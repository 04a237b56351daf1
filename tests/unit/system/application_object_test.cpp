// Which system objects are the application's to hand on by their handle:
// those the C interface made for it (created, created like another, loaded
// from a configuration, or cloned from one of its own), never one the
// library or a driver made for itself, nor a copy of such an object, nor a
// deleted or made-up handle.
#include "platform/return_codes.hpp"
#include "system_test_util.hpp"
#include "tqzco.h"

namespace systest {
namespace {

class ApplicationObject : public SystemTest {
 protected:
  // 0 when the handle names an application object (its use is given back).
  unsigned int lookUp(unsigned long handle) {
    PiCoSystem* object = nullptr;
    const unsigned int rc = PiCoSystem::getApplicationObject(handle, &object);
    if (rc == 0) {
      EXPECT_NE(object, nullptr);
      PiCoSystem::releaseObject(object);
    } else {
      EXPECT_EQ(object, nullptr);
    }
    return rc;
  }
};

TEST_F(ApplicationObject, OnlyObjectsTheCInterfaceMadeForTheApplicationAreHandedOn) {
  const std::string name = host.address();
  unsigned long created = 0, like = 0, loaded = 0, clone = 0;
  ASSERT_EQ(tqzCO_CreateSystem(name.c_str(), &created), 0u);
  ASSERT_EQ(tqzCO_CreateSystemLike(created, name.c_str(), &like), 0u);
  ASSERT_EQ(tqzCO_LoadPersistentConfigW(nullptr, &loaded, std::wstring(name.begin(), name.end()).c_str()), 0u);
  ASSERT_EQ(tqzCO_CloneSystemObject(created, &clone), 0u);
  for (unsigned long h : {created, like, loaded, clone}) EXPECT_EQ(lookUp(h), 0u) << h;

  // Made through the registry (as a driver makes its private ones): never.
  PiCoSystem* privateObject = nullptr;
  ASSERT_EQ(PiCoSystem::createW(&privateObject, std::wstring(name.begin(), name.end()).c_str(), nullptr), 0u);
  unsigned long privateHandle = 0;
  ASSERT_EQ(PiCoSystem::getHandle(privateObject, &privateHandle), 0u);
  EXPECT_EQ(lookUp(privateHandle), tqz::rc::kBadHandle);
  // A clone of a private object stays private.
  unsigned long privateClone = 0;
  ASSERT_EQ(tqzCO_CloneSystemObject(privateHandle, &privateClone), 0u);
  EXPECT_EQ(lookUp(privateClone), tqz::rc::kBadHandle);

  // Deleted and made-up handles.
  ASSERT_EQ(tqzCO_DeleteSystem(like), 0u);
  EXPECT_EQ(lookUp(like), tqz::rc::kBadHandle);
  EXPECT_EQ(lookUp(0), tqz::rc::kBadHandle);
  EXPECT_EQ(lookUp(created + 100000), tqz::rc::kBadHandle);

  for (unsigned long h : {created, loaded, clone, privateClone}) EXPECT_EQ(tqzCO_DeleteSystem(h), 0u);
  EXPECT_EQ(tqzCO_DeleteSystem(privateHandle), 0u);
}

}  // namespace
}  // namespace systest
