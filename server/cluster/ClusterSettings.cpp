/*
 * Works out the address a node gives to clients, from its public URL if there is one and otherwise
 * from its bind address.
 */
#include "server/cluster/ClusterSettings.h"

namespace ludo::server {

using protocol::ErrorCode;
using protocol::MakeError;

protocol::Result<std::string> NodeAddress(const std::string& publicUrl, const std::string& bind, int port) {
  if (publicUrl.empty()) {
    // Wildcard binds name no host a client could connect to.
    if (bind == "0.0.0.0" || bind == "::" || bind.empty())
      return MakeError(ErrorCode::InvalidRequest,
                       "a node bound to every address needs --public-url http://HOST:PORT, the address its "
                       "players reach it at");
    return bind + ":" + std::to_string(port);
  }
  std::string rest = publicUrl;
  std::string defaultPort;
  for (auto [scheme, p] : {std::pair{"http://", "80"}, std::pair{"https://", "443"}}) {
    if (rest.rfind(scheme, 0) == 0) {
      rest = rest.substr(std::string_view(scheme).size());
      defaultPort = p;
    }
  }
  // Still empty means neither scheme matched, since a match always sets a port.
  if (defaultPort.empty())
    return MakeError(ErrorCode::InvalidRequest, "--public-url must start with http:// or https://, not " + publicUrl);
  rest = rest.substr(0, rest.find('/'));
  if (rest.empty()) return MakeError(ErrorCode::InvalidRequest, "--public-url " + publicUrl + " has no host");
  if (rest.find(':') == std::string::npos) rest += ":" + defaultPort;
  return rest;
}

}  // namespace ludo::server
