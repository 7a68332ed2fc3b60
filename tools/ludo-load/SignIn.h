#pragma once
// A new guest signed in as the game signs one in: the backend's guest sign-in by a device id, the
// session ticket it answers, then the realtime token for that ticket. Nothing is made up here: the
// server checks the token the way it checks a device's.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ludo::load {

/// The realtime token of a new guest signed in at host:port; empty on failure, with `error` saying
/// which call failed and how.
std::string SignInGuest(const std::string& host, int port, const std::string& deviceLabel,
                        std::string* error = nullptr);

/// Tokens for `count` new guests, signed in over `threads` threads at once; guest i signs in at
/// the server `at(i)` names. A failed sign-in leaves its token empty.
std::vector<std::string> SignInGuests(int count, int threads, const std::function<std::pair<std::string, int>(int)>& at,
                                      const std::string& labelPrefix);

}  // namespace ludo::load
