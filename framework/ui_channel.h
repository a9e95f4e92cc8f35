// The channel from workers to the UI thread: the plain channel (platform/thread) whose
// queued calls the UI thread's event loop also runs, so that a worker's send is handled
// without the window having to wait for it. Create one on the UI thread for each run.
#pragma once

#include <memory>

#include "platform/thread/sync_channel.h"

namespace fw {

class UiChannel : public plat::thread::SyncChannel {
 public:
  static std::shared_ptr<UiChannel> Create();

 protected:
  UiChannel() = default;
  void Queued() override;
};

}  // namespace fw
