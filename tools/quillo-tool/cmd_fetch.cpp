// quillo-tool fetch URL FILE [--no-resume] [--proxy TYPE://[user:pass@]host:port] [--timeout MS]
// Runs one download and prints one line per notification, Code<TAB>Value1<TAB>Value2<TAB>Text1
// (Text1 in UTF-8 with CR, LF and TAB escaped as \r \n \t), and last "result N".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "download_engine/download_engine.h"
#include "download_engine/http_text.h"
#include "platform/text/codepage.h"
#include "tools/quillo-tool/command.h"

namespace {

class PrintSink : public dl::IDownloadNotifySink {
 public:
  void OnDownloadNotify(const dl::DownloadNotify& n) override {
    if (n.Code == dl::kNotifyFinal) return;  // printed as "result N"
    // The progress records of a body all name the same file: its text is made once.
    if (n.Text1 != lastText_) {
      lastText_ = n.Text1;
      shown_.clear();
      for (char c : plat::text::GbkToUtf8(n.Text1)) {
        if (c == '\r') shown_ += "\\r";
        else if (c == '\n') shown_ += "\\n";
        else if (c == '\t') shown_ += "\\t";
        else shown_ += c;
      }
    }
    std::printf("%d\t%lld\t%lld\t%s\n", n.Code, static_cast<long long>(n.Value1), static_cast<long long>(n.Value2),
                shown_.c_str());
  }

 private:
  std::string lastText_, shown_;  // shown_: lastText_ as printed
};

bool ParseNumber(const std::string& s, long long lo, long long hi, long long& out) {
  if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::strtoll(s.c_str(), nullptr, 10);
  return out >= lo && out <= hi;
}

// TYPE://[user:pass@]host:port with TYPE http, socks4, socks4a or socks5.
bool ParseProxy(const std::string& proxyText, dl::ConnectionSettings& c) {
  std::size_t sep = proxyText.find("://");
  if (sep == std::string::npos) return false;
  std::string type = proxyText.substr(0, sep), rest = proxyText.substr(sep + 3);
  if (type == "http") c.ProxyType = dl::kProxyHttp;
  else if (type == "socks4") c.ProxyType = dl::kProxySocks4;
  else if (type == "socks4a") c.ProxyType = dl::kProxySocks4a;
  else if (type == "socks5") c.ProxyType = dl::kProxySocks5;
  else return false;
  if (std::size_t at = rest.rfind('@'); at != std::string::npos) {
    std::string login = rest.substr(0, at);
    rest = rest.substr(at + 1);
    std::size_t colon = login.find(':');
    c.ProxyUser = login.substr(0, colon);
    c.ProxyPassword = colon == std::string::npos ? std::string() : login.substr(colon + 1);
    c.ProxyAuth = 1;
  }
  std::size_t colon = rest.rfind(':');
  long long port = 0;
  if (colon == std::string::npos || colon == 0 || !ParseNumber(rest.substr(colon + 1), 1, 65535, port)) return false;
  c.ProxyHost = rest.substr(0, colon);
  c.ProxyPort = static_cast<std::uint16_t>(port);
  return true;
}

int RunFetch(const tool::Args& args) {
  dl::DownloadRequest request;
  std::string file;
  dl::CDownloadEngine engine;
  int positional = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--no-resume") {
      request.NoResume = true;
    } else if (a == "--proxy" && i + 1 < args.size()) {
      // The value may hold a login, which is not repeated.
      if (!ParseProxy(args[++i], engine.Connection)) {
        return tool::Fail("bad --proxy value: " + dl::StripUserInfo(args[i]));
      }
    } else if (a == "--timeout" && i + 1 < args.size()) {
      long long ms = 0;
      if (!ParseNumber(args[++i], 1, 3600000, ms)) return tool::Fail("bad --timeout value: " + args[i]);
      engine.ConnectTimeout = engine.ReceiveTimeout = engine.SendTimeout = static_cast<int>(ms);
    } else if (a.rfind("--", 0) == 0 || positional >= 2) {
      return tool::Usage("fetch");
    } else {
      (positional++ == 0 ? request.Url : file) = a;
    }
  }
  if (positional != 2) return tool::Usage("fetch");
  PrintSink sink;
  request.LocalPath = plat::text::Utf8ToGbk(file);
  request.Sink = &sink;
  int result = engine.Download(request);
  std::printf("result %d\n", result);
  std::fflush(stdout);
  if (result == dl::kDownloadDone || result == dl::kDownloadUpToDate) return 0;
  std::string reason = engine.Error().empty() ? std::string() : ": " + engine.Error();
  return tool::Fail("download failed with result " + std::to_string(result) + reason);
}

tool::Command cmd{"fetch", "URL FILE [--no-resume] [--proxy TYPE://[user:pass@]host:port] [--timeout MS]",
                  "download one URL", &RunFetch};

}  // namespace
