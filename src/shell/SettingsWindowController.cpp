#include "shell/SettingsWindowController.h"

#include <utility>

#include "accounts/StaticStrings.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/PlayerPrefs.h"
#include "engine/Widgets.h"

namespace shell {

using state::StaticStrings;

void SettingsWindowController::Start() {
  auto& prefs = engine().prefs();
  // Only a stored 1 shows a switch off; anything else leaves it as laid out (on).
  const std::pair<const char*, engine::Toggle*> shown[] = {
      {StaticStrings::SoundsKey, Sounds},
      {StaticStrings::NotificationsKey, Notifications},
      {StaticStrings::VibrationsKey, Vibrations},
      {StaticStrings::FriendsRequestesKey, FriendsRequests},
      {StaticStrings::PrivateRoomKey, PrivateRoomRequests}};
  for (const auto& [key, toggle] : shown)
    if (toggle && prefs.GetInt(key, 0) == 1) toggle->SetIsOnWithoutNotify(false);

  // Old listeners go first, so each switch set here ends with exactly one.
  for (const auto& [key, toggle] : shown)
    if (toggle) toggle->onValueChanged.RemoveAllListeners();
  if (Sounds)
    Sounds->onValueChanged.AddListener([this](bool on) {
      Store(StaticStrings::SoundsKey, on);
      engine().audio().SetMasterVolume(on ? 1.0f : 0.0f);
    });
  if (Notifications)
    Notifications->onValueChanged.AddListener([this](bool on) {
      Store(StaticStrings::NotificationsKey, on);
      if (!on) engine::Log::Info("Clear notifications!");
    });
  // The init-capture copies the key pointer, so the listener does not refer to the loop's
  // variables after Start returns.
  for (auto [key, toggle] : {std::pair{StaticStrings::VibrationsKey, Vibrations},
                             std::pair{StaticStrings::FriendsRequestesKey, FriendsRequests},
                             std::pair{StaticStrings::PrivateRoomKey, PrivateRoomRequests}})
    if (toggle) toggle->onValueChanged.AddListener([this, key = key](bool on) { Store(key, on); });
}

void SettingsWindowController::Store(const char* key, bool on) {
  auto& prefs = engine().prefs();
  // Stored inverted: on writes 0, the same value GetInt falls back to for a missing key.
  prefs.SetInt(key, on ? 0 : 1);
  prefs.Save();
}

}  // namespace shell
