// Wallet throughput: wallet operations a second through the store (each one transaction: the
// idempotency check, the locked balance, the user data, two ledger rows, "Coins", the stored
// answer), on many accounts and on one account that every thread hits at once.
//   ludo_wallet_bench --db sqlite:/tmp/w.db | postgresql://... [--threads 4] [--seconds 3] [--accounts 64]
// Prints one JSON line per case: operations, errors, ops/s, and the median and 99th percentile time.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "server/core/Crypto.h"
#include "server/store/OpenStore.h"
#include "server/store/postgres/PostgresStore.h"

namespace {

using ludo::server::Result;
using ludo::server::WalletChange;
using ludo::server::WalletState;
using Clock = std::chrono::steady_clock;

// The outcome of one case. Times are in microseconds and stay 0 when no operation ran.
struct Figures {
  long ops = 0;
  long errors = 0;
  double seconds = 0;
  double medianUs = 0;
  double p99Us = 0;
};

/// A paid spin's shape: the price out, the reward in, the wheel's time written, under a fresh request id.
Result<ludo::server::WalletResult> Spin(ludo::server::Store& store, const std::string& account, const std::string& key) {
  // The store calls this function with the account's current state, and the change it returns is
  // what gets applied. The same key serves as the request id and as the reference on both ledger
  // rows.
  return store.ApplyWalletChange(account, key, [&](const WalletState& s) -> Result<WalletChange> {
    WalletChange c;
    c.deltas = {{-30, "paid spin", key}, {25, "spin reward", key}};
    c.userData["FortuneWheelLastFreeTime"] = std::to_string(s.nowMs);
    // The two deltas sum to -30 + 25 = -5, so a balance of 1000 is answered as 995. Change a delta
    // and this figure must change with it.
    c.answer = "{\"Coins\":" + std::to_string(s.balance - 5) + "}";
    return c;
  });
}

// Runs spins on all threads until the time is up, then merges their timings. The account list must
// not be empty, as the index below is taken modulo its size.
Figures Run(ludo::server::Store& store, const std::vector<std::string>& accounts, int threads, double seconds) {
  std::atomic<long> ops{0}, errors{0};
  // One list per thread, so recording a time needs no lock. The outer vector has its full size
  // before the first thread starts and does not move afterwards.
  std::vector<std::vector<double>> times(static_cast<std::size_t>(threads));
  auto end = Clock::now() + std::chrono::duration<double>(seconds);
  auto start = Clock::now();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      for (long i = 0; Clock::now() < end; ++i) {
        // Spreads the threads over the accounts. With 4 threads and 64 accounts, thread 1 visits
        // 1, 5, 9 and so on to 61, then 1 again, and meets no other thread. With a single account
        // the index is 0 for all of them.
        const std::string& account = accounts[static_cast<std::size_t>(i * threads + t) % accounts.size()];
        auto before = Clock::now();
        auto r = Spin(store, account, "t" + std::to_string(t) + "-" + std::to_string(i));
        // Refused operations are timed as well, so the median and p99 cover both outcomes.
        times[static_cast<std::size_t>(t)].push_back(std::chrono::duration<double, std::micro>(Clock::now() - before).count());
        (r.ok() ? ops : errors)++;
      }
    });
  for (auto& th : pool) th.join();
  Figures f;
  f.ops = ops;
  f.errors = errors;
  // Measured after the joins, so operations that began before the end and ran past it are counted
  // with the time they took.
  f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> all;
  for (auto& v : times) all.insert(all.end(), v.begin(), v.end());
  std::sort(all.begin(), all.end());
  if (!all.empty()) {
    // With 200 sorted times the median is the one at index 100 and p99 the one at index 198.
    f.medianUs = all[all.size() / 2];
    f.p99Us = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  std::string db;
  int threads = 4, accountCount = 64;
  double seconds = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--db") db = argv[i + 1];
    else if (a == "--threads") threads = std::stoi(argv[i + 1]);
    else if (a == "--seconds") seconds = std::stod(argv[i + 1]);
    else if (a == "--accounts") accountCount = std::stoi(argv[i + 1]);
  }
  if (db.empty()) {
    std::fprintf(stderr, "usage: ludo_wallet_bench --db URL [--threads N] [--seconds S] [--accounts A]\n");
    return 2;
  }
  ludo::server::InitCrypto();
  ludo::server::RegisterPostgresStore();
  std::string error;
  auto store = ludo::server::OpenStore(db, error);
  if (!store) {
    std::fprintf(stderr, "ludo_wallet_bench: %s\n", error.c_str());
    return 1;
  }
  std::vector<std::string> accounts;
  for (int i = 0; i < accountCount; ++i) {
    ludo::server::NewAccount n;
    n.customIdHash = ludo::server::RandomHex(16);
    auto a = store->CreateAccount(n, 1);
    if (!a) return 1;
    store->ApplyWalletChange(a->id, "", [](const WalletState&) -> Result<WalletChange> {
      WalletChange c;
      c.deltas.push_back({1'000'000'000, "operator adjustment", "bench"});
      return c;
    });
    accounts.push_back(a->id);
  }
  auto print = [&](const char* name, const Figures& f) {
    std::printf("{\"case\":\"%s\",\"db\":\"%s\",\"threads\":%d,\"ops\":%ld,\"errors\":%ld,\"ops_per_s\":%.0f,"
                "\"median_us\":%.0f,\"p99_us\":%.0f}\n",
                name, db.rfind("sqlite", 0) == 0 ? "sqlite" : "postgres", threads, f.ops, f.errors, f.ops / f.seconds,
                f.medianUs, f.p99Us);
  };
  print("many_accounts", Run(*store, accounts, threads, seconds));
  print("one_account", Run(*store, {accounts.front()}, threads, seconds));
  auto mismatches = store->CheckLedger();
  std::printf("{\"case\":\"ledger_check\",\"mismatches\":%zu}\n", mismatches ? mismatches->size() : 999999);
  return 0;
}
