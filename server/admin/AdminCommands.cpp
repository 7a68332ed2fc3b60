#include "server/admin/AdminCommands.h"

#include <cstdio>
#include <iostream>

#include "server/admin/TerminalText.h"
#include "server/core/Crypto.h"
#include "server/core/TokenSigner.h"
#include "server/admin/MatchesCommand.h"
#include "server/store/OpenStore.h"

namespace ludo::server {

namespace {

int Usage() {
  std::cerr << "usage: ludo-server admin redemptions list|approve ID|reject ID --db DB\n"
               "       ludo-server admin users find NAME --db DB\n"
               "       ludo-server admin matches list|show ID --db DB\n";
  return 2;
}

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

int RunAdminCommand(const std::vector<std::string>& argsIn) {
  std::vector<std::string> args;
  std::string db;
  for (std::size_t i = 0; i < argsIn.size(); ++i) {
    if (argsIn[i] == "--db" && i + 1 < argsIn.size())
      db = argsIn[++i];
    else
      args.push_back(argsIn[i]);
  }
  if (db.empty() || args.size() < 2) return Usage();
  InitCrypto();
  std::string error;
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
    std::printf("%-6s %-9s %-16s %-20s %8s %-10s %s\n", "ID", "STATUS", "PLAYER", "NAME", "COINS", "WALLET", "ACCOUNT");
    // Every text here came from a player: printed with its control characters escaped.
    for (const auto& r : *list)
      std::printf("%-6lld %-9s %-16s %-20s %8lld %-10s %s (%s)\n", static_cast<long long>(r.id),
                  TerminalText(r.status).c_str(), TerminalText(r.playerId).c_str(), TerminalText(r.playerName).c_str(),
                  static_cast<long long>(r.coins), TerminalText(r.accountType).c_str(),
                  TerminalText(r.accountNumber).c_str(), TerminalText(r.accountTitle).c_str());
    return 0;
  }
  if (args[0] == "redemptions" && (args[1] == "approve" || args[1] == "reject")) {
    std::int64_t id = 0;
    if (args.size() < 3 || !ParseId(args[2], id)) return Usage();
    std::string status = args[1] == "approve" ? "Approved" : "Rejected";
    auto r = store->DecideRedemption(id, status, NowUnix());
    if (!r) {
      std::cerr << "ludo-server: " << r.error().message << "\n";
      return 1;
    }
    if (!*r) {
      std::cerr << "ludo-server: request " << id << " does not exist or is not pending\n";
      return 1;
    }
    std::cout << "request " << id << " " << status << "\n";
    return 0;
  }
  if (args[0] == "users" && args[1] == "find" && args.size() >= 3) {
    auto found = store->FindAccountsByName(args[2], 50);
    if (!found) {
      std::cerr << "ludo-server: " << found.error().message << "\n";
      return 1;
    }
    for (const auto& a : *found) {
      std::string name;
      auto data = store->GetUserData(a.id);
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
