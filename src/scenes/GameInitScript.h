#pragma once
#include <cstdint>

#include "engine/Component.h"
#include "protocol/events/MatchEvents.h"

namespace scenes {

/// Runs once when the board scene starts: the device that created the room tells the room the
/// board is up (event 198). No device acts on it; it marks the start in the room's event stream.
class GameInitScript : public engine::Component {
 public:
  static constexpr uint8_t kBoardSceneStarted = ludo::protocol::BoardSceneStartedEvent::kCode;
  void Start() override;
};

}  // namespace scenes
