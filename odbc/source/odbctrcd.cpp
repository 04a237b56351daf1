/*
 * Defines the driver's single trace object, under the component name "ODBC".
 */
#include "odbctrcd.hpp"

PiSvTrcData dTraceODBC("ODBC", PiSvPWSData::LoadTime{});
