#pragma once
// Opens the store named by a --db setting: "sqlite:PATH", or an address of a dialect the program
// registered ("postgresql://...": ludo-server registers PostgreSQL, the game links SQLite only).
#include <functional>
#include <memory>
#include <string>

#include "server/store/SqlConnection.h"
#include "server/store/Store.h"

namespace ludo::server {

/// Connects to the database at an address; nullptr with a message on failure (the message never
/// repeats the address, which may hold a password).
using ConnectionOpener = std::function<std::unique_ptr<SqlConnection>(const std::string& address, std::string& error)>;

/// Lets OpenStore open addresses that begin with prefix ("postgresql://"). A program registers the
/// dialects it links once at start, before it opens a store; a prefix registered again gets the
/// new opener.
void RegisterStoreDialect(const std::string& prefix, ConnectionOpener open);

/// Opens and migrates the store; nullptr with a message on failure.
std::unique_ptr<Store> OpenStore(const std::string& db, std::string& error);

}  // namespace ludo::server
