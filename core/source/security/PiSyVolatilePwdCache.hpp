#pragma once
// The per-user sign-on cache in the volatile part of the settings tree. This
// build holds what the configuration and national-language code use of it,
// which lies in the settings layer's PiAdSignonCacheKeys.
#include "base/settings/PiAdSignonCacheKeys.hpp"
#include "platform/export.hpp"

class TQZ_EXPORT PiSyVolatilePwdCache : public PiAdSignonCacheKeys {
 public:
  PiSyVolatilePwdCache();
  ~PiSyVolatilePwdCache() override;
};
