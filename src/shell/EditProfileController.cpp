/*
 * Fills the profile window and applies what is picked in it. Start copies the current avatar index
 * and name out of the shared GameManager and builds one button per picture. A tap goes through
 * ClickButton, which changes nothing but avatarIndex and the border colours. Save then carries the
 * choice to the profile data, the shared state and the menu widgets, once the name has passed the
 * name rules.
 */
#include "shell/EditProfileController.h"

#include <charconv>

#include "accounts/MyPlayerData.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Widgets.h"
#include "protocol/NameRules.h"
#include "state/GameManager.h"
#include "state/StaticGameVariablesController.h"

namespace shell {

namespace {
constexpr engine::Color kChosen{60, 200, 90, 255};
constexpr engine::Color kNotChosen{255, 255, 255, 255};
}  // namespace

void EditProfileController::Start() {
  auto& gm = state::GameManager::Instance();
  avatarIndex = gm.myPlayerData ? gm.myPlayerData->GetAvatarIndex() : std::string();
  if (changeName) changeName->SetText(gm.nameMy);
  // The social picture is listed under the index "fb" and the table pictures under "0", "1" and so
  // on, so the index alone tells Save where to find the sprite.
  if (!gm.facebookAvatar.empty()) AddButton(kSocialAvatar, gm.facebookAvatar);
  const auto& avatars = state::StaticGameVariablesController::Tables(engine()).avatars;
  for (size_t i = 0; i < avatars.size(); ++i) AddButton(std::to_string(i), avatars[i]);
}

void EditProfileController::AddButton(const std::string& index, const std::string& sprite) {
  if (!makeAvatarButton) return;
  auto [button, border] = makeAvatarButton(gridView, sprite);
  if (border) border->color = index == avatarIndex ? kChosen : kNotChosen;
  if (button) button->onClick.AddListener([this, index, border = border] { ClickButton(index, border); });
  // The border may be null here; ClickButton checks each entry before colouring it.
  buttons.push_back(border);
}

void EditProfileController::ClickButton(const std::string& index, engine::Image* border) {
  avatarIndex = index;
  for (auto* b : buttons)
    if (b) b->color = kNotChosen;
  // Has to follow the loop: the tapped border is in the same list and would be turned white again.
  if (border) border->color = kChosen;
}

void EditProfileController::Save() {
  auto& gm = state::GameManager::Instance();
  const std::string name = changeName ? changeName->text() : std::string();
  if (std::string problem = ludo::protocol::NameProblem(name); !problem.empty()) {
    // Nothing is saved; the screen stays open with the name to correct.
    engine::Log::Info("Name refused: " + problem);
    if (changeName) changeName->placeholder = problem;
    return;
  }
  if (gm.myPlayerData)
    gm.myPlayerData->UpdateUserData(
        {{accounts::MyPlayerData::AvatarIndexKey, avatarIndex}, {accounts::MyPlayerData::PlayerName, name}});
  gm.nameMy = name;
  if (PlayerNameMain) PlayerNameMain->text = name;
  if (avatarIndex == kSocialAvatar) {
    gm.avatarMy = gm.facebookAvatar;
  } else {
    const auto& avatars = state::StaticGameVariablesController::Tables(engine()).avatars;
    int i = -1;
    auto [end, ec] = std::from_chars(avatarIndex.data(), avatarIndex.data() + avatarIndex.size(), i);
    // The whole text must be a number inside the table: "3" picks entry 3 if there is one, while
    // "3x" or an empty index leaves avatarMy as it was.
    if (ec == std::errc() && end == avatarIndex.data() + avatarIndex.size() && i >= 0 &&
        i < static_cast<int>(avatars.size()))
      gm.avatarMy = avatars[static_cast<size_t>(i)];
  }
  if (PlayerAvatarMain && !gm.avatarMy.empty()) PlayerAvatarMain->sprite = gm.avatarMy;
  gameObject()->SetActive(false);
}

}  // namespace shell
