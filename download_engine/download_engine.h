// CDownloadEngine fetches one URL into one local file through a part file
// ("<target>.down") that a later call resumes, with "<target>.down.meta" beside it holding
// the first answer's validator and total, so that only the same version is resumed (sent
// as If-Range). Neither file, nor the target, is ever written through a link. One engine per download, on the caller's
// thread: construct, set its time-outs and connection, Download, destroy. It never throws
// and never shows anything; every failure is a DownloadResult.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>

#include "download_engine/download_types.h"
#include "download_engine/socket_layer.h"
#include "download_engine/socket_reader.h"
#include "platform/net/url.h"

namespace dl {

class TlsChannel;
enum class FileFault;  // part_file.h

// One call of CDownloadEngine::Download.
struct DownloadRequest {
  std::string Url;
  std::string LocalPath;  // the target (GBK); its part file is LocalPath + ".down"
  bool NoResume = false;  // no resuming and no up-to-date test
  // The largest file the call takes (0: no bound). A larger one ends the call with
  // kDownloadTooLarge as soon as its size is known or its bytes pass the bound, and
  // leaves no part file.
  std::int64_t MaxBytes = 0;
  // The caller's stop. The engine only reads it: a stop requested before the call starts
  // ends the call at once with kDownloadCancelled, and one requested during the call ends
  // it within a fraction of a second, even in the middle of a socket wait.
  std::stop_token Stop;
  // Where the call's notifications go, synchronously on the caller's thread; a null sink:
  // none.
  IDownloadNotifySink* Sink = nullptr;
};

class CDownloadEngine {
 public:
  CDownloadEngine();
  virtual ~CDownloadEngine();
  CDownloadEngine(const CDownloadEngine&) = delete;
  CDownloadEngine& operator=(const CDownloadEngine&) = delete;

  // Fetches request.Url into request.LocalPath. Every failure is a DownloadResult; Error()
  // adds the reason where the engine has one to give.
  DownloadResult Download(const DownloadRequest& request);

  // The GET request text. viaHttpProxy: the target is the whole URL and the proxy
  // credentials go along.
  static std::string BuildRequest(const ConnectionSettings& settings, const HttpRequest& request, bool viaHttpProxy);
  // Accepted, retryable (5xx and unknown statuses), redirect, failed.
  static HeaderVerdict ParseResponseHeader(const std::string& header, ResponseInfo& response);

  // The reason of the last call's failure that the user should see (a failed FTP connect,
  // a TLS handshake or certificate failure, a part file that cannot be written); empty
  // otherwise.
  const std::string& Error() const { return errorText_; }

  // Stops the running Download from any thread, as the caller's stop does; each
  // Download starts with this stop cleared.
  void Stop();

  // What the last call used: its retries, its reconnects, and whether it appended to a
  // part file (the server answered a range request with 206).
  int RetriesUsed() const { return RetryCount; }
  int ReconnectsUsed() const { return ReconnectCount; }
  bool Appended() const { return bAppend != 0; }

  // Settings (public, with their defaults).
  int ConnectTimeout = 25000;  // ms
  int ReceiveTimeout = 25000;  // ms
  int SendTimeout = 25000;     // ms
  int RetryMode = 1;           // 0 none; 1 while RetryCount <= MaxRetries; 2 while RetryCount <= 99
  int RetryPauseMs = 0;
  int MaxRetries = 3;
  // A body that brings fewer than SlowBodyMinBytes within SlowBodyWindowMs counts as a
  // broken connection (and the reconnect rules take over).
  int SlowBodyWindowMs = 30000;
  std::int64_t SlowBodyMinBytes = 1024;
  ConnectionSettings Connection;

  // Limits on what a peer may send.
  static constexpr int kMaxRedirects = 20;
  static constexpr int kMaxSendRestarts = 3;
  static constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
  static constexpr int kMaxReconnects = 6;
  static constexpr std::size_t kPieceSize = 10240;

 private:
  friend class CDownloadEngineTestPeer;

  void SendNotify(const DownloadNotify& record);
  void SendFinalNotify(DownloadResult result);

  // Closes any connection, then makes a socket and its reader: 1, or 0 on failure.
  int OpenConnection();
  void CloseConnection();

  // The outcome of a step that either succeeds or fails: empty when it succeeded, else
  // its failure.
  using StepFailure = std::optional<DownloadResult>;

  // How one HTTP exchange (connect, request, response header, redirects) ends when the
  // call goes on: the response header is read and the body may be read; or a redirect led
  // to an FTP URL, which request.Url now holds.
  enum class ExchangeStep { kBodyFollows, kToFtp };
  // Otherwise the exchange ends with kDownloadCancelled, kDownloadNetworkFailed
  // (retryable), kDownloadFailed, kDownloadBadUrl (also a redirect target that cannot be
  // fetched) or kDownloadNoSocket.
  using ExchangeEnd = std::variant<DownloadResult, ExchangeStep>;
  ExchangeEnd PerformRequest(HttpRequest& request, ResponseInfo& response, plat::net::UrlParts& urlParts);

