// The real libQuJarGet.so: registered, created by ProgID through the registry store, used,
// released and unloaded, with no thread and no child process left behind; and the host
// program run as a browser runs it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "browser_addon/get_url.h"
#include "browser_addon/host/json.h"
#include "browser_addon/host/native_messaging.h"
#include "browser_addon/host/page_document.h"
#include "platform/com/inproc.h"
#include "platform/registry/registry.h"
#include "tests/browser_addon/addon_fixture.h"

// POSIX leaves this declaration to the program. It is passed on when the host is spawned, so the
// host sees the current TMPDIR.
extern char** environ;

using namespace plat::com;

namespace {

// Linux lists one folder per thread under /proc/self/task; the dot entries are skipped. The result
// is 0 if the folder cannot be opened.
int ThreadCount() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++n;
    ::closedir(d);
  }
  return n;
}

// RTLD_NOLOAD gives a handle only if the library is already mapped. That handle counts as a
// reference, so it is closed at once; otherwise the question itself would keep the library loaded.
bool LibraryLoaded() {
  void* h = ::dlopen(QUJARGET_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  if (h) ::dlclose(h);
  return h != nullptr;
}

// Registers the built library in the test home's store before each test and records the recorder
// as the program to start. The module is local to SetUp, so that a test can begin with the library
// unloaded.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto module = InprocModule::Load(QUJARGET_LIBRARY);
    ASSERT_TRUE(module);
    auto reg = reinterpret_cast<DllRegisterServerFn>(module->Symbol("DllRegisterServer"));
    ASSERT_TRUE(reg);
    ASSERT_EQ(reg(), S_OK);
    // With the recorder in the downloader's place, a real process is started and what it was given
    // can be read back.
    home_.SetExePath(home_.Recorder());
  }
  addon_test::AddonHome home_;
};

}  // namespace

