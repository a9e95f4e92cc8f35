/*
 * Turns a ProgID into a live object: the registry maps the name to a CLSID and the CLSID to a
 * library path, the library is loaded, and its class factory creates the object. InprocModule owns
 * the library handle and unloads it when destroyed, so it has to outlive every object and factory
 * that came from it. Failures return an HRESULT or null, with a message if the caller supplied a
 * string for it.
 */
#include "platform/com/inproc.h"

#include <dlfcn.h>

#include "platform/fs/fs.h"
#include "platform/registry/registry.h"

namespace plat::com {

namespace {
// A missing value and one that is not a plain string both come back as empty text, which the
// lookups below treat as not registered.
std::string DefaultText(const std::string& key) {
  auto v = plat::registry::QueryValue(key, "");
  return v && v->type == plat::registry::ValueType::Sz ? v->text : std::string();
}
void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}
}  // namespace

std::unique_ptr<InprocModule> InprocModule::Load(const std::string& path, std::string* error) {
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps the
  // library's symbols from serving others loaded later.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    SetError(error, why ? why : "cannot load " + path);
    return nullptr;
  }
  if (!::dlsym(handle, "DllGetClassObject")) {
    ::dlclose(handle);
    SetError(error, path + " is not an in-process server (no DllGetClassObject)");
    return nullptr;
  }
  return std::unique_ptr<InprocModule>(new InprocModule(handle));
}

InprocModule::~InprocModule() { ::dlclose(handle_); }

void* InprocModule::Symbol(const char* name) const { return ::dlsym(handle_, name); }

HRESULT InprocModule::GetClassObject(const CLSID& clsid, const IID& iid, void** out) const {
  auto fn = reinterpret_cast<DllGetClassObjectFn>(Symbol("DllGetClassObject"));
  return fn ? fn(&clsid, &iid, out) : E_FAIL;
}

bool InprocModule::CanUnloadNow() const {
  auto fn = reinterpret_cast<DllCanUnloadNowFn>(Symbol("DllCanUnloadNow"));
  // A library without this export counts as not ready to unload.
  return fn && fn() == S_OK;
}

HRESULT ClsidFromProgId(std::string_view progId, CLSID* clsid) {
  std::string id(progId);
  // At most two names are tried: the one given and, if it has no valid CLSID, the one its CurVer
  // key points to. The limit also stops entries that refer to each other from looping.
  for (int hop = 0; hop < 2 && !id.empty(); ++hop) {
    const std::string key = "HKCR\\" + id;
    if (auto g = ParseGuid(DefaultText(key + "\\CLSID"))) {
      *clsid = *g;
      return S_OK;
    }
    id = DefaultText(key + "\\CurVer");
  }
  return CO_E_CLASSSTRING;
}

HRESULT InprocServerPath(const CLSID& clsid, std::string* path) {
  *path = DefaultText("HKCR\\CLSID\\" + ToString(clsid) + "\\InprocServer32");
  return path->empty() ? REGDB_E_CLASSNOTREG : S_OK;
}

// On success the caller gets both the object and its module, and must release the object before
// the module goes. Moving into *module unloads any library it held before.
HRESULT CreateInstanceFromProgId(std::string_view progId, const IID& iid, void** out,
                                 std::unique_ptr<InprocModule>* module, std::string* error) {
  if (!out || !module) return E_POINTER;
  *out = nullptr;
  CLSID clsid;
  std::string path;
  HRESULT hr = ClsidFromProgId(progId, &clsid);
  if (!Succeeded(hr)) {
    SetError(error, "the ProgID " + std::string(progId) + " is not registered");
    return hr;
  }
  if (!Succeeded(hr = InprocServerPath(clsid, &path))) {
    SetError(error, "the class " + ToString(clsid) + " has no registered library");
    return hr;
  }
  auto loaded = InprocModule::Load(plat::fs::OsPath(path), error);
  if (!loaded) return CO_E_DLLNOTFOUND;
  ComPtr<IClassFactory> factory;
  hr = loaded->GetClassObject(clsid, IID_IClassFactory, factory.put_void());
  if (Succeeded(hr)) hr = factory->CreateInstance(nullptr, iid, out);
  // The factory's code lives in the library, so its reference is dropped before a failure return
  // unloads that library.
  factory = nullptr;
  if (!Succeeded(hr)) {
    SetError(error, "the class factory of " + ToString(clsid) + " failed");
    return hr;
  }
  *module = std::move(loaded);
  return S_OK;
}

}  // namespace plat::com
