#pragma once
#include <optional>
#include <string>

namespace engine {
class PlayerPrefs;
class SecureStore;
}  // namespace engine

namespace accounts {

/// The sign-in secrets of this device: the guest's custom id, the e-mail account and its password,
/// the web backend's token. They live in the secure store; entries an earlier install left in the
/// plain preferences under the same keys are still read once and then moved.
class Credentials {
 public:
  static constexpr const char* kGuestIdKey = "unique_identifier";
  static constexpr const char* kEmailKey = "email_account";
  static constexpr const char* kPasswordKey = "password";
  static constexpr const char* kTokenKey = "token";
  static constexpr const char* kDeviceKey = "device_key";

  Credentials(engine::SecureStore& store, engine::PlayerPrefs& prefs) : store(store), prefs(prefs) {}
  std::optional<std::string> Get(const char* key);
  void Set(const char* key, const std::string& value);
  /// The guest's custom id; a new random GUID is made and kept on first use.
  std::string GuestId();
  /// A new random GUID in its 36-character hyphenated form.
  static std::string NewGuid();
  /// This install's device key (64 hex digits of 32 random bytes), made and kept on first use.
  std::string DeviceKey();

 private:
  engine::SecureStore& store;
  engine::PlayerPrefs& prefs;
};

}  // namespace accounts
