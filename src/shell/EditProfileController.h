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

namespace shell {

/// The menu's profile window: the player's name and a grid of avatars (the social picture first
/// when there is one). A tap chooses an avatar (its border turns green); Save writes both into the
/// profile in one write and shows them in the menu at once. Nothing is written without Save.
class EditProfileController : public engine::Component {
 public:
  static constexpr const char* kSocialAvatar = "fb";

  /// Fills the name and builds the avatar grid (the window's first showing).
  void Start() override;
  void ClickButton(const std::string& index, engine::Image* border);
  void Save();

  /// Makes one avatar button in the grid showing `sprite`, and returns it and its border: the
  /// window's look, supplied by the scene.
  std::function<std::pair<engine::Button*, engine::Image*>(engine::GameObject* grid, const std::string& sprite)>
      makeAvatarButton;

  engine::InputField* changeName = nullptr;
  engine::GameObject* gridView = nullptr;
  std::string avatarIndex;
  engine::Text* PlayerNameMain = nullptr;
  engine::Image* PlayerAvatarMain = nullptr;
  std::vector<engine::Image*> buttons;

 private:
  void AddButton(const std::string& index, const std::string& sprite);
};

}  // namespace shell
