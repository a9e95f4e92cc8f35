// A real server program run by a test: started from its config in a private folder, on
// a free port of 127.0.0.1, ready once a connect succeeds (polled with a bound), and
// ended when the object goes. A missing program fails the test with a clear message.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dl_test {

// A port of 127.0.0.1 that was free a moment ago.
std::uint16_t FreePort();

// The first of the paths that is an executable file; empty when none is.
std::string FindProgram(const std::vector<std::string>& candidates);

class ServerProcess {
 public:
  ServerProcess() = default;
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Runs argv (argv[0] a full path) with its output in logPath and waits, at most
  // timeoutMs, until every port accepts a connection. False (the reason in Error())
  // when the program ended or a port stayed closed; the program is then stopped.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::uint16_t>& ports,
             const std::string& logPath, int timeoutMs = 10000);
  void Stop();
  const std::string& Error() const { return error_; }

 private:
  pid_t pid_ = -1;
  std::string error_;
};

}  // namespace dl_test
