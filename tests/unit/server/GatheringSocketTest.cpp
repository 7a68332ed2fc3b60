// The gathered writes under a server WebSocket: what a turn appends goes out in one socket write
// and in order, what comes during a write goes in the next, and a close during a write ends it
// once. Real loopback sockets on one loop that the test polls; nothing waits for time.
#include <gtest/gtest.h>

#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <memory>
#include <string>
#include <vector>

#include "server/net/GatheringSocket.h"

namespace ludo::server {
namespace {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

struct GatheringSocketTest : ::testing::Test {
  GatheringSocketTest() {
    tcp::acceptor acceptor(loop, {asio::ip::make_address("127.0.0.1"), 0});
    peer.connect(acceptor.local_endpoint());
    server = std::make_unique<GatheringSocket>(acceptor.accept());
    // As the server's sockets: small writes are not held back for the peer's acknowledgement.
    server->next_layer().set_option(tcp::no_delay(true));
    peer.set_option(tcp::no_delay(true));
    server->SetOwner(owner, [this](const boost::system::error_code&) { ++failures; });
  }

  /// Runs the loop until `done` (each turn runs what is ready; the sockets are local).
  template <class Done>
  void RunUntil(Done done) {
    for (int turn = 0; turn < 100000 && !done(); ++turn) {
      loop.restart();
      loop.poll();
    }
    ASSERT_TRUE(done());
  }

  std::string Read(std::size_t bytes) {
    std::string got(bytes, '\0');
    asio::read(peer, asio::buffer(got));
    return got;
  }

  void Append(const std::string& text) { server->write_some(asio::buffer(text)); }

  asio::io_context loop;
  tcp::socket peer{loop};
  std::unique_ptr<GatheringSocket> server;
  std::shared_ptr<int> owner = std::make_shared<int>(0);
  int failures = 0;
};

TEST_F(GatheringSocketTest, ATurnsWritesGoOutInOneSocketWriteInOrder) {
  for (const char* text : {"one,", "two,", "three"}) Append(text);
  EXPECT_EQ(server->BacklogWrites(), 3u);
  server->Send();
  RunUntil([&] { return server->BacklogBytes() == 0; });
  EXPECT_EQ(server->SocketWrites(), 1u);
  EXPECT_EQ(Read(13), "one,two,three");
}

TEST_F(GatheringSocketTest, WhatComesDuringAWriteGoesInTheNextAfterIt) {
  Append("first|");
  server->Send();
  Append("second|");  // the first write is on its way
  Append("third");
  server->Send();  // waits for the first
  EXPECT_EQ(server->SocketWrites(), 1u);
  RunUntil([&] { return server->BacklogBytes() == 0; });
  EXPECT_EQ(server->SocketWrites(), 2u);
  EXPECT_EQ(Read(18), "first|second|third");
}

TEST_F(GatheringSocketTest, AClosedSocketFailsTheWriteOnItsWayOnceAndTakesNoMore) {
  // More than the kernel takes while the peer reads nothing: the write stays on its way.
  Append(std::string(64 << 20, 'x'));
  server->Send();
  loop.poll();
  ASSERT_GT(server->BacklogBytes(), 0u);
  server->next_layer().close();
  RunUntil([&] { return failures > 0; });
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(server->BacklogBytes(), 0u);
  boost::system::error_code ec;
  EXPECT_EQ(server->write_some(asio::buffer(std::string("late")), ec), 0u);
  EXPECT_TRUE(ec);
  server->Send();
  loop.restart();
  loop.poll();
  EXPECT_EQ(failures, 1);
}

TEST_F(GatheringSocketTest, AWebSocketOverItKeepsItsFramesAndAnswersPings) {
  websocket::stream<GatheringSocket> ws(std::move(*server));
  ws.next_layer().SetOwner(owner, [](const boost::system::error_code&) {});
  ws.auto_fragment(false);
  websocket::stream<tcp::socket> client(std::move(peer));
  bool accepted = false, handshook = false;
  ws.async_accept([&](boost::system::error_code ec) { accepted = !ec; });
  client.async_handshake("127.0.0.1", "/", [&](boost::system::error_code ec) { handshook = !ec; });
  RunUntil([&] { return accepted && handshook; });

  // The client's ping is answered by the stream itself while the session writes its frames.
  boost::beast::flat_buffer serverIn;
  ws.async_read(serverIn, [](boost::system::error_code, std::size_t) {});
  bool pinged = false;
  const std::size_t handshake = ws.next_layer().SocketWrites();
  client.async_ping({}, [&](boost::system::error_code ec) { pinged = !ec; });
  RunUntil([&] { return pinged && ws.next_layer().SocketWrites() > handshake && ws.next_layer().BacklogBytes() == 0; });
  const std::size_t before = ws.next_layer().SocketWrites();
  for (const char* text : {"{\"a\":1}", "{\"b\":2}", "{\"c\":3}"}) ws.write(asio::buffer(std::string(text)));
  ws.next_layer().Send();
  RunUntil([&] { return ws.next_layer().BacklogBytes() == 0; });
  std::vector<std::string> got;
  bool ponged = false;
  client.control_callback([&](websocket::frame_type kind, boost::beast::string_view) {
    ponged = ponged || kind == websocket::frame_type::pong;
  });
  for (int i = 0; i < 3; ++i) {
    boost::beast::flat_buffer in;
    bool read = false;
    client.async_read(in, [&](boost::system::error_code ec, std::size_t) {
      read = true;
      EXPECT_FALSE(ec) << ec.message();
    });
    RunUntil([&] { return read; });
    got.push_back(boost::beast::buffers_to_string(in.data()));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"{\"a\":1}", "{\"b\":2}", "{\"c\":3}"}));
  EXPECT_TRUE(ponged);
  EXPECT_EQ(ws.next_layer().SocketWrites(), before + 1) << "three frames, one socket write";
}

}  // namespace
}  // namespace ludo::server
