// What the keyword set hands on: the connection's values, the out strings
// and the trace of the options.
#include "odbckwd.hpp"

void stKeyword::setDBCValuesFromKwds(CONNECT_INFO&) const {}
std::size_t stKeyword::buildFullOutString(char*, std::size_t, bool, ERROR_LIST_INFO*) const { return 0; }
std::size_t stKeyword::buildOutStringForAllMissingKeys(char*, std::size_t) const { return 0; }
void stKeyword::updateUserid(unsigned long) {}
void stKeyword::traceKeywords() const {}
std::string stKeyword::formatKeywordListing() const { return {}; }
