#pragma once
// Run-length compression of data streams: the C interface is the public
// header tqzbb.h; this header is what the library's own code includes.
#include <cstdint>

#include "tqzbb.h"
