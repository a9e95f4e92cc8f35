// The exports of libQuJarGet.so: the four of an in-process COM server, and the hooks through
// which a host receives the add-on's diagnostics and its failures. Nothing else leaves the library
// (qujarget.map).
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "browser_addon/get_url.h"
#include "platform/fs/fs.h"

using namespace qujarget;

#define QUJARGET_EXPORT extern "C" __attribute__((visibility("default")))

QUJARGET_EXPORT HRESULT DllGetClassObject(const CLSID* clsid, const IID* iid, void** out) {
  if (!clsid || !iid || !out) return E_POINTER;
  *out = nullptr;
  if (!(*clsid == kClsidGetUrl)) return CLASS_E_CLASSNOTAVAILABLE;
  IClassFactory* factory = NewClassFactory();
  const HRESULT hr = factory->QueryInterface(*iid, out);
  factory->Release();
  return hr;
}

QUJARGET_EXPORT HRESULT DllCanUnloadNow() { return LiveObjects() == 0 ? S_OK : S_FALSE; }

QUJARGET_EXPORT HRESULT DllRegisterServer() {
  // InprocServer32 names this library by its absolute path.
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) || !info.dli_fname) return SELFREG_E_CLASS;
  char resolved[PATH_MAX];
  if (!::realpath(info.dli_fname, resolved)) return SELFREG_E_CLASS;
  return RegisterServer(plat::fs::GbkName(resolved));
}

QUJARGET_EXPORT HRESULT DllUnregisterServer() { return UnregisterServer(); }

QUJARGET_EXPORT void QuJarGetSetDiagnosticHook(DiagnosticHook hook) { SetDiagnosticHook(hook); }

QUJARGET_EXPORT void QuJarGetSetFailureHook(FailureHook hook) { SetFailureHook(hook); }
