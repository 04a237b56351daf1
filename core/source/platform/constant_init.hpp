#pragma once
// TQZ_CONSTINIT marks a global that must be initialised at compile time, so
// code running before start-up (other libraries' initialisers, the loader)
// never meets it half built. The compiler refuses the build otherwise.
#if defined(__clang__)
#define TQZ_CONSTINIT [[clang::require_constant_initialization]]
#elif defined(__GNUC__)
#define TQZ_CONSTINIT __constinit
#else
#define TQZ_CONSTINIT
#endif
