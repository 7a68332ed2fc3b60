/*
 * Picks the connection type from the prefix of the setting, wraps the connection in a SqlStore and
 * migrates it before handing it out, so a caller gets a store with its schema in place or nullptr.
 */
#include "server/store/OpenStore.h"

#include "server/store/SqlStore.h"
#include "server/store/postgres/PgConnection.h"
#include "server/store/sqlite/SqliteConnection.h"

namespace ludo::server {

std::unique_ptr<Store> OpenStore(const std::string& db, std::string& error) {
  std::unique_ptr<SqlConnection> conn;
  if (db.rfind("sqlite:", 0) == 0) {
    // Drops the 7 characters of the prefix: "sqlite:game.db" opens "game.db".
    conn = SqliteConnection::Open(db.substr(7), error);
  } else if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0) {
    conn = PgConnection::Open(db, error);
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
