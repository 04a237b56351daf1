#include "security/PiSyVolatilePwdCache.hpp"

PiSyVolatilePwdCache::PiSyVolatilePwdCache() = default;
PiSyVolatilePwdCache::~PiSyVolatilePwdCache() = default;
