#include "download_engine/download_engine.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "download_engine/chunked_body.h"
#include "download_engine/http_text.h"
#include "download_engine/part_file.h"
#include "download_engine/tls_channel.h"
#include "platform/fs/fs.h"

namespace dl {
namespace {

// The body still moves in pieces of at most kPieceSize bytes, one progress notification
// each; the part file gathers them into large blocks for its writes, and a reader of many
// pieces takes them from the socket in few receives (on loopback a receive brings up to
// a few hundred KB).
constexpr int kReaderSize = 256 * 1024;
// A body without a length ends when the server closes; this long a silence is a break.
constexpr int kIdleBodyMs = 2000;

// The validator of an answer that If-Range can name: a strong ETag, else the
// Last-Modified text; empty when it has neither.
std::string ResponseValidator(const std::string& header) {
  std::string tag = GetHeaderValue(header, "etag");
  if (!tag.empty() && tag.rfind("W/", 0) != 0) return tag;
  return GetHeaderValue(header, "last-modified");
}

}  // namespace

CDownloadEngine::CDownloadEngine() = default;

CDownloadEngine::~CDownloadEngine() { CloseConnection(); }

void CDownloadEngine::SendNotify(const DownloadNotify& record) {
  if (Sink) Sink->OnDownloadNotify(record);
}

void CDownloadEngine::SendFinalNotify(DownloadResult result) {
  DownloadNotify n;
  n.Code = kNotifyFinal;
  n.Value1 = result;
  SendNotify(n);
}

void CDownloadEngine::Notify(int code, std::int64_t v1, std::int64_t v2, std::string t1, std::string t2) {
  if (!Sink) return;
  DownloadNotify n;
  n.Code = code;
  n.Value1 = v1;
  n.Value2 = v2;
  n.Text1 = std::move(t1);
  n.Text2 = std::move(t2);
  SendNotify(n);
}

int CDownloadEngine::OpenConnection() {
  CloseConnection();
  Socket = CreateSocket(AF_INET, SOCK_STREAM, 0);
  if (Socket == kInvalidSocket) return 0;
  pReader = CreateSocketReader(Socket, kReaderSize);
  if (!pReader) {
    CloseConnection();
    return 0;
  }
  return 1;
}

void CDownloadEngine::CloseConnection() {
  pReader.reset();
  tls_.reset();
  if (Socket != kInvalidSocket) CloseSocket(Socket);
  Socket = kInvalidSocket;
}

bool CDownloadEngine::StartTls(const std::string& host) {
  tls_ = std::make_unique<TlsChannel>();
  if (!tls_->Handshake(Socket, host, ReceiveTimeout)) {
    errorText_ = tls_->Error();
    tls_.reset();
    return false;
  }
  pReader->Tls = tls_.get();
  return true;
}

std::size_t CDownloadEngine::SendBytes(const std::string& data) {
  if (tls_) return tls_->SendAll(data.data(), data.size(), SendTimeout);
  return SendAll(Socket, data.data(), data.size(), SendTimeout);
}

void CDownloadEngine::TakeUrlCredentials(const plat::net::UrlParts& parts) {
  if (!parts.User.empty()) {
    Connection.UseAuth = 1;
    Connection.User = parts.User;
    Connection.Password = parts.Password;
  } else {
    Connection.UseAuth = 0;
    Connection.User.clear();
    Connection.Password.clear();
  }
}

void CDownloadEngine::Stop() {
  std::lock_guard<std::mutex> lock(ownStopMutex_);
  ownStop_.request_stop();
}

DownloadResult CDownloadEngine::Download(const DownloadRequest& request) {
  Sink = request.Sink;
  std::stop_source callStop;
  {
    std::lock_guard<std::mutex> lock(ownStopMutex_);
    ownStop_ = callStop;
  }
  stop_ = callStop.get_token();
  DownloadResult result;
  {
    // The caller's stop is the call's stop too (at once when it was requested before).
    std::stop_callback forward(request.Stop, [callStop]() mutable { callStop.request_stop(); });
    WaitStopScope stopWaits(stop_);
    result = RunDownload(request);
  }
  // A failed call keeps a part file only when it holds something to resume.
  if (result != kDownloadDone && !request.LocalPath.empty()) RemoveEmptyPartFile(request.LocalPath + ".down");
  CloseConnection();
  SendFinalNotify(result);
  return result;
}

DownloadResult CDownloadEngine::RunDownload(const DownloadRequest& call) {
  errorText_.clear();
  promisedTotal_ = -1;
  validator_.clear();
  plat::net::UrlParts parts;
  if (!ParseFetchableUrl(call.Url, parts)) return kDownloadBadUrl;
  TakeUrlCredentials(parts);
  if (call.LocalPath.empty()) return kDownloadNoLocalPath;
  if (Cancelled()) return kDownloadCancelled;
  const std::string partPath = call.LocalPath + ".down";
  if (parts.Service == plat::net::kServiceFtp) return FtpDownload(call.Url);

  if (!call.NoResume && PartFileSize(partPath) > 0) {
    // What the first answer of the earlier call said of the file: only that version is
    // resumed. A part file whose record is missing or cannot be read cannot be checked
    // against an answer: it starts again from 0.
    PartMeta meta;
    if (ReadPartMeta(partPath, meta) == MetaState::kRead) {
      promisedTotal_ = meta.Total;
      validator_ = meta.Validator;
    } else if (const DownloadResult emptied = EmptyPartFile(partPath); emptied != kDownloadDone) {
      return emptied;
    }
  }

  std::int64_t bytesDone = 0;
  RetryCount = 0;
  ReconnectCount = 0;
  bool firstBody = true;
  bool refetched = false;  // the part file was once set aside and fetched from 0
  bool skipRange = false;  // the next request goes without a range
  HttpRequest request;
  request.Url = call.Url;
  request.Host = parts.Server;
  request.Object = parts.Object;

  for (;;) {
    const std::int64_t partSize = PartFileSize(partPath);
    request.UseRange = !call.NoResume && !skipRange && partSize > 0 ? 1 : 0;
    request.RangeStart = request.UseRange ? partSize : 0;
    request.IfRange = request.UseRange ? validator_ : std::string();
    skipRange = false;

    ResponseInfo response;
    const ExchangeEnd exchange = PerformRequest(request, response, parts);
    if (Cancelled()) return kDownloadCancelled;
    DownloadResult failure;
    if (const ExchangeStep* step = std::get_if<ExchangeStep>(&exchange)) {
      if (*step == ExchangeStep::kToFtp) return FtpDownload(request.Url);
      const BodyEnd body = ReceiveBody(request, response, call, partPath, firstBody, bytesDone);
      if (Cancelled()) return kDownloadCancelled;
      if (const DownloadResult* ended = std::get_if<DownloadResult>(&body)) return *ended;
      if (std::get<BodyOutcome>(body) == BodyOutcome::kConnectionBroken) {
        if (ReconnectCount < kMaxReconnects) {
          ++ReconnectCount;
          continue;
        }
        return kDownloadBodyStopped;
      }
      failure = kDownloadFailed;  // a partial answer that does not fit the part file
    } else {
      failure = std::get<DownloadResult>(exchange);
    }
    if (failure == kDownloadCancelled) return kDownloadCancelled;
    if (failure != kDownloadNetworkFailed) {
      // A refused or misplaced range: the part file is set aside once and the whole
      // file fetched again.
      bool rangeRefused = request.UseRange && (response.StatusCode == 416 || response.StatusCode == 206);
      if (failure == kDownloadFailed && rangeRefused && !refetched) {
        refetched = true;
        skipRange = true;
        promisedTotal_ = -1;  // the whole file again: its first answer sets them anew
        validator_.clear();
        if (const DownloadResult emptied = EmptyPartFile(partPath); emptied != kDownloadDone) return emptied;
        continue;
      }
      return failure;
    }
    // A network failure is retried.
    int limit = RetryMode == 1 ? MaxRetries : RetryMode == 2 ? 99 : -1;
    if (RetryCount > limit) return failure;
    ++RetryCount;
    PauseUnlessStopped(RetryPauseMs);
  }
}

void CDownloadEngine::PauseUnlessStopped(int ms) const {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!Cancelled() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, kStopSliceMs)));
}

