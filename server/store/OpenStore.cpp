#include "server/store/OpenStore.h"

#include <map>
#include <mutex>

#include "server/store/SqlStore.h"
#include "server/store/sqlite/SqliteConnection.h"

namespace ludo::server {

namespace {

struct Dialects {
  std::mutex mutex;
  std::map<std::string, ConnectionOpener> byPrefix;
};

Dialects& Registered() {
  static Dialects dialects;
  return dialects;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

/// The opener registered for db's prefix; empty when none is.
ConnectionOpener OpenerFor(const std::string& db) {
  Dialects& d = Registered();
  std::lock_guard lock(d.mutex);
  for (const auto& [prefix, open] : d.byPrefix)
    if (StartsWith(db, prefix)) return open;
  return {};
}

}  // namespace

void RegisterStoreDialect(const std::string& prefix, ConnectionOpener open) {
  Dialects& d = Registered();
  std::lock_guard lock(d.mutex);
  d.byPrefix[prefix] = std::move(open);
}

std::unique_ptr<Store> OpenStore(const std::string& db, std::string& error) {
  std::unique_ptr<SqlConnection> conn;
  if (StartsWith(db, "sqlite:")) {
    conn = SqliteConnection::Open(db.substr(7), error);
  } else if (ConnectionOpener open = OpenerFor(db)) {
    conn = open(db, error);
  } else if (StartsWith(db, "postgresql://") || StartsWith(db, "postgres://")) {
    error =
        "this program opens SQLite databases only: give --db sqlite:PATH, or run ludo-server for a "
        "postgresql://... database";
    return nullptr;
  } else {
    error = "--db must be sqlite:PATH or postgresql://...";
    return nullptr;
  }
  if (!conn) return nullptr;
  auto store = std::make_unique<SqlStore>(std::move(conn));
  auto migrated = store->Migrate();
  if (!migrated) {
    error = "cannot migrate the database: " + migrated.error().message;
    return nullptr;
  }
  return store;
}

}  // namespace ludo::server
