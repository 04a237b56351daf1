/*
 * The driver joins no distributed transaction, so enlisting answers kDtcNotSupported.
 */
#include "odbcmts.hpp"

#include "odbcmsgids.hpp"

unsigned int MTS_INFO::EnlistInDTC(void*) { return odbcmsg::kDtcNotSupported; }
