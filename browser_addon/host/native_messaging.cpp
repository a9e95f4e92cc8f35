/*
 * Answers a browser's length-prefixed JSON messages by calling methods on an object loaded from a
 * library. RunHost loops over one HostSession: ReadMessage takes a frame, Handle checks it and
 * builds the single argument, EnsureObject creates the object if there is none yet, and
 * WriteMessage sends the answer. The library reports failures through a hook into g_failure, which
 * Handle clears just before the call and prefers to the HRESULT afterwards. That global relies on
 * messages being handled strictly one after another.
 */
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
// Given to the library as its failure hook. The hook is a bare function pointer with no context
// argument, so the text has to live in a global. The first reason of a call wins; later ones are
// dropped.
void RecordFailure(const char* reason) {
  if (g_failure.empty()) g_failure = reason;
}

// A control character (CR, LF, TAB, NUL ... or DEL) in an address would break the command
// line or the link list it goes into.
bool HasControlCharacter(std::string_view text) {
  // The cast matters where char is signed: the UTF-8 byte 0xE4 would read as -28, fall below 0x20
  // and get an address with Chinese text refused.
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

// Why the add-on's object could not be made, for the user; the system's own text (the
// loader's, in English) goes to standard error, which the browser keeps in its log.
std::string WhyNoObject(HRESULT hr) {
  constexpr const char* kRegister = "请在 Quillo 的目录中运行一次 ./quillo.sh get，它会注册 QuJarGet。";
  switch (hr) {
    case CO_E_CLASSSTRING:
      return std::string("QuJarGet 没有注册(注册表文件 registry.ini 中没有 ") + kHostProgId + ")：" + kRegister;
    case REGDB_E_CLASSNOTREG:
      return std::string("QuJarGet 的注册不完整(注册表文件 registry.ini 中没有它的库的路径)：") + kRegister;
    case CO_E_DLLNOTFOUND:
      return std::string("无法载入 QuJarGet 的库(它也许已被移动、删除或损坏)：") + kRegister;
    default: {
      char code[16];
      // Needs 11 of the 16 bytes: "0x", eight digits and the final NUL.
      std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
      return std::string("无法创建 QuJarGet 的对象 ") + kHostProgId + " (错误码 " + code + ")。";
    }
  }
}

}  // namespace

ReadStatus ReadMessage(int fd, std::string& body, std::uint32_t maxBytes) {
  char header[4];
  const long long got = plat::fs::ReadFull(fd, header, 4);
  // No byte at all is a clean end between frames; one to three bytes mean the input stopped inside
  // a header.
  if (got == 0) return ReadStatus::End;
  if (got != 4) return ReadStatus::Broken;
  std::uint32_t length;
  std::memcpy(&length, header, 4);  // native byte order
  // Checked before the buffer grows, so the length read cannot force a huge allocation. By default
  // 1048576 passes and 1048577 does not. The body is then left unread, so the stream no longer
  // stands at a frame start and cannot be read further.
  if (length > maxBytes) return ReadStatus::TooLong;
  body.resize(length);
  return plat::fs::ReadFull(fd, body.data(), length) == static_cast<long long>(length) ? ReadStatus::Message
                                                                                      : ReadStatus::Broken;
}

bool WriteMessage(int fd, std::string_view json) {
  const std::uint32_t length = static_cast<std::uint32_t>(json.size());
  // Header and body go out as one buffer: {"result":0} is 12 bytes, so the frame is 16.
  std::string frame(4, '\0');
  std::memcpy(frame.data(), &length, 4);
  frame.append(json);
  return plat::fs::WriteAll(fd, frame);
}

HostSession::HostSession() = default;

HostSession::~HostSession() {
  // The object goes first, since its code lives in the library. Left to the implicit destruction,
  // module_ would go before object_, being declared after it.
  object_ = nullptr;
  // Unloaded only when the library says so; otherwise it stays until the process ends.
  if (module_ && !module_->CanUnloadNow()) (void)module_.release();
}

HRESULT HostSession::EnsureObject(std::string* error) {
  if (object_) return S_OK;
  HRESULT hr = CreateInstanceFromProgId(kHostProgId, IID_IDispatch, object_.put_void(), &module_, error);
  if (!Succeeded(hr)) return hr;
  using Hook = void (*)(void (*)(const char*));
  // Both hooks are optional: a library without the symbol is used all the same, and its calls are
  // then answered with the HRESULT alone.
  if (auto set = reinterpret_cast<Hook>(module_->Symbol("QuJarGetSetDiagnosticHook"))) set(&LogDiagnostic);
  if (auto set = reinterpret_cast<Hook>(module_->Symbol("QuJarGetSetFailureHook"))) set(&RecordFailure);
  return S_OK;
}

std::string HostSession::Handle(std::string_view body) {
  std::string error;
  const auto message = ParseJson(body, &error);
  if (!message || message->kind != Json::Kind::Object) return Error(message ? "消息不是 JSON 对象。" : error);
  const std::string* method = message->GetString("method");
  if (!method) return Error("消息中没有 method。");

  Variant arg;
  if (*method == "AddUrl") {
    const std::string* url = message->GetString("url");
    if (!url) return Error("AddUrl 消息中没有 url。");
    if (HasControlCharacter(*url))
      return Error("链接地址中有控制字符(回车、换行、制表符或 NUL)，没有交给 QuGeterDlg。");
    arg.bstrVal = SysAllocString(plat::text::Utf8ToUtf16(*url));
    arg.vt = VT_BSTR;
  } else if (*method == "GetDocument") {
    const std::string* title = message->GetString("title");
    const std::string* url = message->GetString("url");
    const Json* links = message->Get("links");
    if (!title || !url || !links || links->kind != Json::Kind::Array)
      return Error("GetDocument 消息需要 title、url 和 links。");
    std::vector<PageAnchor> anchors;
    anchors.reserve(links->items.size());
    for (const Json& l : links->items) {
      const std::string* href = l.GetString("href");
      const std::string* text = l.GetString("text");
      // One incomplete link refuses the whole message; no shortened list is passed on.
      if (!href || !text) return Error("每个链接都需要 href 和 text。");
      anchors.push_back(PageAnchor{plat::text::Utf8ToUtf16(*href), plat::text::Utf8ToUtf16(*text)});
    }
    arg.pdispVal = MakePageDocument(plat::text::Utf8ToUtf16(*title), plat::text::Utf8ToUtf16(*url), std::move(anchors))
                       .Detach();
    arg.vt = VT_DISPATCH;
  } else {
    return Error("未知的 method。");
  }
  // Reached only with a well-formed message, so a malformed one never causes the library to be
  // loaded.
  if (const HRESULT made = EnsureObject(&error); !Succeeded(made)) {
    std::fprintf(stderr, "QuJarGetHost: cannot create %s: %s\n", kHostProgId, error.c_str());
    return Error(WhyNoObject(made));
  }
  Variant result;
  // Without this, a reason left by an earlier message would be given as the answer to this one.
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
        WriteMessage(out, Error("消息超过 1 MiB，QuJarGetHost 无法读取。"));
        std::fprintf(stderr, "QuJarGetHost: a message longer than 1 MiB; ending\n");
        return 1;
      case ReadStatus::Message:
        // An error answer from Handle does not end the loop; only a failed write does, as nobody
        // is left to read.
        if (!WriteMessage(out, session.Handle(body))) return 1;
        break;
    }
  }
}

}  // namespace qujarget::host
