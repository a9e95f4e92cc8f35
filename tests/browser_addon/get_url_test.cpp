// The GetUrl class linked in: the link list it writes, what it starts, what it refuses, and
// damaged arguments (run under ASan in the sanitizer build).
#include <gtest/gtest.h>

#include "browser_addon/get_url.h"
#include "browser_addon/host/page_document.h"
#include "platform/handoff/handoff.h"
#include "tests/browser_addon/addon_fixture.h"

using namespace qujarget;
using namespace plat::com;
using qujarget::host::MakePageDocument;
using qujarget::host::PageAnchor;

namespace {

// Global because the hook is a plain function pointer and cannot reach the fixture. It is emptied
// in SetUp and again before calls whose own messages are checked.
std::vector<std::string> g_diagnostics;
void Record(const char* text) { g_diagnostics.emplace_back(text); }

class GetUrlTest : public ::testing::Test {
 public:
  void SetUp() override {
    g_diagnostics.clear();
    SetDiagnosticHook(&Record);
    // The lambda holds this, so TearDown has to take the starter out before the fixture goes away.
    SetStarter([this](const std::vector<std::string>& argv) {
      started_.push_back(argv);
      // The file belongs to the started program: keep its bytes, then remove it as it would.
      if (argv.size() == 2 && plat::handoff::IsHandoffFile(argv[1])) {
        files_.push_back(qt_test::ReadAll(argv[1]));
        plat::handoff::Remove(argv[1]);
      }
      // Plays a start that worked; no test in this fixture makes the starter itself fail.
      return true;
    });
    // No program has to exist at this path, since the starter only notes it.
    home_.SetExePath("/opt/quillo/QuGeterDlg");
    ComPtr<IClassFactory> factory = ComPtr<IClassFactory>::Adopt(NewClassFactory());
    ASSERT_EQ(factory->CreateInstance(nullptr, kIidIGetUrl, obj_.put_void()), S_OK);
  }
  void TearDown() override {
    // The object has to be released before the count below is read, or it would be counted itself.
    // A reference leaked by a test shows up there.
    obj_ = nullptr;
    SetStarter(nullptr);
    SetDiagnosticHook(nullptr);
    EXPECT_EQ(LiveObjects(), 0);
  }

  HRESULT AddUrl(std::u16string_view url) {
    // The Bstr owns the string and has to live until the call returns.
    Bstr b(url);
    return obj_->AddUrl(b.get());
  }

  addon_test::AddonHome home_;
  ComPtr<IGetUrl> obj_;
  // One entry for each start: the program first, then its argument, which is a hand-off file or an
  // address.
  std::vector<std::vector<std::string>> started_;
  // The bytes of each hand-off file, read inside the starter because the file is gone when the
  // call returns.
  std::vector<std::string> files_;
};

}  // namespace

TEST_F(GetUrlTest, GetDocumentWritesTheLinkListAndStartsTheDownloader) {
  auto doc = MakePageDocument(addon_test::SamplePageTitle(), u"http://host/book/index.htm",
                              addon_test::SamplePageAnchors());
  EXPECT_EQ(obj_->GetDocument(doc.get()), S_OK);
  ASSERT_EQ(started_.size(), 1u);
  ASSERT_EQ(started_[0].size(), 2u);
  EXPECT_EQ(started_[0][0], "/opt/quillo/QuGeterDlg");
  EXPECT_NE(started_[0][1].find("/quillo-handoff-"), std::string::npos);
  ASSERT_EQ(files_.size(), 1u);
  EXPECT_EQ(files_[0], addon_test::SamplePageList()) << qt_test::U(files_[0]);
  // The starter has removed the file through the hand-off code, and its private folder has to go
  // with it.
  EXPECT_EQ(home_.HandoffFolders(), 0u);
}

TEST_F(GetUrlTest, AnEmptyTitleIsTheUrl) {
  auto doc = MakePageDocument(u"", u"http://host/", {{u"http://host/c1.htm", u"one"}});
  // The title is the empty string, so the address has to appear in the name line as well.
  obj_->GetDocument(doc.get());
  ASSERT_EQ(files_.size(), 1u);
  EXPECT_NE(files_[0].find("LOCATION_NAME=http://host/\r\n"), std::string::npos);
}

