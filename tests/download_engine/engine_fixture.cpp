#include "tests/download_engine/engine_fixture.h"

#include <arpa/inet.h>

#include "download_engine/part_file.h"
#include "download_engine/socket_layer.h"
#include "tests/support/test_support.h"

namespace dl_test {

std::vector<int> RecordingSink::Codes() const {
  std::vector<int> codes;
  for (const auto& r : records) codes.push_back(r.Code);
  return codes;
}

std::vector<dl::DownloadNotify> RecordingSink::Of(int code) const {
  std::vector<dl::DownloadNotify> out;
  for (const auto& r : records) {
    if (r.Code == code) out.push_back(r);
  }
  return out;
}

void EngineTest::SetUp() {
  dl::SetResolverHook([](const std::string& host) -> std::optional<std::uint32_t> {
    if (host.size() > 5 && host.compare(host.size() - 5, 5, ".test") == 0) return htonl(INADDR_LOOPBACK);
    return std::nullopt;
  });
  target_ = dir_.Join("chapter.htm");
  part_ = target_ + ".down";
  Prepare(engine_);
}

void EngineTest::TearDown() { dl::SetResolverHook(nullptr); }

std::string EngineTest::Url(std::uint16_t port, const std::string& path, const char* scheme) {
  return std::string(scheme) + "://www.test:" + std::to_string(port) + path;
}

void EngineTest::Prepare(dl::CDownloadEngine& engine) {
  engine.ConnectTimeout = 2000;
  engine.ReceiveTimeout = 2000;
  engine.SendTimeout = 2000;
}

dl::DownloadRequest EngineTest::Request(const std::string& url, bool noResume, std::stop_token stop) {
  dl::DownloadRequest request;
  request.Url = url;
  request.LocalPath = target_;
  request.NoResume = noResume;
  request.MaxBytes = maxBytes_;
  request.Stop = std::move(stop);
  request.Sink = &sink_;
  return request;
}

int EngineTest::Fetch(const std::string& url, int noResume) { return engine_.Download(Request(url, noResume != 0)); }

void EngineTest::PlantPartFile(const std::string& bytes) {
  qt_test::WriteAll(part_, bytes);
  ASSERT_TRUE(dl::WritePartMeta(part_, dl::PartMeta{}));
}

}  // namespace dl_test
