// Shared set-up of the engine tests: names under ".test" resolve to 127.0.0.1 (no DNS),
// a private folder for the files, and a sink that keeps every notification.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "download_engine/download_engine.h"
#include "platform/fs/fs.h"

namespace dl_test {

class RecordingSink : public dl::IDownloadNotifySink {
 public:
  void OnDownloadNotify(const dl::DownloadNotify& n) override {
    records.push_back(n);
    if (onNotify) onNotify(n);
  }
  std::vector<int> Codes() const;
  // The records of one code.
  std::vector<dl::DownloadNotify> Of(int code) const;
  std::vector<dl::DownloadNotify> records;
  std::function<void(const dl::DownloadNotify&)> onNotify;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // "http://www.test:PORT" + path
  static std::string Url(std::uint16_t port, const std::string& path, const char* scheme = "http");
  // An engine with short time-outs.
  void Prepare(dl::CDownloadEngine& engine);
  // A request for url into target_, bounded by maxBytes_, its notifications into sink_.
  dl::DownloadRequest Request(const std::string& url, bool noResume = false, std::stop_token stop = {});
  int Fetch(const std::string& url, int noResume = 0);
  // The part file of an earlier call, with the record of a first answer that named neither
  // the total nor a validator: any version's rest resumes it.
  void PlantPartFile(const std::string& bytes);

  plat::fs::TempDir dir_{"quillo-dl-test"};
  std::string target_;
  std::string part_;
  RecordingSink sink_;
  std::int64_t maxBytes_ = 0;
  dl::CDownloadEngine engine_;
};

}  // namespace dl_test
