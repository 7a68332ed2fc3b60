#pragma once
// The pub/sub side of Redis on a connection and a thread of its own: listens on the given
// channels and hands each message to the handler on that thread. When the connection breaks it
// connects again (waiting a little longer each time, up to a second) until stopped.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/cluster/RedisClient.h"

namespace ludo::server {

class RedisSubscriber {
 public:
  using Handler = std::function<void(const std::string& channel, const std::string& payload)>;
  /// handler runs on the subscriber's thread; it must not call Stop.
  RedisSubscriber(RedisAddress address, std::vector<std::string> channels, Handler handler,
                  std::chrono::milliseconds connectTimeout);
  /// Stops (joins the thread).
  ~RedisSubscriber();
  RedisSubscriber(const RedisSubscriber&) = delete;
  RedisSubscriber& operator=(const RedisSubscriber&) = delete;

  void Start();
  void Stop();
  /// True while subscribed (messages published now arrive).
  bool listening() const { return listening_.load(); }

 private:
  void Run();

  RedisAddress address_;
  std::vector<std::string> channels_;
  Handler handler_;
  std::chrono::milliseconds connectTimeout_;
  std::mutex mutex_;  ///< guards fd_, stopping_
  std::condition_variable wake_;
  int fd_ = -1;
  bool stopping_ = false;
  std::atomic<bool> listening_{false};
  std::thread thread_;
};

}  // namespace ludo::server
