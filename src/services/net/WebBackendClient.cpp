/*
 * Turns the web backend's calls into HTTP requests on the transport `io` and hands each answer to
 * the caller's `done`. Registration and sign-in share one path that takes a token out of the
 * answer; the coin calls share another that adds the bearer header and passes status and body on
 * unread. No token is kept here: the caller stores it and gives it back with each coin call.
 */
#include "services/net/WebBackendClient.h"

#include "protocol/WebApiMessages.h"

namespace services::net {

namespace web = ludo::protocol::webapi;

// No answer, a body that does not decode and an empty token all reach `done` as nothing, so the
// caller cannot tell them apart.
void WebBackendClient::PostForToken(std::string_view path, std::string body,
                                    std::function<void(std::optional<std::string>)> done) {
  io->Http("POST", address, std::string(path), {}, std::move(body), [done = std::move(done)](HttpResponse response) {
    // The status is not examined: an answer counts when its body carries a token.
    if (!response.ok()) return done(std::nullopt);
    auto answer = web::DecodeBody<web::TokenAnswer>(response.body);
    if (!answer || answer->token.empty()) return done(std::nullopt);
    done(answer->token);
  });
}

void WebBackendClient::Register(const std::string& name, const std::string& email, const std::string& password,
                                std::function<void(std::optional<std::string> token)> done) {
  web::RegisterData data{name, email, password, true};
  PostForToken(web::kRegisterPath, web::EncodeBody(data), std::move(done));
}

void WebBackendClient::Login(const std::string& email, const std::string& password,
                             std::function<void(std::optional<std::string> token)> done) {
  web::LoginData data{email, password};
  PostForToken(web::kLoginPath, web::EncodeBody(data), std::move(done));
}

void WebBackendClient::CallWithToken(const char* method, std::string target, const std::string& token, std::string body,
                                     CoinsDone done) {
  // The token goes as it is held, empty or not: the backend decides whether it counts.
  io->Http(method, address, target, {{"Authorization", "Bearer " + token}}, std::move(body),
           [done = std::move(done)](HttpResponse response) {
             // Status 0 with an empty body means that no answer came, which keeps it distinct from
             // an answer that carries an error status.
             if (!response.ok()) return done(0, std::string());
             done(response.status, std::move(response.body));
           });
}

void WebBackendClient::ReedemCoins(const std::string& token, std::string body, CoinsDone done) {
  CallWithToken("POST", std::string(web::kRedeemPath), token, std::move(body), std::move(done));
}

void WebBackendClient::CheckStatus(const std::string& token, int id, CoinsDone done) {
  // The id goes into the query, so 7 gives "?id=7" after the path, and the body stays empty.
  CallWithToken("GET", std::string(web::kCheckStatusPath) + "?id=" + std::to_string(id), token, {}, std::move(done));
}

}  // namespace services::net
