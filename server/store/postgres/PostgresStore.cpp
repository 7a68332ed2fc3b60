#include "server/store/postgres/PostgresStore.h"

#include "server/store/OpenStore.h"
#include "server/store/postgres/PgConnection.h"

namespace ludo::server {

void RegisterPostgresStore() {
  auto open = [](const std::string& address, std::string& error) -> std::unique_ptr<SqlConnection> {
    return PgConnection::Open(address, error);
  };
  RegisterStoreDialect("postgresql://", open);
  RegisterStoreDialect("postgres://", open);
}

}  // namespace ludo::server
