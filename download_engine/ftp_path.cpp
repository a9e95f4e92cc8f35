// The FTP path: log in, binary type, passive mode, a listing of the URL's path.
#include "download_engine/ftp_path.h"

#include <sys/socket.h>

#include <cstring>

#include "download_engine/download_engine.h"
#include "platform/text/codepage.h"

namespace dl {
namespace {

constexpr int kLineBuffer = 1024;
constexpr std::size_t kMaxReplyBytes = 8192;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A text that would end a command early or add one.
bool Unsafe(const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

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
  Notify(kNotifyFtpCommand, 0, 0, command);
  int n = -1;
  if (SendAll(Socket, command.data(), command.size(), SendTimeout) == command.size()) n = ReadFtpReply(reply);
  else reply.clear();
  Notify(kNotifyFtpReply, 0, 0, reply, command);
  return n;
}

int CDownloadEngine::FtpDownload(const std::string& url, const std::string& localPath, int bNoResume, int ftpArg1,
                                 int ftpArg2, int ftpArg3, std::atomic<int>* cancel) {
  UrlParts parts;
  ParseUrl(url, parts);
  TakeUrlCredentials(parts);
  std::string path = DecodeUrl(parts.Object);
  if (Unsafe(path) || Unsafe(Connection.User) || Unsafe(Connection.Password)) return kDownloadFailed;
  if (!FtpConnect(parts.Server, parts.Port ? parts.Port : 21)) return kDownloadFailed;

  std::string reply;
  ReadFtpReply(reply);
  Notify(kNotifyFtpReply, 0, 0, reply, "");

  FtpCommand("USER " + Connection.User + " \r\n", reply);
  if (GetFtpReplyCode(reply) == "331") {
    Notify(kNotifyFtpPassword, 0, 0, PasswordPrompt());
    bool accepted = false;
    for (int i = 0; i < 3 && !accepted; ++i) {
      FtpCommand("PASS " + Connection.Password + " \r\n", reply);
      accepted = GetFtpReplyCode(reply) == "230";
    }
    if (!accepted) return kDownloadFailed;
  }
  FtpCommand("TYPE I \r\n", reply);
  if (GetFtpReplyCode(reply) != "200") return kDownloadFailed;
  FtpCommand("PASV \r\n", reply);
  if (GetFtpReplyCode(reply) != "227") return kDownloadFailed;
  FtpCommand("LIST " + path + " \r\n", reply);
  return GetFtpReplyCode(reply) == "150" ? kDownloadDone : kDownloadFailed;
}

}  // namespace dl
