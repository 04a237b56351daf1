#pragma once
// The handle objects of the driver, in one include.
#include "odbcObject.hpp"
#include "odbccomm.hpp"
#include "odbcconn.hpp"
#include "odbcdesc.hpp"
#include "odbcenv.hpp"
#include "odbcerr.hpp"
#include "odbcmts.hpp"
#include "odbcstmt.hpp"
