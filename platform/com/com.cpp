/*
 * Implements the COM data types on the C heap: GUID text, length-prefixed strings, variants and
 * arrays, plus calling an object's members by name. Ownership runs downwards: clearing a variant
 * frees the string, array or interface reference it holds, and destroying an array does the same
 * for each element, so the two functions call each other for nested data. Strings and arrays must
 * be released by the matching functions here, because their memory blocks have their own layout.
 * Calls by name first look up the DISPID and then invoke it.
 */
#include "platform/com/com.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace plat::com {

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_NULL = {};

std::string ToString(const GUID& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

std::optional<GUID> ParseGuid(std::string_view t) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  if (t.size() != 38 || t.front() != '{' || t.back() != '}') return std::nullopt;
  std::uint8_t bytes[16];
  std::size_t n = 0;
  // Reads two hex digits per step, and the dashes at 9, 14, 19 and 24 split the digits into even
  // groups, so a pair never straddles a dash. The 32 digits between the braces fill exactly 16
  // bytes.
  for (std::size_t i = 1; i < 37;) {
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (t[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    const int hi = hex(t[i]), lo = hex(t[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[n++] = static_cast<std::uint8_t>(hi * 16 + lo);
    i += 2;
  }
  GUID g;
  // The text shows the first three fields with the high byte first, so they are put together by
  // shifts, whatever the machine's byte order. The last eight bytes are plain bytes and are copied
  // as they stand.
  g.Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
  g.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  g.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  std::memcpy(g.Data4, bytes + 8, 8);
  return g;
}

// ---- BSTR: [uint32 byte length][units][0] ; the BSTR points at the units ----

BSTR SysAllocStringLen(const char16_t* text, std::uint32_t units) {
  // Keeps the byte count within the 32-bit prefix: the largest accepted value, 2147483643 units,
  // gives 4294967286 bytes.
  if (units > (std::numeric_limits<std::uint32_t>::max() - 8) / 2) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(4 + (std::size_t{units} + 1) * 2));
  if (!block) return nullptr;
  const std::uint32_t bytes = units * 2;
  std::memcpy(block, &bytes, 4);
  auto* s = reinterpret_cast<char16_t*>(block + 4);
  if (text) std::memcpy(s, text, std::size_t{units} * 2);
  else std::memset(s, 0, std::size_t{units} * 2);
  // The terminator is not counted in the prefix, so the text may itself contain zero units and
  // still keep its full length.
  s[units] = 0;
  return s;
}

BSTR SysAllocString(std::u16string_view text) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) return nullptr;
  return SysAllocStringLen(text.data(), static_cast<std::uint32_t>(text.size()));
}

BSTR SysAllocString(const char16_t* text) {
  return text ? SysAllocString(std::u16string_view(text)) : nullptr;
}

void SysFreeString(BSTR s) {
  // The allocation starts at the prefix, four bytes before the pointer that callers hold.
  if (s) std::free(reinterpret_cast<unsigned char*>(s) - 4);
}

std::uint32_t SysStringLen(BSTR s) {
  if (!s) return 0;
  std::uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<unsigned char*>(s) - 4, 4);
  // The prefix counts bytes and a unit takes two: "abc" stores 6 and yields 3.
  return bytes / 2;
}

std::u16string_view View(BSTR s) { return s ? std::u16string_view(s, SysStringLen(s)) : std::u16string_view(); }

// ---- VARIANT ----

void VariantInit(VARIANT* v) {
  std::memset(v, 0, sizeof *v);
  v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  // A by-reference variant points at someone else's data, so nothing is freed, only the variant is
  // reset. The array flag is tested before the switch because it is combined with the element
  // type, and VT_ARRAY | VT_BSTR would match no case.
  if (!(v->vt & VT_BYREF)) {
    if (v->vt & VT_ARRAY) {
      SafeArrayDestroy(v->parray);
    } else {
      switch (v->vt) {
        case VT_BSTR: SysFreeString(v->bstrVal); break;
        case VT_DISPATCH:
        case VT_UNKNOWN:
          if (v->punkVal) v->punkVal->Release();
          break;
        default: break;
      }
    }
  }
  VariantInit(v);
  return S_OK;
}

// ---- SAFEARRAY ----

