#include "server/backend/BackendApi.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>

#include "protocol/Limits.h"
#include "protocol/NameRules.h"
#include "protocol/ServerOwnedKeys.h"
#include "protocol/VideoRewardMessages.h"
#include "protocol/WalletMessages.h"
#include "server/backend/FriendDirectory.h"
#include "server/core/Crypto.h"
#include "server/core/Log.h"

namespace ludo::server {

namespace be = protocol::backend;
namespace json = boost::json;
using protocol::ErrorCode;
using protocol::MakeError;

namespace {

// Formats Unix milliseconds as UTC with three decimals: 1500 becomes 1970-01-01T00:00:01.500Z. It
// uses gmtime_r because handlers run on several threads and gmtime shares one buffer.
std::string IsoTime(std::int64_t ms) {
  std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  char out[48];
  std::snprintf(out, sizeof out, "%s.%03dZ", buf, static_cast<int>(ms % 1000));
  return out;
}

// The type of the message selects the be::Write overload, so a result type needs such an overload
// before a handler can return it through here.
template <class T>
json::object ToObject(const T& message) {
  json::object o;
  be::Write(o, message);
  return o;
}

}  // namespace

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 0x7F can be when char is signed.
std::string LowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool LooksLikeEmail(const std::string& email) {
  std::size_t at = email.find('@');
  // Needs at least one character on both sides of the first '@'. This also makes sure that
  // email[at + 1] below is inside the text.
  if (at == std::string::npos || at == 0 || at + 1 >= email.size() || email.size() > protocol::kMaxEmailLength)
    return false;
  // A second '@' passes only when the address starts with a quote, as in "a@b"@example.org with
  // its quotes.
  if (email.find('@', at + 1) != std::string::npos && email.front() != '"') return false;
  for (unsigned char c : email)
    if (c <= ' ' || c == 0x7F) return false;
  return email.find('.', at) != std::string::npos || email[at + 1] == '[';
}

BackendApi::BackendApi(ServerContext& context, RecoveryMailer& mailer, const IdentityProvider& identities)
    : context_(context), mailer_(mailer), identities_(identities), wallet_(context), grants_(context.store) {}

void BackendApi::Register(HttpRouter& router) {
  router.AddPrefix(std::string(be::kPathPrefix), [this](const HttpRequest& r) { return Handle(r); });
  // A registration always hashes: it runs on the hashing lane (see HttpLane). A sign-in looks the
  // account up first and hands only a real password check to the lane (see LoginWithEmailAddress).
  router.Add(
      std::string(be::kPathPrefix) + std::string(be::kRegisterPlayFabUser),
      [this](const HttpRequest& r) { return Handle(r); }, HttpLane::Hashing);
  // A sign-in the limits refuse (most of a password-guessing flood) is answered before it takes
  // a worker's place: it costs a parse and a look at the limits.
  router.AddCheck(std::string(be::kPathPrefix) + std::string(be::kLoginWithEmailAddress),
                  [this](const HttpRequest& r) { return AdmitLogin(r); });
}

std::optional<HttpResponse> BackendApi::AdmitLogin(const HttpRequest& request) {
  if (signIn_ == nullptr || request.method != "POST") return std::nullopt;
  auto req = be::DecodeBody<be::LoginWithEmailAddressRequest>(request.body);
  if (!req) return std::nullopt;  // the handler answers what is wrong with it
  if (auto wait = signIn_->AdmitSignIn(request.LimitKey(), LowerCase(req->email))) return Reply(*wait);
  return std::nullopt;
}

HttpResponse BackendApi::Reply(const Answer& answer) {
  if (answer) return HttpResponse::Json(200, be::SuccessEnvelope(*answer));
  HttpResponse r =
      HttpResponse::Json(protocol::HttpStatusFor(answer.error().code), be::FailureEnvelope(answer.error()));
  if (answer.error().retryAfterMs > 0)
    r.headers.emplace_back("Retry-After", std::to_string((answer.error().retryAfterMs + 999) / 1000));
  return r;
}

HttpResponse BackendApi::Handle(const HttpRequest& request) {
  if (request.method != "POST")
    return HttpResponse::Json(405, be::FailureEnvelope({ErrorCode::InvalidRequest, "backend calls use POST"}));
  std::string op = request.path.substr(be::kPathPrefix.size());
  if (op == be::kLoginWithEmailAddress) return LoginWithEmailAddress(request);
  return Reply(Dispatch(op, request));
}

BackendApi::Answer BackendApi::Dispatch(const std::string& op, const HttpRequest& request) {
  const std::string& body = request.body;
  if (op == be::kLoginWithCustomID) return LoginWithCustomID(request);
  if (op == be::kRegisterPlayFabUser) return RegisterPlayFabUser(request);
  if (op == be::kLoginWithFacebook) return LoginWithFacebook(body);
  if (op == be::kSendAccountRecoveryEmail) return SendAccountRecoveryEmail(request);

  using Handler = Answer (BackendApi::*)(const std::string&, const std::string&);
  static const std::pair<std::string_view, Handler> kAuthenticated[] = {
      {be::kLinkFacebookAccount, &BackendApi::LinkFacebookAccount},
      {be::kGetUserData, &BackendApi::GetUserData},
      {be::kUpdateUserData, &BackendApi::UpdateUserData},
      {be::kUpdateUserTitleDisplayName, &BackendApi::UpdateUserTitleDisplayName},
      {be::kGetPhotonAuthenticationToken, &BackendApi::GetPhotonAuthenticationToken},
      {be::kGetFriendsList, &BackendApi::GetFriendsList},
      {be::kAddFriend, &BackendApi::AddFriend},
      {be::kRemoveFriend, &BackendApi::RemoveFriend},
  };
  for (const auto& [name, handler] : kAuthenticated) {
    if (op != name) continue;
    auto self = context_.revocations.Check(context_.signer, TokenKind::SessionTicket, request.Header("x-authorization"),
                                           NowUnix());
    if (!self) return self.error();
    return (this->*handler)(*self, body);
  }
  if (auto answer = DispatchWallet(op, request)) return *answer;
  return MakeError(ErrorCode::UnknownOperation, "unknown backend operation \"" + op + "\"");
}

// The last step of each sign-in path. The record and coins come before the ticket, so a failed
// grant fails the sign-in and no ticket goes out for an account without them; the next sign-in
// tries the grant again. newlyCreated is only reported to the client, while social selects the
// starting amount if the account still lacks its record.
BackendApi::Answer BackendApi::Ticket(const Account& account, bool newlyCreated, bool social) {
  if (auto granted = grants_.EnsureInitialRecord(account.id, social); !granted) return granted.error();
  be::LoginResult r;
  r.playFabId = account.id;
  r.newlyCreated = newlyCreated;
  r.sessionTicket =
      context_.signer.Issue(TokenKind::SessionTicket, account.id, NowUnix(), context_.settings.sessionTicketSeconds);
  return ToObject(r);
}

BackendApi::Answer BackendApi::LoginWithCustomID(const HttpRequest& request) {
  auto req = be::DecodeBody<be::LoginWithCustomIDRequest>(request.body);
  if (!req) return req.error();
  // Both the lookup and a new account use the hash, so the custom id itself is not handed to the
  // store.
  std::string hash = HashSecret(req->customId);
  auto found = context_.store.FindAccountByCustomId(hash);
  if (!found) return found.error();
  // A known device returns here, before the registration limit, so that limit slows down new
  // accounts and not repeated sign-ins.
  if (found->has_value()) {
    LogInfo("sign-in by custom id: account " + (*found)->id);
    return Ticket(**found, false);
  }
  if (!req->createAccount) return MakeError(ErrorCode::AccountNotFound, "no account for this device; create one");
  if (signIn_ != nullptr)
    if (auto wait = signIn_->AdmitRegistration(request.LimitKey())) return *wait;
  NewAccount n;
  n.customIdHash = hash;
  auto created = context_.store.CreateAccount(n, NowUnix());
  if (!created) {
    // Two first sign-ins of one device raced: the other one created the account.
    if (created.error().code == ErrorCode::InvalidRequest) {
      // Reads again with the same hash and signs in to the account that the other request created,
      // reporting it as not new. If the account is still not found, the original creation error is
      // returned.
      auto again = context_.store.FindAccountByCustomId(hash);
      if (again && again->has_value()) return Ticket(**again, false);
    }
    return created.error();
  }
  LogInfo("new account by custom id: " + created->id);
  return Ticket(*created, true);
}

HttpResponse BackendApi::LoginWithEmailAddress(const HttpRequest& request) {
  auto req = be::DecodeBody<be::LoginWithEmailAddressRequest>(request.body);
  if (!req) return Reply(req.error());
  std::string account = LowerCase(req->email);
  const std::string address = request.LimitKey();
  // The sign-in limits were applied before this, by AdmitLogin (the path's check).
  auto found = context_.store.FindAccountByEmail(req->email);
  if (!found) return Reply(found.error());
  const protocol::Error wrong{ErrorCode::InvalidCredentials, "e-mail address or password is wrong"};
  if (!found->has_value()) {
    // An unknown address costs no hash and no place on the hashing lane. It answers like a wrong
    // password, as late as a password check would, so the answer does not reveal accounts.
    if (signIn_ != nullptr) signIn_->Failed(address, account);
    HttpResponse r = Reply(wrong);
    r.delayMs = verifyMs_.load();
    return r;
  }
  // Sign-ins from addresses that signed in before keep the lane's reserved places.
  HashingStep step;
  step.key = address;
  step.priority = signIn_ != nullptr && signIn_->SucceededBefore(address);
  step.run = [this, password = req->password, found = **found, address, account, wrong] {
    auto started = std::chrono::steady_clock::now();
    bool right = VerifyPassword(password, found.passwordHash);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    std::int64_t before = verifyMs_.load();
    verifyMs_ = before == 0 ? took.count() : (before * 7 + took.count()) / 8;
    if (!right) {
      if (signIn_ != nullptr) signIn_->Failed(address, account);
      return Reply(wrong);
    }
    if (signIn_ != nullptr) signIn_->Succeeded(address, account);
    LogInfo("sign-in by e-mail: account " + found.id);
    return Reply(Ticket(found, false));
  };
  return HttpResponse::Later(std::move(step));
}

// The checks run from cheap to costly: the registration limit, the address, the password length
// and only then the hash. A refused request therefore never reaches the password hashing.
BackendApi::Answer BackendApi::RegisterPlayFabUser(const HttpRequest& request) {
  auto req = be::DecodeBody<be::RegisterPlayFabUserRequest>(request.body);
  if (!req) return req.error();
  if (signIn_ != nullptr)
    if (auto wait = signIn_->AdmitRegistration(request.LimitKey())) return *wait;
  if (!LooksLikeEmail(req->email)) return MakeError(ErrorCode::InvalidEmail, "this is not an e-mail address");
  if (req->password.size() < protocol::kMinPasswordLength)
    return MakeError(ErrorCode::InvalidPassword, "the password needs at least 6 characters");
  std::string hash = HashPassword(req->password);
  // An empty hash means that hashing failed. Stopping here keeps an account without a usable
  // password out of the store, and the client is told to try again.
  if (hash.empty()) return MakeError(ErrorCode::ServiceUnavailable, "the server is busy; try again");
  NewAccount n;
  n.email = req->email;
  n.passwordHash = hash;
  auto created = context_.store.CreateAccount(n, NowUnix());
  if (!created) return created.error();
  LogInfo("new account by e-mail: " + created->id);
  return Ticket(*created, true);
}

BackendApi::Answer BackendApi::LoginWithFacebook(const std::string& body) {
  auto req = be::DecodeBody<be::LoginWithFacebookRequest>(body);
  if (!req) return req.error();
  // The access token is verified by this server's own signer as an IdentityAccess token, and the
  // verified subject is the identity id used for the lookup and for a new account.
  auto identity = context_.signer.Verify(TokenKind::IdentityAccess, req->accessToken, NowUnix());
  if (!identity) return identity.error();
  auto found = context_.store.FindAccountByIdentity(*identity);
  if (!found) return found.error();
  if (found->has_value()) {
    LogInfo("sign-in by identity: account " + (*found)->id);
    // The last argument marks the sign-in as social. It matters even for a found account, because
    // one that lacks its initial record gets the social amount now.
    return Ticket(**found, false, true);
  }
  if (!req->createAccount) return MakeError(ErrorCode::AccountNotFound, "no account is linked to this identity");
  NewAccount n;
  n.identityId = *identity;
  auto created = context_.store.CreateAccount(n, NowUnix());
  if (!created) return created.error();
  LogInfo("new account by identity: " + created->id);
  return Ticket(*created, true, true);
}

BackendApi::Answer BackendApi::SendAccountRecoveryEmail(const HttpRequest& request) {
  auto req = be::DecodeBody<be::SendAccountRecoveryEmailRequest>(request.body);
  if (!req) return req.error();
  // Limited alike for known and unknown addresses, and answered alike: the answer never tells
  // whether an address has an account.
  if (recovery_ != nullptr)
    if (auto wait = recovery_->Admit(request.LimitKey(), LowerCase(req->email))) return *wait;
  auto found = context_.store.FindAccountByEmail(req->email);
  if (!found) return found.error();
  if (!found->has_value()) return json::object{};
  auto sent = mailer_.SendRecoveryMail(**found);
  if (!sent) return sent.error();
  return json::object{};
}

// Checks the token, links, then pays, in that order: the bonus claims name the identity, so it
// must be verified and linked before they are taken. Linking again pays nothing, because the
// claims are already there.
BackendApi::Answer BackendApi::LinkFacebookAccount(const std::string& self, const std::string& body) {
  auto req = be::DecodeBody<be::LinkFacebookAccountRequest>(body);
  if (!req) return req.error();
  auto identity = context_.signer.Verify(TokenKind::IdentityAccess, req->accessToken, NowUnix());
  if (!identity) return identity.error();
  auto linked = context_.store.LinkIdentity(self, *identity, req->forceLink);
  if (!linked) return linked.error();
  LogInfo("identity linked to account " + self);
  // A failed bonus does not undo the link: the link is what the player asked for.
  auto bonus = grants_.GrantLinkBonus(self, *identity);
  auto balance = context_.store.GetBalance(self);
  // LinkBonus is 0 both when the bonus was paid earlier and when paying it failed. Coins is
  // likewise 0 when the balance cannot be read or does not exist, so the client still gets a
  // successful answer for the link.
  return json::object{{"LinkBonus", bonus ? *bonus : 0}, {"Coins", balance && balance->has_value() ? **balance : 0}};
}

BackendApi::Answer BackendApi::GetUserData(const std::string& self, const std::string& body) {
  auto req = be::DecodeBody<be::GetUserDataRequest>(body);
  if (!req) return req.error();
  // A request without a player id asks for the caller's own data.
  std::string target = req->playFabId.empty() ? self : req->playFabId;
  // Only a foreign id needs this lookup, which lets an unknown player be answered with
  // AccountNotFound instead of an empty result.
  if (target != self) {
    auto account = context_.store.GetAccount(target);
    if (!account) return account.error();
    if (!account->has_value()) return MakeError(ErrorCode::AccountNotFound, "no such player");
  }
  auto entries = context_.store.GetUserData(target);
  if (!entries) return entries.error();
  be::UserDataResult result;
  result.playFabId = target;
  for (const auto& e : *entries) {
    // Another player sees only the public entries.
    if (target != self && !e.isPublic) continue;
    result.data[e.key] = be::UserDataRecord{e.value, IsoTime(e.updatedAtMs),
                                            e.isPublic ? be::Permission::Public : be::Permission::Private};
  }
  return ToObject(result);
}

BackendApi::Answer BackendApi::UpdateUserData(const std::string& self, const std::string& body) {
  auto req = be::DecodeBody<be::UpdateUserDataRequest>(body);
  if (!req) return req.error();
  if (!req->playFabId.empty() && req->playFabId != self)
    return MakeError(ErrorCode::NotOwner, "a player can write only their own data");
  // Runs before the store is touched, so one refused key rejects the whole request, including its
  // acceptable entries.
  if (auto refused = RefusedUserData(*req)) return *refused;
  std::vector<UserDataEntry> entries;
  // The request carries one permission, which applies to all entries of this write. To make some
  // entries public and others private, a client has to send two requests.
  for (const auto& [k, v] : req->data) entries.push_back({k, v, req->permission == be::Permission::Public, 0});
  auto r = context_.store.UpdateUserData(self, entries, req->keysToRemove);
  if (!r) return r.error();
  // DataVersion is a constant here and does not count writes.
  return json::object{{"DataVersion", 0}};
}

BackendApi::Answer BackendApi::UpdateUserTitleDisplayName(const std::string& self, const std::string& body) {
  auto req = be::DecodeBody<be::UpdateUserTitleDisplayNameRequest>(body);
  if (!req) return req.error();
  // The same name rule guards the "PlayerName" entry in RefusedUserData, so a name refused here
  // cannot be stored by that route either.
  if (std::string problem = protocol::NameProblem(req->displayName); !problem.empty())
    return MakeError(ErrorCode::InvalidRequest, problem);
  auto r = context_.store.SetDisplayName(self, req->displayName);
  if (!r) return r.error();
  return ToObject(be::DisplayNameResult{req->displayName});
}

BackendApi::Answer BackendApi::GetPhotonAuthenticationToken(const std::string& self, const std::string& body) {
  auto req = be::DecodeBody<be::GetPhotonAuthenticationTokenRequest>(body);
  if (!req) return req.error();
  be::PhotonTokenResult r;
  // Issued under its own kind and lifetime, separate from the session ticket, with the signed-in
  // account as its subject. The token therefore speaks for the caller, whatever the body says.
  r.photonCustomAuthenticationToken =
      context_.signer.Issue(TokenKind::Realtime, self, NowUnix(), context_.settings.realtimeTokenSeconds);
  return ToObject(r);
}

BackendApi::Answer BackendApi::GetFriendsList(const std::string& self, const std::string& body) {
  auto req = be::DecodeBody<be::GetFriendsListRequest>(body);
  if (!req) return req.error();
  auto friends = FriendDirectory(context_.store, identities_).FriendsOf(self, req->includeFacebookFriends);
  if (!friends) return friends.error();
  be::FriendsListResult result;
  // Copies just three fields of each account, which keeps the rest of the account record out of
  // the answer.
  for (const auto& a : *friends) result.friends.push_back({a.id, a.displayName, a.identityId});
  return ToObject(result);
}

BackendApi::Answer BackendApi::AddFriend(const std::string& self, const std::string& body) {
  auto req = be::DecodeBody<be::FriendRequest>(body);
  if (!req) return req.error();
  auto r = context_.store.AddFriend(self, req->friendPlayFabId, NowUnix());
  if (!r) return r.error();
  if (friendsChanged_) friendsChanged_(self, req->friendPlayFabId);
  return json::object{{"Created", true}};
}

BackendApi::Answer BackendApi::RemoveFriend(const std::string& self, const std::string& body) {
  auto req = be::DecodeBody<be::FriendRequest>(body);
  if (!req) return req.error();
  auto r = context_.store.RemoveFriend(self, req->friendPlayFabId);
  if (!r) return r.error();
  if (friendsChanged_) friendsChanged_(self, req->friendPlayFabId);
  if (!*r) return MakeError(ErrorCode::FriendNotFound, "this player is not on the friends list");
  return json::object{};
}

std::optional<BackendApi::Answer> BackendApi::DispatchWallet(const std::string& op, const HttpRequest& request) {
  static const std::string_view kWalletOps[] = {
      protocol::wallet::kSpinFortuneWheel,   protocol::wallet::kBuyPack,        protocol::wallet::kPurchaseStoreProduct,
      protocol::wallet::kRedeemStoreReceipt, protocol::wallet::kGetWebApiToken, protocol::video::kCompleteRewardedVideo,
      protocol::video::kClaimVideoReward};
  if (std::find(std::begin(kWalletOps), std::end(kWalletOps), op) == std::end(kWalletOps)) return std::nullopt;
  // The same check as every signed-in operation: a ticket a password reset ended is refused.
  auto self = context_.revocations.Check(context_.signer, TokenKind::SessionTicket, request.Header("x-authorization"),
                                         NowUnix());
  if (!self) return Answer(self.error());
  return wallet_.Handle(op, *self, request.body);
}

// Looks through the written keys and then the removed ones, and returns the first problem found,
// or nullopt if the write may go on. Removals count because deleting a server-owned key would
// change it just as a write does.
std::optional<protocol::Error> BackendApi::RefusedUserData(const be::UpdateUserDataRequest& req) {
  auto owned = [](const std::string& key) -> std::optional<protocol::Error> {
    if (!protocol::IsServerOwnedKey(key)) return std::nullopt;
    return protocol::Error{ErrorCode::Forbidden, "\"" + key +
                                                     "\" is kept by the server and changes only through its "
                                                     "operations; nothing of this write was stored"};
  };
  for (const auto& [key, value] : req.data) {
    if (auto e = owned(key)) return e;
    if (key == "PlayerName")
      if (std::string problem = protocol::NameProblem(value); !problem.empty())
        return protocol::Error{ErrorCode::InvalidRequest, problem};
  }
  for (const auto& key : req.keysToRemove)
    if (auto e = owned(key)) return e;
  return std::nullopt;
}

}  // namespace ludo::server
