/*
 * Builds SOCKS requests as byte strings, sends them, and parses the replies byte by byte through a
 * SocketReader. The Send helpers fill a SocksRequest and pass through SendSocksRequest and
 * EncodeSocksRequest, so field checks happen before the first byte leaves. The kind given to
 * ReadSocksReply and IsSocksReplyOk must match the request sent, since it selects the layout and
 * the meaning of the code. Receiving may pull bytes beyond the reply into the ring, so later reads
 * must go on with the same reader.
 */
#include "download_engine/socks_codec.h"

namespace dl {
namespace {

// Writes the high byte first whatever the byte order of the machine: port 8080 is 0x1F90 and goes
// out as 1F 90.
void PutPort(std::string& out, std::uint16_t port) {
  out += static_cast<char>(port >> 8);
  out += static_cast<char>(port & 0xFF);
}

// The value is already in network order in memory, so its bytes are copied as they lie; a swap
// here would reverse the address.
void PutAddress(std::string& out, std::uint32_t networkOrder) {
  const auto* b = reinterpret_cast<const unsigned char*>(&networkOrder);
  out.append(reinterpret_cast<const char*>(b), 4);
}

bool Fits255(const std::string& s) { return s.size() <= 255; }
bool NoZero(const std::string& s) { return s.find('\0') == std::string::npos; }

int GetByte(SocketReader& reader, int timeoutMs, std::uint8_t& out) {
  int c = ReaderGetChar(reader, timeoutMs);
  if (c == kReaderEnd) return -1;
  out = static_cast<std::uint8_t>(c);
  return 0;
}

// Asking for zero bytes succeeds with an empty vector, which is what a SOCKS5 name of length 0 in
// a reply leads to.
int GetBytes(SocketReader& reader, int timeoutMs, std::size_t n, std::vector<std::uint8_t>& out) {
  out.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (GetByte(reader, timeoutMs, out[i]) != 0) return -1;
  }
  return 0;
}

int GetPort(SocketReader& reader, int timeoutMs, std::uint16_t& port) {
  std::uint8_t hi, lo;
  if (GetByte(reader, timeoutMs, hi) != 0 || GetByte(reader, timeoutMs, lo) != 0) return -1;
  // The reverse of PutPort: 1F and 90 give 0x1F90, which is 8080. The port is left untouched
  // unless both bytes arrived.
  port = static_cast<std::uint16_t>((hi << 8) | lo);
  return 0;
}

}  // namespace

bool EncodeSocksRequest(const SocksRequest& r, int kind, std::string& out) {
  out.clear();
  switch (kind) {
    case kSocks4Connect:
    case kSocks4aConnect:
      // Both texts end with a zero byte on the wire, so a zero inside one would end it early and
      // shift what follows.
      if (!NoZero(r.UserId) || !NoZero(r.HostName)) return false;
      out += '\x04';
      out += static_cast<char>(r.Command);
      PutPort(out, r.Port);
      if (kind == kSocks4Connect) {
        PutAddress(out, r.Address);
      } else {
        out.append("\0\0\0\x01", 4);
      }
      out += r.UserId;
      out += '\0';
      if (kind == kSocks4aConnect) {
        out += r.HostName;
        out += '\0';
      }
      return true;
    case kSocks5Greeting:
      // The count travels in one byte, so 1 to 255 methods can be sent; 256 would be written as 0.
      if (r.Methods.empty() || r.Methods.size() > 255) return false;
      out += '\x05';
      out += static_cast<char>(r.Methods.size());
      for (auto m : r.Methods) out += static_cast<char>(m);
      return true;
    case kSocks5Login:
      if (!Fits255(r.UserId) || !Fits255(r.Password)) return false;
      out += '\x01';
      out += static_cast<char>(r.UserId.size());
      out += r.UserId;
      out += static_cast<char>(r.Password.size());
      out += r.Password;
      return true;
    case kSocks5Connect:
      out += '\x05';
      out += static_cast<char>(r.Command);
      out += '\0';
      out += static_cast<char>(r.AddressType);
      if (r.AddressType == 1 || r.AddressType == 4) {
        // The address carries no length of its own for these types, so the proxy derives it from
        // the type. A wrong size would make it read the port from the wrong place.
        if (r.AddressBytes.size() != (r.AddressType == 1 ? 4u : 16u)) return false;
        out.append(reinterpret_cast<const char*>(r.AddressBytes.data()), r.AddressBytes.size());
      } else if (r.AddressType == 3) {
        if (r.HostName.empty() || !Fits255(r.HostName)) return false;
        out += static_cast<char>(r.HostName.size());
        out += r.HostName;
      } else {
        return false;
      }
      PutPort(out, r.Port);
      return true;
    default:
      return false;
  }
}

