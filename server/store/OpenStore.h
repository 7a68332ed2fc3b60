#pragma once
// Opens the store named by a --db setting: "sqlite:PATH" or "postgresql://...".
#include <memory>
#include <string>

#include "server/store/Store.h"

namespace ludo::server {

/// Opens and migrates the store; nullptr with a message on failure.
std::unique_ptr<Store> OpenStore(const std::string& db, std::string& error);

}  // namespace ludo::server
