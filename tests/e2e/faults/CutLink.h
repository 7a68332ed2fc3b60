#pragma once
// A TCP link between one process and a service it uses (a cluster node and Redis) that a test can
// cut and restore, as a partition of the network would: while cut, nothing that was sent arrives
// and new connections get no answer, but nobody is told; once restored, what was held goes through
// in order (as TCP delivers it after a short partition).
#include <boost/asio.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

class CutLink {
 public:
  /// Listens on a loopback port the system picks and forwards every connection to target "HOST:PORT".
  explicit CutLink(const std::string& target);
  ~CutLink();
  CutLink(const CutLink&) = delete;
  CutLink& operator=(const CutLink&) = delete;

  int port() const { return port_; }
  void Cut();
  void Restore();

 private:
  struct Pair;
  void Accept();
  void Connect(std::shared_ptr<Pair> pair);
  void Pump(std::shared_ptr<Pair> pair, bool up);
  /// Runs fn now, or when the link is restored if it is cut (on the link's thread).
  void WhenOpen(std::function<void()> fn);

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::ip::tcp::endpoint target_;
  int port_ = 0;
  bool cut_ = false;  ///< read and written on the link's thread only
  std::vector<std::function<void()>> held_;
  std::thread thread_;
};

}  // namespace e2e
