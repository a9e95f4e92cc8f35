// QuJarGet's one class, GetUrl: hands the page that the user is looking at (or one link) to
// the downloader QuGeterDlg, whose program path is the registry value ExePathName.
//   AddUrl(url)        starts the downloader with an http or https URL
//   AddAllLink(array)  a diagnostic: reports the argument's type and the lower bound of its
//                      array's last dimension through the diagnostic hook
//   GetDocument(doc)   reads the document's title, URL and links (each link's href and inner
//                      text) through IDispatch, writes them as the link list and starts the
//                      downloader with its path
// Every method returns S_OK whatever happens (the calling script learns nothing of a failure);
// what went wrong goes to the diagnostic hook, and when the downloader was not started for a
// page or link that should have gone to it, the reason goes to the failure hook too. Nothing
// here shows a window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/com/com.h"

namespace qujarget {

using namespace plat::com;

// The class's COM identity.
inline constexpr CLSID kClsidGetUrl = {0xAFBB22DD, 0x03D7, 0x495F, {0x9F, 0x4F, 0xDC, 0xF2, 0x36, 0x27, 0x11, 0x1C}};
inline constexpr IID kIidIGetUrl = {0x6FEEA3F3, 0x0C78, 0x4B2A, {0xA9, 0xCF, 0xF3, 0x4F, 0x38, 0xE5, 0xDC, 0x36}};
inline constexpr GUID kLibidQuJarGet = {0x2DA21A06, 0xFF40, 0x48AD, {0x8D, 0xD5, 0x1A, 0x25, 0x98, 0xA1, 0x82, 0xF9}};
inline constexpr char kProgId[] = "QuJarGet.GetUrl.1";
inline constexpr char kVersionIndependentProgId[] = "QuJarGet.GetUrl";
inline constexpr char kClassDescription[] = "GetUrl Class";
inline constexpr char kInterfaceDescription[] = "IGetUrl Interface";
inline constexpr char kTypeLibName[] = "QUJARGETLib";
inline constexpr char kTypeLibDescription[] = "QuJarGet 1.0 Type Library";
inline constexpr char kTypeLibVersion[] = "1.0";
inline constexpr char kThreadingModel[] = "Apartment";
inline constexpr char kModuleVersion[] = "1.0.0.1";
inline constexpr char kProjectName[] = "QuJarGet";

enum : DISPID { DISPID_AddUrl = 1, DISPID_AddAllLink = 2, DISPID_GetDocument = 3 };

// The type library's description of IGetUrl's methods, in vtable order after IDispatch's.
struct MethodInfo {
  DISPID id;
  const char16_t* name;
  const char* help;
};
inline constexpr MethodInfo kMethods[] = {
    {DISPID_AddUrl, u"AddUrl", "method AddUrl"},
    {DISPID_AddAllLink, u"AddAllLink", "method AddAllLink"},
    {DISPID_GetDocument, u"GetDocument", "method GetDocument"},
};

// IGetUrl: dual, IDispatch-based.
class IGetUrl : public IDispatch {
 public:
  virtual HRESULT AddUrl(BSTR bstr) = 0;
  virtual HRESULT AddAllLink(VARIANT tempArray) = 0;
  virtual HRESULT GetDocument(IDispatch* pDoc) = 0;

 protected:
  ~IGetUrl() = default;
};

// Objects and server locks alive in this module (DllCanUnloadNow).
long LiveObjects();
// The class factory of GetUrl (a new reference).
IClassFactory* NewClassFactory();

// Where diagnostics go (the add-on's AddAllLink text, failures of the methods); the default
// writes them to standard error. The host sets its own.
using DiagnosticHook = void (*)(const char* text);
void SetDiagnosticHook(DiagnosticHook hook);
// Hands a diagnostic (UTF-8) to the hook, or to standard error without one.
void Diagnose(const std::string& text);

// Where a method's failure goes, for the user (Chinese, UTF-8): the downloader's path is not
// recorded, it cannot be started, or the link list cannot be written. None by default; the
// host sets one to answer the browser with the reason.
using FailureHook = void (*)(const char* reasonUtf8);
void SetFailureHook(FailureHook hook);

// How the downloader is started: argv in GBK (program, one argument). Tests replace it; the
// default is plat::process::RunCommandLine. Returns true when it started.
using Starter = std::function<bool(const std::vector<std::string>& argv)>;
void SetStarter(Starter starter);

// The downloader's program path: ExePathName under HKLM\Software\QuilloJar when it is a
// REG_SZ, else empty.
std::string QueryDownloaderPath();

// A UTF-16 address as a GBK byte string: characters that GBK lacks are written as the
// percent-encoded bytes of their UTF-8 form instead of "?", which would break the address.
std::string AddressToAnsi(std::u16string_view address);

// The class registration in the registry store: the ProgIDs, the class key with its
// InprocServer32 = libraryPath and threading model, the interface and the type library.
HRESULT RegisterServer(const std::string& libraryPath);
// Removes the ProgID keys, the class key, the interface and the type library keys; the
// HKCR\CLSID root stays.
HRESULT UnregisterServer();

}  // namespace qujarget
