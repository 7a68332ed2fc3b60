#include "server/backend/RecoveryMailer.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "protocol/Limits.h"
#include "server/core/Crypto.h"
#include "server/core/Log.h"

namespace ludo::server {

namespace fs = std::filesystem;
using protocol::ErrorCode;

// The handler captures this object, so the mailer must outlive the router.
void RecoveryMailer::Register(HttpRouter& router) {
  // Setting a new password hashes it: the hashing lane (see HttpLane).
  router.Add(
      "/recover", [this](const HttpRequest& r) { return Page(r); }, HttpLane::Hashing);
}

// The token is stored before the mail is written, so no mail carries a link the store has not
// accepted. If the write fails, the stored token runs out unused.
protocol::Result<protocol::Done> RecoveryMailer::SendRecoveryMail(const Account& account) {
  if (context_.settings.dataDir.empty())
    return protocol::MakeError(ErrorCode::Internal, "the server has no data directory for its outbox");
  std::string token = RandomHex(32);
  // The store gets only the hash, so the clear token has to go into the mail now; it cannot be
  // read back later.
  auto put =
      context_.store.PutRecoveryToken(HashSecret(token), account.id, NowUnix() + context_.settings.recoveryLinkSeconds);
  if (!put) return put.error();
  fs::path dir = fs::path(context_.settings.dataDir) / "outbox";
  std::error_code ec;
  fs::create_directories(dir, ec);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
  // The random part keeps two mails of the same millisecond apart; O_EXCL below refuses an
  // existing name instead of overwriting that mail.
  fs::path file = dir / (std::to_string(ms) + "-" + RandomHex(4) + ".eml");
  std::string mail = "To: " + account.email +
                     "\r\nSubject: Reset your Ludo Vorlo password\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
                     "Someone asked to reset the password of your Ludo Vorlo account.\r\n"
                     "Open this link to set a new one (it works once, within an hour):\r\n\r\n" +
                     context_.BaseUrl() + "/recover?token=" + token +
                     "\r\n\r\nIf it was not you, ignore this mail.\r\n";
  // The mail holds a live reset link: readable by the server's user only.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return protocol::MakeError(ErrorCode::Internal, "cannot write to the outbox");
  bool ok = ::write(fd, mail.data(), mail.size()) == static_cast<ssize_t>(mail.size());
  ::close(fd);
  if (!ok) return protocol::MakeError(ErrorCode::Internal, "cannot write to the outbox");
  LogInfo("recovery mail written for account " + account.id);
  return protocol::Done{};
}

HttpResponse RecoveryMailer::Page(const HttpRequest& request) {
  auto page = [](int status, const std::string& body) {
    return HttpResponse::Html(status,
                              "<!doctype html><meta charset=utf-8><title>Ludo Vorlo password</title>"
                              "<body style=\"font-family:sans-serif;max-width:28em;margin:3em auto\">" +
                                  body + "</body>");
  };
  if (request.method == "GET") {
    auto t = request.query.find("token");
    if (t == request.query.end() || t->second.size() != 64)
      return page(400, "<p>This reset link is not valid. Ask for a new one in the game.</p>");
    return page(200,
                "<h1>Set a new password</h1><form method=post action=\"/recover\">"
                "<input type=hidden name=token value=\"" +
                    HtmlEscape(t->second) +
                    "\">"
                    "<p><label>New password (at least 6 characters)<br><input type=password name=password "
                    "minlength=6 required></label></p><p><button type=submit>Save password</button></p></form>");
  }
  if (request.method != "POST") return page(405, "<p>Use the form.</p>");
  auto form = ParseQuery(request.body);
  std::string token = form["token"], password = form["password"];
  if (password.size() < protocol::kMinPasswordLength || password.size() > protocol::kMaxPasswordLength)
    return page(400, "<p>The password must have 6 to 128 characters. Go back and try again.</p>");
  auto account = context_.store.TakeRecoveryToken(HashSecret(token), NowUnix());
  if (!account) return page(503, "<p>The server cannot save right now. Try again later.</p>");
  if (!account->has_value())
    return page(400, "<p>This reset link was used already or has expired. Ask for a new one in the game.</p>");
  std::string hash = HashPassword(password);
  if (hash.empty()) return page(503, "<p>The server is busy. Try again later.</p>");
  auto set = context_.store.SetPasswordHash(**account, hash);
  if (!set) return page(503, "<p>The server cannot save right now. Try again later.</p>");
  // Whoever knew the old password may hold a ticket: the reset signs every device out.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
  if (auto ended = context_.revocations.EndSessionsBefore(**account, ms); !ended)
    LogWarning("the sign-out after a password reset was not stored: " + ended.error().message);
  if (passwordReset_) passwordReset_(**account);
  LogInfo("password reset for account " + **account);
  return page(200, "<h1>Password changed</h1><p>Sign in in the game with your new password.</p>");
}

}  // namespace ludo::server