int SendSocksRequest(Socket s, const SocksRequest& request, int kind, int timeoutMs) {
  if (s == kInvalidSocket) return -1;
  std::string bytes;
  // An encoding that fails may leave part of a message in bytes, so nothing is sent unless the
  // encoder returned true.
  if (!EncodeSocksRequest(request, kind, bytes)) return -1;
  return SendAll(s, bytes.data(), bytes.size(), timeoutMs) == bytes.size() ? 0 : -1;
}

int SendSocks4Connect(Socket s, std::uint8_t command, std::uint16_t port, std::uint32_t address,
                      const std::string& userId, int timeoutMs) {
  SocksRequest r;
  r.Command = command;
  r.Port = port;
  r.Address = address;
  r.UserId = userId;
  return SendSocksRequest(s, r, kSocks4Connect, timeoutMs);
}

int SendSocks4aConnect(Socket s, std::uint8_t command, std::uint16_t port, const std::string& host,
                       const std::string& userId, int timeoutMs) {
  SocksRequest r;
  r.Command = command;
  r.Port = port;
  r.HostName = host;
  r.UserId = userId;
  return SendSocksRequest(s, r, kSocks4aConnect, timeoutMs);
}

int SendSocks5Greeting(Socket s, const std::vector<std::uint8_t>& methods, int timeoutMs) {
  SocksRequest r;
  r.Methods = methods;
  return SendSocksRequest(s, r, kSocks5Greeting, timeoutMs);
}

int SendSocks5Login(Socket s, const std::string& user, const std::string& password, int timeoutMs) {
  SocksRequest r;
  r.UserId = user;
  r.Password = password;
  return SendSocksRequest(s, r, kSocks5Login, timeoutMs);
}

int SendSocks5Connect(Socket s, std::uint8_t command, std::uint8_t addressType, const std::string& address,
                      std::uint16_t port, int timeoutMs) {
  SocksRequest r;
  r.Command = command;
  r.AddressType = addressType;
  r.Port = port;
  if (addressType == 3) r.HostName = address;
  else r.AddressBytes.assign(address.begin(), address.end());
  return SendSocksRequest(s, r, kSocks5Connect, timeoutMs);
}

int ReadSocksReply(SocketReader& reader, SocksReply& reply, int kind, int timeoutMs) {
  ReaderDeadline whole(reader, timeoutMs);  // the whole reply within the time-out
  reply = SocksReply{};
  switch (kind) {
    case kSocks4Connect:
    case kSocks4aConnect:
      // The port comes before the address here, the other way round from SOCKS5. The chain stops
      // at the first byte that does not arrive.
      if (GetByte(reader, timeoutMs, reply.Version) || GetByte(reader, timeoutMs, reply.Code) ||
          GetPort(reader, timeoutMs, reply.Port) || GetBytes(reader, timeoutMs, 4, reply.Address)) {
        return -1;
      }
      return 0;
    case kSocks5Greeting:
    case kSocks5Login:
      if (GetByte(reader, timeoutMs, reply.Version) || GetByte(reader, timeoutMs, reply.Code)) return -1;
      // The login exchange has a version number of its own, 1, while the method selection carries
      // the protocol version 5.
      return reply.Version == (kind == kSocks5Greeting ? 5 : 1) ? 0 : -1;
    case kSocks5Connect: {
      if (GetByte(reader, timeoutMs, reply.Version) || GetByte(reader, timeoutMs, reply.Code) ||
          GetByte(reader, timeoutMs, reply.Reserved) || GetByte(reader, timeoutMs, reply.AddressType)) {
        return -1;
      }
      if (reply.Version != 5) return -1;
      // A refusal counts as a reply that was read, so 0 is returned and IsSocksReplyOk must be
      // asked as well. The address and port are not read in this case, which avoids waiting for
      // bytes that a refusing proxy may not send.
      if (reply.Code != 0) return 0;
      std::size_t n;
      if (reply.AddressType == 1) {
        n = 4;
      } else if (reply.AddressType == 4) {
        n = 16;
      } else if (reply.AddressType == 3) {
        std::uint8_t len;
        // A name is preceded by its length in one byte, so n is at most 255. For type 1 the whole
        // reply takes 4 + 4 + 2 = 10 bytes.
        if (GetByte(reader, timeoutMs, len)) return -1;
        n = len;
      } else {
        return -1;
      }
      if (GetBytes(reader, timeoutMs, n, reply.Address) || GetPort(reader, timeoutMs, reply.Port)) return -1;
      return 0;
    }
    default:
      return -1;
  }
}

int IsSocksReplyOk(const SocksReply& reply, int kind) {
  switch (kind) {
    case kSocks4Connect:
    case kSocks4aConnect: return reply.Code == 90 ? 1 : 0;
    // A proxy that accepts none of the offered methods answers 255, which this range excludes. The
    // chosen method is not compared with the methods offered.
    case kSocks5Greeting: return reply.Code <= 3 ? 1 : 0;
    case kSocks5Login:
    case kSocks5Connect: return reply.Code == 0 ? 1 : 0;
    default: return 0;
  }
}

}  // namespace dl
