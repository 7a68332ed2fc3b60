// A forgotten password, end to end: the client asks through its reset dialog, the server writes
// the mail to its outbox, the link's page sets a new password, and the client signs in with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "Processes.h"
#include "server/testclient/TestClient.h"

namespace {

using e2e::Client;
using e2e::Str;

TEST(OnlinePasswordReset, TheMailedLinkSetsANewPasswordThatTheClientSignsInWith) {
  std::string dir = e2e::TestDir("PasswordReset");
  e2e::Server server(dir);
  std::string id;
  {
    Client a(dir, "a", server.address(), "register:fay@example.com:oldpass1:Fay;quit");
    auto signedIn = a.WaitFor("signed_in", 30);
    ASSERT_TRUE(signedIn) << a.Dump();
    id = Str(*signedIn, "id");
  }
  // The server answers an unknown address as a known one (the answer tells nobody which addresses
  // have accounts), and writes no mail for it.
  Client unknown(dir, "b", server.address(), "reset:nobody@example.com;quit");
  auto answered = unknown.WaitFor("reset", 30);
  ASSERT_TRUE(answered) << unknown.Dump();
  EXPECT_EQ(Str(*answered, "info"), "Email sent to your address. Check your inbox");

  Client asks(dir, "c", server.address(), "reset:fay@example.com;quit");
  auto sent = asks.WaitFor("reset", 30);
  ASSERT_TRUE(sent) << asks.Dump();
  EXPECT_EQ(Str(*sent, "info"), "Email sent to your address. Check your inbox");
  std::vector<std::filesystem::path> mails;
  for (const auto& entry : std::filesystem::directory_iterator(dir + "/data/outbox")) mails.push_back(entry.path());
  ASSERT_EQ(mails.size(), 1u);
  std::ifstream in(mails[0]);
  std::stringstream mail;
  mail << in.rdbuf();
  std::smatch link;
  std::string text = mail.str();
  ASSERT_TRUE(std::regex_search(text, link, std::regex("/recover\\?token=([0-9a-f]{64})"))) << text;
  auto set = ludo::testclient::HttpCall("127.0.0.1", server.port(), "POST", "/recover",
                                        "token=" + link[1].str() + "&password=newpass1",
                                        {{"Content-Type", "application/x-www-form-urlencoded"}});
  ASSERT_EQ(set.status, 200) << set.body;

  Client old(dir, "d", server.address(), "email:fay@example.com:oldpass1;quit");
  auto refusedLogin = old.WaitFor("error", 30);
  ASSERT_TRUE(refusedLogin) << old.Dump();
  EXPECT_EQ(Str(*refusedLogin, "what"), "sign-in refused: Wrong e-mail or password. Check both and try again.");
  EXPECT_NE(old.process().Wait(std::chrono::seconds(30)), 0);
  Client fresh(dir, "e", server.address(), "email:fay@example.com:newpass1;quit");
  auto signedIn = fresh.WaitFor("signed_in", 30);
  ASSERT_TRUE(signedIn) << fresh.Dump();
  EXPECT_EQ(Str(*signedIn, "id"), id);
}

}  // namespace
