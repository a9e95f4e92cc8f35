/*
 * Checks the COM-style value types, from GUID text up to the containers that own other values.
 * Strings come first because the later tests store them as array elements and variant contents.
 * Results are compared directly, while a missed or doubled free shows only when the tests run
 * under a memory checker.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/com.h"

using namespace plat::com;

TEST(Com, GuidTextRoundTrip) {
  const GUID g{0xAFBB22DD, 0x03D7, 0x495F, {0x9F, 0x4F, 0xDC, 0xF2, 0x36, 0x27, 0x11, 0x1C}};
  EXPECT_EQ(ToString(g), "{AFBB22DD-03D7-495F-9F4F-DCF23627111C}");
  EXPECT_EQ(ParseGuid("{afbb22dd-03d7-495f-9f4f-dcf23627111c}"), g);
  // Each text breaks one rule: empty, no braces, last group a digit short, X for the final dash, G
  // as a digit.
  for (const char* bad : {"", "AFBB22DD-03D7-495F-9F4F-DCF23627111C", "{AFBB22DD-03D7-495F-9F4F-DCF23627111}",
                          "{AFBB22DD-03D7-495F-9F4FXDCF23627111C}", "{AFBB22DD-03D7-495F-9F4F-DCF2362711GC}"})
    EXPECT_FALSE(ParseGuid(bad)) << bad;
}

TEST(Com, BstrCarriesItsByteLengthBeforeTheUnits) {
  BSTR s = SysAllocString(std::u16string_view(u"a\0b", 3));  // a BSTR may hold a zero unit
  ASSERT_NE(s, nullptr);
  std::uint32_t prefix;
  std::memcpy(&prefix, reinterpret_cast<char*>(s) - 4, 4);
  // Three units of two bytes make 6; the terminating zero is not counted.
  EXPECT_EQ(prefix, 6u);
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(s[3], u'\0');
  EXPECT_EQ(View(s), std::u16string_view(u"a\0b", 3));
  SysFreeString(s);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_TRUE(View(nullptr).empty());
  SysFreeString(nullptr);
}

TEST(Com, SafeArrayBoundsCountDimensionsFromTheLeft) {
  const SAFEARRAYBOUND bounds[3] = {{2, 1}, {3, -1}, {4, 10}};
  SAFEARRAY* psa = SafeArrayCreate(VT_BSTR, 3, bounds);
  ASSERT_NE(psa, nullptr);
  EXPECT_EQ(SafeArrayGetDim(psa), 3u);
  std::int32_t lo = 0, hi = 0;
  for (std::uint32_t d = 1; d <= 3; ++d) {
    ASSERT_EQ(SafeArrayGetLBound(psa, d, &lo), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(psa, d, &hi), S_OK);
    EXPECT_EQ(lo, bounds[d - 1].lLbound);
    // Upper bounds are inclusive: {3, -1} gives -1 + 3 - 1 = 1. The cast keeps the sum signed.
    EXPECT_EQ(hi, bounds[d - 1].lLbound + static_cast<std::int32_t>(bounds[d - 1].cElements) - 1);
  }
  EXPECT_EQ(psa->rgsabound[0].lLbound, 10) << "stored right-most first";
  EXPECT_EQ(SafeArrayGetLBound(psa, 0, &lo), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetLBound(psa, 4, &lo), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetLBound(nullptr, 1, &lo), E_INVALIDARG);
  // Elements are owned by the array: destroying it frees them (ASan checks).
  static_cast<BSTR*>(psa->pvData)[5] = SysAllocString(u"owned");
  EXPECT_EQ(SafeArrayDestroy(psa), S_OK);

  EXPECT_EQ(SafeArrayCreate(VT_R8, 1, bounds), nullptr) << "an element type it does not keep";
  // 2^20 * 2^20 is 2^40 elements, which a 32-bit product would wrap to 0.
  const SAFEARRAYBOUND huge[2] = {{1u << 20, 0}, {1u << 20, 0}};
  EXPECT_EQ(SafeArrayCreate(VT_I4, 2, huge), nullptr);
}

TEST(Com, VariantClearFreesWhatItOwns) {
  Variant v;
  v.vt = VT_ARRAY | VT_VARIANT;
  v.parray = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  VARIANT* items = static_cast<VARIANT*>(v.parray->pvData);
  items[0].vt = VT_BSTR;
  items[0].bstrVal = SysAllocString(u"inner");
  // Clearing must descend from the array through its element variant to the inner string.
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
  // A reference is not owned.
  BSTR s = SysAllocString(u"kept");
  v.vt = VT_BSTR | VT_BYREF;
  v.byref = &s;
  // Freeing s here would make the read below use freed memory and SysFreeString free it twice.
  VariantClear(&v);
  EXPECT_EQ(View(s), u"kept");
  SysFreeString(s);
}
