#pragma once
// Everything in the core library is hidden unless marked: the classes and
// functions the driver and the tools use carry TQZ_EXPORT on purpose.
#define TQZ_EXPORT __attribute__((visibility("default")))
