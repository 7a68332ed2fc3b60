// How late a move arrives when the device sends it shortly after its roll, over the client's real
// socket transport (services::net::MakeSocketNetIo). The server end is a small WebSocket server
// that times each frame's arrival; the client end sends "roll K", then GAP ms later "move K", and
// rests a second before the next pair so nothing is in flight when the next roll goes. The figure
// is the move's arrival after the roll's, less GAP: what the link and the sockets add.
//
//   ludo_move_after_roll_bench serve PORT
//   ludo_move_after_roll_bench send HOST:PORT PAIRS GAP_MS
// The server prints one JSON line with the median and the quartiles when the client says "done".
#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "services/net/NetIo.h"
#include "services/net/ServerAddress.h"

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;
using Clock = std::chrono::steady_clock;

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

int Serve(int port) {
  boost::asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(tcp::v4(), static_cast<unsigned short>(port)));
  std::cerr << "serving on " << port << std::endl;
  tcp::socket socket(io);
  acceptor.accept(socket);
  socket.set_option(tcp::no_delay(true));  // as the game's server does
  websocket::stream<tcp::socket> ws(std::move(socket));
  ws.accept();
  std::map<std::string, Clock::time_point> rolls;
  std::vector<double> lateMs;
  int gapMs = 0;
  for (;;) {
    beast::flat_buffer buffer;
    ws.read(buffer);
    auto at = Clock::now();
    std::string text = beast::buffers_to_string(buffer.data());
    if (text.rfind("roll ", 0) == 0) {
      rolls[text.substr(5)] = at;
    } else if (text.rfind("move ", 0) == 0) {
      auto it = rolls.find(text.substr(5));
      if (it != rolls.end())
        lateMs.push_back(std::chrono::duration<double, std::milli>(at - it->second).count() - gapMs);
    } else if (text.rfind("gap ", 0) == 0) {
      gapMs = std::stoi(text.substr(4));
    } else if (text == "done") {
      break;
    }
  }
  std::printf("{\"pairs\":%zu,\"gap_ms\":%d,\"late_ms_median\":%.1f,\"late_ms_q1\":%.1f,\"late_ms_q3\":%.1f}\n",
              lateMs.size(), gapMs, Quantile(lateMs, 0.5), Quantile(lateMs, 0.25), Quantile(lateMs, 0.75));
  beast::error_code ignored;
  ws.close(websocket::close_code::normal, ignored);
  return 0;
}

/// Services the transport until `until`, or until `done` holds.
void Pump(services::net::NetIo& io, Clock::time_point until, const std::function<bool()>& done = {}) {
  while (Clock::now() < until && !(done && done())) {
    io.Service();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int Send(const std::string& address, int pairs, int gapMs) {
  auto server = services::net::ServerAddress::Parse(address);
  if (!server) {
    std::cerr << "the server is HOST:PORT, not " << address << "\n";
    return 2;
  }
  auto io = services::net::MakeSocketNetIo();
  bool open = false;
  std::string closed;
  services::net::WsHandlers handlers;
  handlers.onOpen = [&] { open = true; };
  handlers.onClosed = [&](std::string why) { closed = why.empty() ? "closed" : why; };
  auto channel = io->OpenWebSocket(*server, "/bench", handlers);
  Pump(*io, Clock::now() + std::chrono::seconds(10), [&] { return open || !closed.empty(); });
  if (!open) {
    std::cerr << "no connection to " << address << ": " << closed << "\n";
    return 1;
  }
  channel->Send("gap " + std::to_string(gapMs));
  Pump(*io, Clock::now() + std::chrono::seconds(1));
  for (int k = 0; k < pairs && closed.empty(); ++k) {
    channel->Send("roll " + std::to_string(k));
    Pump(*io, Clock::now() + std::chrono::milliseconds(gapMs));
    channel->Send("move " + std::to_string(k));
    Pump(*io, Clock::now() + std::chrono::seconds(1));
  }
  channel->Send("done");
  Pump(*io, Clock::now() + std::chrono::seconds(5), [&] { return !closed.empty(); });
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "serve") return Serve(std::stoi(args[1]));
  if (args.size() == 4 && args[0] == "send") return Send(args[1], std::stoi(args[2]), std::stoi(args[3]));
  std::cerr << "usage: ludo_move_after_roll_bench serve PORT | send HOST:PORT PAIRS GAP_MS\n";
  return 2;
}
