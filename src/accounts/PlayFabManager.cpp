#include "accounts/PlayFabManager.h"

#include <algorithm>
#include <charconv>

#include "accounts/ChatPresence.h"
#include "accounts/Credentials.h"
#include "accounts/EmailPattern.h"
#include "accounts/FacebookManager.h"
#include "accounts/MyPlayerData.h"
#include "accounts/ProfileWriter.h"
#include "accounts/SignInScreen.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/SecureStore.h"
#include "engine/Widgets.h"
#include "matchmaking/BotIdentity.h"
#include "matchmaking/BotMoveScript.h"
#include "matchmaking/ConnectionLostController.h"
#include "matchmaking/ControlAvatars.h"
#include "matchmaking/MatchKey.h"
#include "matchmaking/SeatEventGate.h"
#include "protocol/NameRules.h"
#include "services/SocialSdk.h"
#include "services/net/ChatConnection.h"
#include "services/net/WebBackend.h"
#include "social/FacebookFriendsMenu.h"
#include "social/PhotonChatListener.h"
#include "state/GameManager.h"
#include "state/StaticGameVariablesController.h"
#include "state/StaticStrings.h"

namespace accounts {

namespace {

PlayFabManager* current = nullptr;

constexpr int kStartWithBots = 173;
constexpr int kBeginPrivateGame = 171;
constexpr int kStartGame = 174;
constexpr int kReadyToPlay = 179;
constexpr const char* kLoggedType = "LoggedType";

void ShowText(engine::Text* t, bool on, const std::string& text = {}) {
  if (!t) return;
  if (!text.empty()) t->text = text;
  t->gameObject()->SetActive(on);
}

std::string FieldText(engine::InputField* field) { return field ? field->text() : std::string(); }

std::vector<std::string> AvatarTable(engine::Engine& e) {
  return state::StaticGameVariablesController::Tables(e).avatars;
}

}  // namespace

// Absent services are skipped. The gate comes after the realtime client, so events it took in
// during this frame's delivery can be released in the same frame.
void OnlineServices::Service() {
  if (realtime) realtime->Service();
  if (backend) backend->Service();
  if (web) web->Service();
  if (chat) chat->Service();
  if (gate) gate->Release();
  if (social) social->Service();
}

PlayFabManager* PlayFabManager::Current() { return current; }

PlayFabManager::PlayFabManager(OnlineServices services) : online(services) {}
PlayFabManager::~PlayFabManager() = default;

Credentials& PlayFabManager::credentials() {
  if (!creds) creds = std::make_unique<Credentials>(engine().secureStore(), engine().prefs());
  return *creds;
}

void PlayFabManager::Awake() {
  current = this;
  gameObject()->DontDestroyOnLoad();
  if (online.realtime) {
    online.realtime->AddListener(this);
    // A manager made after a reconnect finds the client already in the lobby.
    isInMaster = online.realtime->IsConnected();
    isInLobby = online.realtime->InLobby();
  }
  auto& gm = state::GameManager::Instance();
  gm.realtime = online.gate ? static_cast<services::RealtimeClient*>(online.gate) : online.realtime;
  gm.profileBackend = online.backend;
  gm.friends = online.backend;
}

// Applies the long timeout from the outset; without a realtime client the call has no effect.
void PlayFabManager::Start() { SetKeepAliveInBackground(state::StaticStrings::photonDisconnectTimeoutLong); }

void PlayFabManager::OnDestroy() {
  if (online.realtime) online.realtime->RemoveListener(this);
  if (current == this) current = nullptr;
}

// ---------------------------------------------------------------- sign-in

void PlayFabManager::Login() {
  std::string customId = credentials().GuestId();
  online.backend->LoginWithCustomID(
      customId, true,
      [this](const services::net::SignInResult& result) {
        PlayFabId = result.playFabId;
        services::UserData data;
        if (result.newlyCreated) {
          data = MyPlayerData::InitialUserData(false, MyPlayerData::UtcNowTicks());
          std::string name = "Guest";
          for (int i = 0; i < 6; ++i) name += std::to_string(engine().random().RangeInclusive(0, 8));
          data["PlayerName"] = name;
        } else {
          CheckIfFirstTitleLogin(PlayFabId, false);
        }
        data[kLoggedType] = "Guest";
        online.backend->UpdateUserTitleDisplayName(
            PlayFabId, [] {}, [this](const auto& e) { OnPlayFabError(e.message); });
        WriteSignInRecord(data);
        engine().prefs().SetString(kLoggedType, "Guest");
        engine().prefs().Save();
        AfterSignIn("Guest");
      },
      [this](const services::net::BackendError& error) {
        OnPlayFabError(error.message);
        if (auto* dialog = matchmaking::ConnectionLostController::Current()) dialog->showDialog();
        RetryRememberedSignIn();
      });
}

void PlayFabManager::LoginWithEmailAccount() {
  auto* screen = SignInScreen::Current();
  if (screen) ShowText(screen->loginInvalidEmailorPassword, false);
  std::string email, password;
  if (auto stored = credentials().Get(Credentials::kEmailKey)) {
    email = *stored;
    password = credentials().Get(Credentials::kPasswordKey).value_or("");
  } else if (screen) {
    email = FieldText(screen->loginEmail);
    password = FieldText(screen->loginPassword);
  }
  online.backend->LoginWithEmailAddress(
      email, password,
      [this, email, password](const services::net::SignInResult& result) {
        PlayFabId = result.playFabId;
        credentials().Set(Credentials::kEmailKey, email);
        credentials().Set(Credentials::kPasswordKey, password);
        engine().prefs().SetString(kLoggedType, "EmailAccount");
        engine().prefs().Save();
        if (result.newlyCreated) {
          setInitNewAccountData(false);
        } else {
          CheckIfFirstTitleLogin(PlayFabId, false);
          LoginApi(email, password);
        }
        // A record without a name takes the one this device knows.
        ++pendingSignInWrites;
        online.backend->GetUserData(
            PlayFabId,
            [this](const services::UserData& record) {
              auto& gm = state::GameManager::Instance();
              auto it = record.find("PlayerName");
              if (it != record.end())
                gm.nameMy = it->second;
              else
                WriteSignInRecord({{"PlayerName", gm.nameMy}});
              SignInWriteDone();
            },
            [this](const std::string& message) {
              OnPlayFabError(message);
              SignInWriteDone();
            });
        AfterSignIn("EmailAccount");
      },
      [this](const services::net::BackendError& error) {
        OnPlayFabError(error.message);
        if (auto* s = SignInScreen::Current()) {
          ShowText(s->loginInvalidEmailorPassword, true);
          if (FacebookManager::Current()) FacebookManager::Current()->showLoginCanvas();
        }
        if (error.code == ludo::protocol::ErrorCode::ServiceUnavailable) RetryRememberedSignIn();
      });
}

void PlayFabManager::RegisterNewAccountWithID() {
  auto* screen = SignInScreen::Current();
  if (!screen) return;
  std::string email = FieldText(screen->regiterEmail);
  std::string password = FieldText(screen->registerPassword);
  std::string nickname = FieldText(screen->registerNickname);
  ShowText(screen->registerInvalidInput, false);
  if (!EmailPattern::IsValid(email) || password.size() < 6 || nickname.empty()) {
    ShowText(screen->registerInvalidInput, true, "Invalid input specified");
    return;
  }
  if (std::string problem = ludo::protocol::NameProblem(nickname); !problem.empty()) {
    ShowText(screen->registerInvalidInput, true, problem);
    return;
  }
  online.backend->RegisterPlayFabUser(
      email, password,
      [this, email, password, nickname](const services::net::SignInResult& result) {
        PlayFabId = result.playFabId;
        if (auto* s = SignInScreen::Current()) {
          if (s->idRegisterDialog) s->idRegisterDialog->SetActive(false);
        }
        credentials().Set(Credentials::kEmailKey, email);
        credentials().Set(Credentials::kPasswordKey, password);
        engine().prefs().SetString(kLoggedType, "EmailAccount");
        engine().prefs().Save();
        state::GameManager::Instance().nameMy = nickname;
        RegisterUserApi(nickname, email, password);
        services::UserData data = MyPlayerData::InitialUserData(false, MyPlayerData::UtcNowTicks());
        data[kLoggedType] = "EmailAccount";
        data["PlayerName"] = nickname;
        online.backend->UpdateUserTitleDisplayName(
            PlayFabId, [] {}, [this](const auto& e) { OnPlayFabError(e.message); });
        WriteSignInRecord(data);
        AfterSignIn("EmailAccount");
      },
      [this](const services::net::BackendError& error) {
        OnPlayFabError(error.message);
        if (auto* s = SignInScreen::Current()) ShowText(s->registerInvalidInput, true, "Email already exists!!");
      });
}

void PlayFabManager::resetPassword() {
  auto* screen = SignInScreen::Current();
  if (!screen) return;
  ShowText(screen->resetPasswordInformationText, false);
  online.backend->SendAccountRecoveryEmail(
      FieldText(screen->resetPasswordEmail),
      [] {
        if (auto* s = SignInScreen::Current())
          ShowText(s->resetPasswordInformationText, true, "Email sent to your address. Check your inbox");
      },
      [this](const services::net::BackendError& e) {
        OnPlayFabError(e.message);
        if (auto* s = SignInScreen::Current())
          ShowText(s->resetPasswordInformationText, true, "Account with specified email doesn't exist");
      });
}

void PlayFabManager::LoginWithFacebook() {
  auto token = online.social ? online.social->CurrentAccessToken() : std::nullopt;
  if (!token) return;
  const std::string socialId = token->userId;
  online.backend->LoginWithFacebook(
      token->tokenString, true,
      [this, socialId](const services::net::SignInResult& result) {
        auto& gm = state::GameManager::Instance();
        PlayFabId = result.playFabId;
        services::UserData data;
        if (result.newlyCreated) {
          data = MyPlayerData::InitialUserData(true, MyPlayerData::UtcNowTicks());  // "AvatarIndex" "fb" included
          data["PlayerName"] = gm.nameMy;
        } else {
          CheckIfFirstTitleLogin(PlayFabId, true);
        }
        online.backend->UpdateUserTitleDisplayName(
            PlayFabId, [] {}, [this](const auto& e) { OnPlayFabError(e.message); });
        data[kLoggedType] = "Facebook";
        data["FacebookID"] = socialId;
        data["PlayerAvatarUrl"] = gm.avatarMyUrl;
        WriteSignInRecord(data);
        if (!result.newlyCreated) {
          // A name chosen in the game wins over the social name.
          ++pendingSignInWrites;
          online.backend->GetUserData(
              PlayFabId,
              [this](const services::UserData& record) {
                auto& g = state::GameManager::Instance();
                auto name = record.find("PlayerName");
                if (name == record.end())
                  WriteSignInRecord({{"PlayerName", g.nameMy}, {"AvatarIndex", "fb"}});
                else
                  g.nameMy = name->second;
                SignInWriteDone();
              },
              [this](const std::string& message) {
                OnPlayFabError(message);
                SignInWriteDone();
              });
        }
        AfterSignIn("Facebook");
      },
      [this](const services::net::BackendError& error) {
        engine::Log::Info("Error logging in player with custom ID: " + error.message + " " + std::string(error.Name()));
        if (auto* dialog = matchmaking::ConnectionLostController::Current()) dialog->showDialog();
      });
}

void PlayFabManager::LinkFacebookAccount() {
  auto token = online.social ? online.social->CurrentAccessToken() : std::nullopt;
  if (!token) return;
  online.backend->LinkFacebookAccount(
      token->tokenString, true,
      [this] {
        auto& gm = state::GameManager::Instance();
        services::UserData data{{kLoggedType, "Facebook"},
                                {"PlayerAvatarUrl", gm.avatarMyUrl},
                                {"PlayerName", gm.nameMy},
                                {"AvatarIndex", "fb"}};
        if (gm.myPlayerData) {
          gm.myPlayerData->UpdateUserData(data);
          // The server paid the link bonus (once per account and identity): take its balance.
          gm.myPlayerData->Resync();
        }
        // Only now does the next start sign in socially: it reaches this (linked) account.
        engine().prefs().SetString(kLoggedType, "Facebook");
        engine().prefs().Save();
        if (!gm.facebookAvatar.empty()) gm.avatarMy = gm.facebookAvatar;
        if (gm.myAvatarGameObject && !gm.facebookAvatar.empty()) gm.myAvatarGameObject->sprite = gm.facebookAvatar;
        if (gm.myNameGameObject) gm.myNameGameObject->text = gm.nameMy;
        if (gm.FacebookLinkButton) gm.FacebookLinkButton->SetActive(false);
        engine::Log::Info("Linked the account to the social sign-in");
      },
      [this](const services::net::BackendError& error) {
        engine::Log::Info("Error linking facebook account: " + error.message + " " + std::string(error.Name()));
        if (auto* fb = FacebookManager::Current()) fb->LoggedIn = false;
        if (auto* dialog = matchmaking::ConnectionLostController::Current()) dialog->showDialog();
      });
}

void PlayFabManager::challengeFriend(const std::string& id, const std::string& message) {
  if (!presence) return;
  presence->SendPrivateMessage(id,
                               std::string(kInvitation) + ";" + state::GameManager::Instance().nameMy + ";" + message);
  engine::Log::Info("Send invitation to: " + id);
}

void PlayFabManager::OnPrivateMessage(const std::string& sender, const std::string& message, const std::string&) {
  if (sender == PlayFabId || message.find(kInvitation) == std::string::npos) return;
  auto& gm = state::GameManager::Instance();
  if (!gm.invitationDialog) return;  // not in the menu: the invitation is dropped
  std::vector<std::string> fields;
  for (size_t start = 0;;) {
    size_t cut = message.find(';', start);
    fields.push_back(message.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
  if (fields.size() < 4) return;
  int stake = 0;
  auto [end, ec] = std::from_chars(fields[2].data(), fields[2].data() + fields[2].size(), stake);
  if (ec != std::errc() || end != fields[2].data() + fields[2].size() || stake < 0) return;
  gm.payoutCoins = stake;
  gm.invitationDialog->showInvitationDialog(0, fields[1], fields[2], fields[3], 0);
}

void PlayFabManager::GetPlayfabFriends() {
  engine::Log::Info("IND");
  auto* friends = state::GameManager::Instance().friends;
  if (!friends) return;
  friends->GetFriendsList(
      true,
      [this](const std::vector<services::FriendEntry>& list) {
        engine::Log::Info("Friends list Playfab: " + std::to_string(list.size()));
        auto* screen = social::FacebookFriendsMenu::Current();
        std::vector<std::string> ids, names;
        for (const auto& f : list) {
          ids.push_back(f.FriendPlayFabId);
          names.emplace_back();  // filled when the friend's record arrives
        }
        if (presence)
          presence->RegisterFriends(ids);
        else
          state::GameManager::Instance().friendsIDForStatus = ids;
        if (!screen) return;
        screen->addPlayFabFriends(ids, names);
        if (engine().prefs().GetString(kLoggedType) == "Facebook")
          if (auto* fb = FacebookManager::Current()) fb->getFacebookInvitableFriends();
        for (size_t i = 0; i < list.size(); ++i) {
          const std::string display = list[i].TitleDisplayName;
          engine::Log::Info("Title: " + display);
          online.backend->GetUserData(
              display,
              [i, display](const services::UserData& record) {
                auto name = record.find("PlayerName");
                if (name == record.end()) return;  // a friend without a name stays hidden
                engine::Log::Info("Added " + name->second);
                if (auto* s = social::FacebookFriendsMenu::Current())
                  s->updateName(static_cast<int>(i), name->second, display);
              },
              [](const std::string& message) { engine::Log::Info("Data updated error " + message); });
        }
      },
      [](const std::string&, const std::string& message) { engine::Log::Info("Playfab Error: " + message); });
}

void PlayFabManager::CheckIfFirstTitleLogin(const std::string& id, bool fb) {
  ++pendingSignInWrites;
  online.backend->GetUserData(
      id,
      [this, fb](const services::UserData& record) {
        if (record.count(MyPlayerData::TitleFirstLoginKey) == 0) {
          engine::Log::Info("First login for this title. Set initial data");
          WriteSignInRecord(MyPlayerData::InitialUserData(fb, MyPlayerData::UtcNowTicks()));
        }
        SignInWriteDone();
      },
      [this](const std::string& message) {
        engine::Log::Info("Data updated error " + message);
        SignInWriteDone();
      });
}

void PlayFabManager::setInitNewAccountData(bool fb) {
  WriteSignInRecord(MyPlayerData::InitialUserData(fb, MyPlayerData::UtcNowTicks()));
}

void PlayFabManager::WriteSignInRecord(const services::UserData& record) {
  // The server writes a new account's coins and counters itself; the game sends its own entries.
  services::UserData data = MyPlayerData::GameOwned(record);
  // The sign-in's writes are awaited before the profile is loaded, so a new account's first
  // load already holds its starting coins.
  ++pendingSignInWrites;
  online.backend->UpdateUserData(
      data, services::UserDataPermission::Public, [this] { SignInWriteDone(); },
      [this](const std::string& message) {
        engine::Log::Info("Data updated error " + message);
        SignInWriteDone();
      });
}

void PlayFabManager::SignInWriteDone() {
  if (--pendingSignInWrites > 0) return;
  pendingSignInWrites = 0;
  if (profileWaitingForWrites) {
    profileWaitingForWrites = false;
    getPlayerDataRequest();
  }
}

void PlayFabManager::AfterSignIn(const std::string& kind) {
  state::GameManager::Instance().myPlayFabId = PlayFabId;
  engine::Log::Info("Signed in as " + kind);
  if (auto* fb = FacebookManager::Current()) fb->showLoadingCanvas();
  if (auto* dialog = matchmaking::ConnectionLostController::Current())
    if (dialog->canvas) dialog->canvas->SetActive(false);
  CancelInvoke("RetryRememberedSignIn");
  GetPhotonToken();
}

void PlayFabManager::GetPhotonToken() {
  std::string appId = PhotonAppID;
  appId.erase(0, appId.find_first_not_of(" \t\r\n"));
  appId.erase(appId.find_last_not_of(" \t\r\n") + 1);
  online.backend->GetPhotonAuthenticationToken(
      appId, [this](const std::string& token) { OnPhotonAuthenticationSuccess(token); },
      [this](const services::net::BackendError& e) { OnPlayFabError(e.message); });
}

void PlayFabManager::OnPhotonAuthenticationSuccess(const std::string& token) {
  authToken = token;
  if (online.realtime) online.realtime->ConnectWithToken(PlayFabId, token);
  getPlayerDataRequest();
  if (online.chat) {
    if (!presence) {
      presence = std::make_unique<ChatPresence>(*online.chat);
      presence->onStatus = [](int status, const std::string& id) {
        if (auto* screen = social::FacebookFriendsMenu::Current()) screen->updateFriendStatus(status, id);
      };
      presence->onPrivateMessage = [this](const std::string& sender, const std::string& text,
                                          const std::string& channel) { OnPrivateMessage(sender, text, channel); };
    }
    online.chat->Connect(PlayFabId, token, "1.0");
  }
}

void PlayFabManager::getPlayerDataRequest() {
  if (pendingSignInWrites > 0) {
    profileWaitingForWrites = true;
    return;
  }
  online.backend->GetUserData(
      PlayFabId,
      [this](const services::UserData& record) {
        auto& gm = state::GameManager::Instance();
        gm.myPlayerData =
            std::make_shared<MyPlayerData>(std::make_shared<services::UserData>(record), true, online.backend);
        WaitForLobbyThenMenu();
      },
      [](const std::string& message) { engine::Log::Info("Data updated error " + message); });
}

void PlayFabManager::WaitForLobbyThenMenu() {
  if (isInMaster && isInLobby) {
    menuRequested = true;
    engine().scenes().LoadScene("MenuScene");
    return;
  }
  Invoke("WaitForLobbyThenMenu", 0.1, [this] { WaitForLobbyThenMenu(); });
}

void PlayFabManager::RetryRememberedSignIn() {
  // The service could not be reached: try the remembered kind again until it answers.
  std::string kind = engine().prefs().GetString(kLoggedType);
  if (kind != "Guest" && kind != "EmailAccount") return;
  CancelInvoke("RetryRememberedSignIn");
  Invoke("RetryRememberedSignIn", signInRetrySeconds, [this, kind] {
    if (kind == "Guest")
      Login();
    else
      LoginWithEmailAccount();
  });
}

void PlayFabManager::RegisterUserApi(const std::string& userName, const std::string& emailID,
                                     const std::string& passWord) {
  // The web account belongs to the game account: it is made from the signed-in session, so the
  // address and password are not needed (nobody can claim another player's address first).
  WebTokenFromSession(userName);
}

void PlayFabManager::LoginApi(const std::string& email, const std::string& passWord) {
  // Signed in from the game session too: a password reset or a second install keeps it working.
  WebTokenFromSession(state::GameManager::Instance().nameMy);
}

void PlayFabManager::WebTokenFromSession(const std::string& name) {
  services::WalletBackend* wallet = online.backend ? online.backend->Wallet() : nullptr;
  if (!wallet) return;
  wallet->GetWebApiToken(
      name,
      [this](const services::WalletOutcome& out) {
        if (out.token.empty()) return;
        credentials().Set(Credentials::kTokenKey, out.token);
        if (auto* fb = FacebookManager::Current()) fb->apiToken = out.token;
      },
      [](const std::string& message) { engine::Log::Info("Web backend sign-in failed: " + message); });
}

void PlayFabManager::OnPlayFabError(const std::string& message) { engine::Log::Info("Playfab Error: " + message); }

// ---------------------------------------------------------------- rooms

void PlayFabManager::JoinRoomAndStartGame() {
  if (!(isInMaster && isInLobby)) {
    Invoke("JoinRoomAndStartGame", 0.05, [this] { JoinRoomAndStartGame(); });
    return;
  }
  auto& gm = state::GameManager::Instance();
  services::net::Properties expected{
      {matchmaking::kMatchKeyProperty, matchmaking::MatchKey(gm.mode, gm.type, gm.payoutCoins)}};
  // The room this search may create carries the bot-move script, so every device of the room
  // plays the bots with the same rolls.
  services::net::RoomCreateOptions options;
  options.maxPlayers = gm.requiredPlayers;
  options.customProperties = expected;
  options.customProperties[matchmaking::kBotScriptProperty] =
      matchmaking::generateBotMoves(engine().random(), gm.playerTime);
  options.lobbyProperties = {matchmaking::kMatchKeyProperty};
  online.realtime->JoinRandomOrCreateRoom(expected, gm.requiredPlayers, options);
}

void PlayFabManager::CreatePrivateRoom() {
  auto& gm = state::GameManager::Instance();
  gm.JoinedByID = false;
  services::net::RoomCreateOptions options;
  options.maxPlayers = 4;
  options.customProperties[matchmaking::kStakeProperty] = static_cast<int32_t>(gm.payoutCoins);
  options.customProperties[matchmaking::kModeProperty] = static_cast<int32_t>(gm.mode);
  options.customProperties[matchmaking::kBotScriptProperty] =
      matchmaking::generateBotMoves(engine().random(), gm.playerTime);
  options.lobbyProperties = {matchmaking::kStakeProperty};
  std::string code;
  for (int i = 0; i < 8; ++i) code += static_cast<char>('0' + engine().random().RangeInclusive(0, 9));
  online.realtime->CreateRoom(code, options);
}

void PlayFabManager::join() { online.realtime->JoinRoom(roomname); }

int PlayFabManager::GetFirstFreeSlot() const {
  const auto& ids = state::GameManager::Instance().opponentsIDs;
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i].empty()) return static_cast<int>(i);
  return 0;
}

void PlayFabManager::WaitForNewPlayer() {
  if (!IsMasterClient() || state::GameManager::Instance().type == state::MyGameType::Private) return;
  CancelInvoke("StartGameWithBots");
  Invoke("StartGameWithBots", state::StaticStrings::WaitTimeUntilStartWithBots, [this] { StartGameWithBots(); });
}

void PlayFabManager::StartGameWithBots() {
  if (!IsMasterClient()) return;
  if (RoomPlayerCount() < state::GameManager::Instance().requiredPlayers) LoadBots();
}

void PlayFabManager::LoadBots() {
  CloseRoom();
  if (IsMasterClient())
    Invoke("AddBots", 3.0, [this] { AddBots(); });
  else
    AddBots();
}

void PlayFabManager::AddBots() {
  auto& gm = state::GameManager::Instance();
  if (RoomPlayerCount() >= gm.requiredPlayers) return;
  if (IsMasterClient()) online.realtime->RaiseEvent(kStartWithBots, std::monostate{}, true);
  for (int i = 0; i <= gm.requiredPlayers - 2 && i < 3; ++i)
    if (gm.opponentsIDs[i].empty()) AddBot(i);
}

void PlayFabManager::AddBot(int i) {
  // The slot is claimed now so a second AddBots does not fill it twice; the bot shows up later.
  auto& gm = state::GameManager::Instance();
  auto bot = matchmaking::BotIdentity::Make(i, engine().random(), AvatarTable(engine()));
  gm.opponentsIDs[i] = bot.id;
  double delay = i + engine().random().RangeFloat(0.0f, 0.9f);
  After(delay, [i, bot] {
    auto& g = state::GameManager::Instance();
    if (g.opponentsIDs[i] != bot.id) return;
    g.opponentsAvatars[i] = bot.avatar;
    g.opponentsNames[i] = bot.name;
    if (auto* screen = matchmaking::ControlAvatars::Current())
      screen->PlayerJoined(i, bot.id);
    else
      g.currentPlayersCount += 1;
  });
}

void PlayFabManager::StartGameAfter(double seconds) {
  CloseRoom();
  CancelStartWithBots();
  CancelInvoke("startGameScene");
  Invoke("startGameScene", seconds, [this] { startGameScene(); });
}

void PlayFabManager::RaiseRoomEvent(uint8_t code, const services::EventContent& content) {
  if (online.realtime) online.realtime->RaiseEvent(code, content, true);
}

void PlayFabManager::startGameScene() {
  auto& gm = state::GameManager::Instance();
  if (gm.currentPlayersCount >= gm.requiredPlayers || gm.type == state::MyGameType::Private) {
    LoadGameScene();
    online.realtime->RaiseEvent(gm.type == state::MyGameType::Private ? kBeginPrivateGame : kStartGame,
                                std::monostate{}, true);
  } else if (IsMasterClient()) {
    WaitForNewPlayer();
  }
}

void PlayFabManager::LoadGameScene() {
  auto& gm = state::GameManager::Instance();
  gm.GameScene = "GameScene";
  if (gm.gameSceneStarted) return;
  gm.gameSceneStarted = true;
  gm.offlineMode = false;
  engine().scenes().LoadScene(gm.GameScene);
}

void PlayFabManager::CancelStartWithBots() { CancelInvoke("StartGameWithBots"); }

void PlayFabManager::CloseRoom() {
  online.realtime->SetRoomOpen(false);
  online.realtime->SetRoomVisible(false);
}

void PlayFabManager::LeaveRoom() { online.realtime->LeaveRoom(false); }

bool PlayFabManager::IsMasterClient() const { return online.realtime && online.realtime->IsMasterClient(); }

int PlayFabManager::RoomPlayerCount() const {
  return online.realtime && online.realtime->InRoom() ? online.realtime->CurrentRoom().playerCount() : 0;
}

void PlayFabManager::SetKeepAliveInBackground(double seconds) {
  if (online.realtime) online.realtime->SetKeepAliveInBackground(seconds);
}

// ---------------------------------------------------------------- realtime callbacks

void PlayFabManager::OnConnectedToMaster() {
  // Being connected is not yet being in the lobby: isInLobby follows only when OnJoinedLobby
  // confirms the request below. The client is used without a null test because Awake registers
  // this listener only when the client exists.
  isInMaster = true;
  online.realtime->JoinLobby();
  // An accepted invitation that first had to leave the room waited for this to join.
  if (auto* invitation = state::GameManager::Instance().invitationDialog) invitation->OnConnectedToMaster();
}

void PlayFabManager::OnJoinedLobby() { isInLobby = true; }

// Leaving the lobby lowers both flags, so code waiting on isInMaster has to wait for the next
// OnConnectedToMaster, which raises it again and asks for the lobby once more.
void PlayFabManager::OnLeftLobby() {
  isInLobby = false;
  isInMaster = false;
}

void PlayFabManager::OnCreatedRoom() {
  roomOwner = true;
  auto& gm = state::GameManager::Instance();
  gm.roomOwner = true;
  gm.currentPlayersCount = 1;
  if (auto* screen = matchmaking::ControlAvatars::Current()) screen->updateRoomID(online.realtime->CurrentRoom().name);
  // A private room opened to play a friend: the invitation names it and its stake.
  if (gm.type == state::MyGameType::Private && gm.inviteFriendActivated && !gm.challengedFriendID.empty()) {
    challengeFriend(gm.challengedFriendID, std::to_string(gm.payoutCoins) + ";" + online.realtime->CurrentRoom().name);
    gm.inviteFriendActivated = false;
    gm.challengedFriendID.clear();
  }
}

void PlayFabManager::OnCreateRoomFailed(int code, const std::string& message) {
  engine::Log::Info("Create room failed: " + message);
  if (state::GameManager::Instance().type == state::MyGameType::Private) CreatePrivateRoom();
}

void PlayFabManager::OnJoinedRoom() {
  auto& gm = state::GameManager::Instance();
  if (online.gate) online.gate->Clear();
  const auto& room = online.realtime->CurrentRoom();
  auto bt = room.customProperties.find(matchmaking::kBotScriptProperty);
  if (bt != room.customProperties.end())
    if (auto* text = std::get_if<std::string>(&bt->second)) matchmaking::extractBotMoves(*text);
  gm.firstPlayerInGame = 0;
  auto fp = room.customProperties.find(matchmaking::kFirstPlayerProperty);
  if (fp != room.customProperties.end())
    if (auto* v = std::get_if<int32_t>(&fp->second)) gm.firstPlayerInGame = *v;
  gm.avatarOpponent.clear();
  gm.currentPlayersCount = 1;
  auto* screen = matchmaking::ControlAvatars::Current();
  if (gm.type == state::MyGameType::Private && gm.JoinedByID) {
    // A player joining by code plays for the room's stake, as its creator does.
    auto pc = room.customProperties.find(matchmaking::kStakeProperty);
    if (pc != room.customProperties.end())
      if (auto* stake = std::get_if<int32_t>(&pc->second)) gm.payoutCoins = *stake;
    // ... and by the room's rules: every device of a room must play the same mode.
    auto md = room.customProperties.find(matchmaking::kModeProperty);
    if (md != room.customProperties.end())
      if (auto* mode = std::get_if<int32_t>(&md->second); mode && *mode >= 0 && *mode <= 2)
        gm.mode = static_cast<state::MyGameMode>(*mode);
    int coins = gm.myPlayerData ? gm.myPlayerData->GetCoins() : 0;
    if (coins < gm.payoutCoins) {
      LeaveRoom();
      if (screen) screen->ShowJoinFailed("not enough coins for the room's stake");
      return;
    }
  }
  if (screen) screen->setCancelButton();
  if (room.playerCount() == 1) {
    gm.roomOwner = true;
    WaitForNewPlayer();
  } else if (room.playerCount() >= gm.requiredPlayers) {
    CloseRoom();
  }
  if (roomOwner) return;
  if (screen && screen->backButton) screen->backButton->SetActive(false);
  for (const auto& player : room.players) {
    if (player.actorNumber == online.realtime->LocalActorNumber()) continue;
    int slot = GetFirstFreeSlot();
    gm.opponentsIDs[slot] = player.nickName;
    RequestOpponentProfile(slot, player.nickName);
  }
}

void PlayFabManager::RequestOpponentProfile(int slot, const std::string& id) {
  online.backend->GetUserData(
      id, [this, slot, id](const services::UserData& record) { FillOpponentSlot(slot, id, record); },
      [](const std::string& message) { engine::Log::Info("Get user data error: " + message); });
}

void PlayFabManager::FillOpponentSlot(int slot, const std::string& id, const services::UserData& record) {
  auto& gm = state::GameManager::Instance();
  auto type = record.find("LoggedType");
  if (type == record.end()) {
    engine::Log::Info("ERROR");
    return;
  }
  auto name = record.find("PlayerName");
  if (type->second != "Facebook" && name == record.end()) {
    engine::Log::Info("ERROR");
    return;
  }
  auto avatar = record.find("AvatarIndex");
  int avatarIndex = 0;
  if (avatar != record.end() && avatar->second != "fb") avatarIndex = std::atoi(avatar->second.c_str());
  // The player left while the profile was on its way: the slot may belong to someone else now.
  if (gm.opponentsIDs[slot] != id) {
    if (auto* screen = matchmaking::ControlAvatars::Current()) screen->PlayerJoined(slot, id);
    return;
  }
  gm.opponentsNames[slot] = name != record.end() ? name->second : "Guest857643";
  auto table = AvatarTable(engine());
  gm.opponentsAvatars[slot] =
      avatarIndex >= 0 && avatarIndex < static_cast<int>(table.size()) ? table[avatarIndex] : table.front();
  if (auto* screen = matchmaking::ControlAvatars::Current())
    screen->PlayerJoined(slot, id);
  else
    gm.currentPlayersCount += 1;
}

void PlayFabManager::OnJoinRoomFailed(int code, const std::string& message) {
  auto& gm = state::GameManager::Instance();
  if (gm.type != state::MyGameType::Private) {
    if (auto* screen = matchmaking::ControlAvatars::Current()) screen->reset();
    JoinRoomAndStartGame();
  } else if (auto* screen = matchmaking::ControlAvatars::Current()) {
    screen->ShowJoinFailed(message);
  }
}

void PlayFabManager::OnJoinRandomFailed(int code, const std::string& message) {
  engine::Log::Info("Join random failed: " + message);
}

void PlayFabManager::OnPlayerEnteredRoom(const services::net::RoomMember& player) {
  auto& gm = state::GameManager::Instance();
  CancelStartWithBots();
  if (RoomPlayerCount() >= gm.requiredPlayers) CloseRoom();
  auto* screen = matchmaking::ControlAvatars::Current();
  if (screen) screen->SetPrivateStartUsable(true);
  int slot = GetFirstFreeSlot();
  gm.opponentsIDs[slot] = player.nickName;
  RequestOpponentProfile(slot, player.nickName);
}

void PlayFabManager::OnPlayerLeftRoom(const services::net::RoomMember& player) {
  auto& gm = state::GameManager::Instance();
  gm.opponentDisconnected = true;
  gm.invitationID.clear();
  auto* screen = matchmaking::ControlAvatars::Current();
  if (!screen || gm.gameSceneStarted) return;
  screen->SetPrivateStartUsable(RoomPlayerCount() > 1);
  for (int i = 0; i < 3; ++i)
    if (gm.opponentsIDs[i] == player.nickName) screen->PlayerDisconnected(i);
  // A seat freed before the start re-arms the countdown, so the table still fills with bots.
  if (IsMasterClient() && RoomPlayerCount() < gm.requiredPlayers) WaitForNewPlayer();
}

void PlayFabManager::OnMasterClientSwitched(const services::net::RoomMember& newMaster) {
  auto& gm = state::GameManager::Instance();
  if (matchmaking::ControlAvatars::Current() && gm.type == state::MyGameType::Private && !gm.gameSceneStarted) {
    LeaveRoom();
    matchmaking::ControlAvatars::Current()->ShowJoinFailed("the room's creator left");
    return;
  }
  if (newMaster.nickName == online.realtime->NickName()) {
    engine::Log::Info("Im new master client");
    if (!gm.gameSceneStarted) WaitForNewPlayer();
  }
}

void PlayFabManager::OnLeftRoom() {
  roomOwner = false;
  auto& gm = state::GameManager::Instance();
  gm.roomOwner = false;
  CancelStartWithBots();
  CancelInvoke("startGameScene");
  CancelInvoke("AddBots");
  // The room's bot script belongs to that room: an offline match afterwards draws its own rolls.
  gm.botDiceValues.clear();
  gm.botDelays.clear();
  gm.resetAllData();
}

void PlayFabManager::OnRoomPropertiesUpdate(const services::net::Properties&) {
  engine::Log::Info("Room properties updated");
}

void PlayFabManager::OnDisconnected(const std::string& cause) {
  engine::Log::Info("Disconnected from photon");
  if (online.realtime) online.realtime->Disconnect();
  switchUser();
}

void PlayFabManager::OnEvent(int code, const services::EventContent&, int senderActor) {
  engine::Log::Info("Received event: " + std::to_string(code) + " Sender ID: " + std::to_string(senderActor));
  auto& gm = state::GameManager::Instance();
  switch (code) {
    case kBeginPrivateGame:
    case kStartGame:
      LoadGameScene();
      break;
    case kStartWithBots:
      if (senderActor != online.realtime->LocalActorNumber()) LoadBots();
      break;
    case kReadyToPlay:
      gm.readyPlayersCount += 1;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- connection

void PlayFabManager::DisconnecteFromPhoton() {
  if (online.realtime) online.realtime->Disconnect();
}

void PlayFabManager::switchUser() {
  auto& gm = state::GameManager::Instance();
  if (online.chat) online.chat->Disconnect();
  if (online.backend) online.backend->ForgetSession();
  if (auto* fb = FacebookManager::Current()) fb->destroy();
  gm.avatarMy.clear();
  FacebookManager::logged() = false;
  gm.resetAllData();
  gm.myPlayerData = std::make_shared<MyPlayerData>(online.backend);
  engine().scenes().LoadScene("LoginSplash");
  destroy();
}

// The listener is removed at once and not left to OnDestroy, because the engine may finish the
// destruction only at the end of the frame and a realtime callback could otherwise reach a manager
// on its way out. CancelInvoke drops pending timed calls for the same reason. Current() still
// returns this object until OnDestroy runs.
void PlayFabManager::destroy() {
  if (online.realtime) online.realtime->RemoveListener(this);
  CancelInvoke();
  engine().Destroy(gameObject());
}

}  // namespace accounts
