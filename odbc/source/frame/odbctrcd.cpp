#include "frame/odbctrcd.hpp"

PiSvTrcData dTraceODBC("ODBC", PiSvPWSData::LoadTime{});