bool CDownloadEngine::CheckPartialAnswer(const HttpRequest& request, const ResponseInfo& response,
                                         BodyShape& body) {
  // A partial answer must start exactly where the part file ends (or at 0 when no range
  // was asked), run to the end of the file, and name the total that the call's first
  // answer promised ("*" only when that promise is known).
  auto range = ParseContentRange(GetHeaderValue(request.ResponseHeader, "content-range"));
  std::int64_t start = request.UseRange ? request.RangeStart : 0;
  if (!range || range->First != start) return false;
  std::int64_t total = range->Total >= 0 ? range->Total : promisedTotal_;
  body.rangeLength = range->Last - range->First + 1;
  bool fits = total >= 0 && range->Last + 1 == total && (promisedTotal_ < 0 || total == promisedTotal_) &&
              (!response.HasContentLength || response.ContentLength == body.rangeLength);
  // ... and be of the version the part file holds, when both name theirs.
  const std::string answerValidator = ResponseValidator(request.ResponseHeader);
  if (request.UseRange && !validator_.empty() && !answerValidator.empty() && answerValidator != validator_)
    fits = false;
  if (!fits) return false;
  promisedTotal_ = total;
  if (!body.sized && !response.Chunked) {
    // The range is the promise of how many bytes follow.
    body.sized = true;
    body.length = body.rangeLength;
  }
  return true;
}

