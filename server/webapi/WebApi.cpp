#include "server/webapi/WebApi.h"

#include "protocol/Limits.h"
#include "protocol/NameRules.h"
#include "protocol/WebApiMessages.h"
#include "server/backend/BackendApi.h"
#include "server/core/Crypto.h"
#include "server/core/Log.h"

namespace ludo::server {

namespace web = protocol::webapi;
using protocol::ErrorCode;

namespace {

HttpResponse Fail(ErrorCode code, std::string message) {
  protocol::Error e{code, std::move(message)};
  return HttpResponse::Json(protocol::HttpStatusFor(code), web::FailureBody(e));
}
// Also passes on a wait time, which the overload above has no way to carry.
HttpResponse Fail(const protocol::Error& e) {
  HttpResponse r = HttpResponse::Json(protocol::HttpStatusFor(e.code), web::FailureBody(e));
  // Retry-After is in whole seconds, so the wait is rounded up: 1500 ms gives (1500 + 999) / 1000
  // = 2. Rounding down would invite a retry too early.
  if (e.retryAfterMs > 0) r.headers.emplace_back("Retry-After", std::to_string((e.retryAfterMs + 999) / 1000));
  return r;
}

}  // namespace

// The handlers capture this, so the WebApi must outlive every use the router makes of them.
void WebApi::Register(HttpRouter& router) {
  // Both hash passwords: the hashing lane (see HttpLane).
  router.Add(
      std::string(web::kRegisterPath), [this](const HttpRequest& r) { return RegisterUser(r); }, HttpLane::Hashing);
  router.Add(
      std::string(web::kLoginPath), [this](const HttpRequest& r) { return Login(r); }, HttpLane::Hashing);
  router.Add(std::string(web::kRedeemPath), [this](const HttpRequest& r) { return Redeem(r); });
  router.Add(std::string(web::kCheckStatusPath), [this](const HttpRequest& r) { return CheckStatus(r); });
}

// The cheap checks of the form come first, so a malformed request reaches neither the registration
// limit nor the costly password hash.
HttpResponse WebApi::RegisterUser(const HttpRequest& request) {
  if (request.method != "POST") return Fail(ErrorCode::InvalidRequest, "use POST");
  auto req = web::DecodeBody<web::RegisterData>(request.body);
  if (!req) return Fail(req.error());
  if (!LooksLikeEmail(req->email)) return Fail(ErrorCode::InvalidEmail, "this is not an e-mail address");
  if (req->password.size() < protocol::kMinPasswordLength)
    return Fail(ErrorCode::InvalidPassword, "the password needs at least 6 characters");
  if (req->name.empty()) return Fail(ErrorCode::InvalidRequest, "the name must not be empty");
  if (std::string problem = protocol::NameProblem(req->name); !problem.empty())
    return Fail(ErrorCode::InvalidRequest, problem);
  if (signIn_ != nullptr)
    if (auto wait = signIn_->AdmitRegistration(request.LimitKey())) return Fail(*wait);
  std::string hash = HashPassword(req->password);
  // An empty hash means hashing failed; going on would store an account without a usable password.
  if (hash.empty()) return Fail(ErrorCode::ServiceUnavailable, "the server is busy; try again");
  // Whether the e-mail address may be used is left to the store: there is no lookup beforehand,
  // and a refusal from it is the answer.
  auto user = context_.store.CreateWebUser(WebUser{RandomHex(8), req->name, req->email, hash, ""}, NowUnix());
  if (!user) return Fail(user.error());
  LogInfo("web account registered: " + user->id);
  web::TokenAnswer answer{
      context_.signer.Issue(TokenKind::WebBearer, user->id, NowUnix(), context_.settings.webTokenSeconds)};
  return HttpResponse::Json(200, web::EncodeBody(answer));
}

HttpResponse WebApi::Login(const HttpRequest& request) {
  if (request.method != "POST") return Fail(ErrorCode::InvalidRequest, "use POST");
  auto req = web::DecodeBody<web::LoginData>(request.body);
  if (!req) return Fail(req.error());
  // The web accounts' keys are apart from the backend's ("web:" in front).
  std::string account = "web:" + LowerCase(req->email);
  if (signIn_ != nullptr)
    if (auto wait = signIn_->AdmitSignIn(request.LimitKey(), account)) return Fail(*wait);
  auto user = context_.store.FindWebUserByEmail(req->email);
  if (!user) return Fail(user.error());
  if (!user->has_value()) VerifyNothing(req->password);
  // An unknown address and a wrong password are counted and answered alike, so the reply does not
  // tell which addresses are registered. The has_value test must stay first, because the password
  // check reads the user record.
  if (!user->has_value() || !VerifyPassword(req->password, (*user)->passwordHash)) {
    if (signIn_ != nullptr) signIn_->Failed(request.LimitKey(), account);
    return Fail(ErrorCode::InvalidCredentials, "e-mail address or password is wrong");
  }
  // Success is reported for the account only, whereas a failure is reported for the caller's limit
  // key as well.
  if (signIn_ != nullptr) signIn_->Succeeded(account);
  web::TokenAnswer answer{
      context_.signer.Issue(TokenKind::WebBearer, (*user)->id, NowUnix(), context_.settings.webTokenSeconds)};
  return HttpResponse::Json(200, web::EncodeBody(answer));
}

protocol::Result<WebUser> WebApi::Bearer(const HttpRequest& request) const {
  auto token = context_.signer.VerifyIssued(TokenKind::WebBearer, request.Bearer(), NowUnix());
  if (!token) return token.error();
  auto user = context_.store.GetWebUser(token->subject);
  if (!user) return user.error();
  if (!user->has_value()) return protocol::MakeError(ErrorCode::InvalidToken, "token not accepted");
  // The token was handed out to whoever held the game account's password then: a reset of that
  // password ends it like every ticket of the account.
  // The store's cutoff, not only this server's memory: the reset may have gone through another node.
  if (!(*user)->accountId.empty())
    if (auto fresh = context_.revocations.Refresh((*user)->accountId); !fresh) return fresh.error();
  if (context_.revocations.Ended(token->subject, token->issuedMs) ||
      (!(*user)->accountId.empty() && context_.revocations.Ended((*user)->accountId, token->issuedMs)))
    return protocol::MakeError(ErrorCode::TokenExpired,
                               "signed out by a password reset: sign in again with the new password");
  return std::move(**user);
}

HttpResponse WebApi::Redeem(const HttpRequest& request) {
  if (request.method != "POST") return Fail(ErrorCode::InvalidRequest, "use POST");
  auto user = Bearer(request);
  if (!user) return Fail(user.error());
  auto req = web::DecodeBody<web::ReedeemData>(request.body);
  if (!req) return Fail(req.error());
  // The coins are the game account's: only a web account made from its game session may ask.
  if (user->accountId.empty())
    return Fail(
        ErrorCode::Forbidden,
        "this web account belongs to no game account; open the redemption screen in the game to send a request");
  const std::string& account = user->accountId;
  if (!req->playerID.empty() && req->playerID != account)
    return Fail(ErrorCode::NotOwner, "a request can redeem only the coins of the signed-in player");
  if (req->coins < protocol::kMinRedeemCoins)
    return Fail(ErrorCode::InvalidRequest, "at least " + std::to_string(protocol::kMinRedeemCoins) + " coins");
  if (req->accounttype != "jazzCash" && req->accounttype != "easyPaise")
    return Fail(ErrorCode::InvalidRequest, "accounttype must be jazzCash or easyPaise");
  if (req->accountNumber.empty() || req->accountTitle.empty())
    return Fail(ErrorCode::InvalidRequest, "account number and title are needed");
  Redemption r;
  r.ownerId = user->id;
  r.accountId = account;
  r.playerId = account;
  r.playerName = req->playerName;
  r.coins = req->coins;
  r.accountNumber = req->accountNumber;
  r.accountType = req->accounttype;
  r.accountTitle = req->accountTitle;
  r.requestTime = req->time;
  r.status = std::string(web::kStatusPending);
  r.createdAt = NowUnix();
  auto created = context_.store.CreateRedemption(r);
  if (!created) return Fail(created.error());
  LogInfo("redemption request " + std::to_string(created->id) + " received");
  return HttpResponse::Json(200,
                            web::EncodeBody(web::RedemptionAnswer{created->id, created->status, created->coins, ""}));
}

HttpResponse WebApi::CheckStatus(const HttpRequest& request) {
  if (request.method != "GET") return Fail(ErrorCode::InvalidRequest, "use GET");
  auto owner = Bearer(request);
  if (!owner) return Fail(owner.error());
  std::int64_t id = 0;
  auto it = request.query.find("id");
  try {
    if (it == request.query.end()) throw std::invalid_argument("id");
    std::size_t used = 0;
    id = std::stoll(it->second, &used);
    if (used != it->second.size()) throw std::invalid_argument("id");
  } catch (...) {
    return Fail(ErrorCode::InvalidRequest, "id must be a request number");
  }
  auto found = context_.store.GetRedemption(id);
  if (!found) return Fail(found.error());
  // Someone else's request answers exactly like a missing one.
  if (!found->has_value() || (*found)->ownerId != owner->id) return Fail(ErrorCode::NotFound, "no such request");
  const Redemption& r = **found;
  return HttpResponse::Json(200, web::EncodeBody(web::RedemptionAnswer{r.id, r.status, r.coins, r.detail}));
}

}  // namespace ludo::server
