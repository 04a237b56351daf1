/*
 * Sets up descriptors, which either borrow the lock and error list of their parent or, when the
 * application allocated them, bring their own.
 */
#include "odbcdesc.hpp"

#include "odbcconn.hpp"

COLUMN_INFO::~COLUMN_INFO() = default;

DESCRIPTOR_INFO::DESCRIPTOR_INFO(odbcObject* parentObject, std::recursive_mutex* objectLock,
                                 ERROR_LIST_INFO* list, std::uint32_t kindOfDescriptor, std::uint8_t howAllocated)
    : odbcObject(kKindDesc, parentObject, objectLock, list), descKind(kindOfDescriptor), allocType(howAllocated) {}

DESCRIPTOR_INFO::~DESCRIPTOR_INFO() = default;

// The base class is built before ownLock and errList, so its constructor may only keep their
// addresses, not use them.
DESCRIPTOR_INFO_USER::DESCRIPTOR_INFO_USER(CONNECT_INFO* conn)
    : DESCRIPTOR_INFO(conn, &ownLock, &errList, kAppRow, kAllocUser),
      errList(ERROR_LIST_INFO::kDescriptor, this, &ownLock, conn, nullptr, conn),
      connection(conn) {
  errList.odbcVersion3 = conn->errList.odbcVersion3;
}

DESCRIPTOR_INFO_USER::~DESCRIPTOR_INFO_USER() = default;
