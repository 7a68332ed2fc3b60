#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "services/SocialSdk.h"

namespace engine {
class GameObject;
}

namespace shell {

/// The social login of the stand-in SDK as the player sees it: a dialog listing the identities the
/// server offers; tapping one logs in as it, "Cancel" cancels the login. It is the SDK's identity
/// chooser while it lives (across scene loads, so the menu's link uses it too).
class SocialIdentityDialog : public engine::Component {
 public:
  /// Makes the button of one identity in `list`; `onTap` picks it.
  using MakeIdentityButton = std::function<void(
      engine::GameObject* list, const services::SocialIdentityChoice& identity, std::function<void()> onTap)>;

  explicit SocialIdentityDialog(services::SocialSdk* sdk) : sdk(sdk) {}
  static SocialIdentityDialog* Current();
  void Awake() override;
  void OnDestroy() override;

  /// Shows the identities; `pick` gets the chosen id, or nullopt when the player cancels.
  void Show(const std::vector<services::SocialIdentityChoice>& identities,
            std::function<void(std::optional<std::string>)> pick);
  /// The cancel button.
  void Cancel();
  bool shown() const;

  engine::GameObject* canvas = nullptr;
  engine::GameObject* list = nullptr;
  MakeIdentityButton makeIdentityButton;

 private:
  void Close(std::optional<std::string> id);
  void ClearList();

  services::SocialSdk* sdk;
  std::function<void(std::optional<std::string>)> pending;
};

}  // namespace shell
