#pragma once
// Signed, expiring tokens: session tickets, realtime tokens, identity access tokens, web bearer
// tokens. A token is base64url(kind|subject|expiry|nonce|issued-ms) "." base64url(HMAC) with the server secret,
// so services check it without a database and a token of one kind never passes as another.
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/Result.h"

namespace ludo::server {

/// What a token is for; part of the signed text.
/// StoreReceipt: a coin purchase of the server's store stand-in (account:product:transaction).
/// OfflineMatch: an offline match's stake, seats and dice seed (account:match:mode:seats:stake:seed).
enum class TokenKind { SessionTicket, Realtime, IdentityAccess, WebBearer, StoreReceipt, OfflineMatch, VideoReward };

/// Signs and checks tokens with a 32-byte key derived from the server secret.
class TokenSigner {
 public:
  /// secret: the server secret (any length, at least 16 bytes advised).
  explicit TokenSigner(std::string_view secret);
  /// A token for subject (an account or identity id) valid until nowUnix + lifetimeSeconds.
  std::string Issue(TokenKind kind, std::string_view subject, std::int64_t nowUnix, std::int64_t lifetimeSeconds) const;
  /// The subject of a valid token of that kind; InvalidToken or TokenExpired otherwise.
  protocol::Result<std::string> Verify(TokenKind kind, std::string_view token, std::int64_t nowUnix) const;
  /// A valid token's subject and when it was issued (ms since 1970; 0 for tokens of older servers).
  struct Verified {
    std::string subject;
    std::int64_t issuedMs = 0;
  };
  protocol::Result<Verified> VerifyIssued(TokenKind kind, std::string_view token, std::int64_t nowUnix) const;

 private:
  unsigned char key_[32];
};

/// Seconds since 1970 on the wall clock.
std::int64_t NowUnix();

}  // namespace ludo::server
