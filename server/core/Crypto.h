#pragma once
// Thin wrappers over libsodium: random ids, hashing of high-entropy secrets, password hashing.
#include <string>
#include <string_view>

namespace ludo::server {

/// Initialises libsodium once; false if the library cannot start (a start-up error).
bool InitCrypto();
/// n random bytes as 2n lower-case hex digits.
std::string RandomHex(std::size_t bytes);
/// A uniform whole number in [lo, hi] from the system's random source.
int RandomInt(int lo, int hi);
/// A new account id: 16 upper-case hex digits.
std::string NewAccountId();
/// A keyless BLAKE2b hash (hex) of a high-entropy secret (guest ids, reset tokens); not for passwords.
std::string HashSecret(std::string_view secret);
/// argon2id (crypto_pwhash_str) of a password; empty on failure (out of memory).
std::string HashPassword(std::string_view password);
/// Checks a password against a stored crypto_pwhash_str value.
bool VerifyPassword(std::string_view password, const std::string& stored);
/// Spends the time of one VerifyPassword when there is no account, so that the answer's timing
/// does not tell which e-mail addresses have accounts.
void VerifyNothing(std::string_view password);
/// Constant-time comparison of two byte strings.
bool EqualSecret(std::string_view a, std::string_view b);

}  // namespace ludo::server
