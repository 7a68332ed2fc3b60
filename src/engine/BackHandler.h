#pragma once
#include "engine/Component.h"
#include "engine/Event.h"

namespace engine {

/// Takes the back control (Escape on the desktop, the back key of a phone) for its screen.
/// A screen or dialog puts one on its root object; a press goes to the top-most active one
/// (the last in draw order), so an open dialog takes it before the screen under it. The handler
/// lives and dies with its object, so a closed screen never receives a press.
class BackHandler : public Component {
 public:
  Event<> onBack;
};

}  // namespace engine
