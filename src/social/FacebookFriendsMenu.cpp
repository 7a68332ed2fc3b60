/*
 * Fills the friends screen with rows and keeps them current as names, statuses and pictures
 * arrive. Rows come from factories supplied by the scene; friendsObjects and entries hold them in
 * the same order and are filled and emptied together. Most updates find their row by position, by
 * PlayFab id or by its root object. Answers from the backends can come after the screen has
 * closed, so their callbacks look at the current menu and its rows before changing anything.
 * Changes to names or to the filter also refresh the text for an empty list.
 */
#include "social/FacebookFriendsMenu.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/DeviceContext.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/RemotePictures.h"
#include "engine/Widgets.h"
#include "services/FriendsBackend.h"
#include "services/ProfileBackend.h"
#include "social/PlayFabFriendScript.h"
#include "state/GameManager.h"
#include "state/StaticGameVariablesController.h"

namespace social {

namespace {
/// The live FacebookFriendsMenu of the device whose work runs now.
FacebookFriendsMenu*& current() { return engine::DeviceContext::Current().Screen<FacebookFriendsMenu>(); }
constexpr engine::Color kOnline{60, 200, 90, 255};
constexpr engine::Color kOffline{220, 60, 60, 255};

std::string Lower(std::string text) {
  // The parameter is unsigned char because tolower is undefined for negative values, which a plain
  // char may hold.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}
}  // namespace

FacebookFriendsMenu* FacebookFriendsMenu::Current() { return current(); }
void FacebookFriendsMenu::Awake() { current() = this; }
void FacebookFriendsMenu::OnDestroy() {
  // A newer menu may already have registered itself in Awake; its entry must not be wiped by the
  // older one going away.
  if (current() == this) current() = nullptr;
}

// Thirteen bytes still fit whole; a name of 14 is cut to its first 12 plus three dots.
std::string FacebookFriendsMenu::ShortName(const std::string& name) {
  return name.size() > 13 ? name.substr(0, 12) + "..." : name;
}

void FacebookFriendsMenu::addPlayFabFriends(const std::vector<std::string>& playfabIDs,
                                            const std::vector<std::string>& names) {
  // Loaded before any profile request below, as the answers pick their pictures from this list.
  playersAvatars = state::StaticGameVariablesController::Tables(engine()).avatars;
  friendsObjects.clear();
  entries.clear();
  showFriends();
  for (size_t i = 0; i < playfabIDs.size() && makePlayFabEntry; ++i) {
    // Copied so that the listeners can capture it by value; they run long after the caller's
    // vectors may be gone.
    const std::string id = playfabIDs[i];
    Entry entry = makePlayFabEntry(list);
    const std::string name = i < names.size() ? names[i] : std::string();
    if (entry.name) entry.name->text = ShortName(name);
    // The script ties the row to its id and status widgets, which is how updateFriendStatus finds
    // them.
    auto* script = entry.root->AddComponent<PlayFabFriendScript>();
    script->playfabID = id;
    script->statusIndicator = entry.statusIndicator;
    script->statusIndicatorText = entry.statusIndicatorText;
    engine::Log::Info("ADD LISTENER");
    engine::GameObject* root = entry.root;
    if (entry.invite) entry.invite->onClick.AddListener([this, id] { ChallengeFriend(id); });
    if (entry.remove)
      entry.remove->onClick.AddListener([this, id, root] {
        // The name is read at the tap, not captured, because updateName may have changed the label
        // since the row was made.
        engine::Text* label = NameOf(root);
        RemoveFriend(id, label ? label->text : std::string(), root);
      });
    friendsObjects.push_back(root);
    entries.push_back(entry);
    // A row without a name stays hidden until updateName supplies one.
    root->SetActive(!name.empty());
    getFriendImageUrl(id, entry.avatar);
  }
  // Statuses already reported this run show at once; later ones arrive through updateFriendStatus.
  for (const auto& [user, status] : state::GameManager::Instance().friendsStatuses) {
    // If the status is not a number, from_chars leaves -1 in place and updateFriendStatus ignores
    // it. This loop has to follow the one that makes the rows, since statuses are matched against
    // existing rows.
    int value = -1;
    std::from_chars(status.data(), status.data() + status.size(), value);
    updateFriendStatus(value, user);
  }
  UpdateEmptyListText();
}

// The index is the row's position in friendsObjects, which for PlayFab friends follows the order
// of the ids given to addPlayFabFriends. An index out of range is ignored, as when a name arrives
// after hideFriends emptied the list. The id plays no part in the lookup.
void FacebookFriendsMenu::updateName(int i, const std::string& text, const std::string& id) {
  engine::Log::Info(std::to_string(i) + " -- " + std::to_string(friendsObjects.size()));
  if (i < 0 || i >= static_cast<int>(friendsObjects.size())) return;
  friendsObjects[static_cast<size_t>(i)]->SetActive(true);
  if (auto* label = NameOf(friendsObjects[static_cast<size_t>(i)])) label->text = text;
  UpdateEmptyListText();
}

void FacebookFriendsMenu::updateFriendStatus(int status, const std::string& id) {
  // Only 0 (offline) and 2 (online) change a row; other values leave the last shown status
  // standing.
  if (status != 0 && status != 2) return;
  for (auto* entry : friendsObjects) {
    auto* script = entry->GetComponent<PlayFabFriendScript>();
    // Rows from AddFacebookFriend get no script here and are passed over. The search does not stop
    // at a match, so an id listed twice is updated in both rows.
    if (!script || script->playfabID != id) continue;
    if (script->statusIndicatorText) script->statusIndicatorText->text = status == 2 ? "Online" : "Offline";
    if (script->statusIndicator) script->statusIndicator->color = status == 2 ? kOnline : kOffline;
  }
}

void FacebookFriendsMenu::showFriends() {
  if (friendsMenu) friendsMenu->SetActive(true);
}

void FacebookFriendsMenu::hideFriends() {
  if (filterInputField) filterInputField->SetText("");
  // Both vectors are emptied after this, because entries also points at widgets inside the rows
  // being destroyed.
  for (auto* entry : friendsObjects) engine().Destroy(entry);
  friendsObjects.clear();
  entries.clear();
  if (friendsMenu) friendsMenu->SetActive(false);
}

// Compares in lower case against the label's text, so "AN" finds "Joanna". An empty filter matches
// at position 0 and brings back every named row. A row without a name is never switched on here.
void FacebookFriendsMenu::FilterFriends() {
  const std::string filter = Lower(filterInputField ? filterInputField->text() : std::string());
  for (auto* entry : friendsObjects) {
    engine::Text* label = NameOf(entry);
    const std::string name = label ? label->text : std::string();
    if (!name.empty()) entry->SetActive(true);
    if (Lower(name).find(filter) == std::string::npos) entry->SetActive(false);
  }
  UpdateEmptyListText();
}

// The order of the checks picks the message. With three friends, none shown and the filter "zo",
// the filter is named; with no friends at all, the hint on adding them wins even if a filter is
// typed. Friends that are all hidden without a filter give no message, as their names may still be
// on the way.
std::string FacebookFriendsMenu::EmptyListText(const std::string& filter, size_t friendCount, size_t shownCount) {
  if (shownCount > 0) return {};
  if (!filter.empty() && friendCount > 0) return "No friend's name contains \"" + filter + "\".";
  if (friendCount == 0) return "No friends yet. Tap a player's picture at the table to add them.";
  return {};
}

void FacebookFriendsMenu::UpdateEmptyListText() {
  if (!emptyListText) return;
  size_t shown = 0;
  // Counts each row's own active flag, so the result does not depend on whether the menu around it
  // is visible.
  for (auto* entry : friendsObjects) shown += entry->activeSelf() ? 1 : 0;
  emptyListText->text =
      EmptyListText(filterInputField ? filterInputField->text() : std::string(), friendsObjects.size(), shown);
  emptyListText->gameObject()->SetActive(!emptyListText->text.empty());
}

void FacebookFriendsMenu::RemoveFriend(const std::string& id, const std::string& name, engine::GameObject* entry) {
  engine::Log::Info("click");
  if (confirmDialogText) confirmDialogText->text = "Remove " + name + " from your friends?";
  if (confirmDialogButton) {
    // One confirm button serves all rows. Without this, a removal asked for earlier and never
    // confirmed would run together with the new one.
    confirmDialogButton->onClick.RemoveAllListeners();
    confirmDialogButton->onClick.AddListener([this, id, entry] {
      if (confirmDialog) confirmDialog->SetActive(false);
      removeFriendRequest(id, entry);
    });
  }
  if (confirmDialog) confirmDialog->SetActive(true);
}

// The row is hidden only once the backend reports success; on an error it stays as it was and the
// code is logged. A hidden row remains in friendsObjects, so the positions used by updateName do
// not shift.
void FacebookFriendsMenu::removeFriendRequest(const std::string& id, engine::GameObject* entry) {
  engine::Log::Info("REMOVE CLICK");
  auto* friends = state::GameManager::Instance().friends;
  if (!friends) return;
  friends->RemoveFriend(
      id, Guard([entry] {
        engine::Log::Info("Removed friend successfully");
        // The screen may have closed meanwhile; its entries are gone then.
        if (auto* menu = Current())
          if (std::find(menu->friendsObjects.begin(), menu->friendsObjects.end(), entry) != menu->friendsObjects.end())
            entry->SetActive(false);
      }),
      [](const std::string& code, const std::string&) { engine::Log::Info("Error removing friend: " + code); });
}

void FacebookFriendsMenu::ChallengeFriend(const std::string& id) {
  engine::Log::Info("Challenge friend: " + id);
  // The list closes before the handler runs, so the handler finds the filter cleared and no rows
  // left in the menu.
  hideFriends();
  if (onChallenge) onChallenge(id);
}

void FacebookFriendsMenu::AddFacebookFriend(const std::string& name, const std::string& id,
                                            const std::string& pictureUrl) {
  // A friend with no name is skipped altogether, unlike a PlayFab friend, whose hidden row waits
  // for its name.
  if (name.empty() || !makeFacebookEntry) return;
  Entry entry = makeFacebookEntry(list);
  if (entry.name) entry.name->text = ShortName(name);
  if (entry.invite) entry.invite->onClick.AddListener([this, id] { InviteFriend(id); });
  friendsObjects.push_back(entry.root);
  entries.push_back(entry);
  if (!pictureUrl.empty()) loadImage(pictureUrl, entry.avatar);
  UpdateEmptyListText();
}

void FacebookFriendsMenu::InviteFriend(const std::string& id) { engine::Log::Info("Invite friend: " + id); }

// A picture belongs to a row if it is the row's root or a direct child of it; a factory that nests
// the avatar deeper would never get its picture shown.
bool FacebookFriendsMenu::Shows(engine::GameObject* picture) const {
  return Current() == this &&
         std::find_if(friendsObjects.begin(), friendsObjects.end(), [&](engine::GameObject* entry) {
           return picture == entry || picture->parent() == entry;
         }) != friendsObjects.end();
}

// The image object is switched on only when the picture has loaded, and a failed load leaves it
// unchanged.
void FacebookFriendsMenu::loadImage(const std::string& url, engine::Image* image) {
  if (!image) return;
  engine::GameObject* picture = image->gameObject();
  engine::RemotePictures::Instance().Load(url, Guard([this, picture, image](const std::string& key, bool ok) {
                                            if (!ok || !Shows(picture))
                                              return;  // failed, or the screen closed before it arrived
                                            image->sprite = key;
                                            picture->SetActive(true);
                                          }));
}

void FacebookFriendsMenu::getFriendImageUrl(const std::string& id, engine::Image* image) {
  auto* backend = state::GameManager::Instance().profileBackend;
  if (!backend || !image) return;
  engine::GameObject* picture = image->gameObject();
  backend->GetUserData(id, Guard([this, picture, image](const services::UserData& record) {
                         if (Current() != this ||
                             std::find_if(friendsObjects.begin(), friendsObjects.end(), [&](engine::GameObject* entry) {
                               return picture == entry || picture->parent() == entry;
                             }) == friendsObjects.end())
                           return;  // the screen closed (and its entries went) before the answer came
                         // Shown as soon as the profile answers, so a friend with a remote picture
                         // has the row's existing sprite until loadImage finishes.
                         picture->SetActive(true);
                         auto avatar = record.find("AvatarIndex");
                         auto url = record.find("PlayerAvatarUrl");
                         // The value "fb" selects the remote picture, but only if an address is
                         // recorded too; otherwise the code below applies.
                         if (avatar != record.end() && avatar->second == "fb" && url != record.end()) {
                           loadImage(url->second, image);
                           return;
                         }
                         // Zero is the fallback for a missing or non-numeric value, "fb" without
                         // an address included. A value of "7" picks the eighth avatar, and an
                         // index outside the list leaves the sprite as it is.
                         int index = 0;
                         if (avatar != record.end())
                           std::from_chars(avatar->second.data(), avatar->second.data() + avatar->second.size(), index);
                         if (index >= 0 && index < static_cast<int>(playersAvatars.size()))
                           image->sprite = playersAvatars[static_cast<size_t>(index)];
                       }),
                       [](const std::string& message) { engine::Log::Info("Data updated error " + message); });
}

// Gives null for a root that is not listed and for a row made without a name label, so callers
// check the result.
engine::Text* FacebookFriendsMenu::NameOf(engine::GameObject* entry) const {
  for (const auto& e : entries)
    if (e.root == entry) return e.name;
  return nullptr;
}

}  // namespace social
