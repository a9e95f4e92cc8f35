// quillo-tool regsvr [-u] LIBRARY: call an in-process server's DllRegisterServer (or, with -u,
// DllUnregisterServer), which writes (or removes) its class registration in the registry store.
#include <cstdio>
#include <cstdlib>

#include <climits>

#include "platform/com/inproc.h"
#include "tools/quillo-tool/command.h"

namespace {

int RunRegsvr(const tool::Args& args) {
  const bool unregister = !args.empty() && args[0] == "-u";
  if (args.size() != (unregister ? 2u : 1u)) return tool::Usage("regsvr");
  const std::string& library = args.back();
  // dlopen looks a name without '/' up on the library path: take it as a file here.
  char resolved[PATH_MAX];
  if (!::realpath(library.c_str(), resolved)) return tool::Fail(library + ": no such file");
  std::string error;
  auto module = plat::com::InprocModule::Load(resolved, &error);
  if (!module) return tool::Fail(error);
  const char* name = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto fn = reinterpret_cast<plat::com::DllRegisterServerFn>(module->Symbol(name));
  if (!fn) return tool::Fail(library + " has no " + name);
  const plat::com::HRESULT hr = fn();
  if (!plat::com::Succeeded(hr)) {
    char text[96];
    std::snprintf(text, sizeof text, "%s failed: 0x%08X", name, static_cast<unsigned>(hr));
    return tool::Fail(text);
  }
  std::printf("%s succeeded\n", name);
  return 0;
}

tool::Command cmd{"regsvr", "[-u] LIBRARY", "register (or unregister) an in-process server", &RunRegsvr};

}  // namespace
