#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "economy/ReedeemData.h"
#include "engine/Component.h"

namespace engine {
class GameObject;
class Dropdown;
class InputField;
class Text;
}  // namespace engine

namespace services::net {
class WebBackend;
}

namespace accounts {
class MyPlayerData;
}

namespace economy {

/// Who sends a redemption request and through what. Looked up at each request, because the
/// session managers can be replaced while the menu stays.
struct RedeemSession {
  services::net::WebBackend* web = nullptr;
  std::string token;  ///< the web backend's bearer token; never logged
  std::string playerID;
  /// Request ids the backend accepted in this session, by player: the cached record learns a new
  /// key only at the next profile load, and the pending request must show from the first
  /// reopening on. Owned by the session (the session manager by default), never by the process.
  std::shared_ptr<std::map<std::string, int>> accepted;
};

/// The coin redemption screen: the form (amount, wallet kind, account number and title) with its
/// checks, the request to the web backend, the coins taken and the request id remembered once the
/// backend accepts, and the pending request's state shown in place of the form.
class ApiRequestManager : public engine::Component {
 public:
  /// Opening the screen (showing its object) checks for a pending request.
  void OnEnable() override { CheckWithDrawlStatus(); }

  /// Entry point when the screen opens: the form, or the recorded request's state.
  void CheckWithDrawlStatus();
  /// The form's send button.
  void SendDataToAPI();
  void PostData(const ReedeemData& request);
  void PostCheckStatus(const ReedeemData& request);

  void OnDropDownValueChange();
  /// Empties the amount when it is not below the balance.
  void OnCoinsValueChange();
  /// Shows the error panel and empties the amount when it is below the minimum.
  void OnCoinsValueChangeEnd();
  /// Empties an account number that does not fill the field.
  void OnAccountNumberEndsEdit();

  /// Milliseconds since 1970-01-01 00:00 UTC.
  static std::int64_t DateTimeToUnixMilliseconds(std::chrono::system_clock::time_point time);
  /// The request id of the profile, or the one this session sent for the session's player while
  /// the cached record has no such key yet (a key's first write reaches the backend but not the cache).
  static int ActiveWithDrawlID(const accounts::MyPlayerData* profile, const RedeemSession& session);

  static constexpr const char* kMinimumText = "The smallest amount you can redeem is 2000 coins. Type 2000 or more.";

  engine::GameObject* loadingPanel = nullptr;
  engine::GameObject* pendingWithDrawlPanel = nullptr;
  engine::GameObject* withdrawlPanel = nullptr;
  engine::GameObject* successPanel = nullptr;
  engine::GameObject* errorPanel = nullptr;
  engine::Dropdown* accountTypeDropDown = nullptr;
  engine::InputField* coinsField = nullptr;
  engine::InputField* accountNumberField = nullptr;
  engine::InputField* accountTitlefield = nullptr;
  /// Backend addresses: the web backend client holds the one in use.
  std::string url, registerUrl, loginUrl;
  accountType type = accountType::jazzCash;
  ReedeemData data;

  /// What the panels say (each optional).
  engine::Text* loadingText = nullptr;
  engine::Text* errorText = nullptr;
  engine::Text* pendingText = nullptr;
  engine::Text* successText = nullptr;
  /// On the form: the outcome of the last decided request.
  engine::Text* lastDecisionText = nullptr;

  /// The sender and its web backend; by default the signed-in session's.
  std::function<RedeemSession()> session;
  std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };

 private:
  RedeemSession CurrentSession() const;
  void ShowOnly(engine::GameObject* panel);
  void ShowLoading(const std::string& text);
  void ShowError(const std::string& text);
  /// Why the form cannot be sent as it stands, or nothing.
  std::optional<std::string> FormProblem(std::optional<int> amount) const;
  void OnCheckAnswered(int id, int status, const std::string& body);
  void OnRedeemAccepted(int coins, int id);
};

}  // namespace economy
