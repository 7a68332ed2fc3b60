// The account backend: sign-in kinds, registration, user data permissions, friends, recovery.
#include <fstream>
#include <regex>
#include <sstream>

#include "server/admin/AdminCommands.h"
#include "tests/integration/support/ServerFixture.h"

namespace ludo::testing {
namespace {

using protocol::ErrorCode;

// CallOk is for steps that must succeed and yields the answer's fields; Call keeps the whole HTTP
// result, so a refusal can be checked by its error code.
class BackendTest : public ServerFixture {
 protected:
  // An empty `of` leaves PlayFabId out of the request, which makes the server answer with the
  // reader's own data.
  json::object UserData(const Player& reader, const std::string& of) {
    json::object body;
    if (!of.empty()) body["PlayFabId"] = of;
    return CallOk("GetUserData", body, reader.ticket).at("Data").as_object();
  }
};

// The same body is sent twice, so NewlyCreated is the only thing expected to change between the
// answers; the account id must stay the same.
TEST_F(BackendTest, GuestSignInCreatesOnceAndFindsTheSameAccountAgain) {
  json::object body{{"CustomId", "0b6f7c2e-8d1a-4a51-9c55-31a1f5b8e001"}, {"CreateAccount", true}};
  json::object first = CallOk("LoginWithCustomID", body);
  json::object second = CallOk("LoginWithCustomID", body);
  EXPECT_TRUE(first.at("NewlyCreated").as_bool());
  EXPECT_FALSE(second.at("NewlyCreated").as_bool());
  EXPECT_EQ(first.at("PlayFabId"), second.at("PlayFabId"));
  EXPECT_EQ(first.at("PlayFabId").as_string().size(), 16u);
  // Without CreateAccount an unknown id must be refused, not quietly turned into a new account.
  HttpResult unknown = Call("LoginWithCustomID", {{"CustomId", "never-seen-before-id"}, {"CreateAccount", false}});
  EXPECT_EQ(BackendErrorOf(unknown), ErrorCode::AccountNotFound);
  // The guest id is a secret: the database holds only its hash.
  std::ifstream db(dir_.path() / "ludo.db", std::ios::binary);
  std::stringstream all;
  all << db.rdbuf();
  // SQLite's write-ahead log can hold fresh writes that have not reached the main file yet, so
  // searching ludo.db alone could miss a stored id.
  std::ifstream wal(dir_.path() / "ludo.db-wal", std::ios::binary);
  all << wal.rdbuf();
  // Only the first part of the id is searched for, so an id stored cut short would be found as
  // well.
  EXPECT_EQ(all.str().find("0b6f7c2e-8d1a-4a51"), std::string::npos);
}

// Registers one account, signs in to it, then runs a table of refusals against it. The first two
// steps must pass, since the cases for a taken address and a wrong password need that account.
TEST_F(BackendTest, EmailRegistrationSignInAndItsRefusals) {
  json::object reg =
      CallOk("RegisterPlayFabUser",
             {{"Email", "ann@example.test"}, {"Password", "secret6"}, {"RequireBothUsernameAndEmail", false}});
  ASSERT_TRUE(reg.contains("PlayFabId"));
  json::object login = CallOk("LoginWithEmailAddress", {{"Email", "ann@example.test"}, {"Password", "secret6"}});
  EXPECT_EQ(login.at("PlayFabId"), reg.at("PlayFabId"));
  EXPECT_FALSE(login.at("NewlyCreated").as_bool());
  struct Case {
    const char* op;
    json::object body;
    ErrorCode expected;
  };
  // Each case breaks one rule and keeps the rest valid: "12345" is one character shorter than the
  // "123456" sent with the bad address. A wrong password and an unknown address share one code, so
  // the answer does not reveal which addresses have accounts. A number as the address counts as
  // malformed, not as wrong credentials.
  const std::vector<Case> cases = {
      {"RegisterPlayFabUser", {{"Email", "ann@example.test"}, {"Password", "another1"}}, ErrorCode::EmailTaken},
      {"RegisterPlayFabUser", {{"Email", "bob@example.test"}, {"Password", "12345"}}, ErrorCode::InvalidPassword},
      {"RegisterPlayFabUser", {{"Email", "no-at-sign"}, {"Password", "123456"}}, ErrorCode::InvalidEmail},
      {"LoginWithEmailAddress",
       {{"Email", "ann@example.test"}, {"Password", "wrong!!"}},
       ErrorCode::InvalidCredentials},
      {"LoginWithEmailAddress",
       {{"Email", "nobody@example.test"}, {"Password", "secret6"}},
       ErrorCode::InvalidCredentials},
      {"LoginWithEmailAddress", {{"Email", 5}, {"Password", "secret6"}}, ErrorCode::MalformedMessage},
  };
  for (const Case& c : cases) {
    // Names the failing body in the output, as all cases share one EXPECT line.
    SCOPED_TRACE(json::serialize(c.body));
    EXPECT_EQ(BackendErrorOf(Call(c.op, c.body)), c.expected);
  }
}

// Guest a writes a public and a private entry, b reads them, and then a row of bad writes tries to
// raise a's coins. The coins are read again at the end to show that none of them got through.
TEST_F(BackendTest, PlayersWriteOnlyTheirOwnDataAndReadOnlyOthersPublicEntries) {
  Player a = NewGuest(), b = NewGuest();
  CallOk("UpdateUserData", {{"Data", {{"PlayerName", "Guest123456"}, {"AvatarIndex", "3"}}}, {"Permission", "Public"}},
         a.ticket);
  // A second call because Permission covers all the entries of one request. AvatarIndex is still
  // there below, so an update adds to the stored data and does not replace it.
  CallOk("UpdateUserData", {{"Data", {{"Secret", "mine"}}}, {"Permission", "Private"}}, a.ticket);
  json::object own = UserData(a, "");
  EXPECT_EQ(own.at("Coins").at("Value").as_string(), "2") << "a new guest's coins, granted by the server";
  EXPECT_EQ(own.at("AvatarIndex").at("Value").as_string(), "3");
  EXPECT_EQ(own.at("Secret").at("Permission").as_string(), "Private");
  EXPECT_FALSE(own.at("Coins").at("LastUpdated").as_string().empty());
  // Another player's private entries are left out of the answer; the read itself is not refused.
  json::object seen = UserData(b, a.id);
  EXPECT_EQ(seen.at("PlayerName").at("Value").as_string(), "Guest123456");
  EXPECT_FALSE(seen.contains("Secret"));

  // Refused writes change nothing.
  HttpResult other = Call("UpdateUserData", {{"PlayFabId", a.id}, {"Data", {{"Coins", "999999"}}}}, b.ticket);
  EXPECT_EQ(BackendErrorOf(other), ErrorCode::NotOwner);
  HttpResult noTicket = Call("UpdateUserData", {{"Data", {{"Coins", "999999"}}}});
  EXPECT_EQ(BackendErrorOf(noTicket), ErrorCode::NotAuthenticated);
  EXPECT_EQ(noTicket.status, 401);
  std::string forged = a.ticket;
  // Swaps one character for 'x', or for 'y' where it already is 'x', so the forged ticket always
  // differs from the real one and keeps its length.
  forged[forged.size() / 3] = forged[forged.size() / 3] == 'x' ? 'y' : 'x';
  EXPECT_EQ(BackendErrorOf(Call("UpdateUserData", {{"Data", {{"Coins", "999999"}}}}, forged)), ErrorCode::InvalidToken);
  // The player's `token` is genuine but of the wrong kind: it must not pass where a `ticket` is
  // asked for.
  EXPECT_EQ(BackendErrorOf(Call("UpdateUserData", {{"Data", {{"Coins", "999999"}}}}, a.token)),
            ErrorCode::InvalidToken);
  // Sent as raw text, because Call takes a JSON object and could not produce a body that breaks
  // off halfway.
  HttpResult bad = HttpCall("127.0.0.1", port(), "POST", "/Client/UpdateUserData",
                            "{\"Data\":{\"Coins\":", {{"X-Authorization", a.ticket}});
  EXPECT_EQ(BackendErrorOf(bad), ErrorCode::MalformedMessage);
  // Valid JSON with a valid ticket, so only its size of just over 40000 bytes can be the reason
  // for the 413.
  HttpResult big =
      HttpCall("127.0.0.1", port(), "POST", "/Client/UpdateUserData",
               "{\"Data\":{\"Coins\":\"" + std::string(40000, '9') + "\"}}", {{"X-Authorization", a.ticket}});
  EXPECT_EQ(big.status, 413);
  EXPECT_EQ(UserData(a, "").at("Coins").at("Value").as_string(), "2");
  EXPECT_EQ(BackendErrorOf(Call("GetUserData", {{"PlayFabId", "0000000000000000"}}, a.ticket)),
            ErrorCode::AccountNotFound);
}

// a adds b, while c has no part in it and shows that the list belongs to one account. b's own list
// must stay empty too.
TEST_F(BackendTest, FriendsArePerAccountWithTheirDisplayNames) {
  Player a = NewGuest(), b = NewGuest(), c = NewGuest();
  // The list returns the friend's display name, so b needs one before a reads it; b's own id
  // serves as a value that is easy to compare.
  CallOk("UpdateUserTitleDisplayName", {{"DisplayName", b.id}}, b.ticket);
  CallOk("AddFriend", {{"FriendPlayFabId", b.id}}, a.ticket);
  EXPECT_EQ(BackendErrorOf(Call("AddFriend", {{"FriendPlayFabId", "FFFFFFFFFFFFFFFF"}}, a.ticket)),
            ErrorCode::FriendNotFound);
  json::array friends = CallOk("GetFriendsList", {{"IncludeFacebookFriends", true}}, a.ticket).at("Friends").as_array();
  ASSERT_EQ(friends.size(), 1u);
  EXPECT_EQ(friends[0].at("FriendPlayFabId").as_string(), b.id);
  EXPECT_EQ(friends[0].at("TitleDisplayName").as_string(), b.id);
  EXPECT_TRUE(CallOk("GetFriendsList", {}, c.ticket).at("Friends").as_array().empty());
  EXPECT_TRUE(CallOk("GetFriendsList", {}, b.ticket).at("Friends").as_array().empty()) << "friendship is one-way";
  CallOk("RemoveFriend", {{"FriendPlayFabId", b.id}}, a.ticket);
  // Removing the same friend again is an error, which also proves that the first removal took
  // effect.
  EXPECT_EQ(BackendErrorOf(Call("RemoveFriend", {{"FriendPlayFabId", b.id}}, a.ticket)), ErrorCode::FriendNotFound);
}

// Follows the whole recovery: request, mail file in the outbox, link, form, new password. The
// token is read from the mail, the way a player would get it.
TEST_F(BackendTest, RecoveryMailLinkSetsANewPasswordOnce) {
  CallOk("RegisterPlayFabUser", {{"Email", "cat@example.test"}, {"Password", "oldpass"}});
  // An address without an account gets the same answer, and no mail.
  CallOk("SendAccountRecoveryEmail", {{"Email", "dog@example.test"}});
  CallOk("SendAccountRecoveryEmail", {{"Email", "cat@example.test"}});
  std::vector<std::filesystem::path> mails;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path() / "outbox")) mails.push_back(e.path());
  // Two requests were made but only one mail may exist. The check also guards the use of mails[0]
  // below.
  ASSERT_EQ(mails.size(), 1u);
  // The mail holds a working recovery link, so other users of the machine must not be able to read
  // the file.
  EXPECT_EQ(std::filesystem::status(mails[0]).permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::none);
  std::ifstream in(mails[0]);
  std::stringstream text;
  text << in.rdbuf();
  std::smatch m;
  // The match results point into the searched string, so it needs a name and must outlive `m`.
  std::string mail = text.str();
  ASSERT_TRUE(std::regex_search(mail, m, std::regex("/recover\\?token=([0-9a-f]{64})")));
  std::string token = m[1];
  EXPECT_NE(mail.find("To: cat@example.test"), std::string::npos);

