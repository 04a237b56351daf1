/* A small peer for the socket benchmarks. Listens on 127.0.0.1 (port chosen by
 * the system, printed on standard output) and serves each connection on a
 * thread of its own. It reads data streams (20-byte header, big-endian total
 * length first) and answers:
 *   request ID 1: the same data stream back;
 *   request ID 2: a reply of 20 + N bytes, N being the big-endian u32 that
 *                 follows the header;
 *   request ID 0x7FFF: nothing (the connection test's frames that are not
 *                 echoed); every other ID, 0x7FFE included, comes back.
 * It ends when its standard input is closed. */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#define MAX_REQUEST (1u << 20)
#define BULK_CHUNK (1u << 20)

static unsigned char bulk[BULK_CHUNK];

static int readAll(int fd, unsigned char* at, size_t length) {
  while (length > 0) {
    ssize_t n = recv(fd, at, length, 0);
    if (n <= 0) return -1;
    at += n;
    length -= (size_t)n;
  }
  return 0;
}

static int writeAll(int fd, const unsigned char* at, size_t length) {
  while (length > 0) {
    ssize_t n = send(fd, at, length, MSG_NOSIGNAL);
    if (n <= 0) return -1;
    at += n;
    length -= (size_t)n;
  }
  return 0;
}

static uint32_t be32(const unsigned char* p) {
  return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

static void* serve(void* arg) {
  int fd = (int)(intptr_t)arg;
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  unsigned char* request = malloc(MAX_REQUEST);
  while (request != NULL) {
    if (readAll(fd, request, 20) != 0) break;
    uint32_t length = be32(request);
    if (length < 20 || length > MAX_REQUEST) break;
    if (readAll(fd, request + 20, length - 20) != 0) break;
    unsigned int id = ((unsigned int)request[18] << 8) | request[19];
    if (id == 2 && length >= 24) {
      uint32_t size = be32(request + 20);
      unsigned char header[20];
      memcpy(header, request, 20);
      uint32_t total = 20 + size;
      header[0] = (unsigned char)(total >> 24);
      header[1] = (unsigned char)(total >> 16);
      header[2] = (unsigned char)(total >> 8);
      header[3] = (unsigned char)total;
      header[16] = header[17] = 0;
      if (writeAll(fd, header, 20) != 0) break;
      while (size > 0) {
        uint32_t piece = size < BULK_CHUNK ? size : BULK_CHUNK;
        if (writeAll(fd, bulk, piece) != 0) break;
        size -= piece;
      }
      if (size > 0) break;
    } else if (id == 0x7FFF) {
      continue;
    } else if (writeAll(fd, request, length) != 0) {
      break;
    }
  }
  free(request);
  close(fd);
  return NULL;
}

int main(void) {
  memset(bulk, 'b', sizeof bulk);
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in address;
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (listener < 0 || bind(listener, (struct sockaddr*)&address, sizeof address) != 0 || listen(listener, 16) != 0)
    return 1;
  socklen_t size = sizeof address;
  getsockname(listener, (struct sockaddr*)&address, &size);
  printf("%d\n", ntohs(address.sin_port));
  fflush(stdout);
  for (;;) {
    struct pollfd wait[2] = {{listener, POLLIN, 0}, {0, POLLIN, 0}};
    if (poll(wait, 2, -1) < 0) continue;
    if (wait[1].revents) {
      char c;
      if (read(0, &c, 1) <= 0) return 0; /* the benchmark is gone */
    }
    if (wait[0].revents & POLLIN) {
      int fd = accept(listener, NULL, NULL);
      if (fd < 0) continue;
      pthread_t thread;
      if (pthread_create(&thread, NULL, serve, (void*)(intptr_t)fd) != 0) {
        close(fd);
        continue;
      }
      pthread_detach(thread);
    }
  }
}
