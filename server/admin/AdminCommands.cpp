#include "server/admin/AdminCommands.h"

#include <cstdio>
#include <ctime>
#include <iostream>

#include "server/admin/LedgerCheck.h"
#include "server/admin/MatchesCommand.h"
#include "server/admin/TerminalText.h"
#include "server/core/Crypto.h"
#include "server/core/TokenSigner.h"
#include "server/store/OpenStore.h"

namespace ludo::server {

namespace {

int Usage() {
  std::cerr << "usage: ludo-server admin redemptions list|approve ID|reject ID --db DB\n"
               "       ludo-server admin users find NAME --db DB\n"
               "       ludo-server admin matches list|show ID --db DB\n"
               "       ludo-server admin ledger show ACCOUNT --db DB\n"
               "       ludo-server admin ledger check --db DB\n"
               "       ludo-server admin coins adjust ACCOUNT AMOUNT REASON --db DB\n"
               "       ludo-server admin drain NODE --cluster redis://HOST:PORT [--redis-password-file FILE]\n";
  return 2;
}

// Accepts only a positive number that fills the whole text: "12" passes, while "12x" stops after
// two of three characters and fails. std::stoll throws on text without a number or out of range,
// which also gives false. Use id only after a true result, since a rejected "-5" has already been
// written to it.
bool ParseId(const std::string& text, std::int64_t& id) {
  try {
    std::size_t used = 0;
    id = std::stoll(text, &used);
    return used == text.size() && id > 0;
  } catch (...) {
    return false;
  }
}

}  // namespace

static int RunWalletCommand(Store& store, const std::vector<std::string>& args) {
  if (args[0] == "ledger" && args[1] == "show" && args.size() >= 3) {
    auto account = store.GetAccount(args[2]);
    if (!account || !account->has_value()) {
      std::cerr << "ludo-server: no account " << args[2] << "\n";
      return 1;
    }
    auto rows = store.ListLedger(args[2]);
    auto summary = store.SummariseWallet(args[2]);
    if (!rows || !summary) {
      std::cerr << "ludo-server: the ledger could not be read\n";
      return 1;
    }
    std::printf("%-8s %-24s %10s %10s %-20s %s\n", "ROW", "TIME", "AMOUNT", "BALANCE", "REASON", "REFERENCE");
    for (const auto& e : *rows) {
      std::time_t t = static_cast<std::time_t>(e.atMs / 1000);
      std::tm tm{};
      gmtime_r(&t, &tm);
      char when[32];
      std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &tm);
      std::printf("%-8lld %-24s %+10lld %10lld %-20s %s\n", static_cast<long long>(e.id), when,
                  static_cast<long long>(e.amount), static_cast<long long>(e.balanceAfter), e.reason.c_str(),
                  TerminalText(e.reference).c_str());
    }
    std::printf("balance %lld, ledger sum %lld%s\n", static_cast<long long>(summary->balance),
                static_cast<long long>(summary->ledgerSum), summary->balance == summary->ledgerSum ? "" : "  MISMATCH");
    return 0;
  }
  if (args[0] == "ledger" && args[1] == "check") {
    auto problems = CheckLedgerInvariants(store);
    if (!problems) {
      std::cerr << "ludo-server: the ledger could not be checked: " << problems.error().message << "\n";
      return 1;
    }
    for (const auto& p : *problems)
      std::printf("%s: %s\n", TerminalText(p.subject).c_str(), TerminalText(p.what).c_str());
    if (!problems->empty()) {
      std::cerr << "ludo-server: " << problems->size()
                << " broken invariant(s) of the coins; see admin ledger show ACCOUNT and admin matches show ID\n";
      return 1;
    }
    std::cout << "every balance equals its ledger and every match's money is held, paid or refunded by the rules\n";
    return 0;
  }
  if (args[0] == "coins" && args[1] == "adjust" && args.size() >= 5) {
    std::int64_t amount = 0;
    try {
      std::size_t used = 0;
      amount = std::stoll(args[3], &used);
      if (used != args[3].size() || amount == 0) throw std::invalid_argument("amount");
    } catch (...) {
      std::cerr << "ludo-server: AMOUNT must be a non-zero whole number of coins (negative takes coins)\n";
      return 2;
    }
    std::string reason;
    for (std::size_t i = 4; i < args.size(); ++i) reason += (i > 4 ? " " : "") + args[i];
    auto r = store.ApplyWalletChange(args[2], "", [&](const WalletState&) -> Result<WalletChange> {
      WalletChange c;
      c.deltas.push_back({amount, std::string(ledger::kOperatorAdjustment), reason});
      return c;
    });
    if (!r) {
      std::cerr << "ludo-server: " << r.error().message << "\n";
      return 1;
    }
    std::cout << "account " << args[2] << " balance " << r->balance << "\n";
    return 0;
  }
  return Usage();
}

