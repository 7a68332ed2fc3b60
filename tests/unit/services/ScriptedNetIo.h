#pragma once
// A transport for the network clients' unit tests: WebSocket channels that record what the client
// sends and its handshake headers (the test opens them and speaks for the service), and a clock
// the test moves by hand, running the timers that come due.
#include <algorithm>
#include <boost/json.hpp>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "services/net/NetIo.h"

namespace services::net::scripted {

class ScriptedNetIo final : public NetIo {
 public:
  struct Channel final : WsChannel {
    ServerAddress address;
    std::string path;
    WsHandlers handlers;
    std::map<std::string, std::string> headers;
    std::vector<std::string> sent;
    bool closed = false;
    void Send(std::string text) override { sent.push_back(std::move(text)); }
    void Close() override { closed = true; }
    void KeepAlive(std::function<std::string()>, int) override {}
    /// The `back`-th last frame sent, parsed.
    boost::json::object Last(std::size_t back = 0) const {
      return boost::json::parse(sent.at(sent.size() - 1 - back)).as_object();
    }
  };

  void Http(const std::string&, const ServerAddress&, const std::string&, const std::map<std::string, std::string>&,
            std::string, std::function<void(HttpResponse)>) override {}
  std::shared_ptr<WsChannel> OpenWebSocket(const ServerAddress& address, const std::string& path, WsHandlers handlers,
                                           const std::map<std::string, std::string>& headers) override {
    auto c = std::make_shared<Channel>();
    c->address = address;
    c->path = path;
    c->handlers = std::move(handlers);
    c->headers = headers;
    channels.push_back(c);
    return c;
  }
  size_t Service() override { return 0; }
  double NowMs() const override { return now; }
  void After(int ms, std::function<void()> fn) override { timers.emplace_back(now + ms, std::move(fn)); }

  /// Moves the clock on, running the timers that come due (and those they arm) in order.
  void Advance(double ms) {
    const double until = now + ms;
    for (;;) {
      auto next = std::min_element(timers.begin(), timers.end(), [](auto& a, auto& b) { return a.first < b.first; });
      if (next == timers.end() || next->first > until) break;
      now = next->first;
      auto fn = std::move(next->second);
      timers.erase(next);
      fn();
    }
    now = until;
  }

  std::vector<std::shared_ptr<Channel>> channels;
  std::vector<std::pair<double, std::function<void()>>> timers;
  double now = 0;
};

}  // namespace services::net::scripted
