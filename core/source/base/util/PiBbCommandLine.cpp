/*
 * Sorts the arguments into switches and the rest in one pass at construction; upperCaseAll then
 * changes both lists in place.
 */
#include "base/util/PiBbCommandLine.hpp"

#include <cctype>
#include <cstdio>

PiBbCommandLine::PiBbCommandLine(int argc, char** argv) {
  if (argc < 2 || argv == nullptr) return;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg == nullptr) continue;
    // The first character alone decides, so "/tmp/x" becomes the switch "tmp/x" and a lone "-" an
    // empty switch.
    if (arg[0] == '/' || arg[0] == '-')
      switches_.emplace_back(arg + 1);
    else
      arguments_.emplace_back(arg);
  }
}

PiBbCommandLine::~PiBbCommandLine() = default;

void PiBbCommandLine::upperCaseAll() {
  for (auto* list : {&arguments_, &switches_}) {
    for (PiNlString& text : *list) {
      for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
}

bool PiBbCommandLine::Write(const char* text, bool newline) {
  if (text != nullptr) std::fputs(text, stdout);
  if (newline) {
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  return true;
}
