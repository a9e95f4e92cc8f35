// One HTTP exchange of the download engine: connect, request, response header, redirects.
#include <cerrno>
#include <ctime>

#include "download_engine/download_engine.h"
#include "download_engine/http_text.h"

namespace dl {
namespace {


// A carriage return or line feed inside a value would end its header line early and turn the rest
// into a field of its own. The NUL needs a search of its own, because a C string literal of
// characters to find ends at its first NUL.
bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n", 0) != std::string::npos || s.find('\0') != std::string::npos; }

}  // namespace

// Puts the strings into the text as they are, so PerformRequest screens them for line breaks
// before it calls this. A proxy gets the absolute URL in the request line, a server just the
// object.
std::string CDownloadEngine::BuildRequest(const ConnectionSettings& settings, const HttpRequest& request,
                                          bool viaHttpProxy) {
  // The user information of a URL goes only into the Authorization line.
  std::string t = "GET " + (viaHttpProxy ? StripUserInfo(request.Url) : request.Object) + " HTTP/1.1\r\n";
  if (viaHttpProxy && settings.ProxyAuth) {
    t += "Proxy-Authorization: Basic " + EncodeBase64(settings.ProxyUser + ":" + settings.ProxyPassword) + "\r\n";
  }
  if (settings.UseAuth) t += "Authorization: Basic " + EncodeBase64(settings.User + ":" + settings.Password) + "\r\n";
  t += "Host: " + request.Host + "\r\n";
  if (!request.Referer.empty()) t += "Referer: " + StripUserInfo(request.Referer) + "\r\n";
  t += "Accept: */*\r\n";
  t += "Pragma: no-cache\r\n";
  t += "Cache-Control: no-cache\r\n";
  t += "User-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n";
  // Asks the server to close after its answer, so that a body without a length still has an end.
  t += "Connection: Close\r\n";
  // The range is open-ended: a RangeStart of 500 asks for "bytes=500-", the 501st byte onward.
  if (request.UseRange) {
    t += "Range: bytes=" + std::to_string(request.RangeStart) + "-\r\n";
    // Another version of the file comes whole instead of its rest.
    if (!request.IfRange.empty()) t += "If-Range: " + request.IfRange + "\r\n";
  }
  t += "\r\n";
  return t;
}

// Clears the fields first, since PerformRequest passes the same response again after each redirect
// and nothing of the earlier answer may remain. The status is judged before the body fields are
// looked at, so those are filled for an accepted answer alone.
HeaderVerdict CDownloadEngine::ParseResponseHeader(const std::string& header, ResponseInfo& response) {
  response.HasLocation = 0;
  response.ContentLength = 0;
  response.HasContentLength = false;
  response.Chunked = false;
  response.HasLastModified = false;
  // The present time stands in when no readable date arrives; HasLastModified tells the two cases
  // apart.
  response.LastModified = std::time(nullptr);
  response.Location.clear();
  response.StatusCode = GetStatusCode(header);
  int status = response.StatusCode;
  if (status < 0) return kHeaderFailed;
  // Any 3xx without a Location fails, a 304 included, as there is nowhere to go on to.
  if (status >= 300 && status <= 399) {
    response.Location = GetHeaderValue(header, "location");
    if (response.Location.empty()) return kHeaderFailed;
    response.HasLocation = 1;
    return kHeaderRedirect;
  }
  // A status the engine does not know (below 100, above 599) counts as a server error.
  if (status >= 500 || status < 100) return kHeaderRetryable;
  // The statuses 400 to 499 end the download, while the server errors above may be tried again.
  if (status >= 400) return kHeaderFailed;
  if (HasHeaderField(header, "transfer-encoding")) {
    // A length alongside a transfer coding does not count; without "chunked" last the
    // body runs to the end of the connection.
    response.Chunked = IsChunkedCoding(GetHeaderValue(header, "transfer-encoding"));
  } else if (HasHeaderField(header, "content-length")) {
    // Every length given (in several fields or as a list in one) must be the same number:
    // lengths that disagree leave the body's end unknown.
    std::optional<std::int64_t> length;
    // "5, 5" gives 5 and "5, 6" fails. "5," fails too, because its second piece is empty and
    // ParseLength refuses empty text.
    for (const std::string& field : GetHeaderValues(header, "content-length")) {
      for (std::size_t start = 0;;) {
        const std::size_t comma = field.find(',', start);
        auto one = ParseLength(std::string_view(field).substr(start, comma == std::string::npos ? comma : comma - start));
        if (!one || (length && *length != *one)) return kHeaderFailed;
        length = one;
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    }
    // The field is known to exist here, so the loops have run at least once and length holds a
    // value.
    response.ContentLength = *length;
    response.HasContentLength = true;
  }
  std::string modified = GetHeaderValue(header, "last-modified");
  if (!modified.empty()) {
    if (auto t = ParseHttpDate(modified)) {
      response.LastModified = *t;
      response.HasLastModified = true;
    }
  }
  return kHeaderAccepted;
}

// Collects one header up to its blank line, which is left out of the text. A line longer than the
// buffer comes in pieces that are joined again, and CR LF is added once the line is complete.
CDownloadEngine::StepFailure CDownloadEngine::ReadHeaderBlock(std::string& header, std::size_t budget) {
  header.clear();
  char line[kLineBuffer];
  bool continuing = false;  // the previous piece filled the buffer
  for (;;) {
    int state = 0;
    if (ReaderGetLine(*pReader, line, kLineBuffer, state, ReceiveTimeout) != 0) return kDownloadNetworkFailed;
    std::string_view piece(line);
    // An empty piece after a full buffer is merely the end of a long line, so it must not count as
    // the blank line that closes the header.
    if (state == 0 && piece.empty() && !continuing) return std::nullopt;
    // When the buffer filled up exactly at the CR of a line end, that CR is already in the header;
    // without removing it the line would end in CR CR LF.
    if (continuing && state == 0 && piece.empty() && !header.empty() && header.back() == '\r') header.pop_back();
    header.append(piece);
    if (state == 0) header += "\r\n";
    continuing = state == 1;
    if (header.size() > budget) return kDownloadFailed;
  }
}

// Skips 1xx answers until another status comes. An unreadable status line gives -1 and is handed
// on as well, for ParseResponseHeader to refuse.
CDownloadEngine::StepFailure CDownloadEngine::ReadResponseHeader(std::string& header) {
  // The whole head, interim answers included, arrives within the receive time-out.
  ReaderDeadline headWithin(*pReader, ReceiveTimeout);
  std::size_t used = 0;
  for (;;) {
    if (const StepFailure failure = ReadHeaderBlock(header, kMaxHeaderBytes - used)) return failure;
    int status = GetStatusCode(header);
    if (status < 100 || status > 199) return std::nullopt;
    // An interim answer: the real one follows on the same connection.
    used += header.size() + 2;
    // Interim answers share one budget, with 2 bytes counted for each blank line left out.
    // Stopping here also keeps the unsigned subtraction above from wrapping below zero.
    if (used >= kMaxHeaderBytes) return kDownloadFailed;
  }
}

// Works on request and urlParts in place, so after redirects the caller finds the final address in
// them. On kBodyFollows the header has been read and the body is next on the connection.
CDownloadEngine::ExchangeEnd CDownloadEngine::PerformRequest(HttpRequest& request, ResponseInfo& response,
                                                             plat::net::UrlParts& urlParts) {
  Notify(kNotifyLookup, urlParts.Port, 0, urlParts.Server);
  Notify(kNotifyConnecting, urlParts.Port, 0, urlParts.Server);
  int redirects = 0;
  int sendRestarts = 0;
  for (;;) {
    if (!OpenConnection()) return kDownloadNoSocket;
    if (Cancelled()) return kDownloadCancelled;
    // Worked out anew in each round, since a redirect may change between http and https.
    const bool useTls = urlParts.Service == plat::net::kServiceHttps;
    // Every failure of the TCP path is retried.
    if (ConnectServer(urlParts.Server, urlParts.Port, useTls).has_value()) return kDownloadNetworkFailed;
    if (useTls && !StartTls(urlParts.Server)) return kDownloadFailed;
    const std::int64_t redirected = request.Referer.empty() ? 0 : 1;
    Notify(kNotifyConnected, redirected, urlParts.Port, urlParts.Server, request.Object);
    if (Cancelled()) return kDownloadCancelled;

    // Over TLS the request keeps the short object form and carries no Proxy-Authorization line,
    // even with an HTTP proxy set.
    const bool viaHttpProxy = Connection.ProxyType == kProxyHttp && !useTls;
    if (HasLineBreak(request.Url) || HasLineBreak(request.Host) || HasLineBreak(request.Object) ||
        HasLineBreak(request.Referer) || HasLineBreak(request.IfRange) || HasLineBreak(Connection.User) || HasLineBreak(Connection.Password)) {
      return kDownloadBadUrl;
    }
    std::string text = BuildRequest(Connection, request, viaHttpProxy);
    Notify(kNotifyRequest, redirected, urlParts.Port, MaskCredentials(text), urlParts.Server);
    if (SendBytes(text) < text.size()) {
      // A send that timed out starts over with a new connection. This count is separate from the
      // redirects and spans the whole call, so it is not renewed after a redirect.
      if (GetSocketError() == ETIMEDOUT && sendRestarts < kMaxSendRestarts) {
        ++sendRestarts;
        if (Cancelled()) return kDownloadCancelled;
        continue;
      }
      return kDownloadNetworkFailed;
    }
    if (Cancelled()) return kDownloadCancelled;

    std::string header;
    if (const StepFailure failure = ReadResponseHeader(header)) return *failure;
    Notify(kNotifyResponse, redirected, urlParts.Port, header, urlParts.Server);
    request.RequestText = text;
    request.ResponseHeader = header;

    switch (ParseResponseHeader(header, response)) {
      case kHeaderAccepted: return ExchangeStep::kBodyFollows;
      case kHeaderRetryable: return kDownloadNetworkFailed;
      case kHeaderRedirect: break;
      default: return kDownloadFailed;
    }
    // Redirect number kMaxRedirects is still followed; the one after it fails, which ends a
    // redirect loop.
    if (++redirects > kMaxRedirects) return kDownloadFailed;
    // The order matters: the old URL becomes the Referer and serves as the base for a relative
    // Location before it is replaced. The range fields stay untouched, so the new address is asked
    // for the same rest.
    request.Referer = request.Url;
    request.Url = ResolveLocation(request.Url, response.Location);
    if (!ParseFetchableUrl(request.Url, urlParts)) return kDownloadBadUrl;
    TakeUrlCredentials(urlParts);
    request.Object = urlParts.Object;
    request.Host = urlParts.Server;
    // The loop speaks HTTP, so an FTP address goes back to the caller, with urlParts already
    // describing it.
    if (urlParts.Service == plat::net::kServiceFtp) return ExchangeStep::kToFtp;
    if (Cancelled()) return kDownloadCancelled;
  }
}

}  // namespace dl
