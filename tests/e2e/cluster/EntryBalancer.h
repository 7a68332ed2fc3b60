#pragma once
// One entry address in front of several nodes, as players reach a cluster through a TCP load
// balancer: every connection goes to the first node in the list that accepts it, so while a node
// lives its players land there, and once it is gone they land on the next one.
#include <boost/asio.hpp>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

class EntryBalancer {
 public:
  /// Listens on a loopback port the system picks; `backends` are "HOST:PORT", tried in order.
  explicit EntryBalancer(std::vector<std::string> backends);
  ~EntryBalancer();
  EntryBalancer(const EntryBalancer&) = delete;
  EntryBalancer& operator=(const EntryBalancer&) = delete;

  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  void Accept();

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::vector<boost::asio::ip::tcp::endpoint> backends_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace e2e
