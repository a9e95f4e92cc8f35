// Tests reach the engine's internal steps through this peer: the TCP path of an exchange
// has results that a whole download turns into others.
#pragma once

#include <cstdint>
#include <string>

#include "download_engine/download_engine.h"

namespace dl {

class CDownloadEngineTestPeer {
 public:
  explicit CDownloadEngineTestPeer(CDownloadEngine& e) : e_(e) {}
  int OpenConnection() { return e_.OpenConnection(); }
  // Empty when the path is ready, else its failure (a DownloadResult).
  auto ConnectServer(const std::string& host, std::uint16_t port, bool tunnelForTls) {
    return e_.ConnectServer(host, port, tunnelForTls);
  }

 private:
  CDownloadEngine& e_;
};

}  // namespace dl
