/*
 * Checks signed tokens and password hashes. A token is issued for a kind, a subject, a start
 * second and a lifetime, then verified with the kind, the secret, the time or a character changed.
 * The current second is an argument, so expiry is tested without waiting. Both tests need
 * InitCrypto first and stop if it fails.
 */
#include <gtest/gtest.h>

#include "server/core/Crypto.h"
#include "server/core/TokenSigner.h"

namespace ludo::server {
namespace {

using protocol::ErrorCode;

TEST(TokenSignerTest, ATokenPassesOnlyAsItsOwnKindWithItsSecretBeforeItsExpiry) {
  ASSERT_TRUE(InitCrypto());
  TokenSigner signer("unit-test-secret-123456");
  std::string t = signer.Issue(TokenKind::Realtime, "ABCDEF0123456789", 1000, 60);
  // Issued at 1000 for 60 seconds: 1059 is the last good second and 1060 is already expired.
  EXPECT_EQ(signer.Verify(TokenKind::Realtime, t, 1059).value(), "ABCDEF0123456789");
  EXPECT_EQ(signer.Verify(TokenKind::Realtime, t, 1060).error().code, ErrorCode::TokenExpired);
  for (TokenKind other : {TokenKind::SessionTicket, TokenKind::IdentityAccess, TokenKind::WebBearer})
    EXPECT_EQ(signer.Verify(other, t, 1000).error().code, ErrorCode::InvalidToken);
  EXPECT_EQ(TokenSigner("another-secret-123456").Verify(TokenKind::Realtime, t, 1000).error().code,
            ErrorCode::InvalidToken);
  for (std::size_t i = 0; i < t.size(); i += 7) {
    std::string bad = t;
    // An A becomes B, so the copy differs from the token at every index tried.
    bad[i] = bad[i] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(signer.Verify(TokenKind::Realtime, bad, 1000).ok()) << "tampered at " << i;
  }
  EXPECT_EQ(signer.Verify(TokenKind::Realtime, "", 1000).error().code, ErrorCode::NotAuthenticated);
  EXPECT_NE(signer.Issue(TokenKind::Realtime, "X", 1000, 60), signer.Issue(TokenKind::Realtime, "X", 1000, 60));
}

TEST(TokenSignerTest, PasswordsAreStoredAsArgon2idAndVerified) {
  ASSERT_TRUE(InitCrypto());
  std::string h = HashPassword("secret6");
  EXPECT_EQ(h.rfind("$argon2id$", 0), 0u);
  EXPECT_TRUE(VerifyPassword("secret6", h));
  EXPECT_FALSE(VerifyPassword("secret7", h));
  EXPECT_FALSE(VerifyPassword("secret6", ""));
}

}  // namespace
}  // namespace ludo::server