DownloadResult CDownloadEngine::FileFailure(const std::string& path, FileFault fault, int errnum) {
  if (fault == FileFault::kRefused) {
    errorText_ = path + " is a link (symbolic or hard) or not a regular file; nothing was written";
    return kDownloadCannotOpenFile;
  }
  const std::string reason = errnum != 0 ? std::string(": ") + std::strerror(errnum) : std::string();
  if (fault == FileFault::kCannotOpen) {
    errorText_ = "cannot open " + path + reason;
    return kDownloadCannotOpenFile;
  }
  errorText_ = "cannot write " + path + reason;
  return kDownloadCannotWriteFile;
}

DownloadResult CDownloadEngine::EmptyPartFile(const std::string& partPath) {
  FileFault fault = FileFault::kNone;
  if (TruncatePartFile(partPath, &fault)) return kDownloadDone;
  const int err = errno;
  // Whatever kept it from being emptied, it cannot be written as asked.
  return FileFailure(partPath, fault == FileFault::kRefused ? fault : FileFault::kCannotWrite, err);
}

bool CDownloadEngine::TargetUpToDate(const std::string& localPath, const ResponseInfo& response,
                                     std::int64_t expected) const {
  // A link at the target is never taken for the file (nor followed later: the finished
  // file replaces the link).
  if (!response.HasContentLength || !response.HasLastModified || !plat::fs::IsRegularFile(localPath) ||
      plat::fs::IsLink(localPath))
    return false;
  auto mtime = plat::fs::ModTime(localPath);
  auto size = plat::fs::FileSize(localPath);
  return mtime && size && *mtime - response.LastModified <= 2 && response.LastModified - *mtime <= 2 &&
         static_cast<std::int64_t>(*size) == expected;
}

