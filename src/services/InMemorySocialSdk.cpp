/*
 * Answers logins and graph requests from a map of identities, building the JSON text by hand. A
 * successful login or RestoreSession sets the token, and API looks up that token's user to decide
 * whose data to return. Requested permissions and queries are recorded before they are handled, so
 * failed ones appear in the logs too.
 */
#include "services/InMemorySocialSdk.h"

namespace services {

namespace {
std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}
}  // namespace

void InMemorySocialSdk::Init(engine::SecureStore*, std::function<void()> onInit) {
  // Set before the callback, so onInit already reads the outcome through IsInitialized().
  initialized = initSucceeds;
  if (onInit) onInit();
}

void InMemorySocialSdk::LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                                 std::function<void(const SocialLoginResult&)> done) {
  loginPermissions.push_back(permissions);
  // Shared ending of both login routes. A cancelled or unknown pick leaves an earlier token in
  // place. It captures this, so the SDK must outlive an open choice.
  auto finish = [this, permissions, done](std::optional<std::string> id) {
    SocialLoginResult result;
    if (!id) {
      result.cancelled = true;
    } else if (!identities.count(*id)) {
      result.error = "unknown test identity";
    } else {
      token = SocialAccessToken{*id, "secret-token-of-" + *id, permissions};
      result.token = token;
    }
    done(result);
  };
  if (chooser) {
    std::vector<SocialIdentityChoice> list;
    for (const auto& [id, identity] : identities) list.push_back({id, identity.name});
    chooser(list, finish);
  } else {
    finish(nextPick);
  }
}

// The id is not checked against identities: with an unknown one IsLoggedIn() is true, yet every
// API request fails.
void InMemorySocialSdk::RestoreSession(const std::string& id) {
  token = SocialAccessToken{id, "secret-token-of-" + id, {"public_profile", "email", "user_friends"}};
}

std::string InMemorySocialSdk::PictureUrl(const std::string& id, int size) {
  return "http://pictures.test/" + id + ".png?size=" + std::to_string(size);
}

void InMemorySocialSdk::API(const std::string& query, std::function<void(const SocialGraphResult&)> done) {
  queries.push_back(query);
  // Reduces the query to its path: "/me?fields=id,name" loses its leading slash, then everything
  // from the "?", leaving "me". Without a "?" find returns npos and the whole text stays.
  std::string path = query.substr(query.rfind('/', 0) == 0 ? 1 : 0);
  path = path.substr(0, path.find('?'));
  SocialGraphResult result;
  auto me = token ? identities.find(token->userId) : identities.end();
  bool failing = false;
  for (const auto& text : failingQueries) failing = failing || query.find(text) != std::string::npos;
  if (failing || me == identities.end()) {
    result.error = "graph request failed";
    return done(result);
  }
  const std::string& id = me->first;
  const Identity& i = me->second;
  // Tested before the plain "me" case, which has the same path; a query mentioning "picture" gets
  // no name or email.
  if (path == "me" && query.find("picture") != std::string::npos) {
    result.rawResult = "{\"picture\":{\"data\":{\"url\":" + Quote(PictureUrl(id, 200)) + "}},\"id\":" + Quote(id) + "}";
  } else if (path == "me") {
    result.rawResult = "{\"id\":" + Quote(id) + ",\"name\":" + Quote(i.name) +
                       (query.find("email") != std::string::npos ? ",\"email\":" + Quote(i.email) : "") + "}";
  } else if (path == "me/invitable_friends") {
    std::string data;
    for (const auto& f : i.friends) {
      auto it = identities.find(f);
      if (it == identities.end()) continue;
      // Tests the text built so far, not the position, so a skipped unknown friend leaves no stray
      // comma.
      if (!data.empty()) data += ",";
      data += "{\"id\":" + Quote(f) + ",\"name\":" + Quote(it->second.name) +
              ",\"picture\":{\"data\":{\"url\":" + Quote(PictureUrl(f, 100)) + "}}}";
    }
    result.rawResult = "{\"data\":[" + data + "],\"paging\":{}}";
  } else {
    result.error = "unknown graph path";
  }
  done(result);
}

}  // namespace services
