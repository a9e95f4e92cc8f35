/*
 * Lets the Qt event loop run the channel's pending calls on the application object's thread.
 */
#include "framework/ui_channel.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace fw {

std::shared_ptr<UiChannel> UiChannel::Create() { return std::shared_ptr<UiChannel>(new UiChannel); }

void UiChannel::Queued() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  // Weak, so a queued event neither prolongs nor outlives the channel.
  std::weak_ptr<plat::thread::SyncChannel> weak = weak_from_this();
  QMetaObject::invokeMethod(
      app, [weak] {
        if (auto self = weak.lock()) self->RunPending();
      },
      Qt::QueuedConnection);
}

}  // namespace fw
