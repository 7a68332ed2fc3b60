#include "server/backend/AccountGrants.h"

#include <climits>

#include "protocol/Economy.h"
#include "server/backend/ProfileClock.h"
#include "server/core/Log.h"

namespace ludo::server {

namespace eco = protocol::economy;
using protocol::ErrorCode;

// Allows spaces or tabs after the number but nothing else: "12 " gives 12 and "12x" the fallback.
// Empty or out-of-range text makes stoll throw and gives the fallback too.
std::int64_t ParseStoredInt(const std::string& text, std::int64_t fallback) {
  try {
    std::size_t used = 0;
    long long v = std::stoll(text, &used);
    while (used < text.size() && (text[used] == ' ' || text[used] == '\t')) ++used;
    return used == text.size() ? v : fallback;
  } catch (...) {
    return fallback;
  }
}

Result<Done> AccountGrants::EnsureInitialRecord(const std::string& accountId, bool social) {
  auto r = store_.ApplyWalletChange(accountId, "", [&](const WalletState& s) -> Result<WalletChange> {
    WalletChange c;
    bool hasRecord = s.userData.count("TitleFirstLogin") > 0;
    if (hasRecord && s.opened) return c;
    c.claims.push_back("new-account:" + accountId);
    if (hasRecord) {
      // Written before the server kept the coins: carry the balance the profile showed over.
      auto it = s.userData.find("Coins");
      std::int64_t carried = it == s.userData.end() ? 0 : ParseStoredInt(it->second, 0);
      if (carried < 0) carried = 0;
      if (carried > INT32_MAX) carried = INT32_MAX;
      c.deltas.push_back({carried, std::string(ledger::kNewAccount), "carried over from the profile"});
      return c;
    }
    auto absent = [&](const std::string& key, std::string value) {
      if (!s.userData.count(key)) c.userData[key] = std::move(value);
    };
    for (const char* counter : {"TotalEarnings", "GamesPlayed", "TwoPlayerWins", "FourPlayerWins"})
      absent(counter, "0");
    absent("Chats", "");
    absent("Emoji", "");
    absent("AvatarIndex", social ? "fb" : "0");
    // A new player's first free spin is due at once: the last one counts as a whole interval ago.
    absent("FortuneWheelLastFreeTime",
           std::to_string(TicksFromUnixMs(s.nowMs - eco::kFreeSpinIntervalSeconds * 1000)));
    c.userData["TitleFirstLogin"] = "1";
    WalletChange::Delta grant;
    grant.amount = social ? eco::kInitialCoinsSocial : eco::kInitialCoinsGuest;
    grant.reason = ledger::kNewAccount;
    grant.reference = social ? std::string_view("social sign-in") : std::string_view("sign-in");
    c.deltas.push_back(std::move(grant));
    return c;
  });
  if (!r && r.error().code != ErrorCode::AlreadyDone) return r.error();
  return Done{};
}

Result<std::int64_t> AccountGrants::GrantLinkBonus(const std::string& accountId, const std::string& identityId) {
  auto r = store_.ApplyWalletChange(accountId, "", [&](const WalletState&) -> Result<WalletChange> {
    WalletChange c;
    c.claims = {"link-bonus:account:" + accountId, "link-bonus:identity:" + identityId};
    c.deltas.push_back({eco::kLinkBonus, std::string(ledger::kLinkBonus), "identity link"});
    return c;
  });
  if (!r) {
    if (r.error().code == ErrorCode::AlreadyDone) return std::int64_t{0};
    return r.error();
  }
  LogInfo("link bonus paid to account " + accountId);
  return eco::kLinkBonus;
}

}  // namespace ludo::server
