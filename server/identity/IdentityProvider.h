#pragma once
// The social sign-in stand-in: test identities (name, e-mail, picture, friends) read from
// identities.json in the data directory, a login endpoint that hands out access tokens, the
// graph paths the game reads, and the identities' pictures.
#include <map>
#include <string>
#include <vector>

#include "server/core/ServerContext.h"
#include "server/net/HttpRouter.h"

namespace ludo::server {

/// One test identity.
struct Identity {
  std::string id;
  std::string name;
  std::string email;
  std::string picture;  ///< file name under DATA/pictures, or empty for a drawn picture
  std::vector<std::string> friends;
};

class IdentityProvider {
 public:
  /// Loads DATA/identities.json, writing a default set first when it does not exist.
  explicit IdentityProvider(ServerContext& context);
  /// Adds /identity/login, /identity/pictures/ and /graph/ routes.
  void Register(HttpRouter& router);

  const Identity* Find(const std::string& id) const;
  /// Friends of an identity that exist in the set.
  std::vector<std::string> FriendsOf(const std::string& id) const;
  /// Address of an identity's picture of the given size.
  std::string PictureUrl(const std::string& id, int size) const;

 private:
  HttpResponse Login(const HttpRequest& request) const;
  HttpResponse Graph(const HttpRequest& request) const;
  HttpResponse Picture(const HttpRequest& request) const;
  void LoadOrCreate();

  ServerContext& context_;
  std::map<std::string, Identity> identities_;
};

}  // namespace ludo::server
