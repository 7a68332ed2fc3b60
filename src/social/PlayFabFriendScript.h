#pragma once
#include <string>

#include "engine/Component.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace social {

/// One friend's entry on the friends screen: whose it is and its online marker.
class PlayFabFriendScript : public engine::Component {
 public:
  std::string playfabID;
  engine::Image* statusIndicator = nullptr;
  engine::Text* statusIndicatorText = nullptr;
};

}  // namespace social
