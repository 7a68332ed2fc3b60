#include "services/net/WebBackendClient.h"

#include "protocol/WebApiMessages.h"

namespace services::net {

namespace web = ludo::protocol::webapi;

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

}  // namespace services::net
