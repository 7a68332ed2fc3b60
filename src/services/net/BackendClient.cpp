#include "services/net/BackendClient.h"

#include "protocol/BackendMessages.h"
#include "protocol/WalletMessages.h"

namespace services::net {

namespace be = ludo::protocol::backend;
using ludo::protocol::ErrorCode;
using ludo::protocol::MakeError;

namespace {

/// Decodes the "data" text of an answer into T, or reports why it could not.
template <class T>
bool DecodeData(const std::string& data, T& out, const BackendFail& fail) {
  // On false the failure callback has already run, so the caller just returns; calling `fail`
  // again would report one answer twice.
  auto decoded = be::DecodeBody<T>(data);
  if (!decoded) {
    fail(decoded.error());
    return false;
  }
  out = std::move(*decoded);
  return true;
}

}  // namespace

BackendClient::BackendClient(ServerAddress address, std::string titleId, std::unique_ptr<NetIo> transport)
    : address(std::move(address)),
      titleId(std::move(titleId)),
      io(transport ? std::move(transport) : MakeSocketNetIo()) {}

// The common path of every operation. One answer ends in one callback: a failed response, an
// envelope error, or the data. `operation` is only a view, but it is copied into the target before
// anything is sent, so it need not outlive this call.
void BackendClient::Call(std::string_view operation, std::string body, std::function<void(const std::string& data)> ok,
                         BackendFail fail) {
  std::map<std::string, std::string> headers;
  // The ticket is read when the request is built, so a request already under way keeps the one it
  // started with. Before the first sign-in the header is left out.
  if (!ticket.empty()) headers[std::string(be::kTicketHeader)] = ticket;
  std::string target = std::string(be::kPathPrefix) + std::string(operation);
  io->Http("POST", address, target, headers, std::move(body),
           [ok = std::move(ok), fail = std::move(fail)](HttpResponse response) {
             if (!response.ok()) {
               // ServiceUnavailable is the code SendWallet looks for when it decides to ask again,
               // so changing it here would switch off retries after a transport failure.
               fail(MakeError(ErrorCode::ServiceUnavailable, response.transportError));
               return;
             }
             auto data = be::ReadEnvelope(response.body);
             if (!data) {
               fail(data.error());
               return;
             }
             // The data goes on as JSON text, since callers decode it in different ways:
             // DecodeData into a message type, the wallet calls as a plain object.
             ok(ludo::protocol::ToText(*data));
           });
}

// Shared by the four ways to sign in. `fail` is copied, not moved, because both an undecodable
// answer and a failed request need it. A failed sign-in leaves the ticket held before it in place.
void BackendClient::SignIn(std::string_view operation, std::string body, std::function<void(const SignInResult&)> ok,
                           BackendFail fail) {
  Call(
      operation, std::move(body),
      [this, ok = std::move(ok), fail](const std::string& data) {
        be::LoginResult result;
        if (!DecodeData(data, result, fail)) return;
        // Stored before `ok` runs, so calls made from inside that callback already carry the new
        // session.
        ticket = result.sessionTicket;
        ok(SignInResult{result.playFabId, result.newlyCreated});
      },
      fail);
}

void BackendClient::LoginWithCustomID(const std::string& customId, bool createAccount,
                                      std::function<void(const SignInResult&)> ok, BackendFail fail) {
  be::LoginWithCustomIDRequest req;
  req.titleId = titleId;
  req.customId = customId;
  req.createAccount = createAccount;
  SignIn(be::kLoginWithCustomID, be::EncodeBody(req), std::move(ok), std::move(fail));
}

void BackendClient::LoginWithEmailAddress(const std::string& email, const std::string& password,
                                          std::function<void(const SignInResult&)> ok, BackendFail fail) {
  be::LoginWithEmailAddressRequest req;
  req.titleId = titleId;
  req.email = email;
  req.password = password;
  SignIn(be::kLoginWithEmailAddress, be::EncodeBody(req), std::move(ok), std::move(fail));
}

void BackendClient::RegisterPlayFabUser(const std::string& email, const std::string& password,
                                        std::function<void(const SignInResult&)> ok, BackendFail fail) {
  be::RegisterPlayFabUserRequest req;
  req.titleId = titleId;
  req.email = email;
  req.password = password;
  // The request carries an e-mail and no username, so the requirement for both has to be off.
  req.requireBothUsernameAndEmail = false;
  SignIn(be::kRegisterPlayFabUser, be::EncodeBody(req), std::move(ok), std::move(fail));
}

void BackendClient::LoginWithFacebook(const std::string& accessToken, bool createAccount,
                                      std::function<void(const SignInResult&)> ok, BackendFail fail) {
  be::LoginWithFacebookRequest req;
  req.titleId = titleId;
  req.accessToken = accessToken;
  req.createAccount = createAccount;
  SignIn(be::kLoginWithFacebook, be::EncodeBody(req), std::move(ok), std::move(fail));
}

// Works on the signed-in account, so unlike the sign-in calls it sends no title id and keeps the
// current ticket.
void BackendClient::LinkFacebookAccount(const std::string& accessToken, bool forceLink,
                                        std::function<void(const services::UserData& values)> ok, BackendFail fail) {
  be::LinkFacebookAccountRequest req;
  req.accessToken = accessToken;
  req.forceLink = forceLink;
  Call(
      be::kLinkFacebookAccount, be::EncodeBody(req),
      [ok = std::move(ok)](const std::string& data) {
        // The balance after the link (the server pays the link bonus once).
        services::UserData values;
        // Once the server has accepted the link, an unreadable or missing balance does not turn it
        // into a failure: `ok` then gets an empty map, and the caller must not count on "Coins"
        // being there.
        if (auto object = ludo::protocol::ParseJsonObject(data)) {
          ludo::protocol::ObjectReader reader(*object);
          auto coins = reader.OptionalInt("Coins", 0, INT64_MAX);
          if (reader.ok() && coins) values["Coins"] = std::to_string(*coins);
        }
        ok(values);
      },
      std::move(fail));
}

void BackendClient::SendAccountRecoveryEmail(const std::string& email, std::function<void()> ok, BackendFail fail) {
  be::SendAccountRecoveryEmailRequest req;
  req.titleId = titleId;
  req.email = email;
  Call(
      be::kSendAccountRecoveryEmail, be::EncodeBody(req), [ok = std::move(ok)](const std::string&) { ok(); },
      std::move(fail));
}

void BackendClient::GetUserData(const std::string& playFabId, std::function<void(const UserData&)> onSuccess,
                                Failure onFailure) {
  be::GetUserDataRequest req;
  req.playFabId = playFabId;
  // The profile callback takes only a message, so the error code is dropped here. The adapter is
  // built once and serves both decoding errors and failed requests.
  BackendFail fail = [onFailure](const BackendError& e) { onFailure(e.message); };
  Call(
      be::kGetUserData, be::EncodeBody(req),
      [ok = std::move(onSuccess), fail](const std::string& data) {
        be::UserDataResult result;
        if (!DecodeData(data, result, fail)) return;
        UserData map;
        // Only each record's value is kept; whatever else the record holds does not reach the
        // profile.
        for (const auto& [key, record] : result.data) map[key] = record.value;
        ok(map);
      },
      fail);
}

namespace {
// Adapts the friends list's two-text failure callback: the error's name comes first, for telling
// cases apart, then its message.
BackendFail FriendsFail(services::FriendsBackend::FriendsFailure fail) {
  return [fail = std::move(fail)](const BackendError& e) { fail(std::string(e.Name()), e.message); };
}
}  // namespace

void BackendClient::GetFriendsList(bool includeFacebookFriends,
                                   std::function<void(const std::vector<services::FriendEntry>&)> ok,
                                   FriendsFailure fail) {
  be::GetFriendsListRequest req;
  req.includeFacebookFriends = includeFacebookFriends;
  // Converted up front because the decoding lambda and Call each need their own copy.
  BackendFail failed = FriendsFail(std::move(fail));
  Call(
      be::kGetFriendsList, be::EncodeBody(req),
      [ok = std::move(ok), failed](const std::string& data) {
        be::FriendsListResult result;
        if (!DecodeData(data, result, failed)) return;
        std::vector<services::FriendEntry> friends;
        for (const auto& f : result.friends) friends.push_back({f.friendPlayFabId, f.titleDisplayName, f.facebookId});
        ok(friends);
      },
      failed);
}

void BackendClient::AddFriend(const std::string& friendPlayFabId, std::function<void()> ok, FriendsFailure fail) {
  be::FriendRequest req;
  req.friendPlayFabId = friendPlayFabId;
  Call(
      be::kAddFriend, be::EncodeBody(req), [ok = std::move(ok)](const std::string&) { ok(); },
      FriendsFail(std::move(fail)));
}

void BackendClient::RemoveFriend(const std::string& friendPlayFabId, std::function<void()> ok, FriendsFailure fail) {
  be::FriendRequest req;
  req.friendPlayFabId = friendPlayFabId;
  Call(
      be::kRemoveFriend, be::EncodeBody(req), [ok = std::move(ok)](const std::string&) { ok(); },
      FriendsFail(std::move(fail)));
}

void BackendClient::UpdateUserData(const UserData& data, UserDataPermission permission, std::function<void()> onSuccess,
                                   Failure onFailure) {
  be::UpdateUserDataRequest req;
  req.data = data;
  // One permission covers all entries of the call, so private and public entries need separate
  // calls. Anything but Public is sent as Private.
  req.permission = permission == UserDataPermission::Public ? be::Permission::Public : be::Permission::Private;
  Call(
      be::kUpdateUserData, be::EncodeBody(req), [ok = std::move(onSuccess)](const std::string&) { ok(); },
      [onFailure](const BackendError& e) { onFailure(e.message); });
}

void BackendClient::UpdateUserTitleDisplayName(const std::string& displayName, std::function<void()> ok,
                                               BackendFail fail) {
  be::UpdateUserTitleDisplayNameRequest req;
  req.displayName = displayName;
  Call(
      be::kUpdateUserTitleDisplayName, be::EncodeBody(req), [ok = std::move(ok)](const std::string&) { ok(); },
      std::move(fail));
}

void BackendClient::GetPhotonAuthenticationToken(const std::string& applicationId,
                                                 std::function<void(const std::string& token)> ok, BackendFail fail) {
  be::GetPhotonAuthenticationTokenRequest req;
  req.photonApplicationId = applicationId;
  Call(
      be::kGetPhotonAuthenticationToken, be::EncodeBody(req),
      [ok = std::move(ok), fail](const std::string& data) {
        be::PhotonTokenResult result;
        // An answer without a readable token ends in `fail`, so `ok` does not run with a half-read
        // result.
        if (!DecodeData(data, result, fail)) return;
        ok(result.photonCustomAuthenticationToken);
      },
      fail);
}

namespace wal = ludo::protocol::wallet;

// Entry point of the wallet operations. The body is turned into text once, so each attempt sends
// the same bytes. `read` fills the outcome from the answer and returns false when the answer does
// not fit.
void BackendClient::WalletCall(std::string_view operation, const boost::json::object& body,
                               std::function<bool(const boost::json::object&, services::WalletOutcome&)> read, Done ok,
                               WalletFailure fail) {
  SendWallet(std::string(operation), ludo::protocol::ToText(body), std::move(read), std::move(ok), std::move(fail),
             kWalletRetries);
}

void BackendClient::SendWallet(std::string operation, std::string text,
                               std::function<bool(const boost::json::object&, services::WalletOutcome&)> read, Done ok,
                               WalletFailure fail, int retries) {
  Call(
      operation, text,
      [read, ok, fail](const std::string& data) {
        auto object = ludo::protocol::ParseJsonObject(data);
        services::WalletOutcome out;
        if (!object || !read(*object, out)) {
          fail("the server's answer could not be read");
          return;
        }
        ok(out);
      },
      [this, operation, text, read, ok, fail, retries](const BackendError& e) {
        // A lost answer is asked again with the same body, so the same request id: the server
        // answers what it answered the first time and pays nothing twice.
        if ((e.code == ErrorCode::ServiceUnavailable || e.code == ErrorCode::Busy) && retries > 0) {
          SendWallet(operation, text, read, ok, fail, retries - 1);
          return;
        }
        fail(e.message);
      });
}

// The reader collects errors while the fields are read, so one check at the end covers them all.
// When this returns false the message may be partly filled and must not be used.
template <class T>
static bool ReadWallet(const boost::json::object& data, T& message) {
  ludo::protocol::ObjectReader reader(data);
  wal::Read(reader, message);
  return reader.ok();
}

void BackendClient::SpinFortuneWheel(const std::string& requestId, bool free, Done ok, WalletFailure fail) {
  boost::json::object body;
  wal::Write(body, wal::SpinRequest{requestId, free});
  WalletCall(
      wal::kSpinFortuneWheel, body,
      [](const boost::json::object& data, services::WalletOutcome& out) {
        wal::SpinResult r;
        if (!ReadWallet(data, r)) return false;
        out.sector = r.sector;
        out.reward = r.reward;
        out.values["Coins"] = std::to_string(r.coins);
        // The key is set only when the server sent a time; an empty text stored here would
        // overwrite the cached time of the last free spin.
        if (!r.lastFreeTime.empty()) out.values["FortuneWheelLastFreeTime"] = r.lastFreeTime;
        return true;
      },
      std::move(ok), std::move(fail));
}

void BackendClient::BuyPack(const std::string& requestId, const std::string& kind, int index, Done ok,
                            WalletFailure fail) {
  boost::json::object body;
  wal::Write(body, wal::BuyPackRequest{requestId, kind, index});
  WalletCall(
      wal::kBuyPack, body,
      [](const boost::json::object& data, services::WalletOutcome& out) {
        wal::BuyPackResult r;
        // The answer's kind becomes a profile key below, so only the two known names are let
        // through; another text would write a foreign entry into the cache.
        if (!ReadWallet(data, r) || (r.kind != "Chats" && r.kind != "Emoji")) return false;
        out.values["Coins"] = std::to_string(r.coins);
        out.values[r.kind] = r.packs;
        return true;
      },
      std::move(ok), std::move(fail));
}

void BackendClient::PurchaseStoreProduct(const std::string& productId, Done ok, WalletFailure fail) {
  boost::json::object body;
  wal::Write(body, wal::PurchaseRequest{productId});
  WalletCall(
      wal::kPurchaseStoreProduct, body,
      [](const boost::json::object& data, services::WalletOutcome& out) {
        wal::PurchaseResult r;
        if (!ReadWallet(data, r)) return false;
        out.receipt = r.receipt;
        out.testStore = r.testStore;
        return true;
      },
      std::move(ok), std::move(fail));
}

void BackendClient::RedeemStoreReceipt(const std::string& receipt, Done ok, WalletFailure fail) {
  boost::json::object body;
  wal::Write(body, wal::RedeemReceiptRequest{receipt});
  WalletCall(
      wal::kRedeemStoreReceipt, body,
      [](const boost::json::object& data, services::WalletOutcome& out) {
        wal::RedeemReceiptResult r;
        if (!ReadWallet(data, r)) return false;
        out.reward = r.added;
        out.testStore = r.testStore;
        out.values["Coins"] = std::to_string(r.coins);
        return true;
      },
      std::move(ok), std::move(fail));
}

void BackendClient::GetWebApiToken(const std::string& name, Done ok, WalletFailure fail) {
  boost::json::object body;
  wal::Write(body, wal::WebTokenRequest{name});
  WalletCall(
      wal::kGetWebApiToken, body,
      [](const boost::json::object& data, services::WalletOutcome& out) {
        ludo::protocol::ObjectReader reader(data);
        // The length limit makes an oversized token a reading error, which WalletCall's path
        // reports as an unreadable answer.
        out.token = reader.String("token", ludo::protocol::kMaxTokenLength);
        return reader.ok();
      },
      std::move(ok), std::move(fail));
}

}  // namespace services::net
