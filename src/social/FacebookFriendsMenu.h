#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"

namespace engine {
class Button;
class GameObject;
class Image;
class InputField;
class Text;
}  // namespace engine

namespace social {

/// The menu's friends screen: the signed-in player's friends with their picture, name and whether
/// they are online, a filter by name, and removing a friend after a confirmation. The list is
/// fetched anew each time the screen opens; entries stay hidden until their name has arrived.
class FacebookFriendsMenu : public engine::Component {
 public:
  /// The parts of one friend's entry, made by the scene.
  struct Entry {
    engine::GameObject* root = nullptr;
    engine::Text* name = nullptr;
    engine::Button* invite = nullptr;
    engine::Button* remove = nullptr;
    engine::Image* avatar = nullptr;
    engine::Image* statusIndicator = nullptr;
    engine::Text* statusIndicatorText = nullptr;
  };

  static FacebookFriendsMenu* Current();
  void Awake() override;
  void OnDestroy() override;

  /// A name as an entry first shows it: longer than 13 characters, its first 12 and "...".
  static std::string ShortName(const std::string& name);

  void addPlayFabFriends(const std::vector<std::string>& playfabIDs, const std::vector<std::string>& names);
  void updateName(int i, const std::string& text, const std::string& id);
  /// 0 shows "Offline" in red, 2 "Online" in green; other statuses change nothing.
  void updateFriendStatus(int status, const std::string& id);
  void showFriends();
  void hideFriends();
  void FilterFriends();
  void RemoveFriend(const std::string& id, const std::string& name, engine::GameObject* entry);
  void removeFriendRequest(const std::string& id, engine::GameObject* entry);
  void ChallengeFriend(const std::string& id);
  /// An invitable social friend: an entry with the (shortened) name, the picture from `pictureUrl`
  /// and an invite button; no presence marker. Nothing for an empty name.
  void AddFacebookFriend(const std::string& name, const std::string& id, const std::string& pictureUrl);
  /// The invite button of a social friend: only logs the id (no invitation goes out).
  void InviteFriend(const std::string& id);
  /// What the list says when it shows no one: with a search that finds no name, that nobody
  /// matches; with no friends at all, how to get one; otherwise nothing (empty).
  static std::string EmptyListText(const std::string& filter, size_t friendCount, size_t shownCount);

  std::function<Entry(engine::GameObject* list)> makePlayFabEntry;
  /// The entry of an invitable social friend (name, invite button, picture).
  std::function<Entry(engine::GameObject* list)> makeFacebookEntry;
  /// What a challenge then does (the menu opens a private room for the friend).
  std::function<void(const std::string& id)> onChallenge;
  engine::GameObject* list = nullptr;
  engine::GameObject* friendsMenu = nullptr;
  engine::InputField* filterInputField = nullptr;
  /// Shown over the list when it shows no one (EmptyListText).
  engine::Text* emptyListText = nullptr;
  engine::GameObject* confirmDialog = nullptr;
  engine::Text* confirmDialogText = nullptr;
  engine::Button* confirmDialogButton = nullptr;
  std::vector<engine::GameObject*> friendsObjects;
  std::vector<std::string> playersAvatars;

 private:
  void getFriendImageUrl(const std::string& id, engine::Image* image);
  /// Downloads the picture at `url` into `image` (if its entry is still shown by then).
  void loadImage(const std::string& url, engine::Image* image);
  bool Shows(engine::GameObject* picture) const;
  engine::Text* NameOf(engine::GameObject* entry) const;
  void UpdateEmptyListText();
  std::vector<Entry> entries;
};

}  // namespace social
