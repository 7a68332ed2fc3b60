#pragma once
// What the network clients share about a connection: the words a transport closes it with, what
// a client makes of them (a lost link is tried again, a close either side chose is not), and the
// keep-alive the service asks for.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "services/net/NetIo.h"

namespace services::net {

namespace close_cause {

/// The cause a client reports when its own code closed the connection.
inline constexpr std::string_view kByClient = "DisconnectByClientLogic";

/// A connection that was up lost its link (reset, broken, or silent past its limit).
std::string LostLink(std::string_view detail);
/// No connection was made: nothing answered in time, or the host refused it.
std::string Unreachable(std::string_view detail);

/// The link under an open connection failed: connecting again may work (NetIo::kSilentLinkReason
/// is one of these).
bool IsLostLink(std::string_view cause);
/// The connection never came about.
bool IsUnreachable(std::string_view cause);
/// The host answered and refused the connection: no server listens there now.
bool IsRefused(std::string_view cause);

}  // namespace close_cause

/// Starts the keep-alive on `channel` for a service that closes connections silent for
/// `serviceIdleMs` (NetIo::KeepAliveIntervalMs). `ping(t)` is the service's ping frame for the
/// steady clock's milliseconds `t`.
void StartKeepAlive(WsChannel& channel, long long serviceIdleMs, std::function<std::string(std::int64_t t)> ping);

}  // namespace services::net
