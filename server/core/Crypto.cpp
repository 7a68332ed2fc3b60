/*
 * Wraps libsodium's random source, hashes and comparisons in calls on standard strings. InitCrypto
 * has to succeed before the others are used. HashPassword and VerifyPassword form a pair, while
 * HashSecret gives the same output for the same input and so can serve as a lookup value.
 */
#include "server/core/Crypto.h"

#include <sodium.h>

#include <cctype>
#include <vector>

namespace ludo::server {

// sodium_init returns 1 when the library is already initialised, so a repeated call also succeeds.
bool InitCrypto() { return sodium_init() >= 0; }

std::string RandomHex(std::size_t bytes) {
  std::vector<unsigned char> buf(bytes);
  randombytes_buf(buf.data(), buf.size());
  // One character more than the digits, for the NUL that sodium_bin2hex writes: 8 bytes need 17,
  // and pop_back leaves 16.
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), buf.data(), buf.size());
  hex.pop_back();
  return hex;
}

int RandomInt(int lo, int hi) {
  if (hi <= lo) return lo;
  // randombytes_uniform excludes its bound, hence the + 1: for 1 to 6 it draws 0 to 5.
  return lo + static_cast<int>(randombytes_uniform(static_cast<std::uint32_t>(hi - lo) + 1));
}

std::string NewAccountId() {
  std::string id = RandomHex(8);
  for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return id;
}

std::string HashSecret(std::string_view secret) {
  unsigned char out[32];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), nullptr, 0);
  char hex[65];
  sodium_bin2hex(hex, sizeof hex, out, sizeof out);
  return hex;
}

std::string HashPassword(std::string_view password) {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return {};
  return out;
}

bool VerifyPassword(std::string_view password, const std::string& stored) {
  // HashPassword returns an empty string on failure; no password matches that.
  if (stored.empty()) return false;
  return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

void VerifyNothing(std::string_view password) {
  static const std::string dummy = HashPassword(RandomHex(16));
  (void)VerifyPassword(password, dummy);
}

bool EqualSecret(std::string_view a, std::string_view b) {
  // sodium_memcmp takes one length for both sides, so unequal lengths are settled first.
  if (a.size() != b.size()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace ludo::server