  // The TCP path of one exchange: directly or through the configured proxy. Its failures:
  // kDownloadNetworkFailed, a step failed or the proxy refused; kDownloadFailed, an
  // unusable proxy type or SOCKS5 method, or a text that does not fit the proxy's messages.
  StepFailure ConnectServer(const std::string& host, std::uint16_t port, bool tunnelForTls);

  // The FTP path: logs in, asks for binary type, passive mode and a listing. It fetches
  // no file, so it always fails: 200 (Error says so when the server accepted the
  // listing), or 2 when a stop came between two steps. The connect and every reply wait
  // are bounded by ConnectTimeout and ReceiveTimeout.
  DownloadResult FtpDownload(const std::string& url);
  int FtpConnect(const std::string& server, std::uint16_t port);
  // Sends one command and reads its whole reply: reply bytes, or -1.
  int FtpCommand(const std::string& command, std::string& reply);

  DownloadResult RunDownload(const DownloadRequest& call);
  // How a body read ends when the call goes on: the connection broke (or brought too
  // little), so the engine reconnects; or a partial answer is not the rest of the part
  // file, so the whole file is fetched again.
  enum class BodyOutcome { kConnectionBroken, kNotTheRest };
  // Otherwise the body read ends the call with a DownloadResult.
  using BodyEnd = std::variant<DownloadResult, BodyOutcome>;
  BodyEnd ReceiveBody(const HttpRequest& request, const ResponseInfo& response, const DownloadRequest& call,
                      const std::string& partPath, bool& firstBody, std::int64_t& bytesDone);
  // How many body bytes an answer brings: sized with its length (else it ends when the
  // server closes or with its last chunk); a partial answer brings exactly rangeLength.
  struct BodyShape {
    bool sized = false;
    std::int64_t length = 0;
    std::int64_t rangeLength = -1;
  };
  // Whether a partial answer (206) is the rest of the file the part file holds: its range
  // starts where the part file ends, runs to the end of the total promised first, and names
  // the same version. When it is, the promised total is taken and body gets the range.
  bool CheckPartialAnswer(const HttpRequest& request, const ResponseInfo& response, BodyShape& body);
  // The up-to-date test: the target is a regular file (no link) of the expected size whose
  // modification time is the answer's Last-Modified within 2 seconds either way.
  bool TargetUpToDate(const std::string& localPath, const ResponseInfo& response, std::int64_t expected) const;
  // The result for a part file or its record (path) that could not be opened or written,
  // and Error() saying why: 203 when it is refused (a link, symbolic or hard, or no regular
  // file) or cannot be opened, 204 when the disk took no more (errnum its error number).
  DownloadResult FileFailure(const std::string& path, FileFault fault, int errnum);
  // Empties the part file so that the whole file is fetched again: 0, 203 (refused as
  // above) or 204.
  DownloadResult EmptyPartFile(const std::string& partPath);
  bool Cancelled() const { return stop_.stop_requested(); }
  // Waits ms milliseconds or until a stop.
  void PauseUnlessStopped(int ms) const;
  void TakeUrlCredentials(const plat::net::UrlParts& parts);
  bool StartTls(const std::string& host);
  std::size_t SendBytes(const std::string& data);
  // Reads one response header (CR LF after each line, no empty line) into header,
  // skipping interim 1xx answers, all of it within ReceiveTimeout. Its failures:
  // kDownloadNetworkFailed, nothing more arrived in time; kDownloadFailed, too large.
  StepFailure ReadResponseHeader(std::string& header);
  StepFailure ReadHeaderBlock(std::string& header, std::size_t budget);
  StepFailure ConnectHttpTunnel(const std::string& host, std::uint16_t port);
  StepFailure ConnectSocks(const std::string& host, std::uint16_t port);
  int ReadFtpReply(std::string& reply);
  void Notify(int code, std::int64_t v1, std::int64_t v2, std::string t1, std::string t2 = {});

  // The engine's own stop of the running call (Stop), which the caller's stop also
  // requests; a fresh one for each call.
  std::mutex ownStopMutex_;
  std::stop_source ownStop_;
  // The state of the running call.
  std::stop_token stop_;  // ownStop_'s token of the call
  int bAppend = 0;
  int RetryCount = 0;
  int ReconnectCount = 0;
  IDownloadNotifySink* Sink = nullptr;
  dl::Socket Socket = kInvalidSocket;
  std::unique_ptr<SocketReader> pReader;

  std::unique_ptr<TlsChannel> tls_;
  // The size of the whole file as the first answer of the call gave it (a 200's length,
  // a 206's total), -1 while unknown: a later partial answer must agree with it.
  std::int64_t promisedTotal_ = -1;
  // The validator of the version the part file holds (a strong ETag or a Last-Modified
  // text), empty while unknown.
  std::string validator_;
  std::string errorText_;
};

}  // namespace dl
