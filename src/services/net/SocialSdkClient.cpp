/*
 * Signs the player in over HTTP and keeps the session between runs. A login fetches the identity
 * page, turns its links into choices, posts the chosen id with its secret, and TakeToken keeps the
 * answer in memory and in the store. The token and its expiry belong together: Init and TakeToken
 * set both, LogOut clears both. Init has to come before a login whose session should be kept,
 * because until then there is no store. Graph requests and picture downloads share the same
 * transport, and its answers arrive through Service().
 */
#include "services/net/SocialSdkClient.h"

#include <boost/json.hpp>
#include <cctype>
#include <charconv>
#include <chrono>
#include <fstream>
#include <sstream>

#include "engine/RemotePictures.h"
#include "engine/SecureStore.h"

namespace services::net {

namespace json = boost::json;

namespace {

/// The secure-store entry of the kept session: user id, expiry (unix seconds), token, one a line.
constexpr const char* kSessionKey = "social_session";

// Wall-clock time, not a steady clock, because the expiry is stored and compared again in a later
// run.
long long NowUnix() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Works in a single pass and never rescans its output, so "&amp;lt;" becomes "&lt;" and not "<".
std::string HtmlUnescape(std::string_view text) {
  static const std::pair<std::string_view, char> entities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&amp;", '&'}};
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [entity, c] : entities)
      if (text.substr(i, entity.size()) == entity) {
        out += c;
        i += entity.size();
        replaced = true;
        break;
      }
    // An ampersand that starts no listed entity is copied like any other character.
    if (!replaced) out += text[i++];
  }
  return out;
}

// Encodes byte by byte, so a multi-byte UTF-8 character becomes several %XX groups. The unsigned
// loop variable keeps bytes above 127 valid for isalnum and as table indexes.
std::string UrlEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High half first: a space is 0x20, which gives "%20".
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Picks the most specific text there is: the transport's error, then error.message from a JSON
// body, then the bare status. Parsing with an error code keeps a non-JSON body from throwing.
std::string GraphErrorText(const HttpResponse& response) {
  if (!response.ok()) return "the sign-in service cannot be reached: " + response.transportError;
  boost::system::error_code ec;
  json::value v = json::parse(response.body, ec);
  if (!ec && v.is_object())
    if (const auto* err = v.as_object().if_contains("error"); err && err->is_object())
      if (const auto* m = err->as_object().if_contains("message"); m && m->is_string())
        return std::string(m->as_string());
  return "the sign-in service answered " + std::to_string(response.status);
}

}  // namespace

// Compares the host texts without resolving names; the two loopback spellings count as equal, but
// the ports must still match.
bool SocialSdkClient::SameServer(const ServerAddress& a, const ServerAddress& b) {
  auto loopback = [](const std::string& h) { return h == "127.0.0.1" || h == "localhost"; };
  bool sameHost = a.host == b.host || (loopback(a.host) && loopback(b.host));
  return sameHost && a.port == b.port;
}

// The fetcher handed to the shared RemotePictures instance captures this object, which is why the
// destructor replaces it with an empty one.
SocialSdkClient::SocialSdkClient(ServerAddress where, std::unique_ptr<NetIo> transport)
    : address(std::move(where)), io(transport ? std::move(transport) : MakeSocketNetIo()) {
  engine::RemotePictures::Instance().SetFetcher(
      [this](const std::string& url, std::function<void(std::string)> done) { Fetch(url, std::move(done)); });
}

SocialSdkClient::~SocialSdkClient() { engine::RemotePictures::Instance().SetFetcher({}); }

// Restores a kept session before onInit runs, so the callback can already ask IsLoggedIn. The
// store is not owned and is used again by later logins and LogOut.
void SocialSdkClient::Init(engine::SecureStore* sessionStore, std::function<void()> onInit) {
  store = sessionStore;
  initialized = true;
  if (store)
    if (auto kept = store->Get(kSessionKey)) {
      // "user id \n expiry \n token"; anything else is not a session of ours and is dropped.
      size_t a = kept->find('\n');
      // For "42\n1700000000\nabc", a is 2 and b is 13. A missing first newline carries npos over
      // into b, so the checks below need only look at b.
      size_t b = a == std::string::npos ? a : kept->find('\n', a + 1);
      long long expiry = 0;
      // If no number can be read, expiry stays 0 and the entry is erased below.
      if (b != std::string::npos) std::from_chars(kept->data() + a + 1, kept->data() + b, expiry);
      if (b != std::string::npos && expiry > 0) {
        // The entry holds no permissions, so a restored token gets this fixed list.
        token = SocialAccessToken{kept->substr(0, a), kept->substr(b + 1), {"public_profile", "email", "user_friends"}};
        expiresAtUnix = expiry;
      } else {
        store->Erase(kSessionKey);
      }
    }
  if (onInit) onInit();
}

