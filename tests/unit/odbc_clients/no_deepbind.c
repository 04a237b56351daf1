/* Preloaded ahead of the AddressSanitizer runtime into PHP, which loads its
 * extensions with RTLD_DEEPBIND: the sanitizer refuses that flag, so it is
 * dropped here and the extensions bind as any other library does. Only the
 * PHP test under a sanitized build uses it. */
#define _GNU_SOURCE
#include <dlfcn.h>

__attribute__((visibility("default"))) void* dlopen(const char* file, int mode) {
  static void* (*next)(const char*, int);
  if (next == 0) *(void**)&next = dlsym(RTLD_NEXT, "dlopen");
  return next(file, mode & ~RTLD_DEEPBIND);
}
