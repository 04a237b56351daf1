#pragma once
// The settings types of the configuration model.

enum TQZCF_TARGET : int {
  TQZCF_TARGET_CURRENT_USER = 0,
  TQZCF_TARGET_ALL_USERS = 1,
  TQZCF_TARGET_ALL_USERS_WRITABLE = 2,
  TQZCF_TARGET_NAMED_USER = 3,
  TQZCF_TARGET_OBJECT = 4,
};

// The key shape: 0 the root key alone; bits 1 name, 2 component, 4
// environment, 8 system, combined into the shapes the key-path table knows;
// 16 the object's own scope (never stored).
enum TQZCF_SCOPE : int {
  TQZCF_SCOPE_ROOT = 0,
  TQZCF_SCOPE_NAME = 1,
  TQZCF_SCOPE_COMPONENT = 2,
  TQZCF_SCOPE_COMPONENT_NAME = 3,
  TQZCF_SCOPE_ENVIRONMENT = 4,
  TQZCF_SCOPE_SYSTEM = 8,
  TQZCF_SCOPE_SYSTEM_COMPONENT = 10,
  TQZCF_SCOPE_OBJECT = 16,
};

enum TQZCF_VOLATILITY : int {
  TQZCF_VOLATILE = 0,
  TQZCF_NON_VOLATILE = 1,
  TQZCF_VOLATILITY_OBJECT = 2,
};

enum TQZCF_LOCATION : int {
  TQZCF_LOCATION_CONFIGURED = 0,
  TQZCF_LOCATION_SUGGESTED = 1,
  TQZCF_LOCATION_MANDATED = 2,
  TQZCF_LOCATION_POLICY = 3,
  TQZCF_LOCATION_DEFAULT = 4,
  TQZCF_LOCATION_ENV_SUGGESTIONS = 5,
  TQZCF_LOCATION_ENV_MANDATES = 6,
};

// Lookup flags of the readers and existence tests.
constexpr unsigned long TQZCF_LOOKUP_CONFIGURED = 0x80000000UL;
constexpr unsigned long TQZCF_LOOKUP_SUGGESTED = 0x40000000UL;
constexpr unsigned long TQZCF_LOOKUP_MANDATED = 0x20000000UL;
constexpr unsigned long TQZCF_LOOKUP_POLICY = 0x10000000UL;
constexpr unsigned long TQZCF_LOOKUP_ALL = 0xE0000000UL;