namespace {
// Returns the size of one element, or 0 for an unsupported type. The feature flag it sets records
// how SafeArrayDestroy must release the elements; VT_I4 needs no release and leaves features
// untouched.
std::size_t ElementSize(VARTYPE vt, std::uint16_t* features) {
  switch (vt) {
    case VT_I4: return 4;
    case VT_BSTR: *features = FADF_BSTR; return sizeof(BSTR);
    case VT_VARIANT: *features = FADF_VARIANT; return sizeof(VARIANT);
    case VT_DISPATCH: *features = FADF_DISPATCH; return sizeof(void*);
    case VT_UNKNOWN: *features = FADF_UNKNOWN; return sizeof(void*);
    default: return 0;
  }
}

std::uint64_t ElementCount(const SAFEARRAY* psa) {
  std::uint64_t n = 1;
  for (std::uint32_t i = 0; i < psa->cDims; ++i) n *= psa->rgsabound[i].cElements;
  return n;
}
}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, std::uint32_t dims, const SAFEARRAYBOUND* bounds) {
  std::uint16_t features = 0;
  const std::size_t size = ElementSize(vt, &features);
  if (size == 0 || dims == 0 || dims > 64 || !bounds) return nullptr;
  std::uint64_t count = 1;
  for (std::uint32_t i = 0; i < dims; ++i) {
    count *= bounds[i].cElements;
    // Checked after each multiplication: a product of at most 2^28 times a 32-bit count still fits
    // in 64 bits, so the running count cannot wrap before the test sees it.
    if (count > (1u << 28)) return nullptr;
  }
  // SAFEARRAY already contains one bound, so only the others are added: three dimensions need room
  // for two more.
  const std::size_t header = sizeof(SAFEARRAY) + (dims - 1) * sizeof(SAFEARRAYBOUND);
  auto* psa = static_cast<SAFEARRAY*>(std::calloc(1, header));
  if (!psa) return nullptr;
  psa->cDims = static_cast<std::uint16_t>(dims);
  psa->fFeatures = features;
  psa->cbElements = static_cast<std::uint32_t>(size);
  // Callers give the left-most dimension first but storage is right-most first, so for two
  // dimensions bounds[0] lands in rgsabound[1].
  for (std::uint32_t i = 0; i < dims; ++i) psa->rgsabound[dims - 1 - i] = bounds[i];
  // An array with no elements still gets a block, so a null pvData means failure. Zeroed elements
  // are null pointers or empty variants, which SafeArrayDestroy can release even if they were
  // never filled.
  psa->pvData = std::calloc(count ? count : 1, size);
  if (!psa->pvData) {
    std::free(psa);
    return nullptr;
  }
  return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, std::int32_t lowerBound, std::uint32_t elements) {
  const SAFEARRAYBOUND b{elements, lowerBound};
  return SafeArrayCreate(vt, 1, &b);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  const std::uint64_t n = ElementCount(psa);
  if (psa->fFeatures & FADF_BSTR) {
    auto* e = static_cast<BSTR*>(psa->pvData);
    for (std::uint64_t i = 0; i < n; ++i) SysFreeString(e[i]);
  } else if (psa->fFeatures & FADF_VARIANT) {
    auto* e = static_cast<VARIANT*>(psa->pvData);
    for (std::uint64_t i = 0; i < n; ++i) VariantClear(&e[i]);
  } else if (psa->fFeatures & (FADF_DISPATCH | FADF_UNKNOWN)) {
    // Both interface kinds are released through IUnknown, the base of IDispatch.
    auto* e = static_cast<IUnknown**>(psa->pvData);
    for (std::uint64_t i = 0; i < n; ++i)
      if (e[i]) e[i]->Release();
  }
  std::free(psa->pvData);
  std::free(psa);
  return S_OK;
}

std::uint32_t SafeArrayGetDim(const SAFEARRAY* psa) { return psa ? psa->cDims : 0; }

HRESULT SafeArrayGetLBound(const SAFEARRAY* psa, std::uint32_t nDim, std::int32_t* lower) {
  if (!psa || !lower) return E_INVALIDARG;
  // Dimensions count from 1 at the left, so nDim 1 reads the last stored bound.
  if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
  *lower = psa->rgsabound[psa->cDims - nDim].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(const SAFEARRAY* psa, std::uint32_t nDim, std::int32_t* upper) {
  if (!psa || !upper) return E_INVALIDARG;
  if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
  // The upper bound is inclusive: lower bound 1 with 5 elements gives 5, and lower bound 0 with
  // none gives -1. The sum is done in 64 bits to avoid overflow on the way.
  const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - nDim];
  *upper = static_cast<std::int32_t>(static_cast<std::int64_t>(b.lLbound) + b.cElements - 1);
  return S_OK;
}

// ---- IDispatch helpers ----

DISPID GetDispId(IDispatch* obj, std::u16string_view name) {
  if (!obj) return DISPID_UNKNOWN;
  // GetIDsOfNames wants a writable, zero-terminated name, and a view promises neither, so the name
  // is copied.
  std::u16string copy(name);
  char16_t* names[1] = {copy.data()};
  DISPID id = DISPID_UNKNOWN;
  return Succeeded(obj->GetIDsOfNames(IID_NULL, names, 1, 0, &id)) ? id : DISPID_UNKNOWN;
}

HRESULT Call(IDispatch* obj, std::u16string_view name, std::uint16_t flags, VARIANT* args, std::uint32_t argCount,
             VARIANT* result) {
  if (!obj) return E_POINTER;
  const DISPID id = GetDispId(obj, name);
  if (id == DISPID_UNKNOWN) return DISP_E_UNKNOWNNAME;
  // The copies are shallow and are not cleared afterwards, so strings and references in args still
  // belong to the caller. For arguments (a, b), Invoke receives b in rgvarg[0].
  std::vector<VARIANT> reversed(args, args + argCount);
  std::reverse(reversed.begin(), reversed.end());
  DISPPARAMS params{reversed.data(), nullptr, argCount, 0};
  return obj->Invoke(id, IID_NULL, 0, flags, &params, result, nullptr, nullptr);
}

HRESULT GetProperty(IDispatch* obj, std::u16string_view name, VARIANT* result) {
  return Call(obj, name, DISPATCH_PROPERTYGET, nullptr, 0, result);
}

}  // namespace plat::com
