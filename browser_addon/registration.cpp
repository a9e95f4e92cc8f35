// The class registration of GetUrl in the registry store, as the library's registration
// script lays it out under HKEY_CLASSES_ROOT.
#include "browser_addon/get_url.h"
#include "platform/registry/registry.h"

namespace qujarget {

namespace {
using plat::registry::CreateKey;
using plat::registry::DeleteKey;
using plat::registry::SetString;

std::string ClassKey() { return "HKCR\\CLSID\\" + ToString(kClsidGetUrl); }
std::string TypeLibKey() { return "HKCR\\TypeLib\\" + ToString(kLibidQuJarGet); }
std::string InterfaceKey() { return "HKCR\\Interface\\" + ToString(kIidIGetUrl); }
}  // namespace

HRESULT RegisterServer(const std::string& libraryPath) {
  if (libraryPath.empty()) return SELFREG_E_CLASS;
  const std::string clsid = ToString(kClsidGetUrl), libid = ToString(kLibidQuJarGet);
  const std::string progId = std::string("HKCR\\") + kProgId;
  const std::string indep = std::string("HKCR\\") + kVersionIndependentProgId;
  const std::string cls = ClassKey(), lib = TypeLibKey(), itf = InterfaceKey();
  // The first failure keeps why: the result alone does not say that the store's file is
  // what stands in the way.
  std::string why;
  auto set = [&why](const std::string& key, std::string_view name, std::string_view value) {
    return SetString(key, name, value, &why);
  };
  const bool ok =
      set(progId, "", kClassDescription) && set(progId + "\\CLSID", "", clsid) &&
      set(indep, "", kClassDescription) && set(indep + "\\CLSID", "", clsid) &&
      set(indep + "\\CurVer", "", kProgId) &&
      set(cls, "", kClassDescription) && set(cls + "\\ProgID", "", kProgId) &&
      set(cls + "\\VersionIndependentProgID", "", kVersionIndependentProgId) &&
      CreateKey(cls + "\\Programmable", &why) &&
      set(cls + "\\InprocServer32", "", libraryPath) &&
      set(cls + "\\InprocServer32", "ThreadingModel", kThreadingModel) &&
      set(cls + "\\TypeLib", "", libid) &&
      // The type library and the dual interface it describes.
      set(lib + "\\" + kTypeLibVersion, "", kTypeLibDescription) &&
      set(lib + "\\" + kTypeLibVersion + "\\0\\win32", "", libraryPath) &&
      set(lib + "\\" + kTypeLibVersion + "\\FLAGS", "", "0") &&
      set(itf, "", "IGetUrl") && set(itf + "\\TypeLib", "", libid) &&
      set(itf + "\\TypeLib", "Version", kTypeLibVersion);
  if (ok) return S_OK;
  Diagnose("DllRegisterServer: " + why);
  return SELFREG_E_CLASS;
}

HRESULT UnregisterServer() {
  for (const std::string& key : {std::string("HKCR\\") + kProgId, std::string("HKCR\\") + kVersionIndependentProgId,
                                 ClassKey(), TypeLibKey(), InterfaceKey()})
    DeleteKey(key);
  // Nothing of the class may be left behind.
  return plat::registry::KeyExists(ClassKey()) ? SELFREG_E_CLASS : S_OK;
}

}  // namespace qujarget
