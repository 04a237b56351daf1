#pragma once
// The handle objects of the driver, in one include.
#include "frame/odbcObject.hpp"
#include "datastream/odbccomm.hpp"
#include "connection/odbcconn.hpp"
#include "statements/odbcdesc.hpp"
#include "frame/odbcenv.hpp"
#include "frame/odbcerr.hpp"
#include "connection/odbcmts.hpp"
#include "statements/odbcstmt.hpp"
