#pragma once
// The coin redemption request as the game sends it to its web backend, and the wallet kinds.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/WebApiMessages.h"

namespace economy {

/// The wallet a payout goes to; the stored values are the drop-down's indexes.
enum class accountType { jazzCash = 0, easyPaise = 1 };

/// The wallet kind's name as the backend knows it: "jazzCash" or "easyPaise".
std::string_view AccountTypeName(accountType type);

/// The request record; its one wire definition lives with the other web backend messages.
using ReedeemData = ludo::protocol::webapi::ReedeemData;

/// A new request: id 0, `timeSpan` 1, the wallet kind's name in both `accounttype` and
/// `bankAccoutName`, `time` = `now` in ISO 8601 UTC, empty status and detail.
ReedeemData MakeReedeemData(const std::string& playerName, const std::string& playerID, int coins,
                            const std::string& accountNumber, accountType type, const std::string& accountTitle,
                            std::chrono::system_clock::time_point now);

/// "2026-12-23T07:00:00.123Z": the UTC time with milliseconds.
std::string IsoUtcTime(std::chrono::system_clock::time_point time);

}  // namespace economy
