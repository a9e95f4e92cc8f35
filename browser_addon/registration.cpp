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
  const bool ok =
      SetString(progId, "", kClassDescription) && SetString(progId + "\\CLSID", "", clsid) &&
      SetString(indep, "", kClassDescription) && SetString(indep + "\\CLSID", "", clsid) &&
      SetString(indep + "\\CurVer", "", kProgId) &&
      SetString(cls, "", kClassDescription) && SetString(cls + "\\ProgID", "", kProgId) &&
      SetString(cls + "\\VersionIndependentProgID", "", kVersionIndependentProgId) &&
      CreateKey(cls + "\\Programmable") &&
      SetString(cls + "\\InprocServer32", "", libraryPath) &&
      SetString(cls + "\\InprocServer32", "ThreadingModel", kThreadingModel) &&
      SetString(cls + "\\TypeLib", "", libid) &&
      // The type library and the dual interface it describes.
      SetString(lib + "\\" + kTypeLibVersion, "", kTypeLibDescription) &&
      SetString(lib + "\\" + kTypeLibVersion + "\\0\\win32", "", libraryPath) &&
      SetString(lib + "\\" + kTypeLibVersion + "\\FLAGS", "", "0") &&
      SetString(itf, "", "IGetUrl") && SetString(itf + "\\TypeLib", "", libid) &&
      SetString(itf + "\\TypeLib", "Version", kTypeLibVersion);
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterServer() {
  for (const std::string& key : {std::string("HKCR\\") + kProgId, std::string("HKCR\\") + kVersionIndependentProgId,
                                 ClassKey(), TypeLibKey(), InterfaceKey()})
    DeleteKey(key);
  // Nothing of the class may be left behind.
  return plat::registry::KeyExists(ClassKey()) ? SELFREG_E_CLASS : S_OK;
}

}  // namespace qujarget
