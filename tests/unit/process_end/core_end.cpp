// A program linked to the core library (libtqzcore.so on its link line)
// that uses it while the process ends, or beside a second copy of it.
// end_test.py runs each scenario in a process of its own, with a watchdog:
//   convert-exit MS SOURCE EXPECTED
//   convert-return MS SOURCE EXPECTED
//                     four threads convert text between UTF-16 (1200) and
//                     an EBCDIC code page that iconv serves (424) in a loop
//                     while main calls exit(0) (or returns) MS milliseconds
//                     after each thread has converted once; SOURCE is the
//                     UTF-16BE text in hex, EXPECTED its 424 form, from the
//                     test's own codec. A conversion that gives anything
//                     else is printed ("wrong ...") at once.
//   second-copy FLAGS CORE COPY-DIR
//                     the program names the library's exported objects
//                     (dTraceCO, CO_MsgFile: copy relocations in the
//                     program); a copy of the library under another name is
//                     loaded (FLAGS local or global) on a thread that ends
//                     and unloaded, then a record is written through
//                     dTraceCO and a text read through CO_MsgFile (read
//                     once before too, so its file is mapped).
// Prints "ok ..." once its checks passed; exit status 0 unless one failed.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tqznl.h"
#include "base/trace/PiSvTrcData.hpp"
#include "nls/PiNlStrFile.hpp"

// As a program built to the library's interface declares them.
extern PiSvTrcData dTraceCO;
extern PiNlStrFile CO_MsgFile;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes fromHex(const char* hex) {
  Bytes out;
  for (std::size_t i = 0; hex[i] != '\0' && hex[i + 1] != '\0'; i += 2) {
    out.push_back(static_cast<unsigned char>(std::stoul(std::string(hex + i, 2), nullptr, 16)));
  }
  return out;
}

std::string toHex(const unsigned char* bytes, std::size_t length) {
  std::string out;
  char two[3];
  for (std::size_t i = 0; i < length; ++i) {
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    out += two;
  }
  return out;
}

// Written at once with write(2): a thread may find a wrong answer while
// exit runs, after stdio's last flush.
void say(const std::string& line) {
  const std::string whole = line + "\n";
  if (::write(1, whole.data(), whole.size()) < 0) std::abort();
}

// One conversion through the C interface; empty (and said why) on failure.
bool convertsTo(unsigned long from, unsigned long to, const Bytes& source, const Bytes& expected) {
  unsigned char target[256];
  unsigned long substitutions = 0, first = 0, needed = 0;
  const unsigned rc = tqzNL_ConvertCodePagesEx(from, to, source.size(), sizeof target, source.data(), target,
                                               &substitutions, &first, &needed, 0);
  if (rc == 0 && needed == expected.size() && std::memcmp(target, expected.data(), needed) == 0) return true;
  say("wrong " + std::to_string(from) + "->" + std::to_string(to) + " rc=" + std::to_string(rc) + " got=" +
      toHex(target, rc == 0 && needed <= sizeof target ? needed : 0));
  return false;
}

int convertWhileEnding(int millis, bool viaExit, const char* sourceHex, const char* expectedHex) {
  // What the threads read outlives main: a return from main ends its own
  // objects before exit, while the threads go on.
  const Bytes& utf16 = *new Bytes(fromHex(sourceHex));
  const Bytes& ebcdic = *new Bytes(fromHex(expectedHex));
  constexpr int kThreads = 4;
  auto& started = *new std::atomic<int>(0);
  for (int t = 0; t < kThreads; ++t) {
    std::thread([&utf16, &ebcdic, &started, t] {
      bool counted = false;
      for (unsigned long round = 0;; ++round) {
        // Each thread starts on another direction, so first uses meet too.
        if ((round + static_cast<unsigned long>(t)) % 2 == 0) {
          convertsTo(1200, 424, utf16, ebcdic);
        } else {
          convertsTo(424, 1200, ebcdic, utf16);
        }
        if (!counted) {
          counted = true;
          started.fetch_add(1);
        }
      }
    }).detach();
  }
  while (started.load() < kThreads) usleep(200);
  usleep(static_cast<useconds_t>(millis) * 1000);
  say("ok ending");
  if (viaExit) std::exit(0);
  return 0;
}

bool copyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
  return in.good() && out.good();
}

// The second copy binds its references to the exported objects to the
// program's own (the program's copy relocations come first in the lookup),
// so whatever its unload does to them, the program meets next.
int secondCopy(const std::string& flags, const char* core, const char* folder) {
  const std::string copy = std::string(folder) + "/libtqzcore-second-" + std::to_string(getpid()) + ".so";
  if (!copyFile(core, copy)) {
    std::printf("bad could not copy %s\n", core);
    return 2;
  }
  std::printf("active=%d\n", PiSvTrcData::isTraceActive() ? 1 : 0);
  char before[256] = {};
  CO_MsgFile.gets(4011, before, sizeof before);
  // Loaded on a thread that then ends: the thread-local objects its load
  // made go with it, so nothing holds the copy at its unload.
  void* second = nullptr;
  std::thread([&] { second = dlopen(copy.c_str(), RTLD_NOW | (flags == "global" ? RTLD_GLOBAL : RTLD_LOCAL)); })
      .join();
  if (second == nullptr) {
    std::printf("bad dlopen: %s\n", dlerror());
    return 2;
  }
  const int closed = dlclose(second);
  void* still = dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (still != nullptr) dlclose(still);
  unlink(copy.c_str());
  std::printf("unloaded=%d second-mapped=%d\n", closed, still != nullptr ? 1 : 0);
  dTraceCO << "record after the second copy went" << std::endl;
  char text[256] = {};
  CO_MsgFile.gets(4011, text, sizeof text);
  std::printf("ok text=%s\n", text);
  if (std::strcmp(text, before) != 0) std::printf("bad the text read before the copy was %s\n", before);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string scenario = argc > 1 ? argv[1] : "";
  if ((scenario == "convert-exit" || scenario == "convert-return") && argc == 5) {
    return convertWhileEnding(std::atoi(argv[2]), scenario == "convert-exit", argv[3], argv[4]);
  }
  if (scenario == "second-copy" && argc == 5) return secondCopy(argv[2], argv[3], argv[4]);
  std::fprintf(stderr, "usage: %s convert-exit|convert-return MS SOURCE EXPECTED | second-copy FLAGS CORE DIR\n",
               argv[0]);
  return 2;
}
