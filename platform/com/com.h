// The small part of COM that the browser add-on and its host need: GUIDs, HRESULTs,
// IUnknown, IDispatch (names to DISPIDs, calls by DISPID), IClassFactory, BSTR (16-bit units
// after a 32-bit byte-length prefix), VARIANT and SAFEARRAY. Interfaces are classes of pure
// virtual functions in the order COM gives them, so one vtable layout serves every module.
// Plain C++ without Qt.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace plat::com {

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using DISPID = std::int32_t;
using LCID = std::uint32_t;
using VARTYPE = std::uint16_t;
using BSTR = char16_t*;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8u);
inline constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);
inline constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000Bu);
inline constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }

struct GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0, Data3 = 0;
  std::uint8_t Data4[8] = {};
  bool operator==(const GUID&) const = default;
};
using IID = GUID;
using CLSID = GUID;

// "{AFBB22DD-03D7-495F-9F4F-DCF23627111C}" in upper case.
std::string ToString(const GUID& g);
// Parses the braced form (either case); nullopt when malformed.
std::optional<GUID> ParseGuid(std::string_view text);

extern const IID IID_IUnknown;      // {00000000-0000-0000-C000-000000000046}
extern const IID IID_IClassFactory; // {00000001-0000-0000-C000-000000000046}
extern const IID IID_IDispatch;     // {00020400-0000-0000-C000-000000000046}
extern const IID IID_NULL;

class IUnknown {
 public:
  virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
 public:
  virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) = 0;
  virtual HRESULT LockServer(bool lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// ---- BSTR ----
BSTR SysAllocString(const char16_t* text);
BSTR SysAllocStringLen(const char16_t* text, std::uint32_t units);  // text may be null: zeroed units
BSTR SysAllocString(std::u16string_view text);
void SysFreeString(BSTR s);
std::uint32_t SysStringLen(BSTR s);  // 0 for a null BSTR
std::u16string_view View(BSTR s);    // empty for a null BSTR

// ---- VARIANT and SAFEARRAY ----
enum : VARTYPE {
  VT_EMPTY = 0, VT_NULL = 1, VT_I2 = 2, VT_I4 = 3, VT_R8 = 5, VT_BSTR = 8, VT_DISPATCH = 9, VT_ERROR = 10,
  VT_BOOL = 11, VT_VARIANT = 12, VT_UNKNOWN = 13, VT_UI1 = 17, VT_UI4 = 19, VT_INT = 22,
  VT_ARRAY = 0x2000, VT_BYREF = 0x4000, VT_TYPEMASK = 0x0FFF,
};
inline constexpr std::int16_t VARIANT_TRUE = -1;
inline constexpr std::int16_t VARIANT_FALSE = 0;

class IDispatch;
struct SAFEARRAY;
struct SAFEARRAYBOUND {
  std::uint32_t cElements;
  std::int32_t lLbound;
};
// The bounds are stored as COM stores them: rgsabound[0] is the last (right-most) dimension.
struct SAFEARRAY {
  std::uint16_t cDims;
  std::uint16_t fFeatures;
  std::uint32_t cbElements;
  std::uint32_t cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];
};
inline constexpr std::uint16_t FADF_BSTR = 0x100, FADF_UNKNOWN = 0x200, FADF_DISPATCH = 0x400,
                               FADF_VARIANT = 0x800;

struct VARIANT {
  VARTYPE vt;
  std::uint16_t wReserved1, wReserved2, wReserved3;
  union {
    std::int32_t lVal;
    std::int16_t iVal;
    std::int16_t boolVal;
    std::uint32_t ulVal;
    double dblVal;
    HRESULT scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    SAFEARRAY** pparray;
    VARIANT* pvarVal;
    void* byref;
  };
};

void VariantInit(VARIANT* v);
// Frees what the variant owns (BSTR, interface reference, array) and leaves it VT_EMPTY.
HRESULT VariantClear(VARIANT* v);

