// Records and codes of the download engine.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace dl {

enum DownloadNotifyCode : int {
  kNotifyLookup = 2,         // Text1 host, Value1 port
  kNotifyConnecting = 4,     // right after 2
  kNotifyConnected = 3,      // Text1 host, Text2 object, Value1 1 after a redirect, Value2 port
  kNotifyRequest = 5,        // Text1 request text, Text2 host
  kNotifyResponse = 6,       // Text1 header text, Text2 host
  kNotifyFileOpened = 20,    // Text1 local path
  kNotifyBodyStart = 10,     // Text1 local path, Value1 expected total, Value2 bytes done
  kNotifyProgress = 11,
  kNotifyBodyDone = 12,
  kNotifyFtpCommand = 50,    // Text1 command
  kNotifyFtpReply = 51,      // Text1 reply, Text2 command (empty for the greeting)
  kNotifyFtpPassword = 52,   // Text1 "服务器要求验证密码。"
  kNotifyFinal = 0xFFFF,     // Value1 the DownloadResult
};

enum DownloadResult : int {
  kDownloadDone = 0,
  kDownloadUpToDate = 1,
  kDownloadCancelled = 2,
  kDownloadNetworkFailed = 100,
  kDownloadBodyStopped = 105,
  kDownloadFailed = 200,
  kDownloadBadUrl = 201,
  kDownloadNoLocalPath = 202,
  kDownloadCannotOpenFile = 203,
  kDownloadCannotWriteFile = 204,
  kDownloadCannotRename = 205,
  kDownloadTooLarge = 206,   // the file is larger than the caller's bound (nothing kept)
  kDownloadNoSocket = 210,
};

// The verdict on a response header (CDownloadEngine::ParseResponseHeader).
enum HeaderVerdict : int {
  kHeaderAccepted = 0,    // 1xx or 2xx: the body follows
  kHeaderRetryable = 1,   // 5xx, or a status the engine does not know
  kHeaderRedirect = 2,    // 3xx with a Location
  kHeaderFailed = 3,      // no status line, 3xx without Location, 4xx, a damaged length
};

struct DownloadNotify {
  int Code = 0;
  std::int64_t Value1 = 0;
  std::int64_t Value2 = 0;
  std::string Text1;  // GBK / the bytes as received
  std::string Text2;
};

// Receives the engine's notifications, synchronously on the engine's thread. The
// record is valid only during the call.
class IDownloadNotifySink {
 public:
  virtual ~IDownloadNotifySink() = default;
  virtual void OnDownloadNotify(const DownloadNotify& record) = 0;
};

enum ProxyKind : int { kProxyNone = 0, kProxyHttp = 1, kProxySocks4 = 3, kProxySocks4a = 4, kProxySocks5 = 5 };

struct ConnectionSettings {
  int ProxyType = kProxyNone;
  std::string ProxyHost;
  std::uint16_t ProxyPort = 0;
  std::string User;      // user information of the current URL
  std::string Password;
  std::string ProxyUser;
  std::string ProxyPassword;
  int UseAuth = 0;       // 1 while the current URL carries a user name
  int ProxyAuth = 0;     // 1 = authenticate to the proxy
};

struct HttpRequest {
  std::string Url;
  std::string Referer;
  std::string Host;
  std::string Object;
  int UseRange = 0;
  std::int64_t RangeStart = 0;
  std::string IfRange;  // with a range: the validator of the version the part file holds
  std::string RequestText;
  std::string ResponseHeader;
};

struct ResponseInfo {
  std::int64_t ContentLength = 0;  // 0 when the header has none
  bool HasContentLength = false;
  bool Chunked = false;
  int StatusCode = 0;
  std::time_t LastModified = 0;    // the moment of parsing when the header has none or an unreadable one
  bool HasLastModified = false;
  int HasLocation = 0;
  std::string Location;
};

}  // namespace dl
