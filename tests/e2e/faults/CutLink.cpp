#include "CutLink.h"

#include <array>

namespace e2e {

namespace asio = boost::asio;
using asio::ip::tcp;

struct CutLink::Pair {
  explicit Pair(asio::io_context& io) : down(io), up(io) {}
  tcp::socket down;  ///< the connecting process's side
  tcp::socket up;    ///< the service's side
  std::array<std::array<char, 16384>, 2> buffers;
  void Close() {
    boost::system::error_code ignored;
    down.close(ignored);
    up.close(ignored);
  }
};

CutLink::CutLink(const std::string& target) : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
  auto colon = target.rfind(':');
  target_ = tcp::endpoint(asio::ip::make_address(target.substr(0, colon)),
                          static_cast<unsigned short>(std::stoi(target.substr(colon + 1))));
  port_ = acceptor_.local_endpoint().port();
  Accept();
  thread_ = std::thread([this] { io_.run(); });
}

CutLink::~CutLink() {
  io_.stop();
  thread_.join();
}

void CutLink::Cut() {
  asio::post(io_, [this] { cut_ = true; });
}

void CutLink::Restore() {
  asio::post(io_, [this] {
    cut_ = false;
    auto held = std::move(held_);
    held_.clear();
    for (auto& fn : held) fn();
  });
}

void CutLink::WhenOpen(std::function<void()> fn) {
  if (cut_)
    held_.push_back(std::move(fn));
  else
    fn();
}

void CutLink::Accept() {
  auto pair = std::make_shared<Pair>(io_);
  acceptor_.async_accept(pair->down, [this, pair](boost::system::error_code ec) {
    if (ec) return;
    // A connection made during a cut gets no answer until the link is back.
    WhenOpen([this, pair] { Connect(pair); });
    Accept();
  });
}

void CutLink::Connect(std::shared_ptr<Pair> pair) {
  pair->up.async_connect(target_, [this, pair](boost::system::error_code ec) {
    if (ec) return pair->Close();
    Pump(pair, true);
    Pump(pair, false);
  });
}

void CutLink::Pump(std::shared_ptr<Pair> pair, bool up) {
  tcp::socket& from = up ? pair->down : pair->up;
  auto& buffer = pair->buffers[up ? 0 : 1];
  from.async_read_some(asio::buffer(buffer), [this, pair, up, &buffer](boost::system::error_code ec, std::size_t n) {
    if (ec) return pair->Close();
    // What was read during a cut is held, in order, and goes through once the link is back.
    WhenOpen([this, pair, up, n, &buffer] {
      tcp::socket& to = up ? pair->up : pair->down;
      asio::async_write(to, asio::buffer(buffer.data(), n), [this, pair, up](boost::system::error_code wec, std::size_t) {
        if (wec) return pair->Close();
        Pump(pair, up);
      });
    });
  });
}

}  // namespace e2e
