// The TCP path of one exchange: direct, through an HTTP proxy, or through SOCKS.
#include <cstring>

#include "download_engine/download_engine.h"
#include "download_engine/http_text.h"
#include "download_engine/socks_codec.h"

namespace dl {
namespace {

std::string AddressBytes(std::uint32_t networkOrder) {
  std::string s(4, '\0');
  std::memcpy(s.data(), &networkOrder, 4);
  return s;
}

}  // namespace

// An empty result means that Socket now leads to the target, or to the HTTP proxy that will take a
// plain request. The failure code matters: RunDownload retries after kDownloadNetworkFailed but
// not after a kDownloadFailed from here.
CDownloadEngine::StepFailure CDownloadEngine::ConnectServer(const std::string& host, std::uint16_t port,
                                                           bool tunnelForTls) {
  switch (Connection.ProxyType) {
    case kProxyNone:
      if (dl::ConnectHost(Socket, host, port, ConnectTimeout) != 0) return kDownloadNetworkFailed;
      return std::nullopt;
    case kProxyHttp:
      if (dl::ConnectHost(Socket, Connection.ProxyHost, Connection.ProxyPort, ConnectTimeout) != 0) return kDownloadNetworkFailed;
      // Without TLS no tunnel is made; the connection to the proxy itself is the result.
      return tunnelForTls ? ConnectHttpTunnel(host, port) : std::nullopt;
    case kProxySocks4:
    case kProxySocks4a:
    case kProxySocks5:
      return ConnectSocks(host, port);
    default:
      return kDownloadFailed;
  }
}

// HTTPS through an HTTP proxy goes through a CONNECT tunnel, so that the request and
// its answer travel inside TLS end to end.
CDownloadEngine::StepFailure CDownloadEngine::ConnectHttpTunnel(const std::string& host, std::uint16_t port) {
  std::string target = host + ":" + std::to_string(port);
  std::string text = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
  if (Connection.ProxyAuth) {
    // The login is the Base64 text of user and password joined by a colon: "a:b" is sent as
    // "YTpi".
    text += "Proxy-Authorization: Basic " + EncodeBase64(Connection.ProxyUser + ":" + Connection.ProxyPassword) +
            "\r\n";
  }
  text += "\r\n";
  // Sent straight to the socket, not through SendBytes: the proxy has to read this text, so TLS
  // with the target can start only after its answer.
  if (SendAll(Socket, text.data(), text.size(), SendTimeout) != text.size()) return kDownloadNetworkFailed;
  std::string header;
  if (ReadResponseHeader(header).has_value()) return kDownloadNetworkFailed;
  int status = GetStatusCode(header);
  // Any 2xx status opens the tunnel; a 407 asking for a login does not.
  if (status < 200 || status > 299) return kDownloadNetworkFailed;
  return std::nullopt;
}

CDownloadEngine::StepFailure CDownloadEngine::ConnectSocks(const std::string& host, std::uint16_t port) {
  const int type = Connection.ProxyType;
  // The name is resolved here first, whatever the SOCKS version. Plain SOCKS4 can carry only an
  // IPv4 address and so fails without one; SOCKS4a and SOCKS5 can hand the name to the proxy.
  auto local = ResolveHost(host);
  if (type == kProxySocks4 && !local) return kDownloadNetworkFailed;
  // Texts that do not fit the messages are refused before anything is sent: a SOCKS5
  // name or login field has one length byte; a SOCKS4 text ends at a zero byte.
  if (type == kProxySocks5) {
    // The name's length counts only when the name itself will be sent; a resolved host travels as
    // four bytes.
    if ((!local && (host.empty() || host.size() > 255)) ||
        (Connection.ProxyAuth && (Connection.ProxyUser.size() > 255 || Connection.ProxyPassword.size() > 255))) {
      return kDownloadFailed;
    }
  } else if (Connection.ProxyUser.find('\0') != std::string::npos || host.find('\0') != std::string::npos) {
    return kDownloadFailed;
  }
  if (dl::ConnectHost(Socket, Connection.ProxyHost, Connection.ProxyPort, ConnectTimeout) != 0) return kDownloadNetworkFailed;
  SocksReply reply;

  if (type == kProxySocks4 || type == kProxySocks4a) {
    // The message form follows the lookup, not the configured type: a SOCKS4a proxy gets the plain
    // SOCKS4 form when the address is known. The reply is read and judged by the same kind.
    int kind = local ? kSocks4Connect : kSocks4aConnect;
    int sent = local ? SendSocks4Connect(Socket, 1, port, *local, Connection.ProxyUser, SendTimeout)
                     : SendSocks4aConnect(Socket, 1, port, host, Connection.ProxyUser, SendTimeout);
    if (sent != 0 || ReadSocksReply(*pReader, reply, kind, ReceiveTimeout) != 0) return kDownloadNetworkFailed;
    if (!IsSocksReplyOk(reply, kind)) return kDownloadNetworkFailed;
    return std::nullopt;
  }

  // Method 0 is no login and 2 is user name and password. The proxy picks one of those offered,
  // and its choice arrives in reply.Code.
  std::vector<std::uint8_t> methods{0};
  if (Connection.ProxyAuth) methods.push_back(2);
  if (SendSocks5Greeting(Socket, methods, SendTimeout) != 0 ||
      ReadSocksReply(*pReader, reply, kSocks5Greeting, ReceiveTimeout) != 0 ||
      !IsSocksReplyOk(reply, kSocks5Greeting)) {
    return kDownloadNetworkFailed;
  }
  if (reply.Code == 2) {
    // The proxy chose a login that was not offered, and there is none to send.
    if (!Connection.ProxyAuth) return kDownloadFailed;
    if (SendSocks5Login(Socket, Connection.ProxyUser, Connection.ProxyPassword, SendTimeout) != 0 ||
        ReadSocksReply(*pReader, reply, kSocks5Login, ReceiveTimeout) != 0 || !IsSocksReplyOk(reply, kSocks5Login)) {
      return kDownloadNetworkFailed;
    }
  } else if (reply.Code != 0) {
    // Any other choice, such as 255 for "none acceptable", cannot be carried out here.
    return kDownloadFailed;
  }
  // The first 1 is the CONNECT command; the next number is the address type, 1 for an IPv4 address
  // and 3 for a name that the proxy resolves.
  int sent = local ? SendSocks5Connect(Socket, 1, 1, AddressBytes(*local), port, SendTimeout)
                   : SendSocks5Connect(Socket, 1, 3, host, port, SendTimeout);
  if (sent != 0 || ReadSocksReply(*pReader, reply, kSocks5Connect, ReceiveTimeout) != 0 ||
      !IsSocksReplyOk(reply, kSocks5Connect)) {
    return kDownloadNetworkFailed;
  }
  return std::nullopt;
}

}  // namespace dl
