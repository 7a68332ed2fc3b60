// The chat client's connection state: which closes are tried again after a pause, which end the
// connection, and that a retry called off by the player never opens.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ScriptedNetIo.h"
#include "protocol/ChatMessages.h"
#include "services/net/ChatClient.h"

namespace services::net {
namespace {

namespace chat = ludo::protocol::chat;
using scripted::ScriptedNetIo;

struct Chat {
  Chat() {
    auto owned = std::make_unique<ScriptedNetIo>();
    io = owned.get();
    client = std::make_unique<ChatClient>(ServerAddress{"10.0.0.1", 7350}, std::move(owned));
    client->Connect("AAAA", "chat-token", "1.0");
    io->channels[0]->handlers.onOpen();
  }
  void Accept() {
    io->channels.back()->handlers.onText(chat::Encode(chat::ServerMessage{chat::Connected{"AAAA", 20000}}));
  }
  ScriptedNetIo* io = nullptr;
  std::unique_ptr<ChatClient> client;
};

TEST(ChatState, ALostLinkIsTriedAgainAfterAPauseAndAClosedOneIsNot) {
  struct Case {
    const char* what;
    bool acceptedFirst;
    std::function<void(Chat&)> close;
    ChatLinkState then;
  };
  auto closeWith = [](std::string cause) {
    return [cause](Chat& c) { c.io->channels.back()->handlers.onClosed(cause); };
  };
  const Case cases[] = {
      {"a silent link", true, closeWith(NetIo::kSilentLinkReason), ChatLinkState::Retrying},
      {"a link reset under the connection", true, closeWith("connection lost: reset by the network"),
       ChatLinkState::Retrying},
      {"a first connection that found no way through", false, closeWith("cannot reach the server: timed out"),
       ChatLinkState::Retrying},
      {"the server closed it", true, closeWith("closed by the server"), ChatLinkState::Closed},
      {"the service said why", true,
       [](Chat& c) { c.io->channels.back()->handlers.onText(R"({"op":"disconnected","cause":"ServerShutdown"})"); },
       ChatLinkState::Closed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Chat chat;
    EXPECT_EQ(chat.client->State(), ChatLinkState::Connecting);
    if (c.acceptedFirst) chat.Accept();
    EXPECT_EQ(chat.client->IsConnected(), c.acceptedFirst);
    c.close(chat);
    EXPECT_EQ(chat.client->State(), c.then);
    EXPECT_FALSE(chat.client->IsConnected());
    chat.io->Advance(60000);
    EXPECT_EQ(chat.io->channels.size(), c.then == ChatLinkState::Retrying ? 2u : 1u);
  }
}

TEST(ChatState, ARetryCalledOffByThePlayerNeverOpens) {
  Chat chat;
  chat.Accept();
  chat.io->channels[0]->handlers.onClosed(NetIo::kSilentLinkReason);
  ASSERT_EQ(chat.client->State(), ChatLinkState::Retrying);
  chat.client->Disconnect();
  EXPECT_EQ(chat.client->State(), ChatLinkState::Closed);
  chat.io->Advance(60000);
  EXPECT_EQ(chat.io->channels.size(), 1u);
}

}  // namespace
}  // namespace services::net