// The expiry is checked at the time of the call; an expired token stays in place, and
// CurrentAccessToken still returns it.
bool SocialSdkClient::IsLoggedIn() const { return token.has_value() && NowUnix() < expiresAtUnix; }

std::optional<SocialAccessToken> SocialSdkClient::CurrentAccessToken() const { return token; }

// A chain of page, choice and token request in which each outcome ends in one call of done. The
// requested permissions are ignored; the granted ones come from the server's answer.
void SocialSdkClient::LogInWithReadPermissions(const std::vector<std::string>&,
                                               std::function<void(const SocialLoginResult&)> done) {
  io->Http("GET", address, "/identity/login", {}, {}, [this, done](HttpResponse page) {
    // ok() tells whether an answer came at all, the status what it was, and the two get different
    // messages.
    if (!page.ok() || page.status != 200) {
      SocialLoginResult failed;
      failed.error = page.ok() ? "the sign-in page answered " + std::to_string(page.status)
                               : "the sign-in service cannot be reached: " + page.transportError;
      return done(failed);
    }
    auto identities = ParseIdentityPage(page.body);
    if (!chooser || identities.empty()) {
      SocialLoginResult failed;
      failed.error = identities.empty() ? "the sign-in service offers no identities" : "no way to choose an identity";
      return done(failed);
    }
    // The chooser answers through a callback, so the choice may come much later; no id means the
    // player cancelled, which is reported apart from an error.
    chooser(identities, [this, done](std::optional<std::string> id) {
      if (!id) {
        SocialLoginResult cancelled;
        cancelled.cancelled = true;
        return done(cancelled);
      }
      auto secret = identitySecrets.find(*id);
      // An identity without a known secret is still posted, with an empty one, so the refusal
      // comes from the server. Both values are encoded so that '&' or '=' inside them cannot split
      // the form.
      std::string form = "id=" + UrlEncode(*id) +
                         "&secret=" + UrlEncode(secret == identitySecrets.end() ? std::string() : secret->second);
      io->Http("POST", address, "/identity/login", {}, std::move(form), [this, done](HttpResponse answer) {
        if (!answer.ok() || answer.status != 200) {
          SocialLoginResult failed;
          failed.error = GraphErrorText(answer);
          return done(failed);
        }
        TakeToken(answer.body, done);
      });
    });
  });
}

// Requires access_token and user_id as strings; without both, any earlier session stays untouched
// and done gets an error.
void SocialSdkClient::TakeToken(const std::string& body, const std::function<void(const SocialLoginResult&)>& done) {
  SocialLoginResult result;
  boost::system::error_code ec;
  json::value v = json::parse(body, ec);
  const json::object* o = !ec && v.is_object() ? &v.as_object() : nullptr;
  const json::value* access = o ? o->if_contains("access_token") : nullptr;
  const json::value* user = o ? o->if_contains("user_id") : nullptr;
  if (!access || !access->is_string() || !user || !user->is_string()) {
    result.error = "the sign-in service gave no token";
    return done(result);
  }
  SocialAccessToken t{std::string(user->as_string()), std::string(access->as_string()), {}};
  if (const auto* perms = o->if_contains("permissions"); perms && perms->is_array())
    for (const auto& p : perms->as_array())
      if (p.is_string()) t.permissions.emplace_back(p.as_string());
  // An hour is assumed when expires_in is absent or not an integer.
  long long lifetime = 3600;
  if (const auto* e = o->if_contains("expires_in"); e && e->is_int64()) lifetime = e->as_int64();
  token = t;
  expiresAtUnix = NowUnix() + lifetime;
  // Must keep the field order Init reads. It also has to run before t is moved into the result.
  if (store) store->Set(kSessionKey, t.userId + "\n" + std::to_string(expiresAtUnix) + "\n" + t.tokenString);
  result.token = std::move(t);
  done(result);
}

