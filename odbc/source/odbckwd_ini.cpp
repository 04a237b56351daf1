// The keyword set's odbc.ini side: reading the data source's section,
// defaults and corrections, and writing values back.
#include "odbckwd.hpp"

void stKeyword::buildKeywordStructures() {}
bool stKeyword::getPrivateProfileString(std::size_t) { return false; }
bool stKeyword::writePrivateProfileString(std::size_t) const { return false; }
bool stKeyword::setAllAttributesInRegistry() const { return false; }
void stKeyword::scrubLibraryList() {}
std::size_t scrubLibraryList(char*, std::size_t length, std::size_t) { return length; }
