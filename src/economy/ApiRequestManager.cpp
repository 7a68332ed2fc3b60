#include "economy/ApiRequestManager.h"

#include <charconv>
#include <map>

#include "accounts/MyPlayerData.h"
#include "coin_format/CoinFormat.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Widgets.h"
#include "protocol/Limits.h"
#include "services/net/WebBackend.h"
#include "signin/Credentials.h"
#include "signin/FacebookManager.h"
#include "signin/PlayFabManager.h"
#include "state/GameManager.h"

namespace economy {

namespace web = ludo::protocol::webapi;
using accounts::MyPlayerData;

namespace {

// Gives a number only when the whole text is one: an empty field, "2000 " with a blank, "+2000"
// and values beyond int all give nothing. A result also proves that the field pointer is not null,
// which the edit handlers rely on.
std::optional<int> NumberIn(const engine::InputField* field) {
  if (!field) return std::nullopt;
  const std::string& text = field->text();
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

bool IsDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool IsSuccess(int status) { return status >= 200 && status < 300; }

std::string Trimmed(const std::string& text) {
  auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

/// The server held the amount and recorded the request id in the same transaction as it took the
/// request: the cache shows both at once, then takes the server's values, whether or not the
/// screen is still there.
void TakeCoinsAndRemember(const std::shared_ptr<MyPlayerData>& profile,
                          const std::shared_ptr<std::map<std::string, int>>& accepted, const std::string& playerID,
                          int coins, int id) {
  // Recorded before the profile check, so the id is remembered for this session even when no
  // profile is loaded.
  if (accepted) (*accepted)[playerID] = id;
  if (!profile) return;
  // With a cached balance of 5000 and a request for 2000, the cache shows 3000 until the resync
  // brings the server's values.
  profile->TakeServerValues({{MyPlayerData::CoinsKey, std::to_string(profile->GetCoins() - coins)},
                             {MyPlayerData::activeWithDrawlID, std::to_string(id)}});
  profile->Resync();
}

/// The "id" of an accepted request's answer, or nothing when the answer cannot be read.
std::optional<int> AcceptedId(const std::string& body) {
  auto object = ludo::protocol::ParseJsonObject(body);
  if (!object) return std::nullopt;
  ludo::protocol::ObjectReader reader(*object);
  // An id has to be at least 1, because 0 stands for no request elsewhere in this class. The upper
  // bound lets the cast to int keep the value.
  auto id = reader.Int("id", 1, INT32_MAX);
  if (!reader.ok()) return std::nullopt;
  return static_cast<int>(id);
}

// Status 0 means that no answer came; the callers also pass it when there is no backend to ask.
std::string FailureText(const char* what, int status) {
  if (status == 0)
    return std::string("No answer from the server while ") + what +
           ". Check your connection, close this window and try again.";
  return std::string("The server refused ") + what + " (status " + std::to_string(status) +
         "). No coins were taken. Close this window and try again later.";
}

}  // namespace

std::int64_t ApiRequestManager::DateTimeToUnixMilliseconds(std::chrono::system_clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

int ApiRequestManager::ActiveWithDrawlID(const MyPlayerData* profile, const RedeemSession& session) {
  int cached = profile ? profile->GetActiveWithDrawlID() : 0;
  // A positive id in the profile wins over the session's map. With 0 in the profile and 17 in the
  // map for this player, the result is 17; with neither, it is 0.
  if (cached > 0 || !session.accepted) return cached;
  auto it = session.accepted->find(session.playerID);
  return it == session.accepted->end() ? 0 : it->second;
}

RedeemSession ApiRequestManager::CurrentSession() const {
  // A session function that has been set replaces the whole lookup, including the fallbacks for
  // player id and token below.
  if (session) return session();
  RedeemSession s;
  if (auto* manager = accounts::PlayFabManager::Current()) {
    s.web = manager->services().web;
    s.playerID = manager->PlayFabId;
    s.accepted = manager->redemptionIds;
  }
  if (s.playerID.empty()) s.playerID = state::GameManager::Instance().myPlayFabId;
  if (auto* fb = accounts::FacebookManager::Current()) s.token = fb->apiToken;
  // The stored token is read only when the Facebook manager is absent or holds none. If nothing is
  // stored either, the token stays empty and the request is still sent with it.
  if (s.token.empty()) {
    accounts::Credentials credentials(engine().secureStore(), engine().prefs());
    s.token = credentials.Get(accounts::Credentials::kTokenKey).value_or("");
  }
  return s;
}

// Hides the other four panels, the error panel included, so a message from ShowError disappears at
// the next change of panel. Passing nullptr would hide all five.
void ApiRequestManager::ShowOnly(engine::GameObject* panel) {
  for (auto* p : {loadingPanel, pendingWithDrawlPanel, withdrawlPanel, successPanel, errorPanel})
    if (p) p->SetActive(p == panel);
}

void ApiRequestManager::ShowLoading(const std::string& text) {
  if (loadingText) loadingText->text = text;
  ShowOnly(loadingPanel);
}

// Leaves the other panels alone, so the form and what was typed stay in place under the error.
void ApiRequestManager::ShowError(const std::string& text) {
  if (errorText) errorText->text = text;
  if (errorPanel) errorPanel->SetActive(true);
}

void ApiRequestManager::CheckWithDrawlStatus() {
  int id = ActiveWithDrawlID(state::GameManager::Instance().myPlayerData.get(), CurrentSession());
  if (id <= 0) {
    // The text may still hold a decision from an earlier opening, which would not belong to a
    // player without a request.
    if (lastDecisionText) lastDecisionText->text.clear();
    ShowOnly(withdrawlPanel);
    return;
  }
  ReedeemData request;
  request.id = id;
  PostCheckStatus(request);
}

void ApiRequestManager::PostCheckStatus(const ReedeemData& request) {
  ShowLoading("Checking your last request...");
  RedeemSession s = CurrentSession();
  int id = static_cast<int>(request.id);
  if (!s.web) {
    engine::Log::Info("Check status failed: no web backend");
    ShowLoading(FailureText("checking your request", 0));
    return;
  }
  s.web->CheckStatus(s.token, id,
                     Guard([this, id](int status, std::string body) { OnCheckAnswered(id, status, body); }));
}

// A failed or unreadable answer leaves its message on the loading panel and the form hidden. No
// second request can be sent from the form while the state of the first is unknown.
void ApiRequestManager::OnCheckAnswered(int id, int status, const std::string& body) {
  if (!IsSuccess(status)) {
    engine::Log::Info("Check status failed with status " + std::to_string(status));
    ShowLoading(FailureText("checking your request", status));
    return;
  }
  auto object = ludo::protocol::ParseJsonObject(body);
  std::string state;
  std::int64_t coins = 0;
  if (object) {
    ludo::protocol::ObjectReader reader(*object);
    state = reader.String("status", 64);
    coins = reader.Int("coins", 0, INT64_MAX, false, 0);
    // A field error replaces the parsed object, so malformed JSON and wrong fields both end in the
    // branch below.
    if (!reader.ok()) object = reader.error();
  }
  if (!object) {
    engine::Log::Info("Check status answer unreadable: " + object.error().message);
    ShowLoading("The server's answer could not be read. Close this window and try again later.");
    return;
  }
  engine::Log::Info("Result of Shipmentjson check status" + body);
  // Only the pending status blocks the form. Any other text counts as a decision and is shown as
  // received, above a form that can be used again. A coins value of 0 drops the amount from the
  // pending text.
  if (state == web::kStatusPending) {
    if (pendingText)
      pendingText->text = "Your request #" + std::to_string(id) +
                          (coins > 0 ? " for " + CoinFormat::Grouped(coins) + " coins" : "") +
                          " is waiting for approval. You can send a new one once it is decided.";
    ShowOnly(pendingWithDrawlPanel);
    return;
  }
  // The recorded id is not cleared here, so reopening the screen asks about the same request again
  // until a newer one replaces it.
  if (lastDecisionText) lastDecisionText->text = "Your last request #" + std::to_string(id) + ": " + state;
  ShowOnly(withdrawlPanel);
}

// Returns the first problem found, in the order amount, account number, title. A missing number or
// title field reads as empty and is reported as a problem, so an empty result also guarantees that
// both field pointers and the amount can be dereferenced.
std::optional<std::string> ApiRequestManager::FormProblem(std::optional<int> amount) const {
  auto* profile = state::GameManager::Instance().myPlayerData.get();
  int balance = profile ? profile->GetCoins() : 0;
  if (!amount) return std::string("Type how many coins to redeem: 2000 or more, below your balance.");
  if (*amount < ludo::protocol::kMinRedeemCoins) return std::string(kMinimumText);
  // The amount has to stay below the balance, not equal it: a balance of 2000 allows no
  // redemption, while 2001 allows exactly 2000.
  if (*amount >= balance)
    return "You can redeem less than your balance of " + CoinFormat::Grouped(balance) +
           " coins. Type a smaller amount.";
  std::string number = accountNumberField ? accountNumberField->text() : std::string();
  // A character limit of 0 means no fixed length, and then any non-empty run of digits passes.
  int length = accountNumberField ? accountNumberField->characterLimit : 0;
  if (!IsDigits(number) || (length > 0 && static_cast<int>(number.size()) != length))
    return "Type the wallet's account number in full" +
           (length > 0 ? " (" + std::to_string(length) + " digits)." : std::string("."));
  if (Trimmed(accountTitlefield ? accountTitlefield->text() : std::string()).empty())
    return std::string("Type the account holder's name as the wallet shows it.");
  return std::nullopt;
}

void ApiRequestManager::SendDataToAPI() {
  // Checked again here: the amount may have been left empty, and the balance may have changed
  // since it was typed.
  auto amount = NumberIn(coinsField);
  if (auto problem = FormProblem(amount)) {
    ShowError(*problem);
    return;
  }
  ShowLoading("Sending your request...");
  auto* profile = state::GameManager::Instance().myPlayerData.get();
  RedeemSession s = CurrentSession();
  // Dereferences the amount and both fields without checks, which holds only because FormProblem
  // returned nothing above.
  data = MakeReedeemData(profile ? profile->GetPlayerName() : "Error", s.playerID, *amount, accountNumberField->text(),
                         type, Trimmed(accountTitlefield->text()), now());
  PostData(data);
}

void ApiRequestManager::PostData(const ReedeemData& request) {
  RedeemSession s = CurrentSession();
  if (!s.web) {
    engine::Log::Info("Redeem request failed: no web backend");
    ShowLoading(FailureText("the request", 0));
    return;
  }
  engine::Lifetime::Witness screen = Watch();
  auto profile = state::GameManager::Instance().myPlayerData;
  int coins = static_cast<int>(request.coins);
  std::string playerID = request.playerID;
  s.web->ReedemCoins(s.token, web::EncodeBody(request),
                     [this, screen, profile, accepted = s.accepted, coins, playerID](int status, std::string body) {
                       bool shown = screen.Alive();
                       if (!IsSuccess(status)) {
                         engine::Log::Info("Redeem request failed with status " + std::to_string(status));
                         if (shown) ShowLoading(FailureText("the request", status));
                         return;
                       }
                       auto id = AcceptedId(body);
                       if (!id) {
                         engine::Log::Info("Redeem answer unreadable");
                         if (shown)
                           ShowLoading("The server's answer could not be read. Close this window and try again later.");
                         return;
                       }
                       // The amount sent, not the field's text: the field may have changed meanwhile.
                       TakeCoinsAndRemember(profile, accepted, playerID, coins, *id);
                       if (shown) OnRedeemAccepted(coins, *id);
                     });
}

void ApiRequestManager::OnRedeemAccepted(int coins, int id) {
  if (successText)
    successText->text = "Request #" + std::to_string(id) + " sent. " + CoinFormat::Grouped(coins) +
                        " coins were taken from your balance; the payout follows once it is approved.";
  ShowOnly(successPanel);
}

void ApiRequestManager::OnDropDownValueChange() {
  if (!accountTypeDropDown) return;
  int value = accountTypeDropDown->value();
  // Other dropdown values keep the previous type, so the cast yields only the values 0 and 1.
  if (value == 0 || value == 1) type = static_cast<accountType>(value);
}

void ApiRequestManager::OnCoinsValueChange() {
  auto amount = NumberIn(coinsField);
  auto* profile = state::GameManager::Instance().myPlayerData.get();
  // Without a profile the balance counts as 0, so any number from 0 up is cleared. If SetText
  // triggers this handler again, the empty text gives no number and the chain ends.
  if (amount && *amount >= (profile ? profile->GetCoins() : 0)) coinsField->SetText("");
}

// The minimum can be judged only once editing ends: on the way to 2500 the field holds 2, 25 and
// 250, which are all too small.
void ApiRequestManager::OnCoinsValueChangeEnd() {
  auto amount = NumberIn(coinsField);
  if (amount && *amount < ludo::protocol::kMinRedeemCoins) {
    ShowError(kMinimumText);
    coinsField->SetText("");
  }
}

void ApiRequestManager::OnAccountNumberEndsEdit() {
  if (!accountNumberField) return;
  const std::string& number = accountNumberField->text();
  // With a limit of 11, a number of 10 digits is emptied. Text with other characters is left for
  // FormProblem to report, and a limit of 0 never empties the field.
  if (IsDigits(number) && static_cast<int>(number.size()) < accountNumberField->characterLimit)
    accountNumberField->SetText("");
}

}  // namespace economy
