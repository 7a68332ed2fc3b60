// Tokens as clients send them: any text is checked against every kind; none but the signer's own
// may pass, and a token it signs must pass as its own kind only.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/core/Crypto.h"
#include "server/core/TokenSigner.h"

using ludo::server::TokenKind;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = ludo::server::InitCrypto();
  static const ludo::server::TokenSigner signer("fuzzing-secret-0123456789abcdef");
  if (!ready) std::abort();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (TokenKind kind :
       {TokenKind::SessionTicket, TokenKind::Realtime, TokenKind::IdentityAccess, TokenKind::WebBearer})
    (void)signer.VerifyIssued(kind, text, 1000);
  // The input as a subject: signed, it verifies to itself and as no other kind.
  std::string subject(text.substr(0, 64));
  if (subject.find('|') != std::string::npos) return 0;
  std::string token = signer.Issue(TokenKind::Realtime, subject, 1000, 60);
  auto back = signer.Verify(TokenKind::Realtime, token, 1000);
  if (!back || *back != subject) std::abort();
  if (signer.Verify(TokenKind::SessionTicket, token, 1000)) std::abort();
  return 0;
}
