// The FTP path: log in, binary type, passive mode, a listing of the URL's path.
#include "download_engine/ftp_path.h"

#include <sys/socket.h>

#include <cstring>

#include "download_engine/download_engine.h"
#include "download_engine/http_text.h"
#include "platform/text/codepage.h"

namespace dl {
namespace {

constexpr std::size_t kMaxReplyBytes = 8192;



// A text that would end a command early or add one.
bool Unsafe(const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

// A path with a control byte (below 0x20, or 0x7F) goes into no command.
bool HasControlByte(const std::string& s) {
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

const std::string& NoFileText() {
  static const std::string text = "the FTP path lists the file but does not fetch it";
  return text;
}

const std::string& PasswordPrompt() {
  static const std::string text = plat::text::Utf8ToGbk("服务器要求验证密码。");
  return text;
}

}  // namespace

std::string DecodeUrl(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string GetFtpReplyCode(std::string_view reply) {
  if (reply.size() < 3 || !IsDigit(reply[0]) || !IsDigit(reply[1]) || !IsDigit(reply[2])) return {};
  return std::string(reply.substr(0, 3));
}

int CDownloadEngine::FtpConnect(const std::string& server, std::uint16_t port) {
  if (!OpenConnection()) return 0;
  if (dl::ConnectHost(Socket, server, port, ConnectTimeout) != 0) {
    errorText_ = std::strerror(GetSocketError());
    CloseConnection();
    return 0;
  }
  return 1;
}

// One whole reply: a line "ddd text", or "ddd-text" lines up to the line that starts
// with the same code and a blank. Lines are joined with CR LF.
int CDownloadEngine::ReadFtpReply(std::string& reply) {
  ReaderDeadline whole(*pReader, ReceiveTimeout);  // the whole reply within the time-out
  reply.clear();
  std::string code;
  char line[kLineBuffer];
  std::string current;
  for (;;) {
    int state = 0;
    if (ReaderGetLine(*pReader, line, kLineBuffer, state, ReceiveTimeout) != 0) {
      reply.clear();
      return -1;
    }
    current += line;
    if (reply.size() + current.size() > kMaxReplyBytes) {
      reply.clear();
      return -1;
    }
    if (state == 1) continue;
    if (!reply.empty()) reply += "\r\n";
    reply += current;
    if (code.empty()) {
      code = GetFtpReplyCode(current);
      if (code.empty()) {
        reply.clear();
        return -1;
      }
      if (current.size() < 4 || current[3] != '-') break;
    } else if (current.size() >= 4 && current.compare(0, 3, code) == 0 && current[3] == ' ') {
      break;
    }
    current.clear();
  }
  return static_cast<int>(reply.size());
}

int CDownloadEngine::FtpCommand(const std::string& command, std::string& reply) {
  const std::string shown = MaskCredentials(command);
  Notify(kNotifyFtpCommand, 0, 0, shown);
  int n = -1;
  if (SendAll(Socket, command.data(), command.size(), SendTimeout) == command.size()) n = ReadFtpReply(reply);
  else reply.clear();
  Notify(kNotifyFtpReply, 0, 0, reply, shown);
  return n;
}

DownloadResult CDownloadEngine::FtpDownload(const std::string& url) {
  plat::net::UrlParts parts;
  plat::net::ParseUrl(url, parts);
  TakeUrlCredentials(parts);
  std::string path = DecodeUrl(parts.Object);
  if (HasControlByte(path) || Unsafe(Connection.User) || Unsafe(Connection.Password)) return kDownloadFailed;
  if (Cancelled()) return kDownloadCancelled;
  if (!FtpConnect(parts.Server, parts.Port ? parts.Port : 21)) return kDownloadFailed;
  if (Cancelled()) return kDownloadCancelled;

  std::string reply;
  ReadFtpReply(reply);
  Notify(kNotifyFtpReply, 0, 0, reply, "");
  // Each step of the dialogue: the command, then a look at the stop.
  auto step = [&](const std::string& command) {
    FtpCommand(command, reply);
    return !Cancelled();
  };

  if (!step("USER " + Connection.User + "\r\n")) return kDownloadCancelled;
  if (GetFtpReplyCode(reply) == "331") {
    Notify(kNotifyFtpPassword, 0, 0, PasswordPrompt());
    bool accepted = false;
    for (int i = 0; i < 3 && !accepted; ++i) {
      if (!step("PASS " + Connection.Password + "\r\n")) return kDownloadCancelled;
      accepted = GetFtpReplyCode(reply) == "230";
    }
    if (!accepted) return kDownloadFailed;
  }
  if (!step("TYPE I\r\n")) return kDownloadCancelled;
  if (GetFtpReplyCode(reply) != "200") return kDownloadFailed;
  if (!step("PASV\r\n")) return kDownloadCancelled;
  if (GetFtpReplyCode(reply) != "227") return kDownloadFailed;
  if (!step("LIST " + path + "\r\n")) return kDownloadCancelled;
  // Even an accepted listing leaves the local file unwritten: that is no success.
  if (GetFtpReplyCode(reply) == "150") errorText_ = NoFileText();
  return kDownloadFailed;
}

}  // namespace dl
