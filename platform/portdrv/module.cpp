#include "platform/portdrv/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <map>

#include "platform/portdrv/log.h"

namespace orv::portdrv {
namespace {

// The directory of the running program, beside which the modules lie in
// the build tree.
std::string program_directory() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  const std::string exe = n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
  const auto slash = exe.rfind('/');
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}

constexpr ModuleHost kHost{&library_message};

}  // namespace

const BackendModule* load_backend_module(std::string_view name, std::string* why) {
  static std::map<std::string, const BackendModule*, std::less<>> loaded;
  if (const auto it = loaded.find(name); it != loaded.end()) return it->second;
  auto fail = [&](const std::string& text) -> const BackendModule* {
    if (why) *why = text;
    return nullptr;
  };
  // Beside the program in the build tree, else where an installed tree
  // keeps them, relative to the program. Never closed: backends made by
  // the module may live until the end.
  const std::string file = "/orvanta-backend-" + std::string(name) + ".so";
  std::string path = program_directory() + file;
  if (::access(path.c_str(), F_OK) != 0) path = program_directory() + "/" ORV_MODULES_FROM_PROGRAMS + file;
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return fail(::dlerror());
  void* symbol = ::dlsym(handle, MODULE_ENTRY);
  if (!symbol) return fail(path + " is not a backend module");
  ModuleEntry entry;
  static_assert(sizeof entry == sizeof symbol);
  std::memcpy(&entry, &symbol, sizeof entry);
  const BackendModule* module = entry(&kHost);
  if (!module || module->version != MODULE_VERSION) return fail(path + " is a module of another version");
  loaded.emplace(name, module);
  return module;
}

}  // namespace orv::portdrv
