#include "browser_addon/host/native_messaging.h"

#include <cstdio>
#include <cstring>

#include "browser_addon/host/json.h"
#include "browser_addon/host/page_document.h"
#include "platform/fs/fd.h"
#include "platform/text/codepage.h"

namespace qujarget::host {

using namespace plat::com;

namespace {

std::string Error(std::string_view text) { return "{\"error\":" + JsonQuote(text) + "}"; }
std::string Result(HRESULT hr) { return "{\"result\":" + std::to_string(hr) + "}"; }

void LogDiagnostic(const char* text) { std::fprintf(stderr, "QuJarGetHost: %s\n", text); }

// The reason the call being answered failed (the host answers one message at a time).
std::string g_failure;
void RecordFailure(const char* reason) {
  if (g_failure.empty()) g_failure = reason;
}

// A control character (CR, LF, TAB, NUL ... or DEL) in an address would break the command
// line or the link list it goes into.
bool HasControlCharacter(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace

ReadStatus ReadMessage(int fd, std::string& body, std::uint32_t maxBytes) {
  char header[4];
  const long long got = plat::fs::ReadFull(fd, header, 4);
  if (got == 0) return ReadStatus::End;
  if (got != 4) return ReadStatus::Broken;
  std::uint32_t length;
  std::memcpy(&length, header, 4);  // native byte order
  if (length > maxBytes) return ReadStatus::TooLong;
  body.resize(length);
  return plat::fs::ReadFull(fd, body.data(), length) == static_cast<long long>(length) ? ReadStatus::Message
                                                                                      : ReadStatus::Broken;
}

bool WriteMessage(int fd, std::string_view json) {
  const std::uint32_t length = static_cast<std::uint32_t>(json.size());
  std::string frame(4, '\0');
  std::memcpy(frame.data(), &length, 4);
  frame.append(json);
  return plat::fs::WriteAll(fd, frame);
}

HostSession::HostSession() = default;

HostSession::~HostSession() {
  object_ = nullptr;
  // Unloaded only when the library says so; otherwise it stays until the process ends.
  if (module_ && !module_->CanUnloadNow()) (void)module_.release();
}

bool HostSession::EnsureObject(std::string* error) {
  if (object_) return true;
  HRESULT hr = CreateInstanceFromProgId(kHostProgId, IID_IDispatch, object_.put_void(), &module_, error);
  if (!Succeeded(hr)) return false;
  using Hook = void (*)(void (*)(const char*));
  if (auto set = reinterpret_cast<Hook>(module_->Symbol("QuJarGetSetDiagnosticHook"))) set(&LogDiagnostic);
  if (auto set = reinterpret_cast<Hook>(module_->Symbol("QuJarGetSetFailureHook"))) set(&RecordFailure);
  return true;
}

std::string HostSession::Handle(std::string_view body) {
  std::string error;
  const auto message = ParseJson(body, &error);
  if (!message || message->kind != Json::Kind::Object) return Error(message ? "the message is not an object" : error);
  const std::string* method = message->GetString("method");
  if (!method) return Error("the message has no method");

  Variant arg;
  if (*method == "AddUrl") {
    const std::string* url = message->GetString("url");
    if (!url) return Error("AddUrl needs a url");
    if (HasControlCharacter(*url))
      return Error("链接地址中有控制字符(回车、换行、制表符或 NUL)，没有交给 QuGeterDlg。");
    arg.bstrVal = SysAllocString(plat::text::Utf8ToUtf16(*url));
    arg.vt = VT_BSTR;
  } else if (*method == "GetDocument") {
    const std::string* title = message->GetString("title");
    const std::string* url = message->GetString("url");
    const Json* links = message->Get("links");
    if (!title || !url || !links || links->kind != Json::Kind::Array)
      return Error("GetDocument needs a title, a url and links");
    std::vector<PageAnchor> anchors;
    anchors.reserve(links->items.size());
    for (const Json& l : links->items) {
      const std::string* href = l.GetString("href");
      const std::string* text = l.GetString("text");
      if (!href || !text) return Error("every link needs an href and a text");
      anchors.push_back(PageAnchor{plat::text::Utf8ToUtf16(*href), plat::text::Utf8ToUtf16(*text)});
    }
    arg.pdispVal = MakePageDocument(plat::text::Utf8ToUtf16(*title), plat::text::Utf8ToUtf16(*url), std::move(anchors))
                       .Detach();
    arg.vt = VT_DISPATCH;
  } else {
    return Error("unknown method");
  }
  if (!EnsureObject(&error)) return Error("cannot create " + std::string(kHostProgId) + ": " + error);
  Variant result;
  g_failure.clear();
  const HRESULT hr = Call(object_.get(), plat::text::Utf8ToUtf16(*method), DISPATCH_METHOD, &arg, 1, &result);
  return g_failure.empty() ? Result(hr) : Error(g_failure);
}

int RunHost(int in, int out) {
  HostSession session;
  for (;;) {
    std::string body;
    switch (ReadMessage(in, body)) {
      case ReadStatus::End: return 0;
      case ReadStatus::Broken:
        std::fprintf(stderr, "QuJarGetHost: the input ended inside a message\n");
        return 1;
      case ReadStatus::TooLong:
        WriteMessage(out, Error("the message is longer than 1 MiB"));
        std::fprintf(stderr, "QuJarGetHost: a message longer than 1 MiB; ending\n");
        return 1;
      case ReadStatus::Message:
        if (!WriteMessage(out, session.Handle(body))) return 1;
        break;
    }
  }
}

}  // namespace qujarget::host
