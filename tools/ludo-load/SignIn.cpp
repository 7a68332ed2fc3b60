#include "tools/ludo-load/SignIn.h"

#include <algorithm>
#include <atomic>
#include <boost/json.hpp>
#include <chrono>
#include <random>
#include <thread>
#include <utility>

#include "server/testclient/TestClient.h"

namespace ludo::load {

namespace json = boost::json;

std::string SignInGuest(const std::string& host, int port, const std::string& deviceLabel, std::string* error) {
  auto fail = [&](const std::string& what, const testclient::HttpResult& r) {
    if (error) *error = what + " answered " + std::to_string(r.status) + (r.status == 0 ? " (no connection)" : "");
    return std::string();
  };
  // A device id of its own, as a fresh install draws one; it never leaves this function.
  std::random_device random;
  std::string customId = deviceLabel + "-" + std::to_string(random()) + std::to_string(random());
  auto login = testclient::HttpCall(host, port, "POST", "/Client/LoginWithCustomID",
                                    json::serialize(json::object{{"CustomId", customId}, {"CreateAccount", true}}));
  json::object l = login.Json();
  if (login.status != 200 || !l.contains("data") || !l.at("data").is_object() ||
      !l.at("data").as_object().contains("SessionTicket"))
    return fail("the guest sign-in", login);
  std::string ticket(l.at("data").at("SessionTicket").as_string());
  auto token = testclient::HttpCall(host, port, "POST", "/Client/GetPhotonAuthenticationToken",
                                    json::serialize(json::object{{"PhotonApplicationId", "ludo-load"}}),
                                    {{"X-Authorization", ticket}});
  json::object t = token.Json();
  if (token.status != 200 || !t.contains("data") || !t.at("data").is_object() ||
      !t.at("data").as_object().contains("PhotonCustomAuthenticationToken"))
    return fail("the realtime token call", token);
  return std::string(t.at("data").at("PhotonCustomAuthenticationToken").as_string());
}

std::vector<std::string> SignInGuests(int count, int threads, const std::function<std::pair<std::string, int>(int)>& at,
                                      const std::string& labelPrefix) {
  std::vector<std::string> tokens(static_cast<std::size_t>(std::max(0, count)));
  std::atomic<int> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < std::max(1, threads); ++t)
    pool.emplace_back([&] {
      for (int i = next++; i < count; i = next++) {
        auto [host, port] = at(i);
        tokens[static_cast<std::size_t>(i)] = SignInGuest(host, port, labelPrefix + std::to_string(i));
      }
    });
  for (auto& t : pool) t.join();
  return tokens;
}

GuestReserve::GuestReserve(std::string host, int port, std::size_t keep)
    : host_(std::move(host)), port_(port), keep_(keep) {
  thread_ = std::thread([this] { Fill(); });
}

GuestReserve::~GuestReserve() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

std::string GuestReserve::Take() {
  std::lock_guard lock(mutex_);
  if (tokens_.empty()) return {};
  std::string t = std::move(tokens_.front());
  tokens_.pop_front();
  wake_.notify_all();
  return t;
}

void GuestReserve::Fill() {
  std::unique_lock lock(mutex_);
  for (int n = 0; !stop_;) {
    if (tokens_.size() >= keep_) {
      wake_.wait(lock);
      continue;
    }
    lock.unlock();
    std::string token = SignInGuest(host_, port_, "load-spare-" + std::to_string(n++));
    lock.lock();
    if (token.empty()) {
      ++failures_;
      wake_.wait_for(lock, std::chrono::milliseconds(200));
    } else {
      tokens_.push_back(std::move(token));
    }
  }
}

}  // namespace ludo::load