TEST_F(ServerTest, RegistrationNamesTheLibraryAndUnregisteringRemovesIt) {
  using plat::registry::QueryValue;
  const std::string cls = "HKCR\\CLSID\\{AFBB22DD-03D7-495F-9F4F-DCF23627111C}";
  char resolved[PATH_MAX];
  // The store is expected to hold the resolved path, so the build's path is resolved before it is
  // compared.
  ASSERT_TRUE(::realpath(QUJARGET_LIBRARY, resolved));
  // An empty name means the key's default value.
  struct Case {
    std::string key, name, value;
  } cases[] = {
      {"HKCR\\QuJarGet.GetUrl.1", "", "GetUrl Class"},
      {"HKCR\\QuJarGet.GetUrl.1\\CLSID", "", "{AFBB22DD-03D7-495F-9F4F-DCF23627111C}"},
      {"HKCR\\QuJarGet.GetUrl", "", "GetUrl Class"},
      {"HKCR\\QuJarGet.GetUrl\\CurVer", "", "QuJarGet.GetUrl.1"},
      {cls, "", "GetUrl Class"},
      {cls + "\\ProgID", "", "QuJarGet.GetUrl.1"},
      {cls + "\\VersionIndependentProgID", "", "QuJarGet.GetUrl"},
      {cls + "\\InprocServer32", "", resolved},
      {cls + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {cls + "\\TypeLib", "", "{2DA21A06-FF40-48AD-8DD5-1A2598A182F9}"},
      {"HKCR\\TypeLib\\{2DA21A06-FF40-48AD-8DD5-1A2598A182F9}\\1.0", "", "QuJarGet 1.0 Type Library"},
  };
  for (const auto& c : cases) {
    auto v = QueryValue(c.key, c.name);
    // An assertion rather than an expectation, because the next line reads through v.
    ASSERT_TRUE(v) << c.key;
    EXPECT_EQ(v->text, c.value) << c.key;
  }
  EXPECT_TRUE(plat::registry::KeyExists(cls + "\\Programmable"));

  // A neighbour under the same CLSID key: unregistering may remove its own keys but not the shared
  // parent.
  plat::registry::SetString("HKCR\\CLSID\\{00000000-0000-0000-0000-000000000001}", "", "another class");
  auto module = InprocModule::Load(QUJARGET_LIBRARY);
  // Both entry points take no argument and return an HRESULT, so one function type serves for the
  // two.
  auto unreg = reinterpret_cast<DllRegisterServerFn>(module->Symbol("DllUnregisterServer"));
  ASSERT_EQ(unreg(), S_OK);
  for (const auto& c : cases) EXPECT_FALSE(QueryValue(c.key, c.name)) << c.key;
  EXPECT_FALSE(plat::registry::KeyExists(cls + "\\Programmable"));
  EXPECT_TRUE(QueryValue("HKCR\\CLSID\\{00000000-0000-0000-0000-000000000001}", "")) << "other classes stay";
  void* out = nullptr;
  std::unique_ptr<InprocModule> again;
  // The ProgID no longer leads to a class, so creation stops at the name, before a library is
  // loaded.
  EXPECT_EQ(CreateInstanceFromProgId("QuJarGet.GetUrl", IID_IDispatch, &out, &again), CO_E_CLASSSTRING);
}

namespace {
std::vector<std::string> g_said;  // what the library said through its hook
}  // namespace

// A registry store that cannot be written fails the registration, and the library says
// which file stands in the way and what it is (each kind of file: the registry's tests).
TEST(ServerRegistrationTest, AStoreThatIsNoFileIsNamedWithWhatItIs) {
  // This test does not use ServerTest, whose SetUp demands that registration succeeds.
  addon_test::AddonHome home;
  ASSERT_TRUE(plat::registry::EnsureSettingsDir());
  const std::string store = plat::fs::OsPath(plat::registry::StorePath());
  // A folder in the file's place stops the store from being written even for root, whom permission
  // bits would not hold back.
  ASSERT_EQ(::mkdir(store.c_str(), 0700), 0);
  auto module = InprocModule::Load(QUJARGET_LIBRARY);
  ASSERT_TRUE(module);
  using Hook = void (*)(void (*)(const char*));
  auto setHook = reinterpret_cast<Hook>(module->Symbol("QuJarGetSetDiagnosticHook"));
  auto reg = reinterpret_cast<DllRegisterServerFn>(module->Symbol("DllRegisterServer"));
  ASSERT_TRUE(setHook && reg);
  g_said.clear();
  // A lambda without captures converts to the plain function pointer the hook takes, which is why
  // the messages go to a global.
  setHook([](const char* text) { g_said.emplace_back(text); });
  EXPECT_EQ(reg(), SELFREG_E_CLASS);
  // Takes the test's function out again, so the library is not left pointing to it.
  setHook(nullptr);
  EXPECT_EQ(g_said, std::vector<std::string>{"DllRegisterServer: the registry store " + store + " is a folder, not a file"});
}

TEST_F(ServerTest, CreateUseReleaseAndUnloadLeaveNothingBehind) {
  // If something still held the library here, the unload check at the end could not tell whose
  // hold it was.
  ASSERT_FALSE(LibraryLoaded());
  const int threadsBefore = ThreadCount();
  std::unique_ptr<InprocModule> module;
  ComPtr<IDispatch> obj;
  ASSERT_EQ(CreateInstanceFromProgId("QuJarGet.GetUrl", IID_IDispatch, obj.put_void(), &module), S_OK);
  EXPECT_TRUE(LibraryLoaded());
  // The live object alone has to keep the library from being unloaded.
  EXPECT_FALSE(module->CanUnloadNow());

  ComPtr<IClassFactory> factory;
  const CLSID other{1, 2, 3, {}};
  void* none = nullptr;
  EXPECT_EQ(module->GetClassObject(other, IID_IClassFactory, &none), CLASS_E_CLASSNOTAVAILABLE);
  ASSERT_EQ(module->GetClassObject(qujarget::kClsidGetUrl, IID_IClassFactory, factory.put_void()), S_OK);
  // The lock outlasts the factory that set it, which is released on the next line.
  factory->LockServer(true);
  factory = nullptr;

  // A real hand-over: the recorder is started and gets the list.
  auto doc = qujarget::host::MakePageDocument(addon_test::SamplePageTitle(), u"http://host/book/index.htm",
                                              addon_test::SamplePageAnchors());
  Variant arg, result;
  arg.vt = VT_DISPATCH;
  arg.pdispVal = doc.get();
  // The argument needs a reference of its own, since clearing it releases one.
  doc->AddRef();
  EXPECT_EQ(Call(obj.get(), u"GetDocument", DISPATCH_METHOD, &arg, 1, &result), S_OK);
  // The recorder runs as a separate process, so the test waits for its notes instead of reading
  // them right after the call.
  EXPECT_EQ(home_.WaitForRecorded(), addon_test::SamplePageList());

  obj = nullptr;
  EXPECT_FALSE(module->CanUnloadNow()) << "the server lock holds it";
  // A second factory undoes the lock of the first: the count belongs to the module, not to one
  // factory object.
  ASSERT_EQ(module->GetClassObject(qujarget::kClsidGetUrl, IID_IClassFactory, factory.put_void()), S_OK);
  factory->LockServer(false);
  factory = nullptr;
  EXPECT_TRUE(module->CanUnloadNow());
  // The object and the factory have to be gone by now, because their code lies in the library.
  // Releasing them later would jump into unmapped memory.
  module.reset();
  EXPECT_FALSE(LibraryLoaded());
  EXPECT_EQ(ThreadCount(), threadsBefore);
  // The started program was not our child: nothing to reap, no zombie.
  errno = 0;
  // With WNOHANG, 0 would mean a child still running and a positive number one that had ended
  // unreaped. Only -1 with ECHILD means there are no children.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// ---- The host program ----

namespace {

// Builds a native messaging frame: the length as four bytes in the machine's own order, then the
// JSON. On a little-endian machine {} becomes 02 00 00 00 7B 7D.
std::string Frame(std::string_view json) {
  std::string f(4, '\0');
  const auto n = static_cast<std::uint32_t>(json.size());
  std::memcpy(f.data(), &n, 4);
  return f.append(json);
}

struct HostRun {
  // Stays -1 until the exit status is filled in, so it cannot be taken for a normal end.
  int status = -1;
  std::vector<std::string> answers;
};

// Runs QuJarGetHost with input on its standard input; its answers as they came.
HostRun RunHostProgram(const std::string& input) {
  int in[2], out[2];
  // Close-on-exec leaves the host only the two ends copied to 0 and 1. If it also inherited the
  // writing end of its own input, it would never see that input end.
  EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  // The second argument has the form in which Chrome passes the origin of the calling extension.
  char* argv[] = {const_cast<char*>(QUJARGET_HOST), const_cast<char*>("chrome-extension://x/"), nullptr};
  pid_t pid = 0;
  EXPECT_EQ(::posix_spawn(&pid, QUJARGET_HOST, &fa, nullptr, argv, environ), 0);
  // After the spawn this process closes its copies of the host's ends. With out[1] still open, the
  // reading loop below would not see the end of the answers.
  posix_spawn_file_actions_destroy(&fa);
  ::close(in[0]);
  ::close(out[1]);
  // The host may stop reading early (a frame too long): a failed write is no error here.
  std::signal(SIGPIPE, SIG_IGN);
  // Everything is sent before any answer is read, so the answers have to fit in the pipe until
  // then. Closing the pipe afterwards tells the host that no more messages come.
  [[maybe_unused]] ssize_t w = ::write(in[1], input.data(), input.size());
  ::close(in[1]);
  HostRun run;
  std::string body;
  while (qujarget::host::ReadMessage(out[0], body) == qujarget::host::ReadStatus::Message) run.answers.push_back(body);
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Death by a signal is given as 128 plus its number, as shells do: signal 11 gives 139. A crash
  // can therefore not pass for the expected 0 or 1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace

TEST_F(ServerTest, HostHandsAPageOver) {
  std::string links = "[";
  for (const auto& a : addon_test::SamplePageAnchors()) {
    if (a.tagName != u"A") continue;  // the extension sends anchors only
    // The text starts as a single bracket, so a size above 1 means that a link is already there
    // and a comma is needed.
    links += (links.size() > 1 ? "," : "") + std::string("{\"href\":") +
             qujarget::host::JsonQuote(plat::text::Utf16ToUtf8(a.href)) +
             ",\"text\":" + qujarget::host::JsonQuote(plat::text::Utf16ToUtf8(a.text)) + "}";
  }
  links += "]";
  const std::string message = "{\"method\":\"GetDocument\",\"title\":" +
                              qujarget::host::JsonQuote(plat::text::Utf16ToUtf8(addon_test::SamplePageTitle())) +
                              ",\"url\":\"http://host/book/index.htm\",\"links\":" + links + "}";
  HostRun run = RunHostProgram(Frame(message));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.answers, std::vector<std::string>{"{\"result\":0}"});
  // The same list as in the direct call: the way through JSON and UTF-8 must not change a byte.
  EXPECT_EQ(home_.WaitForRecorded(), addon_test::SamplePageList());
}

TEST_F(ServerTest, HostAnswersBadMessagesAndEndsOnBadFrames) {
  // A message that is framed well but has bad content gets an error answer, the next one is still
  // read, and the host ends with 0. A broken frame ends the host with 1, since the start of the
  // next message can no longer be known.
  struct Case {
    const char* name;
    // Frames written by hand carry an explicit length because they contain NUL bytes. 01 00 10 00
    // is 1048577, one more than 1 MiB, and 10 00 00 00 promises 16 bytes where 4 follow. In the
    // raw strings the control characters are JSON escapes and appear only after parsing.
    std::string input;
    int status;
    std::vector<std::string> answers;
  } cases[] = {
      {"AddUrl", Frame(R"({"method":"AddUrl","url":"http://host/c1.htm"})"), 0, {R"({"result":0})"}},
      {"AddUrl refused", Frame(R"({"method":"AddUrl","url":"file:///etc/passwd"})"), 0, {R"({"result":0})"}},
      {"AddUrl with control characters",
       Frame(R"({"method":"AddUrl","url":"http://host/a\r\nb.htm"})") +
           Frame(R"({"method":"AddUrl","url":"http://host/a\tb.htm"})") +
           Frame(R"({"method":"AddUrl","url":"http://host/a\u0000b.htm"})") +
           Frame(R"({"method":"AddUrl","url":"http://host/a\nb.htm"})"),
       0,
       std::vector<std::string>(4, R"({"error":"链接地址中有控制字符(回车、换行、制表符或 NUL)，没有交给 QuGeterDlg。"})")},
      {"bad JSON then good",
       Frame("{\"method\":") + Frame(R"({"method":"AddUrl","url":""})"),
       0,
       {R"({"error":"消息不是有效的 JSON (第 10 字节处有错)。"})", R"({"result":0})"}},
      {"missing fields",
       Frame(R"({"method":"GetDocument","title":"T"})") + Frame(R"({"method":"AddUrl"})") + Frame("[1]") +
           Frame(R"({"method":"Navigate"})") + Frame(R"({"method":"GetDocument","title":"T","url":"u","links":[{"href":1}]})"),
       0,
       {R"({"error":"GetDocument 消息需要 title、url 和 links。"})", R"({"error":"AddUrl 消息中没有 url。"})",
        R"({"error":"消息不是 JSON 对象。"})", R"({"error":"未知的 method。"})",
        R"({"error":"每个链接都需要 href 和 text。"})"}},
      {"deep nesting", Frame(std::string(100000, '[') + std::string(100000, ']')), 0,
       {R"({"error":"消息不是有效的 JSON (第 33 字节处有错)。"})"}},
      {"too long", std::string("\x01\x00\x10\x00", 4) + std::string(64, 'x'), 1,
       {R"({"error":"消息超过 1 MiB，QuJarGetHost 无法读取。"})"}},
      {"ends inside a frame", std::string("\x10\x00\x00\x00{\"me", 8), 1, {}},
      {"ends inside a length", std::string("\x10\x00", 2), 1, {}},
      {"empty input", "", 0, {}},
  };
  for (const auto& c : cases) {
    HostRun run = RunHostProgram(c.input);
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.answers, c.answers) << c.name;
  }
  // Only the one good AddUrl started the recorder.
  EXPECT_EQ(home_.WaitForRecorded(), "http://host/c1.htm");
}

// When the downloader does not start for a page or a link, the host answers with the reason
// (which the extension shows) instead of a result that says nothing, and leaves no hand-off
// folder behind.
TEST_F(ServerTest, HostSaysWhyTheDownloaderDidNotStart) {
  const std::string addUrl = Frame(R"({"method":"AddUrl","url":"http://host/c1.htm"})");
  const std::string page =
      Frame(R"({"method":"GetDocument","title":"T","url":"http://host/","links":[{"href":"http://host/c1.htm","text":"c1"}]})");
  const std::string notRecorded = "QuGeterDlg 还没有在这台电脑上运行过";
  const std::string cannotStart = "无法启动 QuGeterDlg (/nonexistent/QuGeterDlg)";
  // The same two failures are tried for a link and for a page, because the two messages reach the
  // downloader by different methods.
  struct Case {
    const char* name;
    std::string exe;
    std::string tmpdir;  // empty: the home's own
    std::string message;
    std::string reason;
  } cases[] = {
      {"AddUrl, no path recorded", "", "", addUrl, notRecorded},
      {"page, no path recorded", "", "", page, notRecorded},
      {"AddUrl, the program is missing", "/nonexistent/QuGeterDlg", "", addUrl, cannotStart},
      {"page, the program is missing", "/nonexistent/QuGeterDlg", "", page, cannotStart},
      {"page, no temporary folder", home_.Recorder(), "/nonexistent/tmp", page,
       "无法写入交给 QuGeterDlg 的链接列表：无法在临时目录 /nonexistent/tmp 中建立私有目录：目录不存在。\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    home_.SetExePath(c.exe);
    const std::string tmpdir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    // The host copies the environment when it is spawned, so the change has to come before the
    // run. It is undone right after, because the later cases and the folder count need the home's
    // own folder.
    if (!c.tmpdir.empty()) ::setenv("TMPDIR", c.tmpdir.c_str(), 1);
    HostRun run = RunHostProgram(c.message);
    ::setenv("TMPDIR", tmpdir.c_str(), 1);
    EXPECT_EQ(run.status, 0);
    // Asserted, because the next check reads the first answer.
    ASSERT_EQ(run.answers.size(), 1u);
    // rfind from position 0 tests for a prefix, so details behind the reason may differ. The last
    // case includes the closing quote and brace and is thus compared to its end.
    EXPECT_EQ(run.answers[0].rfind("{\"error\":\"" + c.reason, 0), 0u) << run.answers[0];
    EXPECT_EQ(home_.HandoffFolders(), 0u);
  }
}

// When the add-on's object cannot be made (the class not registered, its library gone), the
// host answers in Chinese with what to do; the loader's English goes to the browser's log only.
TEST_F(ServerTest, HostSaysWhyTheAddOnCannotBeMade) {
  const std::string addUrl = Frame(R"({"method":"AddUrl","url":"http://host/c1.htm"})");
  const std::string clsid = "HKCR\\CLSID\\" + ToString(qujarget::kClsidGetUrl) + "\\InprocServer32";
  const std::string rerun = "请在 Quillo 的目录中运行一次 ./quillo.sh get，它会注册 QuJarGet。";
  struct Case {
    const char* name;
    // Returns void because ASSERT_TRUE can only be used in such functions. A failure there leaves
    // the lambda and not the test.
    std::function<void()> damage;
    std::string answer;
  } cases[] = {
      {"library gone",
       [&] { ASSERT_TRUE(plat::registry::SetString(clsid, "", "/nonexistent/libQuJarGet.so")); },
       "无法载入 QuJarGet 的库(它也许已被移动、删除或损坏)：" + rerun},
      {"library not recorded", [&] { ASSERT_TRUE(plat::registry::DeleteKey(clsid)); },
       "QuJarGet 的注册不完整(注册表文件 registry.ini 中没有它的库的路径)：" + rerun},
      {"not registered", [&] { ASSERT_TRUE(plat::registry::DeleteKey("HKCR\\QuJarGet.GetUrl")); },
       "QuJarGet 没有注册(注册表文件 registry.ini 中没有 QuJarGet.GetUrl)：" + rerun},
  };
  // The damage adds up, since nothing is repaired between cases. The order works because creation
  // goes from ProgID to class to library, and each new damage hits an earlier step than the one
  // before: first the library's path is wrong, then its key is gone, then the name itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.damage();
    HostRun run = RunHostProgram(addUrl);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.answers, std::vector<std::string>{"{\"error\":\"" + c.answer + "\"}"});
  }
}
