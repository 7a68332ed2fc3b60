// What is sent to one connection arrives in the order Send was called, wherever the calls come
// from: the connection's own network thread (a relayed event, inside the handler of the message
// that caused it) or another thread (the referee's timer that plays the next bot right after).
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/net/NetServer.h"
#include "server/testclient/TestClient.h"

namespace {

using ludo::server::Connection;
using ludo::server::ConnectionHandler;

/// On each text "go N", sends "N.own" from the network thread, then has another thread send
/// "N.other" while the handler still runs.
class InterleavingService : public ludo::server::WsService {
 public:
  std::unique_ptr<ConnectionHandler> OnOpen(std::shared_ptr<Connection> connection) override {
    struct Handler : ConnectionHandler {
      explicit Handler(std::shared_ptr<Connection> c) : connection(std::move(c)) {}
      void OnMessage(std::string_view text) override {
        const std::string n(text.substr(3));
        connection->Send(n + ".own");
        std::thread other([this, n] { connection->Send(n + ".other"); });
        other.join();  // the other thread's Send is done before this handler returns
      }
      void OnClosed() override {}
      std::shared_ptr<Connection> connection;
    };
    return std::make_unique<Handler>(std::move(connection));
  }
};

TEST(ConnectionOrder, SendsFromTheNetworkThreadAndFromAnotherThreadArriveInTheOrderOfTheCalls) {
  ludo::server::HttpRouter router;
  InterleavingService service;
  ludo::server::NetServer server(ludo::server::NetOptions{}, router);
  server.AddWsService("/order", &service);
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;

  ludo::testclient::TestIo io;
  ludo::testclient::WsClient client(io);
  ASSERT_TRUE(client.Connect("127.0.0.1", server.port(), "/order", &error)) << error;
  std::vector<std::string> got;
  for (int n = 0; n < 5; ++n) {
    client.Send("go " + std::to_string(n));
    for (int i = 0; i < 2; ++i) {
      auto text = client.Receive(5000);
      ASSERT_TRUE(text) << "no answer to go " << n;
      got.push_back(*text);
    }
  }
  std::vector<std::string> expected;
  for (int n = 0; n < 5; ++n) {
    expected.push_back(std::to_string(n) + ".own");
    expected.push_back(std::to_string(n) + ".other");
  }
  EXPECT_EQ(got, expected);
  server.Stop();
}

}  // namespace
