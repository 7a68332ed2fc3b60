#include "signin/Credentials.h"

#include <sodium.h>

#include <cstdio>

#include "engine/PlayerPrefs.h"
#include "engine/SecureStore.h"

namespace accounts {

std::optional<std::string> Credentials::Get(const char* key) {
  if (auto value = store.Get(key)) return value;
  if (prefs.HasKey(key)) {
    // Left in the clear by an earlier install: move it into the secure store.
    std::string value = prefs.GetString(key);
    store.Set(key, value);
    prefs.DeleteKey(key);
    prefs.Save();
    return value;
  }
  return std::nullopt;
}

void Credentials::Set(const char* key, const std::string& value) { store.Set(key, value); }

std::string Credentials::GuestId() {
  if (auto id = Get(kGuestIdKey)) return *id;
  std::string id = NewGuid();
  Set(kGuestIdKey, id);
  return id;
}

std::string Credentials::DeviceKey() {
  if (auto key = store.Get(kDeviceKey)) return *key;
  if (sodium_init() < 0) return {};
  unsigned char b[32];
  randombytes_buf(b, sizeof b);
  char hex[sizeof b * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, b, sizeof b);
  std::string key = hex;
  store.Set(kDeviceKey, key);
  return key;
}

std::string Credentials::NewGuid() {
  if (sodium_init() < 0) return {};
  unsigned char b[16];
  randombytes_buf(b, sizeof b);
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  char text[37];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

}  // namespace accounts
