#pragma once
// PostgreSQL for OpenStore: a program that links this library and calls RegisterPostgresStore()
// opens "postgresql://..." (and "postgres://...") stores.
namespace ludo::server {

/// Registers the PostgreSQL dialect with OpenStore; call once at start (again does no harm).
void RegisterPostgresStore();

}  // namespace ludo::server