// Entries lacking a string id or secret are skipped one by one, and a repeated id keeps its last
// secret.
std::map<std::string, std::string> SocialSdkClient::ReadIdentitySecrets(const std::string& path) {
  std::map<std::string, std::string> out;
  std::ifstream in(path);
  if (!in) return out;
  std::stringstream text;
  text << in.rdbuf();
  boost::system::error_code ec;
  json::value v = json::parse(text.str(), ec);
  const json::value* list = !ec && v.is_object() ? v.as_object().if_contains("identities") : nullptr;
  if (!list || !list->is_array()) return out;
  for (const json::value& e : list->as_array()) {
    if (!e.is_object()) continue;
    const auto* id = e.as_object().if_contains("id");
    const auto* secret = e.as_object().if_contains("secret");
    if (id && id->is_string() && secret && secret->is_string())
      out[std::string(id->as_string())] = std::string(secret->as_string());
  }
  return out;
}

std::string SocialSdkClient::GraphTarget(const std::string& query) {
  return "/graph/" + (query.rfind('/', 0) == 0 ? query.substr(1) : query);
}

// Without a token the request goes out with no Authorization header. The body is passed on even
// when an error is set.
void SocialSdkClient::API(const std::string& query, std::function<void(const SocialGraphResult&)> done) {
  std::map<std::string, std::string> headers;
  if (token) headers["Authorization"] = "Bearer " + token->tokenString;
  io->Http("GET", address, GraphTarget(query), headers, {}, [done = std::move(done)](HttpResponse response) {
    SocialGraphResult result;
    // GraphErrorText reads the body, so it must run before the body is moved out.
    if (!response.ok() || response.status != 200) result.error = GraphErrorText(response);
    result.rawResult = std::move(response.body);
    done(result);
  });
}

// Ends the session on this device only; no request goes to the server.
void SocialSdkClient::LogOut() {
  token.reset();
  expiresAtUnix = 0;
  if (store) store->Erase(kSessionKey);
}

// Searches for the exact link text instead of parsing HTML, so a change in the page's markup
// yields no choices. A link ending in id=7">Ann</a> gives the id "7" and the name "Ann".
std::vector<SocialIdentityChoice> SocialSdkClient::ParseIdentityPage(const std::string& html) {
  std::vector<SocialIdentityChoice> out;
  const std::string link = "<a href=\"/identity/login?id=";
  for (size_t at = html.find(link); at != std::string::npos; at = html.find(link, at)) {
    size_t idStart = at + link.size();
    size_t idEnd = html.find('"', idStart);
    // A failed search passes npos along to nameEnd, so one check there covers every step.
    size_t nameStart = idEnd == std::string::npos ? idEnd : html.find('>', idEnd);
    size_t nameEnd = nameStart == std::string::npos ? nameStart : html.find("</a>", nameStart);
    if (nameEnd == std::string::npos) break;
    out.push_back({HtmlUnescape(std::string_view(html).substr(idStart, idEnd - idStart)),
                   HtmlUnescape(std::string_view(html).substr(nameStart + 1, nameEnd - nameStart - 1))});
    // Continuing after this name guarantees progress and keeps the page order.
    at = nameEnd;
  }
  return out;
}

// Reports every failure as empty bytes. Rejected addresses call done before Fetch returns,
// downloads call it later.
void SocialSdkClient::Fetch(const std::string& url, std::function<void(std::string bytes)> done) {
  // Only plain http addresses of the form http://HOST:PORT/PATH (what the stand-in hands out).
  const std::string scheme = "http://";
  if (url.rfind(scheme, 0) != 0) return done({});
  size_t slash = url.find('/', scheme.size());
  auto where =
      ServerAddress::Parse(url.substr(scheme.size(), slash == std::string::npos ? slash : slash - scheme.size()));
  if (!where) return done({});
  // Only from the server this game plays on: an address a player wrote into "PlayerAvatarUrl"
  // must not make every opponent's game call some other machine.
  if (!SameServer(*where, address)) return done({});
  std::string target = slash == std::string::npos ? "/" : url.substr(slash);
  io->Http("GET", *where, target, {}, {}, [done = std::move(done)](HttpResponse response) {
    done(response.ok() && response.status == 200 ? std::move(response.body) : std::string());
  });
}

}  // namespace services::net