// Each of these ends quietly with S_OK: no file is left and nothing starts.
TEST_F(GetUrlTest, NothingStarts) {
  struct Case {
    const char* name;
    // The documents made inside these lambdas live until the whole return expression is done, so
    // the pointer from get stays valid during the call.
    std::function<HRESULT(GetUrlTest&)> run;
  } cases[] = {
      {"no links", [](GetUrlTest& t) { return t.obj_->GetDocument(MakePageDocument(u"T", u"http://h/", {}).get()); }},
      {"only areas",
       [](GetUrlTest& t) {
         return t.obj_->GetDocument(MakePageDocument(u"T", u"http://h/", {{u"http://h/m", u"m", u"AREA"}}).get());
       }},
      {"no document", [](GetUrlTest& t) { return t.obj_->GetDocument(nullptr); }},
      {"AddUrl empty", [](GetUrlTest& t) { return t.AddUrl(u""); }},
      {"AddUrl file", [](GetUrlTest& t) { return t.AddUrl(u"file:///etc/passwd"); }},
      {"AddUrl index path", [](GetUrlTest& t) { return t.AddUrl(u"/tmp/quillo-handoff-x/TomeCaskTmp.index"); }},
      {"AddUrl script", [](GetUrlTest& t) { return t.AddUrl(u"javascript:alert(1)"); }},
      {"AddUrl bare scheme", [](GetUrlTest& t) { return t.AddUrl(u"http://"); }},
      {"AddUrl too long", [](GetUrlTest& t) { return t.AddUrl(u"http://h/" + std::u16string(20000, u'x')); }},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.run(*this), S_OK) << c.name;
    // The list is not emptied between cases, so one unwanted start makes the later cases fail too.
    // The first name reported is the one to look at.
    EXPECT_TRUE(started_.empty()) << c.name;
    EXPECT_EQ(home_.HandoffFolders(), 0u) << c.name;
  }
}

TEST_F(GetUrlTest, NoStringExePathNameStartsNothing) {
  const char* key = "HKLM\\Software\\QuilloJar";
  auto doc = MakePageDocument(u"T", u"http://h/", {{u"http://h/c1.htm", u"one"}});
  // The three rounds make the value absent, a number and an empty string. Each replaces the path
  // that SetUp recorded.
  for (int variant = 0; variant < 3; ++variant) {
    if (variant == 0) plat::registry::DeleteValue(key, "ExePathName");
    if (variant == 1) plat::registry::SetDword(key, "ExePathName", 7);
    if (variant == 2) plat::registry::SetString(key, "ExePathName", "");
    // Without this, a message from an earlier round would satisfy the check at the end of this
    // one.
    g_diagnostics.clear();
    EXPECT_EQ(obj_->GetDocument(doc.get()), S_OK);
    EXPECT_EQ(AddUrl(u"http://h/page.htm"), S_OK);
    EXPECT_TRUE(started_.empty()) << variant;
    EXPECT_EQ(home_.HandoffFolders(), 0u) << variant;
    EXPECT_FALSE(g_diagnostics.empty()) << "the reason is reported";
  }
}

TEST_F(GetUrlTest, AddUrlStartsTheDownloaderWithWebAddressesOnly) {
  EXPECT_EQ(AddUrl(u"HTTPS://host/书/€𝄞 x.htm"), S_OK);
  ASSERT_EQ(started_.size(), 1u);
  // The capitals of the scheme and the space stay. 书 becomes GBK and the euro sign the byte 80,
  // while the clef is written as its escaped UTF-8 bytes F0 9D 84 9E.
  EXPECT_EQ(started_[0], (std::vector<std::string>{"/opt/quillo/QuGeterDlg",
                                                   "HTTPS://host/" + qt_test::G(u8"书") + "/\x80%F0%9D%84%9E x.htm"}));
  EXPECT_TRUE(files_.empty());
}

// AddAllLink reads only what a well-formed array holds; everything else is reported.
TEST_F(GetUrlTest, AddAllLinkChecksItsArgument) {
  // Each bound gives the number of elements and then the lowest index.
  SAFEARRAYBOUND twoDims[2] = {{4, 1}, {3, -2}};  // first dimension 1..4, last -2..0
  SAFEARRAY* vector = SafeArrayCreateVector(VT_VARIANT, 3, 5);
  SAFEARRAY* matrix = SafeArrayCreate(VT_I4, 2, twoDims);
  // A damaged array: no dimensions, no data.
  SAFEARRAY noDims{};
  SAFEARRAY* nullArray = nullptr;
  // With VT_BYREF the argument points to a variable that holds the array pointer. These two locals
  // supply that extra level, one holding null and one a real array.
  SAFEARRAY* vectorRef = vector;

  // The first number in a text is the type: VT_ARRAY is 8192, so with VT_VARIANT (12) it is 8204
  // and with VT_I4 (3) it is 8195. VT_BYREF adds 16384, giving 24588. The last number matches a
  // lowest index: 3 for the vector, -2 for the matrix's last dimension.
  struct Case {
    VARTYPE vt;
    void* value;
    std::string text;
  } cases[] = {
      {VT_ARRAY | VT_VARIANT, vector, "8204 27 3"},
      {VT_ARRAY | VT_I4, matrix, "8195 27 -2"},
      {VT_ARRAY | VT_VARIANT | VT_BYREF, &vectorRef, "24588 27 3"},
      {VT_ARRAY | VT_VARIANT, nullptr, "AddAllLink: the argument (type 8204) holds no array"},
      {VT_ARRAY | VT_VARIANT, &noDims, "AddAllLink: the argument (type 8204) holds no array"},
      {VT_ARRAY | VT_VARIANT | VT_BYREF, nullptr, "AddAllLink: the argument (type 24588) holds no array"},
      {VT_ARRAY | VT_VARIANT | VT_BYREF, &nullArray, "AddAllLink: the argument (type 24588) holds no array"},
      {VT_I4, reinterpret_cast<void*>(0x1234), "AddAllLink: the argument (type 3) holds no array"},
      {VT_EMPTY, nullptr, "AddAllLink: the argument (type 0) holds no array"},
  };
  for (const auto& c : cases) {
    g_diagnostics.clear();
    // A plain VARIANT frees nothing when it goes out of scope. That matters because cases share
    // the arrays and one value is no real address, which also shows that a non-array type is not
    // followed.
    VARIANT v;
    VariantInit(&v);
    v.vt = c.vt;
    v.byref = c.value;
    EXPECT_EQ(obj_->AddAllLink(v), S_OK);
    EXPECT_EQ(g_diagnostics, std::vector<std::string>{c.text});
  }
  EXPECT_TRUE(started_.empty());
  // Destroyed once, after the last case, since the by-reference case uses the vector too.
  SafeArrayDestroy(vector);
  SafeArrayDestroy(matrix);
}

