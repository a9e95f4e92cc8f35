/*
 * Serves a COM object whose methods pass an address, or the path of a file listing a page's links,
 * to an external downloader as its single argument. A client gets a Factory, which makes GetUrl
 * objects; script calls arrive at Invoke, which checks the argument and forwards it to AddUrl,
 * AddAllLink or GetDocument. AddUrl and GetDocument end in StartDownloader, and failures are
 * reported through Diagnose and Fail. The hooks and the starter are shared by all objects under
 * one mutex, and atomic counters tell whether the library is still in use.
 */
#include "browser_addon/get_url.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <cstdio>
#include <mutex>

#include "platform/handoff/link_list.h"
#include "platform/fs/fs.h"
#include "platform/handoff/handoff.h"
#include "platform/process/command_line.h"
#include "platform/registry/program_paths.h"
#include "platform/text/codepage.h"
#include "platform/text/gbk.h"

namespace qujarget {

namespace {

std::atomic<long> g_liveObjects{0};

// Guards the three variables below. Their users copy the one they need under the lock and call it
// after releasing the lock, so a hook can itself call Diagnose or a setter without a deadlock.
std::mutex g_hooksMutex;
DiagnosticHook g_diagnostic = nullptr;
FailureHook g_failure = nullptr;
Starter g_starter;

}  // namespace

void Diagnose(const std::string& text) {
  DiagnosticHook hook;
  {
    std::lock_guard lock(g_hooksMutex);
    hook = g_diagnostic;
  }
  if (hook) hook(text.c_str());
  else std::fprintf(stderr, "QuJarGet: %s\n", text.c_str());
}

namespace {

// The downloader was not started: the diagnostic, and the reason for the user.
void Fail(const std::string& text, const std::string& reasonUtf8) {
  Diagnose(text);
  FailureHook hook;
  {
    std::lock_guard lock(g_hooksMutex);
    hook = g_failure;
  }
  if (hook) hook(reasonUtf8.c_str());
}

void FailNoDownloader() {
  Fail("ExePathName is not set: run QuGeterDlg once; nothing started",
       "QuGeterDlg 还没有在这台电脑上运行过(注册表中没有它的路径 ExePathName)：请先运行一次 QuGeterDlg。");
}

// Passes on one argument, an address or the path of a link list. A false result has already been
// reported, so the caller has only to clean up.
bool StartDownloader(const std::string& argument) {
  const std::string exe = QueryDownloaderPath();
  if (exe.empty()) {
    FailNoDownloader();
    return false;
  }
  Starter starter;
  {
    std::lock_guard lock(g_hooksMutex);
    starter = g_starter;
  }
  const std::vector<std::string> argv{exe, argument};
  const bool started = starter ? starter(argv) : plat::process::RunCommandLine(argv) != 0;
  if (!started) {
    const std::string path = plat::text::GbkToUtf8(exe);
    Fail("cannot start " + path, "无法启动 QuGeterDlg (" + path + ")：请再运行一次 QuGeterDlg，让它记下自己的路径。");
  }
  return started;
}

bool IsWebAddress(std::u16string_view url) {
  auto startsNoCase = [&](std::u16string_view prefix) {
    if (url.size() <= prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      char16_t c = url[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      if (c != prefix[i]) return false;
    }
    return true;
  };
  return startsNoCase(u"http://") || startsNoCase(u"https://");
}

// A BSTR property, or nullopt when it cannot be read as one.
std::optional<std::u16string> StringProperty(IDispatch* obj, std::u16string_view name) {
  Variant v;
  if (!Succeeded(GetProperty(obj, name, &v)) || v.vt != VT_BSTR) return std::nullopt;
  // Copied, because the string belongs to v, which ends with this function.
  return std::u16string(View(v.bstrVal));
}

// Gives a null pointer for any other type, a null object or one without IDispatch, so callers need
// only one test.
ComPtr<IDispatch> DispatchOf(VARIANT& v) {
  ComPtr<IDispatch> out;
  if ((v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) && v.punkVal)
    v.punkVal->QueryInterface(IID_IDispatch, out.put_void());
  return out;
}

bool IsAnchor(IDispatch* element) {
  auto tag = StringProperty(element, u"tagName");
  return tag && (*tag == u"A" || *tag == u"a");
}

// Walks the document: title, URL and its anchors into the list. False when the document
// has no readable link collection or no links.
bool ReadDocument(IDispatch* doc, std::unique_ptr<plat::handoff::LinkListWriter>& list) {
  Variant links, length;
  if (!Succeeded(GetProperty(doc, u"links", &links))) return false;
  ComPtr<IDispatch> collection = DispatchOf(links);
  if (!collection || !Succeeded(GetProperty(collection.get(), u"length", &length))) return false;
  long count = 0;
  switch (length.vt) {
    case VT_I4: case VT_INT: count = length.lVal; break;
    case VT_I2: count = length.iVal; break;
    // Capped so that a huge unsigned length cannot turn negative where long has 32 bits.
    case VT_UI4: count = static_cast<long>(std::min<std::uint32_t>(length.ulVal, 0x7FFFFFFF)); break;
    default: return false;
  }
  if (count <= 0) return false;

  const std::u16string url = StringProperty(doc, u"URL").value_or(u"");
  std::u16string title = StringProperty(doc, u"title").value_or(u"");
  if (title.empty()) title = url;
  // Created only once the count is known to be positive, so the earlier failures leave list null.
  // A page with links but no usable anchor returns false with list set.
  list = std::make_unique<plat::handoff::LinkListWriter>(AddressToAnsi(url), plat::text::Encode(plat::text::CodePage::Gbk, title));
  // An entry that cannot be read is skipped rather than ending the walk; a full list ends it
  // early.
  for (long i = 0; i < count && !list->Full(); ++i) {
    Variant index, item;
    index.vt = VT_I4;
    index.lVal = static_cast<std::int32_t>(i);
    // Both flags are given, so that item is found whether the collection offers it as a method or
    // as a property.
    if (!Succeeded(Call(collection.get(), u"item", DISPATCH_METHOD | DISPATCH_PROPERTYGET, &index, 1, &item))) continue;
    ComPtr<IDispatch> element = DispatchOf(item);
    if (!element || !IsAnchor(element.get())) continue;  // an image-map area, say
    auto href = StringProperty(element.get(), u"href");
    if (!href) continue;
    auto text = StringProperty(element.get(), u"innerText").value_or(u"");
    const std::string ansiHref = AddressToAnsi(*href);
    // An anchor without text, such as one around an image, is listed under its address.
    list->Add(ansiHref, text.empty() ? ansiHref : plat::text::Encode(plat::text::CodePage::Gbk, text));
  }
  return list->Count() > 0;
}

class GetUrl final : public ComObject<IGetUrl> {
 public:
  GetUrl() { ++g_liveObjects; }
  ~GetUrl() override { --g_liveObjects; }

  HRESULT QueryInterface(const IID& iid, void** out) override { return Answer(iid, out, {IID_IDispatch, kIidIGetUrl}); }

  HRESULT GetTypeInfoCount(std::uint32_t* count) override {
    if (!count) return E_POINTER;
    *count = 0;  // the type library is described by kMethods; no ITypeInfo is served
    return S_OK;
  }
  HRESULT GetTypeInfo(std::uint32_t, LCID, void** typeInfo) override {
    if (typeInfo) *typeInfo = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(const IID&, char16_t** names, std::uint32_t count, LCID, DISPID* ids) override {
    if (!names || !ids) return E_POINTER;
    if (count == 0) return S_OK;
    HRESULT hr = S_OK;
    // Each id gets a defined value first. Only names[0] can be a method; further names would be
    // parameter names, which have no ids here, so count > 1 gives DISP_E_UNKNOWNNAME even when
    // ids[0] was found.
    for (std::uint32_t i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    // Names match ignoring case, as in automation; only the method name has an id.
    for (const auto& m : kMethods)
      if (names[0] && EqualNoCase(names[0], m.name)) ids[0] = m.id;
    if (ids[0] == DISPID_UNKNOWN || count > 1) hr = DISP_E_UNKNOWNNAME;
    return hr;
  }
  HRESULT Invoke(DISPID id, const IID&, LCID, std::uint16_t flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 std::uint32_t* argErr) override {
    if (id != DISPID_AddUrl && id != DISPID_AddAllLink && id != DISPID_GetDocument) return DISP_E_MEMBERNOTFOUND;
    if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    // The three methods take exactly one positional argument each, so rgvarg[0] is that argument,
    // and the index 0 stored in argErr fits every type mismatch below.
    if (!params || params->cArgs != 1 || !params->rgvarg) return DISP_E_BADPARAMCOUNT;
    if (params->cNamedArgs != 0) return DISP_E_BADPARAMCOUNT;
    if (result) VariantInit(result);
    VARIANT& arg = params->rgvarg[0];
    if (argErr) *argErr = 0;
    switch (id) {
      case DISPID_AddUrl:
        if (arg.vt == VT_BSTR) return AddUrl(arg.bstrVal);
        // A script variable can arrive by reference; the VARIANT then holds a pointer to the BSTR.
        if (arg.vt == (VT_BSTR | VT_BYREF) && arg.byref) return AddUrl(*static_cast<BSTR*>(arg.byref));
        return DISP_E_TYPEMISMATCH;
      case DISPID_AddAllLink:
        return AddAllLink(arg);
      default: {
        ComPtr<IDispatch> doc = DispatchOf(arg);
        // Null and Empty count as no document, for which GetDocument does nothing and returns
        // S_OK; other values without IDispatch are a type mismatch.
        if (!doc && arg.vt != VT_NULL && arg.vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
        return GetDocument(doc.get());
      }
    }
  }

  HRESULT AddUrl(BSTR bstr) override {
    const std::u16string_view url = View(bstr);
    if (url.empty()) return S_OK;
    if (url.find(u'\0') != std::u16string_view::npos) {
      // The downloader would take only the address before it.
      Diagnose("AddUrl: the address holds a NUL character; nothing started");
      return S_OK;
    }
    if (!IsWebAddress(url)) {
      Diagnose("AddUrl takes http and https addresses only; nothing started");
      return S_OK;
    }
    const std::string ansi = AddressToAnsi(url);
    // Measured after the conversion, since that is the text handed over and it can be longer: a
    // character that GBK lacks may take nine bytes, "%" and two digits for each of three UTF-8
    // bytes.
    if (ansi.size() > plat::handoff::kMaxLinkUrlBytes) {
      Diagnose("AddUrl: the address is longer than " + std::to_string(plat::handoff::kMaxLinkUrlBytes) + " bytes; nothing started");
      return S_OK;
    }
    StartDownloader(ansi);
    return S_OK;
  }

  HRESULT AddAllLink(VARIANT tempArray) override {
    SAFEARRAY* psa = nullptr;
    if (tempArray.vt & VT_ARRAY) {
      if (!(tempArray.vt & VT_BYREF)) psa = tempArray.parray;
      else if (tempArray.pparray) psa = *tempArray.pparray;
    }
    const std::uint32_t dims = SafeArrayGetDim(psa);
    std::int32_t lower = 0;
    // Dimensions count from 1, so dims itself names the last one.
    if (dims == 0 || !Succeeded(SafeArrayGetLBound(psa, dims, &lower))) {
      Diagnose("AddAllLink: the argument (type " + std::to_string(tempArray.vt) + ") holds no array");
      return S_OK;
    }
    char text[64];
    // For an array of VARIANTs passed by value and starting at 0, the type is 0x2000 + 12 and the
    // text reads "8204 27 0".
    std::snprintf(text, sizeof text, "%d %d %d", tempArray.vt, 27, lower);
    Diagnose(text);
    return S_OK;
  }

  HRESULT GetDocument(IDispatch* pDoc) override {
    if (!pDoc) return S_OK;
    std::unique_ptr<plat::handoff::LinkListWriter> list;
    if (!ReadDocument(pDoc, list)) return S_OK;  // no links: no file, nothing started
    // Asked before the file is written, so that a missing program path leaves no link list behind.
    if (QueryDownloaderPath().empty()) {
      FailNoDownloader();
      return S_OK;
    }
    if (list->LeftOut() > 0)
      Diagnose(std::to_string(list->LeftOut()) + " links left out: the link list cannot hold their addresses");
    const std::string path = list->WriteHandoff();
    if (path.empty()) {
      Fail("cannot write the link list: " + plat::text::GbkToUtf8(list->Error()),
           "无法写入交给 QuGeterDlg 的链接列表：" + plat::text::GbkToUtf8(list->Error()));
      return S_OK;
    }
    // Once the downloader has started, the file is left for it; when the start fails, nothing
    // would read the file, so it is removed here.
    if (!StartDownloader(path)) plat::handoff::Remove(path);
    return S_OK;
  }

 private:
  static bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      char16_t x = a[i], y = b[i];
      if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
      if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
      if (x != y) return false;
    }
    return true;
  }
};

// Kept apart from g_liveObjects: a client's lock makes LiveObjects nonzero even when no object is
// alive.
std::atomic<long> g_locks{0};

class Factory final : public ComObject<IClassFactory> {
 public:
  Factory() { ++g_liveObjects; }
  ~Factory() override { --g_liveObjects; }
  HRESULT QueryInterface(const IID& iid, void** out) override { return Answer(iid, out, {IID_IClassFactory}); }
  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* obj = new GetUrl;
    const HRESULT hr = obj->QueryInterface(iid, out);
    // Drops the reference held since creation. After a successful QueryInterface the caller's own
    // reference keeps the object alive; after a failed one this call destroys it.
    obj->Release();
    return hr;
  }
  HRESULT LockServer(bool lock) override {
    lock ? ++g_locks : --g_locks;
    return S_OK;
  }
};

}  // namespace

long LiveObjects() { return g_liveObjects + g_locks; }

IClassFactory* NewClassFactory() { return new Factory; }

void SetDiagnosticHook(DiagnosticHook hook) {
  std::lock_guard lock(g_hooksMutex);
  g_diagnostic = hook;
}

void SetFailureHook(FailureHook hook) {
  std::lock_guard lock(g_hooksMutex);
  g_failure = hook;
}

void SetStarter(Starter starter) {
  std::lock_guard lock(g_hooksMutex);
  g_starter = std::move(starter);
}

std::string QueryDownloaderPath() { return plat::registry::ReadDownloaderPath(); }

// ASCII is copied, a character in GBK gives one or two bytes with the high byte first, and the
// rest become percent escapes. U+4E2D gives the bytes D6 D0, while U+1F600 gives "%F0%9F%98%80".
std::string AddressToAnsi(std::u16string_view address) {
  std::string out;
  out.reserve(address.size());
  for (std::size_t i = 0; i < address.size();) {
    const char16_t c = address[i];
    // Both halves of a surrogate pair must be converted together, as they form one character; the
    // bounds test covers a high half at the very end.
    const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < address.size() && address[i + 1] >= 0xDC00 &&
                      address[i + 1] <= 0xDFFF;
    const std::size_t n = pair ? 2 : 1;
    const std::uint16_t code = pair || (c >= 0xD800 && c <= 0xDFFF)
                                   ? 0
                                   : plat::text::UnitToCode(plat::text::CodePage::Gbk, c);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (code != 0) {
      if (code > 0xFF) out.push_back(static_cast<char>(code >> 8));
      out.push_back(static_cast<char>(code & 0xFF));
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      for (unsigned char b : plat::text::Utf16ToUtf8(address.substr(i, n))) {
        out.push_back('%');
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
      }
    }
    i += n;
  }
  return out;
}

}  // namespace qujarget
