// SOCKS4, SOCKS4a and SOCKS5 messages: encoding the requests, reading and checking the
// replies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "download_engine/socket_layer.h"
#include "download_engine/socket_reader.h"

namespace dl {

enum SocksKind : int {
  kSocks4Connect = 1,
  kSocks4aConnect = 2,
  kSocks5Greeting = 3,
  kSocks5Login = 4,
  kSocks5Connect = 5,
};

struct SocksRequest {
  std::uint8_t Command = 1;               // 1 connect
  std::uint16_t Port = 0;                 // host order
  std::uint32_t Address = 0;              // IPv4, network order (SOCKS4)
  std::string UserId;                     // SOCKS4 user id / SOCKS5 user name
  std::string Password;                   // SOCKS5 login
  std::string HostName;                   // SOCKS4a / SOCKS5 type 3
  std::vector<std::uint8_t> Methods;      // SOCKS5 greeting
  std::uint8_t AddressType = 1;           // SOCKS5: 1 IPv4, 3 name, 4 IPv6
  std::vector<std::uint8_t> AddressBytes; // SOCKS5 type 1 (4 bytes) or 4 (16 bytes)
};

struct SocksReply {
  std::uint8_t Version = 0;
  std::uint8_t Code = 0;  // for a method selection: the chosen method
  std::uint8_t Reserved = 0;
  std::uint8_t AddressType = 0;
  std::vector<std::uint8_t> Address;
  std::uint16_t Port = 0;  // host order
};

// The message bytes, or nothing when a field does not fit its length byte or holds a
// zero byte where the message ends texts with one.
bool EncodeSocksRequest(const SocksRequest& request, int kind, std::string& out);

int SendSocksRequest(Socket s, const SocksRequest& request, int kind, int timeoutMs);
int SendSocks4Connect(Socket s, std::uint8_t command, std::uint16_t port, std::uint32_t address,
                      const std::string& userId, int timeoutMs);
int SendSocks4aConnect(Socket s, std::uint8_t command, std::uint16_t port, const std::string& host,
                       const std::string& userId, int timeoutMs);
int SendSocks5Greeting(Socket s, const std::vector<std::uint8_t>& methods, int timeoutMs);
int SendSocks5Login(Socket s, const std::string& user, const std::string& password, int timeoutMs);
int SendSocks5Connect(Socket s, std::uint8_t command, std::uint8_t addressType, const std::string& address,
                      std::uint16_t port, int timeoutMs);

// Reads the reply to a request of the kind: 0, or -1 when a byte does not arrive or the
// reply is malformed (wrong version, unknown address type).
int ReadSocksReply(SocketReader& reader, SocksReply& reply, int kind, int timeoutMs);
// 1 when the reply grants the request (SOCKS4 code 90; a SOCKS5 method 0 to 3; SOCKS5
// status or code 0), else 0.
int IsSocksReplyOk(const SocksReply& reply, int kind);

}  // namespace dl
