#include "server/store/postgres/PgConnection.h"

#include <libpq-fe.h>

#include <cstring>
#include <functional>

namespace ludo::server {

namespace {

// Takes over res and clears it, so the caller must not use it again. A null res counts as a fatal
// error in libpq and ends in the error branch.
SqlResult FromPg(PGresult* res, PGconn* conn) {
  SqlResult out;
  ExecStatusType st = PQresultStatus(res);
  if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
    out.ok = true;
    int rows = PQntuples(res), cols = PQnfields(res);
    for (int r = 0; r < rows; ++r) {
      SqlRow row;
      for (int c = 0; c < cols; ++c) {
        if (PQgetisnull(res, r, c))
          row.emplace_back(std::nullopt);
        else
          row.emplace_back(std::string(PQgetvalue(res, r, c), PQgetlength(res, r, c)));
      }
      out.rows.push_back(std::move(row));
    }
  } else {
    const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
    // 23505 is PostgreSQL's unique_violation. An error raised by libpq itself carries no SQLSTATE,
    // hence the null check.
    out.uniqueViolation = state != nullptr && std::strcmp(state, "23505") == 0;
    out.connectionLost = PQstatus(conn) != CONNECTION_OK;
    out.error = PQerrorMessage(conn);
  }
  PQclear(res);
  return out;
}

}  // namespace

std::unique_ptr<PgConnection> PgConnection::Open(const std::string& url, std::string& error) {
  // A database that does not answer is given up on soon (the store then answers
  // ServiceUnavailable), unless the address says otherwise.
  std::string address = url;
  if (address.find("connect_timeout") == std::string::npos)
    address += (address.find('?') == std::string::npos ? "?" : "&") + std::string("connect_timeout=") +
               std::to_string(kConnectTimeoutSeconds);
  PGconn* conn = PQconnectdb(address.c_str());
  if (conn == nullptr || PQstatus(conn) != CONNECTION_OK) {
    error = std::string("cannot connect to PostgreSQL: ") + (conn ? PQerrorMessage(conn) : "out of memory");
    if (conn) PQfinish(conn);
    return nullptr;
  }
  auto c = std::unique_ptr<PgConnection>(new PgConnection(conn));
  c->ExecuteScript("SET client_min_messages TO warning");
  return c;
}

PgConnection::~PgConnection() { Close(); }

void PgConnection::Close() {
  if (conn_ != nullptr) {
    PQfinish(conn_);
    conn_ = nullptr;
  }
}

// PQstatus reports only what libpq last noticed: the statement that meets a dropped link still
// fails, and the next call outside a transaction reconnects.
bool PgConnection::EnsureConnected() {
  if (conn_ == nullptr) return false;
  if (PQstatus(conn_) == CONNECTION_OK) return true;
  // Inside a transaction the work so far is lost with the connection: the caller answers
  // ServiceUnavailable and may run the whole transaction again.
  if (inTransaction_) return false;
  PQreset(conn_);
  return PQstatus(conn_) == CONNECTION_OK;
}

SqlResult PgConnection::Run(const std::function<PGresult*()>& statement) {
  // A connection the server ended (a restart, a terminated backend, a failover) is seen only when
  // a statement fails on it: outside a transaction nothing was done, so it runs once more on a
  // fresh connection.
  for (int attempt = 0;; ++attempt) {
    if (!EnsureConnected()) {
      SqlResult r;
      r.connectionLost = true;
      r.error = "the database is not reachable";
      return r;
    }
    SqlResult r = FromPg(statement(), conn_);
    if (r.ok || !r.connectionLost || inTransaction_ || attempt > 0) return r;
  }
}

SqlResult PgConnection::Execute(std::string_view sql, const std::vector<SqlValue>& params) {
  std::vector<std::string> texts(params.size());
  std::vector<const char*> values(params.size(), nullptr);
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (std::holds_alternative<std::int64_t>(params[i]))
      texts[i] = std::to_string(std::get<std::int64_t>(params[i]));
    else if (std::holds_alternative<std::string>(params[i]))
      texts[i] = std::get<std::string>(params[i]);
    if (!std::holds_alternative<std::monostate>(params[i])) values[i] = texts[i].c_str();
  }
  std::string text(sql);
  return Run([&] {
    return PQexecParams(conn_, text.c_str(), static_cast<int>(params.size()), nullptr, values.data(), nullptr, nullptr,
                        0);
  });
}

SqlResult PgConnection::ExecuteScript(std::string_view sql) {
  std::string text(sql);
  return Run([&] { return PQexec(conn_, text.c_str()); });
}

SqlResult PgConnection::Begin() {
  SqlResult r = ExecuteScript("BEGIN");
  inTransaction_ = r.ok;
  return r;
}
SqlResult PgConnection::Commit() {
  SqlResult r = ExecuteScript("COMMIT");
  inTransaction_ = false;
  return r;
}
// With the link lost nothing is sent, but clearing the flag lets the next call reconnect.
void PgConnection::Rollback() {
  ExecuteScript("ROLLBACK");
  inTransaction_ = false;
}

}  // namespace ludo::server
