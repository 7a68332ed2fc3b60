#pragma once
#include <algorithm>
// Doubles of the online services for the session manager's tests: a room the test fills by hand
// and a backend whose answers the test releases.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "protocol/ServerOwnedKeys.h"
#include "services/net/AccountBackend.h"
#include "services/net/RealtimeRooms.h"

namespace fakes {

using services::net::RoomMember;

/// A realtime client whose room the test controls: it records what the game asked for and lets
/// the test play the service's side (callbacks, other players, events).
class FakeRealtime : public services::net::RealtimeRooms {
 public:
  // One event the game sent, kept so that a test can check its code and content.
  struct Raised {
    int code;
    services::EventContent content;
  };

  // Listeners are borrowed pointers: one that is destroyed has to remove itself first, or the next
  // callback would reach a dead object.
  void AddListener(services::net::RealtimeListener* l) override { listeners.push_back(l); }
  void RemoveListener(services::net::RealtimeListener* l) override { std::erase(listeners, l); }
  // Marks the client as connected but notifies nobody; the listeners hear of it when the test
  // calls ReachLobby.
  void ConnectWithToken(const std::string& userId, const std::string& token) override {
    nick = userId;
    connected = true;
    connectCalls++;
  }
  // Clears the flags silently. Drop does the same and also reports the disconnection to the
  // listeners.
  void Disconnect() override { connected = lobby = room = false; }
  void JoinLobby() override { joinLobbyCalls++; }
  void JoinRandomOrCreateRoom(const services::net::Properties& expected, int maxPlayers,
                              const services::net::RoomCreateOptions& options) override {
    // Only records the request. The options matter later, because EnterRoom takes the room's
    // properties from them when the test passes none.
    lastExpected = expected;
    lastMaxPlayers = maxPlayers;
    lastOptions = options;
    joinRandomCalls++;
  }
  void CreateRoom(const std::string& name, const services::net::RoomCreateOptions& options) override {
    createdNames.push_back(name);
    lastOptions = options;
  }
  void JoinRoom(const std::string& name) override { joinedNames.push_back(name); }
  void RejoinRoom(const std::string& name) override { rejoinedNames.push_back(name); }
  void LeaveRoom(bool) override { leaveCalls++; }
  void RaiseEvent(uint8_t code, const services::EventContent& content, bool) override {
    // Events raised outside a room are dropped. Those inside are recorded and not echoed to the
    // handlers; a test that wants an event to arrive calls Deliver.
    if (room) raised.push_back({code, content});
  }
  int AddEventHandler(EventHandler h) override {
    // The handle is the map key and counts up from 1, so a removed handle is not given out again
    // and a late removal cannot hit a newer handler.
    handlers[next] = std::move(h);
    return next++;
  }
  void RemoveEventHandler(int h) override { handlers.erase(h); }
  // Leave handlers are not stored and so are not called; the returned 0 stands for no
  // registration.
  int AddLeaveHandler(LeaveHandler) override { return 0; }
  void RemoveLeaveHandler(int) override {}
  std::vector<services::RoomPlayer> PlayerList() const override {
    std::vector<services::RoomPlayer> list;
    for (const auto& p : state.players) list.push_back({p.actorNumber, p.nickName});
    return list;
  }
  std::string LocalNickName() const override { return nick; }
  void SetKeepAliveInBackground(double s) override { keepAlive = s; }
  void SetRoomOpen(bool open) override { state.isOpen = open; }
  void SetRoomVisible(bool visible) override { state.isVisible = visible; }
  void SetRoomProperties(const services::net::Properties& props) override {
    // Merges into the existing properties: keys that are not named keep their value.
    for (const auto& [k, v] : props) state.customProperties[k] = v;
  }
  void Service() override {}
  bool IsConnected() const override { return connected; }
  bool InLobby() const override { return lobby; }
  bool InRoom() const override { return room; }
  const services::net::RoomState& CurrentRoom() const override { return state; }
  int LocalActorNumber() const override { return localActor; }
  const std::string& NickName() const override { return nick; }
  // Outside a room the answer is false even if the actor numbers still match, since Drop leaves
  // the last room's state in place.
  bool IsMasterClient() const override { return room && state.masterActor == localActor; }
  double KeepAliveInBackground() const override { return keepAlive; }

