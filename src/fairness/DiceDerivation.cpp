#include "fairness/DiceDerivation.h"

#include <sodium.h>

#include <stdexcept>

namespace fairness {

namespace {

void EnsureSodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("the crypto library could not start");
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

Seed RandomSeed() {
  EnsureSodium();
  Seed seed;
  randombytes_buf(seed.data(), seed.size());
  return seed;
}

Digest Commit(const Seed& serverSeed) {
  EnsureSodium();
  Digest d;
  crypto_hash_sha256(d.data(), serverSeed.data(), serverSeed.size());
  return d;
}

std::string ToHex(const std::uint8_t* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(kDigits[data[i] >> 4]);
    out.push_back(kDigits[data[i] & 15]);
  }
  return out;
}

std::optional<Seed> SeedFromHex(std::string_view hex) {
  if (hex.size() != kSeedBytes * 2) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  Seed seed;
  for (std::size_t i = 0; i < kSeedBytes; ++i) {
    int hi = nibble(hex[2 * i]);
    int lo = nibble(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    seed[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return seed;
}

DiceDerivation::DiceDerivation(const Seed& serverSeed, std::vector<Seed> clientSeeds)
    : serverSeed_(serverSeed), clientSeeds_(std::move(clientSeeds)) {
  EnsureSodium();
}

std::vector<std::uint8_t> DiceDerivation::Message(std::uint64_t k, std::uint32_t attempt) const {
  std::vector<std::uint8_t> message;
  message.reserve(clientSeeds_.size() * kSeedBytes + 12);
  for (const Seed& s : clientSeeds_) message.insert(message.end(), s.begin(), s.end());
  PutBigEndian(message, k, 8);
  PutBigEndian(message, attempt, 4);
  return message;
}

int DiceDerivation::Roll(std::uint64_t k) const {
  // 252 = 6 * 42: the bytes 0..251 map evenly onto six faces; 252..255 are skipped. A whole
  // digest of skipped bytes (odds 2^-192) moves on to the next attempt.
  for (std::uint32_t attempt = 0;; ++attempt) {
    std::vector<std::uint8_t> message = Message(k, attempt);
    Digest mac;
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, serverSeed_.data(), serverSeed_.size());
    crypto_auth_hmacsha256_update(&state, message.data(), message.size());
    crypto_auth_hmacsha256_final(&state, mac.data());
    for (std::uint8_t b : mac)
      if (b < 252) return b % 6 + 1;
  }
}

}  // namespace fairness