  // Opening the page must not use the token up: the form posted below still needs it.
  HttpResult page = HttpCall("127.0.0.1", port(), "GET", "/recover?token=" + token);
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("name=password"), std::string::npos);
  std::string form = "token=" + token + "&password=newpass1";
  HttpResult set =
      HttpCall("127.0.0.1", port(), "POST", "/recover", form, {{"Content-Type", "application/x-www-form-urlencoded"}});
  EXPECT_EQ(set.status, 200) << set.body;
  EXPECT_EQ(HttpCall("127.0.0.1", port(), "POST", "/recover", form).status, 400) << "a link works once";
  CallOk("LoginWithEmailAddress", {{"Email", "cat@example.test"}, {"Password", "newpass1"}});
  // The new password replaces the old one and does not become a second way in.
  EXPECT_EQ(BackendErrorOf(Call("LoginWithEmailAddress", {{"Email", "cat@example.test"}, {"Password", "oldpass"}})),
            ErrorCode::InvalidCredentials);
}

// Two players with different names, so the search has one to find and one to leave out.
TEST_F(BackendTest, OperatorFindsPlayersByName) {
  Player a = NewGuest(), b = NewGuest();
  CallOk("UpdateUserData", {{"Data", {{"PlayerName", "Zed Finder"}}}, {"Permission", "Public"}}, a.ticket);
  CallOk("UpdateUserData", {{"Data", {{"PlayerName", "Someone"}}}, {"Permission", "Public"}}, b.ticket);
  ::testing::internal::CaptureStdout();
  // Searching "zed" must find "Zed Finder": part of the name is enough and case does not matter.
  // The command runs inside the test process and prints its result, hence the captured output.
  int rc = ludo::server::RunAdminCommand({"users", "find", "zed", "--db", options_.db});
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, 0);
  EXPECT_NE(out.find(a.id), std::string::npos) << out;
  EXPECT_NE(out.find("Zed Finder"), std::string::npos);
  EXPECT_EQ(out.find(b.id), std::string::npos);
}

// An unknown operation gets a backend error code, while an unknown path gets a plain 404.
TEST_F(BackendTest, HealthAndUnknownOperations) {
  EXPECT_EQ(HttpCall("127.0.0.1", port(), "GET", "/healthz").status, 200);
  EXPECT_EQ(BackendErrorOf(Call("DeleteEverything", {})), ErrorCode::UnknownOperation);
  EXPECT_EQ(HttpCall("127.0.0.1", port(), "GET", "/nowhere").status, 404);
}

}  // namespace
}  // namespace ludo::testing
