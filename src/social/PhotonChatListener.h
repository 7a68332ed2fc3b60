#pragma once
#include <functional>
#include <string>

#include "engine/Component.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace social {

/// The menu's invitation dialog: "NAME invite you to private room." with the stake, accept and
/// decline. Accepting joins the invited room (after leaving the room the player waits in, if
/// any) and opens the match-up screen; with too few coins for the stake it opens the
/// not-enough-coins dialog instead. Registers itself as the game's invitation dialog.
class PhotonChatListener : public engine::Component {
 public:
  static constexpr const char* kAccepted = "accepted";

  void Awake() override;
  void OnDestroy() override;

  void showInvitationDialog(int type, const std::string& name, const std::string& id, const std::string& room,
                            int tableNumber);
  /// The dialog's buttons: `a` is "accepted" for accept.
  void hideDialog(const std::string& a);
  void JoinRoom(const std::string& a);
  /// The realtime service is back on its master server (after leaving a room).
  void OnConnectedToMaster();

  engine::Text* text = nullptr;
  std::string senderID;
  std::string roomName;
  std::string type;
  engine::GameObject* okButton = nullptr;
  engine::GameObject* rejectButton = nullptr;
  engine::GameObject* acceptButton = nullptr;
  engine::Text* payoutCoinsText = nullptr;
  bool leftRoom = false;
  bool Joined = false;

  /// The room side, supplied by the menu: whether the player is in a room now, leaving it, and
  /// joining the named room (which opens the match-up screen); the not-enough-coins dialog.
  std::function<bool()> inRoom;
  std::function<void()> leaveRoom;
  std::function<void(const std::string& room)> joinRoom;
  std::function<void()> notEnoughCoins;
};

}  // namespace social
