#include "shell/SocialIdentityDialog.h"

#include "engine/DeviceContext.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace shell {

namespace {
/// The live SocialIdentityDialog of the device whose work runs now.
SocialIdentityDialog*& current() { return engine::DeviceContext::Current().Screen<SocialIdentityDialog>(); }
}

SocialIdentityDialog* SocialIdentityDialog::Current() { return current(); }

void SocialIdentityDialog::Awake() {
  current() = this;
  if (sdk)
    sdk->SetIdentityChooser(
        [this](const std::vector<services::SocialIdentityChoice>& identities,
               std::function<void(std::optional<std::string>)> pick) { Show(identities, std::move(pick)); });
}

void SocialIdentityDialog::OnDestroy() {
  // The SDK outlives the dialog: it must not call into a dialog that is gone.
  if (sdk) sdk->SetIdentityChooser({});
  if (current() == this) current() = nullptr;
}

void SocialIdentityDialog::Show(const std::vector<services::SocialIdentityChoice>& identities,
                                std::function<void(std::optional<std::string>)> pick) {
  // A login still waiting for its choice ends as cancelled: only one login is up at a time.
  if (pending) Close(std::nullopt);
  pending = std::move(pick);
  ClearList();
  for (const auto& identity : identities)
    if (makeIdentityButton) makeIdentityButton(list, identity, [this, id = identity.id] { Close(id); });
  if (canvas) {
    canvas->SetActive(true);
    canvas->SetAsLastSibling();
  }
}

void SocialIdentityDialog::Cancel() { Close(std::nullopt); }

bool SocialIdentityDialog::shown() const { return canvas && canvas->activeSelf(); }

void SocialIdentityDialog::Close(std::optional<std::string> id) {
  if (canvas) canvas->SetActive(false);
  auto pick = std::move(pending);
  pending = nullptr;
  if (pick) pick(std::move(id));
}

void SocialIdentityDialog::ClearList() {
  if (!list) return;
  std::vector<engine::GameObject*> old;
  for (const auto& child : list->children()) old.push_back(child.get());
  for (auto* child : old) engine().Destroy(child);
}

}  // namespace shell
