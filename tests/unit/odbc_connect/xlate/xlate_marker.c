/* A stand-in translation library: when anything loads it, its constructor
   leaves the file named by TQZ_XLATE_MARKER, which the connect tests look for. */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

__attribute__((constructor)) static void leaveMarker(void) {
  const char* path = getenv("TQZ_XLATE_MARKER");
  if (path == NULL) return;
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd >= 0) close(fd);
}
