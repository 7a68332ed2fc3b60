#include "engine/SecureStore.h"

#include <sodium.h>

#include <sstream>

#include "engine/FileUtil.h"
#include "engine/Log.h"

namespace engine {

namespace {

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::optional<std::string> Unhex(const std::string& hex) {
  if (hex.size() % 2) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    auto v = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      return -1;
    };
    int hi = v(hex[i]), lo = v(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

}  // namespace

SecureStore::SecureStore(std::string folder) : dir(std::move(folder)) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
  if (!dir.empty()) Load();
}

void SecureStore::Load() {
  std::string keyPath = dir + "/secure.key";
  auto stored = ReadFile(keyPath);
  if (stored && stored->size() == crypto_secretbox_KEYBYTES) {
    key = *stored;
  } else {
    key.assign(crypto_secretbox_KEYBYTES, '\0');
    randombytes_buf(key.data(), key.size());
    if (!WriteFileAtomic(keyPath, key, 0600)) Log::Warning("Could not write the secure store key in " + dir);
    return;  // a new key cannot open old entries
  }
  auto sealed = ReadFile(dir + "/secure.store");
  if (!sealed || sealed->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return;
  const auto* nonce = reinterpret_cast<const unsigned char*>(sealed->data());
  size_t cipherLen = sealed->size() - crypto_secretbox_NONCEBYTES;
  std::string plain(cipherLen - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                 nonce + crypto_secretbox_NONCEBYTES, cipherLen, nonce,
                                 reinterpret_cast<const unsigned char*>(key.data())) != 0) {
    Log::Warning("The secure store could not be opened; signing in again will recreate it");
    return;
  }
  std::istringstream in(plain);
  std::string line;
  while (std::getline(in, line)) {
    auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    auto k = Unhex(line.substr(0, tab));
    auto v = Unhex(line.substr(tab + 1));
    if (k && v) entries[*k] = *v;
  }
}

void SecureStore::Save() const {
  if (dir.empty()) return;
  std::string plain;
  for (auto& [k, v] : entries) plain += Hex(k) + "\t" + Hex(v) + "\n";
  std::string out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(out.data());
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                        plain.size(), nonce, reinterpret_cast<const unsigned char*>(key.data()));
  sodium_memzero(plain.data(), plain.size());
  if (!WriteFileAtomic(dir + "/secure.store", out, 0600)) Log::Warning("Could not write the secure store in " + dir);
}

std::optional<std::string> SecureStore::Get(const std::string& k) const {
  auto it = entries.find(k);
  if (it == entries.end()) return std::nullopt;
  return it->second;
}

void SecureStore::Set(const std::string& k, const std::string& value) {
  entries[k] = value;
  Save();
}

void SecureStore::Erase(const std::string& k) {
  if (entries.erase(k)) Save();
}

void SecureStore::Clear() {
  entries.clear();
  Save();
}

}  // namespace engine
