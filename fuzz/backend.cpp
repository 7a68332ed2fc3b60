// Every request and answer body of the account backend, and its envelope.
#include <cstdint>
#include <string_view>

#include "protocol/BackendMessages.h"

namespace be = ludo::protocol::backend;

// Text that decodes is encoded and decoded once more, which puts the encoder under test too. The
// second result is dropped, so a failed round trip goes unreported and only a crash or a sanitizer
// finding stops the run.
template <class T>
void Decode(std::string_view text) {
  if (auto m = be::DecodeBody<T>(text)) (void)be::DecodeBody<T>(be::EncodeBody(*m));
}

// The input does not say which message it is, so each type gets a try at the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Decode<be::LoginWithCustomIDRequest>(text);
  Decode<be::LoginWithEmailAddressRequest>(text);
  Decode<be::RegisterPlayFabUserRequest>(text);
  Decode<be::LoginWithFacebookRequest>(text);
  Decode<be::LinkFacebookAccountRequest>(text);
  Decode<be::SendAccountRecoveryEmailRequest>(text);
  Decode<be::GetUserDataRequest>(text);
  Decode<be::UpdateUserDataRequest>(text);
  Decode<be::UpdateUserTitleDisplayNameRequest>(text);
  Decode<be::GetPhotonAuthenticationTokenRequest>(text);
  Decode<be::GetFriendsListRequest>(text);
  Decode<be::FriendRequest>(text);
  Decode<be::LoginResult>(text);
  Decode<be::UserDataResult>(text);
  Decode<be::DisplayNameResult>(text);
  Decode<be::PhotonTokenResult>(text);
  Decode<be::FriendsListResult>(text);
  (void)be::ReadEnvelope(text);
  return 0;
}