CDownloadEngine::BodyEnd CDownloadEngine::ReceiveBody(const HttpRequest& request, const ResponseInfo& response,
                                                      const DownloadRequest& call, const std::string& partPath,
                                                      bool& firstBody, std::int64_t& bytesDone) {
  const std::string& localPath = call.LocalPath;
  std::int64_t expected;
  std::int64_t keep = 0;
  BodyShape body{response.HasContentLength, response.ContentLength};
  if (response.StatusCode == 206) {
    if (!CheckPartialAnswer(request, response, body)) return BodyOutcome::kNotTheRest;
  } else {
    promisedTotal_ = response.HasContentLength ? response.ContentLength : -1;
  }
  const bool sized = body.sized;
  const std::int64_t length = body.length;
  const std::int64_t rangeLength = body.rangeLength;  // a partial answer: exactly this many body bytes
  if (request.UseRange && response.StatusCode == 206) {
    bAppend = 1;
    keep = request.RangeStart;
    expected = length + bytesDone;
  } else {
    bAppend = 0;
    bytesDone = 0;
    expected = length;
  }

  // Bigger than the caller takes: nothing is fetched, and no part file is kept.
  const std::int64_t wholeSize = response.StatusCode == 206 ? promisedTotal_ : (sized ? length : -1);
  if (call.MaxBytes > 0 && wholeSize > call.MaxBytes) {
    RemovePartFiles(partPath);
    return kDownloadTooLarge;
  }

  if (!call.NoResume && TargetUpToDate(localPath, response, expected)) return kDownloadUpToDate;

  PartFile part;
  FileFault fault = FileFault::kNone;
  if (!part.Open(partPath, &fault)) return FileFailure(partPath, fault, errno);
  if (!part.KeepPrefix(keep)) return kDownloadCannotWriteFile;
  if (keep == 0) {
    // A new start: the record of the version the part file now holds.
    validator_ = ResponseValidator(request.ResponseHeader);
    if (!WritePartMeta(partPath, PartMeta{validator_, promisedTotal_}, &fault)) {
      const int err = errno;
      return FileFailure(partPath + ".meta", fault, err);
    }
  }
  if (firstBody) {
    Notify(kNotifyFileOpened, 0, 0, localPath);
    Notify(kNotifyBodyStart, expected, bytesDone, localPath);
    firstBody = false;
  }

  const int idleMs = ReceiveTimeout < kIdleBodyMs ? ReceiveTimeout : kIdleBodyMs;
  // A partial answer that is not the file's rest: the part file goes back to what it held.
  auto notTheRest = [&]() -> BodyEnd {
    if (!part.KeepPrefix(keep)) return kDownloadCannotWriteFile;
    return BodyOutcome::kNotTheRest;
  };
  ChunkedBody chunked;
  std::int64_t got = 0;
  // The slow-body window: while it has brought fewer than SlowBodyMinBytes, no wait goes
  // past its end; at its end, too few bytes mean a broken connection.
  using Clock = std::chrono::steady_clock;
  Clock::time_point windowEnd = Clock::now() + std::chrono::milliseconds(SlowBodyWindowMs);
  std::int64_t windowBytes = 0;
  while (!(sized && got >= length)) {
    if (Cancelled()) return kDownloadCancelled;
    if (Clock::now() >= windowEnd) {
      if (windowBytes < SlowBodyMinBytes) return BodyOutcome::kConnectionBroken;
      windowEnd = Clock::now() + std::chrono::milliseconds(SlowBodyWindowMs);
      windowBytes = 0;
    }
    pReader->Deadline = windowBytes < SlowBodyMinBytes ? windowEnd : Clock::time_point{};
    // The piece is read straight into the part file's block.
    char* buf = part.Room(kPieceSize);
    if (!buf) return kDownloadCannotWriteFile;
    long n;
    if (response.Chunked) {
      n = chunked.Read(*pReader, buf, kPieceSize, ReceiveTimeout);
    } else if (sized) {
      std::int64_t left = length - got;
      std::size_t want = left < static_cast<std::int64_t>(kPieceSize) ? static_cast<std::size_t>(left) : kPieceSize;
      n = static_cast<long>(ReaderRead(*pReader, buf, want, ReceiveTimeout));
      if (n == 0) n = -1;
    } else if (pReader->Count > 0) {
      n = static_cast<long>(ReaderRead(*pReader, buf, kPieceSize, idleMs));
    } else {
      n = FillSocketReader(*pReader, idleMs);
      if (n > 0) n = static_cast<long>(ReaderRead(*pReader, buf, kPieceSize, idleMs));
    }
    pReader->Deadline = {};
    if (n == 0) break;  // the end of an unsized or chunked body
    if (n < 0) return BodyOutcome::kConnectionBroken;
    // A chunked partial answer that brings more than its range is not the file's rest.
    if (rangeLength >= 0 && got + n > rangeLength) return notTheRest();
    if (call.MaxBytes > 0 && keep + got + n > call.MaxBytes) {
      part.Close();
      RemovePartFiles(partPath);
      return kDownloadTooLarge;
    }
    if (!part.Take(static_cast<std::size_t>(n))) return kDownloadCannotWriteFile;
    got += n;
    windowBytes += n;
    bytesDone += n;
    Notify(kNotifyProgress, expected, bytesDone, localPath);
  }

  // ... nor one that brings fewer.
  if (rangeLength >= 0 && got != rangeLength) return notTheRest();
  Notify(kNotifyBodyDone, expected, bytesDone, localPath);
  // The time is set on the open part file (without a readable Last-Modified the file keeps
  // the time it was written): after the move nothing is done through the final name.
  const auto modTime = response.HasLastModified ? std::optional(response.LastModified) : std::nullopt;
  if (!part.Close(modTime)) return kDownloadCannotWriteFile;
  // The part file takes the target's name in one step: the old target is replaced, never
  // written, so a link there (symbolic, or a file with other names too) is replaced itself
  // and whatever it named keeps its bytes. A name that cannot be taken (a folder there)
  // keeps both files.
  if (!plat::fs::Rename(partPath, localPath)) {
    errorText_ = "the part file " + partPath + " cannot take the name " + localPath + ": " + std::strerror(errno);
    return kDownloadCannotRename;
  }
  RemovePartMeta(partPath);  // the part file itself is now the target
  return kDownloadDone;
}

}  // namespace dl
