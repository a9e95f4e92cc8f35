/*
 * Presents a page's title, address and links as IDispatch objects that a caller explores by name.
 * Each object is a Scriptable holding a list of named functions: GetIDsOfNames turns a name into a
 * number and Invoke runs the function at that place. MakePageDocument builds the document and its
 * link collection up front, while the element objects are made on request from the shared anchor
 * list.
 */
#include "browser_addon/host/page_document.h"

#include <atomic>
#include <functional>
#include <memory>

namespace qujarget::host {

using namespace plat::com;

namespace {

// An object whose named members are read-only properties or methods computed by a function
// of the call's arguments.
class Scriptable final : public ComObject<IDispatch> {
 public:
  using Member = std::function<HRESULT(DISPPARAMS* params, VARIANT* result)>;
  // The place in the list fixes the DISPID, so members are added before the object is handed out
  // and none is removed.
  void Add(std::u16string name, Member m) { members_.emplace_back(std::move(name), std::move(m)); }

  HRESULT QueryInterface(const IID& iid, void** out) override { return Answer(iid, out, {IID_IDispatch}); }
  HRESULT GetTypeInfoCount(std::uint32_t* count) override {
    if (count) *count = 0;
    return count ? S_OK : E_POINTER;
  }
  HRESULT GetTypeInfo(std::uint32_t, LCID, void** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(const IID&, char16_t** names, std::uint32_t count, LCID, DISPID* ids) override {
    // One name per call: names of arguments, which would follow the member's name, are not
    // supported.
    if (!names || !ids || count != 1 || !names[0]) return E_INVALIDARG;
    const std::u16string_view name(names[0]);
    // The comparison is exact, case included: "URL" is found, "url" is not. The third member added
    // gets DISPID 3.
    for (std::size_t i = 0; i < members_.size(); ++i)
      if (members_[i].first == name) {
        ids[0] = static_cast<DISPID>(i + 1);
        return S_OK;
      }
    ids[0] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID id, const IID&, LCID, std::uint16_t, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 std::uint32_t*) override {
    // DISPIDs start at 1, so 0 (the default member) and -1 (DISPID_UNKNOWN) are both refused here.
    if (id < 1 || static_cast<std::size_t>(id) > members_.size()) return DISP_E_MEMBERNOTFOUND;
    if (!result) return E_POINTER;
    // A member that fails before setting vt thus leaves an empty result, not stray contents.
    VariantInit(result);
    return members_[static_cast<std::size_t>(id) - 1].second(params, result);
  }

 private:
  std::vector<std::pair<std::u16string, Scriptable::Member>> members_;
};

Scriptable::Member Text(std::u16string value) {
  return [value = std::move(value)](DISPPARAMS*, VARIANT* r) {
    // Each call allocates a new string, which the caller owns and frees.
    r->bstrVal = SysAllocString(value);
    if (!r->bstrVal) return E_OUTOFMEMORY;
    r->vt = VT_BSTR;
    return S_OK;
  };
}

// The texts are copied into the element, so it stays usable after the collection is gone.
ComPtr<IDispatch> MakeAnchor(const PageAnchor& a) {
  auto* obj = new Scriptable;
  obj->Add(u"tagName", Text(a.tagName));
  obj->Add(u"href", Text(a.href));
  obj->Add(u"innerText", Text(a.text));
  return ComPtr<IDispatch>::Adopt(obj);
}

}  // namespace

ComPtr<IDispatch> MakePageDocument(std::u16string title, std::u16string url, std::vector<PageAnchor> anchors) {
  // Both functions below share this one list; copying them copies a pointer, not the anchors.
  auto shared = std::make_shared<const std::vector<PageAnchor>>(std::move(anchors));
  auto* links = new Scriptable;
  links->Add(u"length", [shared](DISPPARAMS*, VARIANT* r) {
    r->vt = VT_I4;
    r->lVal = static_cast<std::int32_t>(shared->size());
    return S_OK;
  });
  links->Add(u"item", [shared](DISPPARAMS* p, VARIANT* r) {
    if (!p || p->cArgs != 1 || !p->rgvarg || p->rgvarg[0].vt != VT_I4) return DISP_E_BADPARAMCOUNT;
    const std::int32_t i = p->rgvarg[0].lVal;
    // The sign is tested before the cast, which would turn -1 into a huge index. With three
    // anchors, 0 to 2 are valid.
    if (i < 0 || static_cast<std::size_t>(i) >= shared->size()) return DISP_E_BADINDEX;
    r->vt = VT_DISPATCH;
    r->pdispVal = MakeAnchor((*shared)[static_cast<std::size_t>(i)]).Detach();
    return S_OK;
  });
  auto linksRef = ComPtr<IDispatch>::Adopt(links);
  auto* doc = new Scriptable;
  doc->Add(u"title", Text(std::move(title)));
  doc->Add(u"URL", Text(std::move(url)));
  doc->Add(u"links", [linksRef](DISPPARAMS*, VARIANT* r) {
    // The result carries a reference of its own for the caller; the one in linksRef keeps the
    // collection alive as long as the document.
    linksRef->AddRef();
    r->vt = VT_DISPATCH;
    r->pdispVal = linksRef.get();
    return S_OK;
  });
  return ComPtr<IDispatch>::Adopt(doc);
}

}  // namespace qujarget::host