int RunAdminCommand(const std::vector<std::string>& argsIn) {
  std::vector<std::string> args;
  std::string db;
  for (std::size_t i = 0; i < argsIn.size(); ++i) {
    // --db may stand anywhere, and the last one wins. Without a value after it, it is kept as a
    // plain argument.
    if (argsIn[i] == "--db" && i + 1 < argsIn.size())
      db = argsIn[++i];
    else
      args.push_back(argsIn[i]);
  }
  if (db.empty() || args.size() < 2) return Usage();
  InitCrypto();
  std::string error;
  // Opened before the command words are examined, so with an unreachable database even an unknown
  // command reports the database error and not the usage.
  auto store = OpenStore(db, error);
  if (!store) {
    std::cerr << "ludo-server: " << error << "\n";
    return 1;
  }
  if (args[0] == "redemptions" && args[1] == "list") {
    auto list = store->ListRedemptions();
    if (!list) {
      std::cerr << "ludo-server: " << list.error().message << "\n";
      return 1;
    }
    std::printf("%-6s %-9s %-16s %-20s %8s %10s %10s %-10s %s\n", "ID", "STATUS", "PLAYER", "NAME", "COINS", "BALANCE",
                "LEDGER", "WALLET", "ACCOUNT");
    // Every text here came from a player: printed with its control characters escaped. Beside each
    // request: what the account holds now and what its ledger adds up to.
    for (const auto& r : *list) {
      // The dashes stay when the request has no account or its wallet cannot be read, so one bad
      // row does not stop the list.
      std::string balance = "-", ledgerSum = "-";
      if (!r.accountId.empty())
        if (auto w = store->SummariseWallet(r.accountId)) {
          balance = std::to_string(w->balance);
          ledgerSum = std::to_string(w->ledgerSum);
        }
      std::printf("%-6lld %-9s %-16s %-20s %8lld %10s %10s %-10s %s (%s)\n", static_cast<long long>(r.id),
                  TerminalText(r.status).c_str(),
                  TerminalText(r.accountId.empty() ? r.playerId + "?" : r.accountId).c_str(),
                  TerminalText(r.playerName).c_str(), static_cast<long long>(r.coins), balance.c_str(),
                  ledgerSum.c_str(), TerminalText(r.accountType).c_str(), TerminalText(r.accountNumber).c_str(),
                  TerminalText(r.accountTitle).c_str());
    }
    return 0;
  }
  if (args[0] == "redemptions" && (args[1] == "approve" || args[1] == "reject")) {
    std::int64_t id = 0;
    // The size test must come first, as it guards the access to args[2].
    if (args.size() < 3 || !ParseId(args[2], id)) return Usage();
    std::string status = args[1] == "approve" ? "Approved" : "Rejected";
    auto r = store->DecideRedemption(id, status, NowUnix());
    if (!r) {
      std::cerr << "ludo-server: " << r.error().message << "\n";
      return 1;
    }
    // The call succeeded but decided nothing, which is kept apart from the store error above.
    if (!*r) {
      std::cerr << "ludo-server: request " << id << " does not exist or is not pending\n";
      return 1;
    }
    std::cout << "request " << id << " " << status << "\n";
    return 0;
  }
  if (args[0] == "ledger" || args[0] == "coins") return RunWalletCommand(*store, args);
  if (args[0] == "users" && args[1] == "find" && args.size() >= 3) {
    auto found = store->FindAccountsByName(args[2], 50);
    if (!found) {
      std::cerr << "ludo-server: " << found.error().message << "\n";
      return 1;
    }
    for (const auto& a : *found) {
      std::string name;
      auto data = store->GetUserData(a.id);
      // If the user data cannot be read, the account is still listed, with an empty name.
      if (data)
        for (const auto& e : *data)
          if (e.key == "PlayerName") name = e.value;
      std::cout << TerminalText(a.id) << "\t" << TerminalText(name) << "\t"
                << (a.email.empty() ? "-" : TerminalText(a.email)) << "\t"
                << (a.identityId.empty() ? "-" : "identity " + TerminalText(a.identityId)) << "\n";
    }
    if (found->empty()) std::cout << "no player found\n";
    return 0;
  }
  if (args[0] == "matches") return RunMatchesCommand(*store, args);
  return Usage();
}

}  // namespace ludo::server
