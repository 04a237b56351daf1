/* Shared definitions of the core library's public C headers. */
#ifndef TQZDEFS_H
#define TQZDEFS_H

/* Marks a function the shared library exports. */
#ifndef TQZ_API
#if defined(__GNUC__) || defined(__clang__)
#define TQZ_API __attribute__((visibility("default")))
#else
#define TQZ_API
#endif
#endif

#endif /* TQZDEFS_H */