  // --- the service's side ---
  template <class Fn>
  void Each(Fn fn) {
    // Walks over a copy, so a listener may add or remove listeners while it is being called. One
    // removed during the round is still called in that round and therefore must stay alive until
    // it ends.
    auto copy = listeners;
    for (auto* l : copy) fn(*l);
  }
  void ReachLobby() {
    // Each flag is set before its callback, so a listener that asks for the state sees the new
    // one. During OnConnectedToMaster the client is connected but not yet in the lobby.
    connected = true;
    Each([](auto& l) { l.OnConnectedToMaster(); });
    lobby = true;
    Each([](auto& l) { l.OnJoinedLobby(); });
  }
  /// This client enters a room (created by it when `created`), with `others` already there.
  void EnterRoom(const std::string& name, bool created, std::vector<RoomMember> others = {},
                 services::net::Properties props = {}) {
    // The whole room is filled in before the first callback, because listeners read the player
    // list and properties from inside it.
    room = true;
    state = {};
    state.name = name;
    state.customProperties = props.empty() ? lastOptions.customProperties : props;
    // The local player is numbered after those already there: with one other it becomes actor 2.
    // The members passed in should therefore be numbered from 1 without gaps.
    localActor = static_cast<int>(others.size()) + 1;
    // The creator, or a player who is alone, becomes the master; otherwise the first of the others
    // is.
    state.masterActor = created || others.empty() ? localActor : others.front().actorNumber;
    state.players = others;
    state.players.push_back({localActor, nick, nick, false});
    // A creator hears of the creation first and then of the join, while a player joining an
    // existing room hears only the join.
    if (created) Each([](auto& l) { l.OnCreatedRoom(); });
    Each([](auto& l) { l.OnJoinedRoom(); });
  }
  void PlayerEnters(const std::string& id) {
    // Numbers for later arrivals start at 10, which keeps them apart from the local player's as
    // long as at most eight others were present on entry. The id also serves as the nickname.
    RoomMember m{nextActor++, id, id, false};
    state.players.push_back(m);
    Each([&](auto& l) { l.OnPlayerEnteredRoom(m); });
  }
  void PlayerLeaves(const std::string& id) {
    // The member is copied before it is erased, so the callback can still say who left while
    // CurrentRoom no longer lists them. The master is not reassigned: a test in which the master
    // leaves has to set state.masterActor itself.
    RoomMember gone;
    for (const auto& p : state.players)
      if (p.nickName == id) gone = p;
    std::erase_if(state.players, [&](const RoomMember& p) { return p.nickName == id; });
    Each([&](auto& l) { l.OnPlayerLeftRoom(gone); });
  }
  void Deliver(int code, const services::EventContent& content, int sender) {
    // Listeners get the event before the handlers do.
    Each([&](auto& l) { l.OnEvent(code, content, sender); });
    // The copy lets a handler unregister itself, or another one, while the event is being
    // delivered.
    auto copy = handlers;
    for (auto& [h, fn] : copy) fn(static_cast<uint8_t>(code), content, sender);
  }
  void Drop(const std::string& cause) {
    // The flags fall before the callback, so a listener already finds the client offline and may
    // start a new connection at once without having it wiped afterwards.
    connected = lobby = room = false;
    Each([&](auto& l) { l.OnDisconnected(cause); });
  }
  // Counts the events of one code among those raised since the fake was created or the test last
  // cleared the list.
  int CountRaised(int code) const {
    int n = 0;
    for (const auto& r : raised) n += r.code == code;
    return n;
  }

  std::vector<services::net::RealtimeListener*> listeners;
  std::map<int, EventHandler> handlers;
  int next = 1;
  services::net::RoomState state;
  std::string nick;
  int localActor = 1;
  int nextActor = 10;
  bool connected = false, lobby = false, room = false;
  double keepAlive = 0;
  int connectCalls = 0, joinLobbyCalls = 0, joinRandomCalls = 0, leaveCalls = 0;
  services::net::Properties lastExpected;
  int lastMaxPlayers = 0;
  services::net::RoomCreateOptions lastOptions;
  std::vector<std::string> createdNames, joinedNames, rejoinedNames;
  std::vector<Raised> raised;
};

/// A backend that keeps records in memory and answers at once (or fails when told to). Like the
/// server, it writes a new account's record with its starting coins and pays the link bonus once.
class FakeBackend : public services::net::AccountBackend, public services::WalletBackend {
 public:
  /// The server's initial record of an account that has none.
  void Grant(const std::string& id, bool social) {
    auto& r = records[id];
    if (r.count("TitleFirstLogin")) return;
    for (const char* k : {"TotalEarnings", "GamesPlayed", "TwoPlayerWins", "FourPlayerWins"}) r.emplace(k, "0");
    r.emplace("Chats", "");
    r.emplace("Emoji", "");
    r.emplace("AvatarIndex", social ? "fb" : "0");
    r.emplace("FortuneWheelLastFreeTime", "0");
    r["TitleFirstLogin"] = "1";
    r["Coins"] = social ? "5" : "2";
  }
  services::WalletBackend* Wallet() override { return this; }
  void SpinFortuneWheel(const std::string&, bool, Done, WalletFailure fail) override { fail("not in this fake"); }
  void BuyPack(const std::string&, const std::string&, int, Done, WalletFailure fail) override {
    fail("not in this fake");
  }
  void PurchaseStoreProduct(const std::string&, Done, WalletFailure fail) override { fail("not in this fake"); }
  void RedeemStoreReceipt(const std::string&, Done, WalletFailure fail) override { fail("not in this fake"); }
  void GetWebApiToken(const std::string& name, Done ok, WalletFailure fail) override {
    webTokenNames.push_back(name);
    if (down) return fail("service down");
    services::WalletOutcome out;
    out.token = "web-token";
    ok(out);
  }

