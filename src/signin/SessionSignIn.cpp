#include "signin/SessionSignIn.h"

#include "accounts/MyPlayerData.h"
#include "accounts/StaticStrings.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/Widgets.h"
#include "matchmaking/ConnectionLostController.h"
#include "protocol/NameRules.h"
#include "services/SocialSdk.h"
#include "services/net/AccountBackend.h"
#include "services/net/RealtimeRooms.h"
#include "services/net/WebBackend.h"
#include "signin/Credentials.h"
#include "signin/EmailPattern.h"
#include "signin/FacebookManager.h"
#include "signin/FriendInvitations.h"
#include "signin/PlayFabManager.h"
#include "signin/RoomMatchmaker.h"
#include "signin/SignInScreen.h"
#include "state/GameManager.h"

namespace accounts {

namespace {

using services::net::BackendError;
using services::net::SignInResult;

constexpr const char* kLoggedType = "LoggedType";

void ShowText(engine::Text* t, bool on, const std::string& text = {}) {
  if (!t) return;
  if (!text.empty()) t->text = text;
  t->gameObject()->SetActive(on);
}

std::string FieldText(engine::InputField* field) { return field ? field->text() : std::string(); }

}  // namespace

SessionSignIn::SessionSignIn(PlayFabManager& owner) : owner(owner) {}
SessionSignIn::~SessionSignIn() = default;

Credentials& SessionSignIn::credentials() {
  if (!creds) creds = std::make_unique<Credentials>(owner.engine().secureStore(), owner.engine().prefs());
  return *creds;
}

void SessionSignIn::Login() {
  auto* backend = owner.services().backend;
  auto ok = [this, backend](const SignInResult& result) {
    if (signedIn && QuickRetry()) return;  // another attempt of the same sign-in answered first
    signedIn = true;
    owner.PlayFabId = result.playFabId;
    services::UserData data;
    if (result.newlyCreated) {
      data = MyPlayerData::InitialUserData(false, MyPlayerData::UtcNowTicks());
      std::string name = "Guest";
      for (int i = 0; i < 6; ++i) name += std::to_string(owner.engine().random().RangeInclusive(0, 8));
      data["PlayerName"] = name;
    } else {
      CheckIfFirstTitleLogin(owner.PlayFabId, false);
    }
    data[kLoggedType] = "Guest";
    backend->UpdateUserTitleDisplayName(
        owner.PlayFabId, [] {}, owner.Guard([this](const BackendError& e) { owner.OnPlayFabError(e.message); }));
    WriteSignInRecord(data);
    owner.engine().prefs().SetString(kLoggedType, "Guest");
    owner.engine().prefs().Save();
    AfterSignIn("Guest");
  };
  auto fail = [this](const BackendError& error) {
    if (signedIn) return;  // a late answer of another attempt: this session is signed in already
    owner.OnPlayFabError(error.message);
    if (auto* dialog = matchmaking::ConnectionLostController::Current()) dialog->showDialog();
    // The dialog promises that the game keeps trying: the first sign-in of a device too.
    if (!QuickRetry()) RetrySignIn("Guest");
  };
  backend->LoginWithCustomID(credentials().GuestId(), true, owner.Guard(ok), owner.Guard(fail));
  OverlapNextAttempt("Guest");
}

void SessionSignIn::LoginWithEmailAccount() {
  auto* screen = SignInScreen::Current();
  if (screen) ShowText(screen->loginInvalidEmailorPassword, false);
  // What the player typed wins over what this device remembers: after a password reset the stored
  // password is the old one, and the typed one replaces it once the sign-in succeeds.
  std::string email = screen ? EmailPattern::Normalise(FieldText(screen->loginEmail)) : std::string();
  std::string password = screen ? FieldText(screen->loginPassword) : std::string();
  if (email.empty() || password.empty()) {
    if (auto stored = credentials().Get(Credentials::kEmailKey)) {
      email = *stored;
      password = credentials().Get(Credentials::kPasswordKey).value_or("");
    }
  }
  auto* backend = owner.services().backend;
  auto ok = [this, backend, email, password](const SignInResult& result) {
    if (signedIn && QuickRetry()) return;  // another attempt of the same sign-in answered first
    signedIn = true;
    owner.PlayFabId = result.playFabId;
    credentials().Set(Credentials::kEmailKey, email);
    credentials().Set(Credentials::kPasswordKey, password);
    owner.engine().prefs().SetString(kLoggedType, "EmailAccount");
    owner.engine().prefs().Save();
    if (result.newlyCreated) {
      setInitNewAccountData(false);
    } else {
      CheckIfFirstTitleLogin(owner.PlayFabId, false);
      LoginApi(email, password);
    }
    // A record without a name takes the one this device knows.
    ++pendingSignInWrites;
    backend->GetUserData(owner.PlayFabId, owner.Guard([this](const services::UserData& record) {
      auto& gm = state::GameManager::Instance();
      auto it = record.find("PlayerName");
      if (it != record.end())
        gm.nameMy = it->second;
      else
        WriteSignInRecord({{"PlayerName", gm.nameMy}});
      SignInWriteDone();
    }),
                         owner.Guard([this](const std::string& message) {
                           owner.OnPlayFabError(message);
                           SignInWriteDone();
                         }));
    AfterSignIn("EmailAccount");
  };
  auto fail = [this](const BackendError& error) {
    if (signedIn) return;  // a late answer of another attempt: this session is signed in already
    owner.OnPlayFabError(error.message);
    if (auto* s = SignInScreen::Current()) {
      ShowText(s->loginInvalidEmailorPassword, true);
      if (FacebookManager::Current()) FacebookManager::Current()->showLoginCanvas();
    }
    if ((error.code == ludo::protocol::ErrorCode::ServiceUnavailable || error.code == ludo::protocol::ErrorCode::Busy) &&
        !QuickRetry())
      RetrySignIn(owner.engine().prefs().GetString(kLoggedType));
  };
  backend->LoginWithEmailAddress(email, password, owner.Guard(ok), owner.Guard(fail));
  if (!email.empty()) OverlapNextAttempt("EmailAccount");
}

void SessionSignIn::RegisterNewAccountWithID() {
  auto* screen = SignInScreen::Current();
  if (!screen) return;
  std::string email = EmailPattern::Normalise(FieldText(screen->regiterEmail));
  std::string password = FieldText(screen->registerPassword);
  std::string nickname = FieldText(screen->registerNickname);
  ShowText(screen->registerInvalidInput, false);
  if (std::string problem = EmailPattern::RegistrationProblem(email, password, nickname); !problem.empty()) {
    ShowText(screen->registerInvalidInput, true, problem);
    return;
  }
  if (std::string problem = ludo::protocol::NameProblem(nickname); !problem.empty()) {
    ShowText(screen->registerInvalidInput, true, problem);
    return;
  }
  auto* backend = owner.services().backend;
  auto ok = [this, backend, email, password, nickname](const SignInResult& result) {
    owner.PlayFabId = result.playFabId;
    if (auto* s = SignInScreen::Current())
      if (s->idRegisterDialog) s->idRegisterDialog->SetActive(false);
    credentials().Set(Credentials::kEmailKey, email);
    credentials().Set(Credentials::kPasswordKey, password);
    owner.engine().prefs().SetString(kLoggedType, "EmailAccount");
    owner.engine().prefs().Save();
    state::GameManager::Instance().nameMy = nickname;
    RegisterUserApi(nickname, email, password);
    services::UserData data = MyPlayerData::InitialUserData(false, MyPlayerData::UtcNowTicks());
    data[kLoggedType] = "EmailAccount";
    data["PlayerName"] = nickname;
    backend->UpdateUserTitleDisplayName(
        owner.PlayFabId, [] {}, owner.Guard([this](const BackendError& e) { owner.OnPlayFabError(e.message); }));
    WriteSignInRecord(data);
    AfterSignIn("EmailAccount");
  };
  auto fail = [this](const BackendError& error) {
    owner.OnPlayFabError(error.message);
    if (auto* s = SignInScreen::Current()) ShowText(s->registerInvalidInput, true, "Email already exists!!");
  };
  backend->RegisterPlayFabUser(email, password, owner.Guard(ok), owner.Guard(fail));
}

void SessionSignIn::resetPassword() {
  auto* screen = SignInScreen::Current();
  if (!screen) return;
  ShowText(screen->resetPasswordInformationText, false);
  owner.services().backend->SendAccountRecoveryEmail(
      FieldText(screen->resetPasswordEmail),
      [] {
        if (auto* s = SignInScreen::Current())
          ShowText(s->resetPasswordInformationText, true, "Email sent to your address. Check your inbox");
      },
      owner.Guard([this](const BackendError& e) {
        owner.OnPlayFabError(e.message);
        if (auto* s = SignInScreen::Current())
          ShowText(s->resetPasswordInformationText, true, "Account with specified email doesn't exist");
      }));
}

void SessionSignIn::LoginWithFacebook() {
  auto* social = owner.services().social;
  auto token = social ? social->CurrentAccessToken() : std::nullopt;
  if (!token) return;
  const std::string socialId = token->userId;
  auto* backend = owner.services().backend;
  auto ok = [this, backend, socialId](const SignInResult& result) {
    auto& gm = state::GameManager::Instance();
    owner.PlayFabId = result.playFabId;
    services::UserData data;
    if (result.newlyCreated) {
      data = MyPlayerData::InitialUserData(true, MyPlayerData::UtcNowTicks());  // "AvatarIndex" "fb" included
      data["PlayerName"] = gm.nameMy;
    } else {
      CheckIfFirstTitleLogin(owner.PlayFabId, true);
    }
    backend->UpdateUserTitleDisplayName(
        owner.PlayFabId, [] {}, owner.Guard([this](const BackendError& e) { owner.OnPlayFabError(e.message); }));
    data[kLoggedType] = "Facebook";
    data["FacebookID"] = socialId;
    data["PlayerAvatarUrl"] = gm.avatarMyUrl;
    WriteSignInRecord(data);
    if (!result.newlyCreated) {
      // A name chosen in the game wins over the social name.
      ++pendingSignInWrites;
      backend->GetUserData(owner.PlayFabId, owner.Guard([this](const services::UserData& record) {
        auto& g = state::GameManager::Instance();
        auto name = record.find("PlayerName");
        if (name == record.end())
          WriteSignInRecord({{"PlayerName", g.nameMy}, {"AvatarIndex", "fb"}});
        else
          g.nameMy = name->second;
        SignInWriteDone();
      }),
                           owner.Guard([this](const std::string& message) {
                             owner.OnPlayFabError(message);
                             SignInWriteDone();
                           }));
    }
    AfterSignIn("Facebook");
  };
  auto fail = [](const BackendError& error) {
    engine::Log::Info("Error logging in player with custom ID: " + error.message + " " + std::string(error.Name()));
    if (auto* dialog = matchmaking::ConnectionLostController::Current()) dialog->showDialog();
  };
  backend->LoginWithFacebook(token->tokenString, true, owner.Guard(ok), owner.Guard(fail));
}

void SessionSignIn::LinkFacebookAccount() {
  auto* social = owner.services().social;
  auto token = social ? social->CurrentAccessToken() : std::nullopt;
  if (!token) return;
  auto ok = [this](const services::UserData& kept) {
    auto& gm = state::GameManager::Instance();
    services::UserData data{{kLoggedType, "Facebook"},
                            {"PlayerAvatarUrl", gm.avatarMyUrl},
                            {"PlayerName", gm.nameMy},
                            {"AvatarIndex", "fb"}};
    if (gm.myPlayerData) {
      gm.myPlayerData->UpdateUserData(data);
      // The server paid the link bonus (once per account and identity): the cache takes its balance.
      gm.myPlayerData->TakeServerValues(kept);
    }
    // Only now does the next start sign in socially: it reaches this (linked) account.
    owner.engine().prefs().SetString(kLoggedType, "Facebook");
    owner.engine().prefs().Save();
    if (!gm.facebookAvatar.empty()) gm.avatarMy = gm.facebookAvatar;
    if (gm.myAvatarGameObject && !gm.facebookAvatar.empty()) gm.myAvatarGameObject->sprite = gm.facebookAvatar;
    if (gm.myNameGameObject) gm.myNameGameObject->text = gm.nameMy;
    if (gm.FacebookLinkButton) gm.FacebookLinkButton->SetActive(false);
    engine::Log::Info("Linked the account to the social sign-in");
  };
  auto fail = [](const BackendError& error) {
    engine::Log::Info("Error linking facebook account: " + error.message + " " + std::string(error.Name()));
    if (auto* fb = FacebookManager::Current()) fb->LoggedIn = false;
    if (auto* dialog = matchmaking::ConnectionLostController::Current()) dialog->showDialog();
  };
  owner.services().backend->LinkFacebookAccount(token->tokenString, true, owner.Guard(ok), owner.Guard(fail));
}

void SessionSignIn::CheckIfFirstTitleLogin(const std::string& id, bool fb) {
  ++pendingSignInWrites;
  owner.services().backend->GetUserData(id, owner.Guard([this, fb](const services::UserData& record) {
    if (record.count(MyPlayerData::TitleFirstLoginKey) == 0) {
      engine::Log::Info("First login for this title. Set initial data");
      WriteSignInRecord(MyPlayerData::InitialUserData(fb, MyPlayerData::UtcNowTicks()));
    }
    SignInWriteDone();
  }),
                                        owner.Guard([this](const std::string& message) {
                                          engine::Log::Info("Data updated error " + message);
                                          SignInWriteDone();
                                        }));
}

void SessionSignIn::setInitNewAccountData(bool fb) {
  WriteSignInRecord(MyPlayerData::InitialUserData(fb, MyPlayerData::UtcNowTicks()));
}

void SessionSignIn::WriteSignInRecord(const services::UserData& record) {
  // The server writes a new account's coins and counters itself; the game sends its own entries.
  services::UserData data = MyPlayerData::GameOwned(record);
  // The sign-in's writes are awaited before the profile is loaded, so a new account's first
  // load already holds its starting coins.
  ++pendingSignInWrites;
  owner.services().backend->UpdateUserData(data, services::UserDataPermission::Public,
                                           owner.Guard([this] { SignInWriteDone(); }),
                                           owner.Guard([this](const std::string& message) {
                                             engine::Log::Info("Data updated error " + message);
                                             SignInWriteDone();
                                           }));
}

void SessionSignIn::SignInWriteDone() {
  if (--pendingSignInWrites > 0) return;
  pendingSignInWrites = 0;
  if (profileWaitingForWrites) {
    profileWaitingForWrites = false;
    getPlayerDataRequest();
  }
}

void SessionSignIn::AfterSignIn(const std::string& kind) {
  state::GameManager::Instance().myPlayFabId = owner.PlayFabId;
  engine::Log::Info("Signed in as " + kind);
  if (auto* fb = FacebookManager::Current()) fb->showLoadingCanvas();
  if (auto* dialog = matchmaking::ConnectionLostController::Current())
    if (dialog->canvas) dialog->canvas->SetActive(false);
  owner.CancelInvoke("RetrySignIn");
  GetPhotonToken();
}

void SessionSignIn::GetPhotonToken() {
  std::string appId = owner.PhotonAppID;
  appId.erase(0, appId.find_first_not_of(" \t\r\n"));
  appId.erase(appId.find_last_not_of(" \t\r\n") + 1);
  owner.services().backend->GetPhotonAuthenticationToken(
      appId, owner.Guard([this](const std::string& token) { OnPhotonAuthenticationSuccess(token); }),
      owner.Guard([this](const BackendError& e) { owner.OnPlayFabError(e.message); }));
}

void SessionSignIn::OnPhotonAuthenticationSuccess(const std::string& token) {
  owner.authToken = token;
  if (auto* realtime = owner.services().realtime) {
    realtime->SetDeviceKey(credentials().DeviceKey());
    realtime->ConnectWithToken(owner.PlayFabId, token);
  }
  getPlayerDataRequest();
  owner.invitations().StartChat(token);
}

void SessionSignIn::getPlayerDataRequest() {
  if (pendingSignInWrites > 0) {
    profileWaitingForWrites = true;
    return;
  }
  auto* backend = owner.services().backend;
  backend->GetUserData(owner.PlayFabId, owner.Guard([this, backend](const services::UserData& record) {
    auto& gm = state::GameManager::Instance();
    gm.myPlayerData = std::make_shared<MyPlayerData>(std::make_shared<services::UserData>(record), true, backend);
    WaitForLobbyThenMenu();
  }),
                       [](const std::string& message) { engine::Log::Info("Data updated error " + message); });
}

void SessionSignIn::WaitForLobbyThenMenu() {
  // A kept seat is being taken back: that flow opens the board (or, failing, comes back here).
  if (owner.rooms().Rejoining()) return;
  if (owner.isInMaster && owner.isInLobby) {
    owner.menuRequested = true;
    if (auto* lost = matchmaking::ConnectionLostController::Current()) lost->EndOutage();
    owner.engine().scenes().LoadScene("MenuScene");
    return;
  }
  owner.Invoke("WaitForLobbyThenMenu", 0.1, [this] { WaitForLobbyThenMenu(); });
}

void SessionSignIn::RetrySignIn(const std::string& kind) {
  // The service could not be reached: try that kind again until it answers.
  if (kind != "Guest" && kind != "EmailAccount") return;
  owner.CancelInvoke("RetrySignIn");
  owner.Invoke("RetrySignIn", QuickRetry() ? owner.silentLinkRetrySeconds : owner.signInRetrySeconds, [this, kind] {
    if (kind == "Guest")
      Login();
    else
      LoginWithEmailAccount();
  });
}

bool SessionSignIn::QuickRetry() const {
  auto* lost = matchmaking::ConnectionLostController::Current();
  return lost && lost->reconnecting && owner.engine().time() < lost->quickRetryUntil;
}

void SessionSignIn::OverlapNextAttempt(const std::string& kind) {
  if (QuickRetry()) RetrySignIn(kind);
}

void SessionSignIn::RegisterUserApi(const std::string& userName, const std::string& emailID,
                                    const std::string& passWord) {
  // The web account belongs to the game account: it is made from the signed-in session, so the
  // address and password are not needed (nobody can claim another player's address first).
  WebTokenFromSession(userName);
}

void SessionSignIn::LoginApi(const std::string& email, const std::string& passWord) {
  // Signed in from the game session too: a password reset or a second install keeps it working.
  WebTokenFromSession(state::GameManager::Instance().nameMy);
}

void SessionSignIn::WebTokenFromSession(const std::string& name) {
  auto* backend = owner.services().backend;
  services::WalletBackend* wallet = backend ? backend->Wallet() : nullptr;
  if (!wallet) return;
  wallet->GetWebApiToken(
      name, owner.Guard([this](const services::WalletOutcome& out) {
        if (out.token.empty()) return;
        credentials().Set(Credentials::kTokenKey, out.token);
        if (auto* fb = FacebookManager::Current()) fb->apiToken = out.token;
      }),
      owner.Guard([](const std::string& message) { engine::Log::Info("Web backend sign-in failed: " + message); }));
}

}  // namespace accounts
