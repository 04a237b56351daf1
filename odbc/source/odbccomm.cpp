/*
 * Supplies the default answer, which adds no text and returns false.
 */
#include "odbccomm.hpp"

odbcComm::~odbcComm() = default;

bool odbcComm::appendCommErrorText(unsigned int, std::string&) { return false; }
