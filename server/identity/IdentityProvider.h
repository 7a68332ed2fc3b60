#pragma once
// The social sign-in stand-in: test identities (name, e-mail, picture, friends, secret) read from
// identities.json in the data directory, a login endpoint that hands out access tokens for an
// identity to whoever shows that identity's secret, the graph paths the game reads, and the
// identities' pictures. A test and demo aid, not a sign-in for real players: the server serves it
// only when started with --identity-stand-in (see docs/SOCIAL-SIGNIN.md).
#include <map>
#include <string>
#include <vector>

#include "server/context/ServerContext.h"
#include "server/net/HttpRouter.h"

namespace ludo::server {

/// One test identity.
struct Identity {
  std::string id;
  std::string name;
  std::string email;
  std::string picture;  ///< file name under DATA/pictures, or empty for a drawn picture
  std::vector<std::string> friends;
  std::string secret;  ///< what a login for this identity must show; empty: no login possible
};

class IdentityProvider {
 public:
  /// Loads DATA/identities.json, writing a default set (with fresh random secrets, readable by the
  /// server's user only) first when it does not exist.
  explicit IdentityProvider(ServerContext& context);
  /// Adds /identity/login, /identity/pictures/ and /graph/ routes (only for --identity-stand-in).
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
