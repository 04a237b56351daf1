#include "platform/program_copy.hpp"

#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tqz::platform {
namespace {

struct Loaded {
  std::string name;
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> segments;  // [first, end) of each loaded segment

  bool holds(const void* address) const noexcept {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    for (const auto& [first, end] : segments) {
      if (at >= first && at < end) return true;
    }
    return false;
  }
};

// The loaded objects in the loader's order: the program first, then the
// libraries as they were loaded.
int collect(dl_phdr_info* info, std::size_t, void* out) {
  auto& objects = *static_cast<std::vector<Loaded>*>(out);
  Loaded object;
  object.name = info->dlpi_name != nullptr ? info->dlpi_name : "";
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    const std::uintptr_t first = info->dlpi_addr + segment.p_vaddr;
    object.segments.emplace_back(first, first + segment.p_memsz);
  }
  objects.push_back(std::move(object));
  return 0;
}

// Whether the loaded library defines `name` itself (not through one of the
// libraries it depends on).
bool defines(const Loaded& object, const char* name) noexcept {
  if (object.name.empty()) return false;
  void* handle = dlopen(object.name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  const void* address = dlsym(handle, name);
  dlclose(handle);
  return address != nullptr && object.holds(address);
}

}  // namespace

void* objectInUse(const char* name, void* own) noexcept {
  // What the loader would bind a reference of this library's to: the first
  // definition in the global scope.
  void* found = dlsym(RTLD_DEFAULT, name);
  if (found == nullptr || found == own) return own;
  try {
    std::vector<Loaded> objects;
    dl_iterate_phdr(&collect, &objects);
    if (objects.empty() || !objects.front().holds(found)) return own;  // another library's
    // The program's copy: the loader filled it from the first library after
    // the program, in load order, that defines the name.
    for (std::size_t i = 1; i < objects.size(); ++i) {
      if (objects[i].holds(own)) return found;
      if (defines(objects[i], name)) return own;
    }
  } catch (...) {
    // Out of memory as the library loads: its own storage.
  }
  return own;
}

}  // namespace tqz::platform
