/*
 * Issues and checks tokens that carry their own data, so verifying one needs only the key. Issue
 * joins the fields with bars, computes a MAC over that text and encodes both parts. VerifyIssued
 * goes the other way and reads no field until the MAC has matched. Verify is the same check
 * without the issue time.
 */
#include "server/core/TokenSigner.h"

#include <sodium.h>

#include <chrono>
#include <cstring>

#include "protocol/Limits.h"
#include "server/core/Crypto.h"

namespace ludo::server {

using protocol::ErrorCode;
using protocol::MakeError;

namespace {

// These codes are part of the signed text. Changing one makes tokens of that kind issued earlier
// fail, and two kinds must not share a code, or a token of one would pass as the other.
std::string_view KindName(TokenKind kind) {
  switch (kind) {
    case TokenKind::SessionTicket:
      return "st";
    case TokenKind::Realtime:
      return "rt";
    case TokenKind::IdentityAccess:
      return "ia";
    case TokenKind::WebBearer:
      return "wb";
    case TokenKind::StoreReceipt:
      return "sr";
    case TokenKind::OfflineMatch:
      return "om";
    case TokenKind::VideoReward:
      return "vr";
  }
  return "??";
}

std::string ToBase64(const unsigned char* data, std::size_t size) {
  // The length macro counts the closing NUL, which the resize below cuts off again.
  std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(std::strlen(out.c_str()));
  return out;
}

bool FromBase64(std::string_view text, std::string& out) {
  // Decoded data is never longer than its base64 text, so the text's size is room enough; len then
  // gives the true size.
  out.resize(text.size());
  std::size_t len = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &len, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
    return false;
  out.resize(len);
  return true;
}

}  // namespace

std::int64_t NowUnix() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TokenSigner::TokenSigner(std::string_view secret) {
  // Derive a fixed-size key so any secret length works and the raw secret is not the MAC key.
  crypto_generichash(key_, sizeof key_, reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                     reinterpret_cast<const unsigned char*>("ludo-token-key-v1"), 17);
}

// With nowUnix 1000 and a lifetime of 600, a Realtime token for AB holds rt|AB|1600|, then 16
// random hex digits, a bar and the issue time. The subject goes in unescaped, so it must not
// contain a bar, which would shift the fields when the token is read.
std::string TokenSigner::Issue(TokenKind kind, std::string_view subject, std::int64_t nowUnix,
                               std::int64_t lifetimeSeconds) const {
  std::string payload;
  payload += KindName(kind);
  payload += '|';
  payload += subject;
  payload += '|';
  payload += std::to_string(nowUnix + lifetimeSeconds);
  payload += '|';
  payload += RandomHex(8);
  payload += '|';
  // Read from the clock in milliseconds rather than taken from nowUnix, because SessionRevocations
  // compares it with cutoffs in milliseconds.
  payload += std::to_string(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
  unsigned char mac[crypto_auth_BYTES];
  crypto_auth(mac, reinterpret_cast<const unsigned char*>(payload.data()), payload.size(), key_);
  return ToBase64(reinterpret_cast<const unsigned char*>(payload.data()), payload.size()) + "." +
         ToBase64(mac, sizeof mac);
}

// Does not consult the cutoffs of password resets; SessionRevocations::Check does that on top of
// VerifyIssued.
protocol::Result<std::string> TokenSigner::Verify(TokenKind kind, std::string_view token, std::int64_t nowUnix) const {
  auto v = VerifyIssued(kind, token, nowUnix);
  if (!v) return v.error();
  return std::move(v->subject);
}

protocol::Result<TokenSigner::Verified> TokenSigner::VerifyIssued(TokenKind kind, std::string_view token,
                                                                  std::int64_t nowUnix) const {
  if (token.empty()) return MakeError(ErrorCode::NotAuthenticated, "no token given");
  // Bounds the work and memory spent on decoding before anything is known about the token.
  if (token.size() > protocol::kMaxTokenLength) return MakeError(ErrorCode::InvalidToken, "token not accepted");
  std::size_t dot = token.find('.');
  std::string payload, mac;
  if (dot == std::string_view::npos || !FromBase64(token.substr(0, dot), payload) ||
      !FromBase64(token.substr(dot + 1), mac) || mac.size() != crypto_auth_BYTES)
    return MakeError(ErrorCode::InvalidToken, "token not accepted");
  if (crypto_auth_verify(reinterpret_cast<const unsigned char*>(mac.data()),
                         reinterpret_cast<const unsigned char*>(payload.data()), payload.size(), key_) != 0)
    return MakeError(ErrorCode::InvalidToken, "token not accepted");
  // kind|subject|expiry|nonce
  std::size_t a = payload.find('|');
  // Searching from npos finds nothing, so a missing bar carries through to c and the one test
  // below catches every case.
  std::size_t b = payload.find('|', a == std::string::npos ? a : a + 1);
  std::size_t c = payload.find('|', b == std::string::npos ? b : b + 1);
  if (a == std::string::npos || b == std::string::npos || c == std::string::npos)
    return MakeError(ErrorCode::InvalidToken, "token not accepted");
  if (payload.substr(0, a) != KindName(kind)) return MakeError(ErrorCode::InvalidToken, "token not accepted");
  std::int64_t expiry = 0;
  try {
    // In st|AB|1600|... the bars stand at 2, 5 and 10, so this takes 4 characters from position 6,
    // giving 1600. stoll throws on text that is no number or does not fit.
    expiry = std::stoll(payload.substr(b + 1, c - b - 1));
  } catch (...) {
    return MakeError(ErrorCode::InvalidToken, "token not accepted");
  }
  // The expiry second itself is already too late: a token with expiry 1600 is accepted at 1599 and
  // refused at 1600.
  if (nowUnix >= expiry) return MakeError(ErrorCode::TokenExpired, "token expired: sign in again");
  Verified out{payload.substr(a + 1, b - a - 1), 0};
  // The fifth field may be absent; the token is then still valid and issuedMs stays 0.
  if (std::size_t d = payload.find('|', c + 1); d != std::string::npos) {
    try {
      out.issuedMs = std::stoll(payload.substr(d + 1));
    } catch (...) {
      return MakeError(ErrorCode::InvalidToken, "token not accepted");
    }
  }
  return out;
}

}  // namespace ludo::server