// Creates an array of VT_I4, VT_BSTR, VT_VARIANT, VT_DISPATCH or VT_UNKNOWN elements, zeroed;
// bounds[0] is the first (left-most) dimension. Null for another type or too large a size.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, std::uint32_t dims, const SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, std::int32_t lowerBound, std::uint32_t elements);
HRESULT SafeArrayDestroy(SAFEARRAY* psa);
std::uint32_t SafeArrayGetDim(const SAFEARRAY* psa);  // 0 for null
// nDim counts from 1 (the left-most dimension) to SafeArrayGetDim.
HRESULT SafeArrayGetLBound(const SAFEARRAY* psa, std::uint32_t nDim, std::int32_t* lower);
HRESULT SafeArrayGetUBound(const SAFEARRAY* psa, std::uint32_t nDim, std::int32_t* upper);

// ---- IDispatch ----
struct DISPPARAMS {
  VARIANT* rgvarg;  // arguments in reverse order, as COM passes them
  DISPID* rgdispidNamedArgs;
  std::uint32_t cArgs;
  std::uint32_t cNamedArgs;
};
struct EXCEPINFO;
inline constexpr std::uint16_t DISPATCH_METHOD = 1, DISPATCH_PROPERTYGET = 2, DISPATCH_PROPERTYPUT = 4;
inline constexpr DISPID DISPID_UNKNOWN = -1;

class IDispatch : public IUnknown {
 public:
  virtual HRESULT GetTypeInfoCount(std::uint32_t* count) = 0;
  virtual HRESULT GetTypeInfo(std::uint32_t index, LCID lcid, void** typeInfo) = 0;
  virtual HRESULT GetIDsOfNames(const IID& iid, char16_t** names, std::uint32_t count, LCID lcid, DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id, const IID& iid, LCID lcid, std::uint16_t flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* excepInfo, std::uint32_t* argErr) = 0;

 protected:
  ~IDispatch() = default;
};

// ---- Helpers for objects ----

// Reference counting and QueryInterface for an object that implements interface I: it
// answers IUnknown and the given IIDs with itself as I, and deletes itself at its last
// Release. Objects start with one reference, the creator's.
template <class I>
class ComObject : public I {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComObject() = default;
  HRESULT Answer(const IID& iid, void** out, std::initializer_list<IID> iids) {
    if (!out) return E_POINTER;
    bool known = iid == IID_IUnknown;
    for (const IID& i : iids) known = known || iid == i;
    if (!known) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<I*>(this);
    AddRef();
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

// ---- Helpers for callers ----

// Holds one reference.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  ComPtr(const ComPtr& o) : p_(o.p_) { if (p_) p_->AddRef(); }
  ComPtr(ComPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ComPtr& operator=(ComPtr o) noexcept { std::swap(p_, o.p_); return *this; }
  ~ComPtr() { if (p_) p_->Release(); }
  // Takes a reference that the caller already owns.
  static ComPtr Adopt(T* p) { ComPtr c; c.p_ = p; return c; }
  T* get() const { return p_; }
  // Hands the reference to the caller.
  T* Detach() { T* p = p_; p_ = nullptr; return p; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out-parameters: releases what is held and hands out the slot.
  T** put() { *this = nullptr; return &p_; }
  void** put_void() { return reinterpret_cast<void**>(put()); }

 private:
  T* p_ = nullptr;
};

// A VARIANT that clears itself.
struct Variant : VARIANT {
  Variant() { VariantInit(this); }
  ~Variant() { VariantClear(this); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
};

// A BSTR that frees itself.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(std::u16string_view s) : s_(SysAllocString(s)) {}
  ~Bstr() { SysFreeString(s_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return s_; }
  BSTR Detach() { BSTR s = s_; s_ = nullptr; return s; }

 private:
  BSTR s_ = nullptr;
};

// The DISPID of one name; DISPID_UNKNOWN when the object does not know it.
DISPID GetDispId(IDispatch* obj, std::u16string_view name);
// Reads a property (by name) or calls a method with arguments given in order (copies of
// plain values; the callee does not own them). The result goes to *result.
HRESULT GetProperty(IDispatch* obj, std::u16string_view name, VARIANT* result);
HRESULT Call(IDispatch* obj, std::u16string_view name, std::uint16_t flags, VARIANT* args, std::uint32_t argCount,
             VARIANT* result);

}  // namespace plat::com