TEST_F(GetUrlTest, CallsThroughIDispatch) {
  struct NameCase {
    const char16_t* name;
    DISPID id;
  } names[] = {{u"AddUrl", 1}, {u"addurl", 1}, {u"AddAllLink", 2}, {u"GETDOCUMENT", 3}, {u"Navigate", DISPID_UNKNOWN}};
  // Names are matched without regard to case, and an unknown name gives DISPID_UNKNOWN.
  for (const auto& n : names) EXPECT_EQ(GetDispId(obj_.get(), n.name), n.id);

  Variant url;
  url.vt = VT_BSTR;
  url.bstrVal = SysAllocString(u"http://host/page.htm");
  Variant result;
  EXPECT_EQ(Call(obj_.get(), u"AddUrl", DISPATCH_METHOD, &url, 1, &result), S_OK);
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0][1], "http://host/page.htm");

  Variant number;
  number.vt = VT_I4;
  // A number is not turned into text: the wrong type is refused before anything starts.
  EXPECT_EQ(Call(obj_.get(), u"AddUrl", DISPATCH_METHOD, &number, 1, &result), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Call(obj_.get(), u"AddUrl", DISPATCH_METHOD, nullptr, 0, &result), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Call(obj_.get(), u"GetDocument", DISPATCH_METHOD, &number, 1, &result), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(obj_->Invoke(9, IID_NULL, 0, DISPATCH_METHOD, nullptr, &result, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
  // Member 1 exists, so the null parameter block is reported as a wrong count. Member 9 above
  // fails earlier, at the lookup.
  EXPECT_EQ(obj_->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, nullptr, &result, nullptr, nullptr), DISP_E_BADPARAMCOUNT);

  auto doc = MakePageDocument(u"T", u"http://h/", {{u"http://h/c1.htm", u"one"}});
  Variant docArg;
  docArg.vt = VT_DISPATCH;
  docArg.pdispVal = doc.get();
  // The Variant gives up one reference when it is cleared, so it needs its own beside the one doc
  // holds.
  doc->AddRef();
  EXPECT_EQ(Call(obj_.get(), u"GetDocument", DISPATCH_METHOD, &docArg, 1, &result), S_OK);
  EXPECT_EQ(files_.size(), 1u);
}

TEST_F(GetUrlTest, IdentityAndInterfaces) {
  // Registration and callers find the class by these identifiers, so a changed digit would cut off
  // existing users.
  EXPECT_EQ(ToString(kClsidGetUrl), "{AFBB22DD-03D7-495F-9F4F-DCF23627111C}");
  EXPECT_EQ(ToString(kIidIGetUrl), "{6FEEA3F3-0C78-4B2A-A9CF-F34F38E5DC36}");
  EXPECT_EQ(ToString(kLibidQuJarGet), "{2DA21A06-FF40-48AD-8DD5-1A2598A182F9}");
  ComPtr<IUnknown> unknown;
  ComPtr<IDispatch> dispatch;
  ComPtr<IClassFactory> none;
  EXPECT_EQ(obj_->QueryInterface(IID_IUnknown, unknown.put_void()), S_OK);
  EXPECT_EQ(obj_->QueryInterface(IID_IDispatch, dispatch.put_void()), S_OK);
  // The object is not its own factory, and the refused query has to leave the pointer null.
  EXPECT_EQ(obj_->QueryInterface(IID_IClassFactory, none.put_void()), E_NOINTERFACE);
  EXPECT_FALSE(none);
}
