#include "matchmaking/ConnectionLostController.h"

#include "engine/DeviceContext.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Platform.h"

namespace matchmaking {

namespace {
/// The live ConnectionLostController of the device whose work runs now.
ConnectionLostController*& current() { return engine::DeviceContext::Current().Screen<ConnectionLostController>(); }
}

ConnectionLostController* ConnectionLostController::Current() { return current(); }

void ConnectionLostController::Awake() { current() = this; }

void ConnectionLostController::Start() {
  if (!engine().platform().IsInternetReachable()) showDialog();
}

void ConnectionLostController::OnDestroy() {
  // Clears the slot only if it still points here; a newer controller may have taken it in its
  // Awake, and it must stay reachable.
  if (current() == this) current() = nullptr;
}

void ConnectionLostController::showDialog() {
  if (toldThisOutage) return;
  toldThisOutage = true;
  engine::Log::Info("Connection lost dialog shown");
  if (canvas) {
    canvas->SetActive(true);
    canvas->SetAsLastSibling();
  }
}

void ConnectionLostController::EndOutage() {
  toldThisOutage = false;
  reconnecting = false;
  quickRetryUntil = 0;
}

void ConnectionLostController::closeApp() { engine().platform().Quit(); }

void ConnectionLostController::destroy() { engine().Destroy(gameObject()); }

bool ConnectionLostController::shown() const { return canvas && canvas->activeSelf(); }

}  // namespace matchmaking