  void LoginWithCustomID(const std::string& customId, bool, std::function<void(const services::net::SignInResult&)> ok,
                         services::net::BackendFail fail) override {
    customIds.push_back(customId);
    if (down) return fail({ludo::protocol::ErrorCode::ServiceUnavailable, "service down"});
    bool created = !accounts.count(customId);
    // The right side is evaluated before the key is inserted, so the first account is ID1. The
    // number comes from the count of keys, and a linked identity adds a key: after ID1 links one,
    // the next new account is ID3.
    if (created) accounts[customId] = "ID" + std::to_string(accounts.size() + 1);
    current = accounts[customId];
    // Runs at each sign-in and has an effect only while the record has not been granted, like a
    // server that sets up new accounts.
    Grant(current, false);
    ok({current, created});
  }
  void LoginWithEmailAddress(const std::string& email, const std::string& password,
                             std::function<void(const services::net::SignInResult&)> ok,
                             services::net::BackendFail fail) override {
    auto it = passwords.find(email);
    // An unknown address, a wrong password and a service that is down share the same answer,
    // InvalidCredentials.
    if (down || it == passwords.end() || it->second != password)
      return fail({ludo::protocol::ErrorCode::InvalidCredentials, "bad credentials"});
    current = accounts[email];
    Grant(current, false);
    ok({current, false});
  }
  void RegisterPlayFabUser(const std::string& email, const std::string& password,
                           std::function<void(const services::net::SignInResult&)> ok,
                           services::net::BackendFail fail) override {
    registerCalls++;
    // A taken address is refused before anything is stored, so the existing password and account
    // stay as they were.
    if (passwords.count(email)) return fail({ludo::protocol::ErrorCode::EmailTaken, "taken"});
    passwords[email] = password;
    accounts[email] = "ID" + std::to_string(accounts.size() + 1);
    current = accounts[email];
    Grant(current, false);
    ok({current, true});
  }
  /// A social token "secret-token-of-ID" names identity ID (as the in-memory social SDK hands out).
  void LoginWithFacebook(const std::string& accessToken, bool,
                         std::function<void(const services::net::SignInResult&)> ok,
                         services::net::BackendFail fail) override {
    socialTokens.push_back(accessToken);
    if (down) return fail({ludo::protocol::ErrorCode::ServiceUnavailable, "service down"});
    // The prefix keeps social identities apart from custom ids and e-mail addresses, which use the
    // same map.
    std::string key = "social:" + accessToken;
    bool created = !accounts.count(key);
    if (created) accounts[key] = "ID" + std::to_string(accounts.size() + 1);
    current = accounts[key];
    // If the identity was linked earlier, this leads to an account that already has its record,
    // and the higher social starting sum is not given.
    Grant(current, true);
    ok({current, created});
  }
  void LinkFacebookAccount(const std::string& accessToken, bool forceLink,
                           std::function<void(const services::UserData&)> ok,
                           services::net::BackendFail fail) override {
    socialTokens.push_back(accessToken);
    linkForced.push_back(forceLink);
    if (down) return fail({ludo::protocol::ErrorCode::ServiceUnavailable, "service down"});
    // The identity now points to the signed-in account, so a later social sign-in with this token
    // opens it. forceLink is only recorded and does not change the result.
    accounts["social:" + accessToken] = current;
    // The bonus depends on both the account and the identity. Neither a second identity on the
    // same account nor the same identity on another account earns it again.
    if (!linkBonusPaid.count(current) && !linkBonusPaid.count(accessToken)) {
      linkBonusPaid.insert(current);
      linkBonusPaid.insert(accessToken);
      // Adds 5 to the stored text, for example "2" becomes "7". std::stoi throws on an empty
      // string, so an account with a granted record must be signed in before linking.
      records[current]["Coins"] = std::to_string(std::stoi(records[current]["Coins"]) + 5);
    }
    // Answers with the current coins whether or not the bonus was paid, so the caller can show the
    // balance either way.
    ok({{"Coins", records[current]["Coins"]}});
  }
  void SendAccountRecoveryEmail(const std::string& email, std::function<void()> ok,
                                services::net::BackendFail fail) override {
    if (passwords.count(email))
      ok();
    else
      fail({ludo::protocol::ErrorCode::AccountNotFound, "no such account"});
  }
  void GetUserData(const std::string& id, std::function<void(const services::UserData&)> ok, Failure fail) override {
    getCalls.push_back(id);
    // An empty id means the signed-in account. Asking for an unknown id creates an empty record,
    // and AddFriend will from then on accept that id as an existing player.
    ok(records[id.empty() ? current : id]);
  }
  void UpdateUserData(const services::UserData& data, services::UserDataPermission, std::function<void()> ok,
                      Failure fail) override {
    // Like the server: a write naming a key the server keeps is refused whole.
    for (const auto& [k, v] : data)
      if (ludo::protocol::IsServerOwnedKey(k)) return fail("\"" + k + "\" is kept by the server");
    // Only accepted writes are logged, and they are logged when requested, even if deferWrites
    // delays their effect.
    writes.push_back(data);
    // The account is captured now, so a write that is released after a sign-out or a change of
    // account still lands in the record of the player who made it.
    auto apply = [this, data, ok, who = current] {
      // Keys are merged into the record; those not named in the write stay.
      for (const auto& [k, v] : data) records[who][k] = v;
      ok();
    };
    if (deferWrites)
      heldWrites.push_back(apply);
    else
      apply();
  }
  /// Answers the writes held back so far (in order).
  void ReleaseWrites() {
    // The list is moved out before it runs, because an answer may cause another write. With
    // deferWrites still set, that write goes into the emptied list and waits for the next release
    // instead of changing the vector being walked.
    auto held = std::move(heldWrites);
    heldWrites.clear();
    for (auto& w : held) w();
  }
  void UpdateUserTitleDisplayName(const std::string&, std::function<void()> ok, services::net::BackendFail) override {
    ok();
  }
  void GetPhotonAuthenticationToken(const std::string&, std::function<void(const std::string&)> ok,
                                    services::net::BackendFail) override {
    // The token contains the account id, so a test can tell for which account the realtime
    // connection was asked.
    ok("token-" + current);
  }
  void GetFriendsList(bool, std::function<void(const std::vector<services::FriendEntry>&)> ok,
                      FriendsFailure fail) override {
    if (down) return fail("ServiceUnavailable", "service down");
    std::vector<services::FriendEntry> list;
    // The id doubles as the display name, and the order is the one in which friends were added.
    for (const auto& id : friends[current]) list.push_back({id, id, ""});
    ok(list);
  }
  void AddFriend(const std::string& id, std::function<void()> ok, FriendsFailure fail) override {
    addFriendCalls.push_back(id);
    // A player exists if it has a record, so a test can add a possible friend by writing to
    // records.
    if (down || !records.count(id)) return fail("AccountNotFound", "no such player");
    friends[current].push_back(id);
    ok();
  }
  void RemoveFriend(const std::string& id, std::function<void()> ok, FriendsFailure fail) override {
    auto& mine = friends[current];
    if (std::find(mine.begin(), mine.end(), id) == mine.end()) return fail("FriendNotFound", "not a friend");
    // Removes each copy of the id, which matters because AddFriend does not look for duplicates.
    std::erase(mine, id);
    ok();
  }
  // Forgets only who is signed in. Accounts and records stay, so signing in again with the same id
  // finds the same player.
  void ForgetSession() override { current.clear(); }
  void Service() override {}

  std::map<std::string, std::vector<std::string>> friends;  // account id -> friend ids, in order
  std::vector<std::string> addFriendCalls;
  // While set, sign-ins, linking, the web token, the friends list and adding a friend fail.
  bool down = false;
  bool deferWrites = false;
  std::vector<std::function<void()>> heldWrites;
  std::string current;
  std::map<std::string, std::string> accounts;   // custom id or e-mail -> account id
  std::map<std::string, std::string> passwords;  // e-mail -> password
  std::map<std::string, services::UserData> records;
  std::vector<std::string> customIds, getCalls;
  std::vector<services::UserData> writes;
  int registerCalls = 0;
  std::vector<std::string> socialTokens;
  std::vector<bool> linkForced;
  // Holds account ids and social tokens side by side, and a first link adds one of each.
  std::set<std::string> linkBonusPaid;  // accounts and identities
  std::vector<std::string> webTokenNames;
};

}  // namespace fakes
