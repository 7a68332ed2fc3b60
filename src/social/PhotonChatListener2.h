#pragma once
#include <string>

#include "engine/Component.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace social {

/// The board scene's friend-request dialog: "NAME want to add you to Friends", with accept and
/// reject. Accepting adds the asker as a friend on the backend and opens the friend-added window
/// whatever the answer (the log tells the two apart).
class PhotonChatListener2 : public engine::Component {
 public:
  /// `name` is the asker's backend id, `id` the asker's player name (as the request carries
  /// them), `room` the room of an invitation (empty for a friend request).
  void showInvitationDialog(const std::string& name, const std::string& id, const std::string& room);
  void accept();
  void hideDialog();

  engine::Text* text = nullptr;
  std::string senderID;
  std::string roomName;
  std::string type;
  engine::GameObject* rejectButton = nullptr;
  engine::GameObject* acceptButton = nullptr;
  engine::GameObject* addedFriendWindow = nullptr;
  std::string friendID;
};

}  // namespace social
