/*
 * Serves a small set of test identities over HTTP: a sign-in, a graph-style API for profile and
 * friends, and pictures. The constructor loads the identities once, from identities.json or the
 * built-in set, and the handlers only read them. Login exchanges an id and secret for a signed
 * IdentityAccess token, which Graph verifies to learn who is asking. Graph answers with picture
 * addresses that lead back to Picture, which needs no token.
 */
#include "server/identity/IdentityProvider.h"

#include <fcntl.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "protocol/FrameReader.h"
#include "server/core/Crypto.h"
#include "server/core/Log.h"
#include "server/identity/PngWriter.h"

namespace ludo::server {

namespace json = boost::json;
namespace fs = std::filesystem;

namespace {

/// The default test identities; each gets a fresh random secret when the file is written.
constexpr std::string_view kDefaultIdentities = R"({
  "identities": [
    {"id": "10001", "name": "Ada Tester", "email": "ada@example.test", "friends": ["10002", "10003"]},
    {"id": "10002", "name": "Bo Tester", "email": "bo@example.test", "friends": ["10001"]},
    {"id": "10003", "name": "Cy Tester", "email": "cy@example.test", "friends": ["10001", "10004"]},
    {"id": "10004", "name": "Di Tester", "email": "di@example.test", "friends": ["10003"]}
  ]
})";

/// The default set with a random secret for each identity, as the text of a new identities.json.
std::string DefaultIdentitiesWithSecrets() {
  // Parses the constant anew on each call, so two calls give the same identities with different
  // secrets.
  json::value v = json::parse(kDefaultIdentities);
  for (json::value& e : v.at("identities").as_array()) e.as_object()["secret"] = RandomHex(16);
  return json::serialize(v);
}

/// Writes a file readable and writable by the server's user only (it holds the secrets).
bool WritePrivateFile(const fs::path& path, const std::string& text) {
  // O_EXCL makes this fail when the file exists, so secrets already handed out are not replaced.
  // The mode applies from creation, leaving no moment in which others can read the file.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// The type is the same for every error; callers tell them apart by status and message.
HttpResponse GraphError(int status, std::string_view message) {
  return HttpResponse::Json(
      status,
      protocol::ToText(json::object{{"error", json::object{{"message", message}, {"type", "OAuthException"}}}}));
}

/// Splits "id,name,picture.width(200).height(200)" at the commas outside parentheses.
std::vector<std::string> SplitFields(const std::string& fields) {
  std::vector<std::string> out;
  std::string cur;
  int depth = 0;
  for (char c : fields) {
    // Depth counts open parentheses, so a comma splits only at depth 0: id,picture.size(1,2) gives
    // two fields, not three.
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ',' && depth == 0) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // A trailing comma adds no empty field. One between two commas is kept, but matches no field
  // name in Graph.
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// Only the width is read, as the pictures are square. In picture.width(200).height(100) the number
// starts 6 characters after the match and stoi stops at the parenthesis, giving 200. A width of 5
// becomes 16 and one of 1000 becomes 512; without a readable number the fallback holds.
int PictureSize(const std::string& field, int fallback) {
  std::size_t w = field.find("width(");
  if (w == std::string::npos) return fallback;
  try {
    return std::clamp(std::stoi(field.substr(w + 6)), 16, 512);
  } catch (...) {
    return fallback;
  }
}

}  // namespace

IdentityProvider::IdentityProvider(ServerContext& context) : context_(context) { LoadOrCreate(); }

void IdentityProvider::LoadOrCreate() {
  // These defaults stay in use when there is no data directory. When the file is missing, the same
  // text is written out, so the secrets in it are the ones this run accepts.
  std::string text = DefaultIdentitiesWithSecrets();
  if (!context_.settings.dataDir.empty()) {
    fs::path path = fs::path(context_.settings.dataDir) / "identities.json";
    std::ifstream in(path);
    if (in) {
      std::stringstream ss;
      ss << in.rdbuf();
      text = ss.str();
    } else {
      std::error_code ec;
      fs::create_directories(context_.settings.dataDir, ec);
      // Only a warning: the server goes on with the identities in memory, and the next start makes
      // new secrets if there is still no file.
      if (!WritePrivateFile(path, text + "\n")) LogWarning("cannot write identities.json to the data directory");
    }
  }
  boost::system::error_code ec;
  // The error_code form reports bad JSON in ec instead of throwing, so a damaged file cannot stop
  // the server from starting.
  json::value v = json::parse(text, ec);
  if (ec || !v.is_object() || !v.as_object().contains("identities") || !v.at("identities").is_array()) {
    LogWarning("identities.json is not readable; using the default test identities with fresh secrets");
    // The fresh set lives in memory only; the unreadable file is left as it is for someone to
    // repair.
    v = json::parse(DefaultIdentitiesWithSecrets());
  }
  for (const json::value& e : v.at("identities").as_array()) {
    if (!e.is_object()) continue;
    protocol::ObjectReader r(e.as_object());
    Identity id;
    id.id = r.String("id", 64);
    id.name = r.String("name", 100);
    id.email = r.String("email", 254, false);
    id.picture = r.String("picture", 200, false);
    id.friends = r.StringList("friends", 64, 5000, false);
    id.secret = r.String("secret", 200, false);
    // A bad entry is skipped without affecting the rest, and a repeated id replaces the earlier
    // entry. std::move is only a cast here, so id.id is still intact when it serves as the key.
    if (r.ok() && !id.id.empty()) identities_[id.id] = std::move(id);
  }
}

// The pointer leads into identities_, so it holds as long as that entry is neither erased nor the
// map destroyed. Null means an unknown id.
const Identity* IdentityProvider::Find(const std::string& id) const {
  auto it = identities_.find(id);
  return it == identities_.end() ? nullptr : &it->second;
}

// Leaves out friends that are not loaded themselves, so each id returned can be found again. Graph
// depends on this when it uses the result of Find without a null test.
std::vector<std::string> IdentityProvider::FriendsOf(const std::string& id) const {
  std::vector<std::string> out;
  if (const Identity* i = Find(id))
    for (const auto& f : i->friends)
      if (Find(f) != nullptr) out.push_back(f);
  return out;
}

std::string IdentityProvider::PictureUrl(const std::string& id, int size) const {
  // The server's address is read on each call because it is set only once the port is known;
  // before that the result is a bare path.
  return context_.BaseUrl() + "/identity/pictures/" + id + ".png?size=" + std::to_string(size);
}

// The routes keep a pointer to this object, so it must outlive the router's use of them.
void IdentityProvider::Register(HttpRouter& router) {
  router.Add("/identity/login", [this](const HttpRequest& r) { return Login(r); });
  router.AddPrefix("/identity/pictures/", [this](const HttpRequest& r) { return Picture(r); });
  router.AddPrefix("/graph/", [this](const HttpRequest& r) { return Graph(r); });
}

HttpResponse IdentityProvider::Login(const HttpRequest& request) const {
  if (request.method == "GET") {
    if (request.query.count("id"))
      return GraphError(405, "send the identity's id and secret as a POST form to /identity/login");
    // The page the client's stand-in SDK opens: pick one of the test identities.
    std::string html = "<!doctype html><title>Sign in</title><h1>Choose a test identity</h1><ul>";
    for (const auto& [key, identity] : identities_)
      html += "<li><a href=\"/identity/login?id=" + HtmlEscape(key) + "\">" + HtmlEscape(identity.name) + "</a></li>";
    html += "</ul>";
    return HttpResponse::Html(200, html);
  }
  if (request.method != "POST") return GraphError(405, "use GET for the page and POST to sign in");
  auto form = ParseQuery(request.body);
  // An empty id finds nothing, since LoadOrCreate stores no identity under one.
  const Identity* identity = Find(form["id"]);
  // An unknown identity, one without a secret and a wrong secret answer alike.
  if (identity == nullptr || identity->secret.empty() || !EqualSecret(form["secret"], identity->secret))
    return GraphError(401, "unknown test identity or wrong secret (see identities.json of the server)");
  // The subject is the identity's id, which Graph gets back from Verify and looks up again.
  std::string token =
      context_.signer.Issue(TokenKind::IdentityAccess, identity->id, NowUnix(), context_.settings.identityTokenSeconds);
  json::array perms{"public_profile", "email", "user_friends"};
  LogInfo("identity sign-in: " + identity->id);
  return HttpResponse::Json(200,
                            protocol::ToText(json::object{{"access_token", token},
                                                          {"user_id", identity->id},
                                                          {"permissions", perms},
                                                          {"expires_in", context_.settings.identityTokenSeconds}}));
}

HttpResponse IdentityProvider::Graph(const HttpRequest& request) const {
  std::string token = request.Bearer();
  // The query parameter counts only when the request has no bearer token; a bad bearer token is
  // not rescued by a good parameter.
  if (auto q = request.query.find("access_token"); token.empty() && q != request.query.end()) token = q->second;
  auto subject = context_.signer.Verify(TokenKind::IdentityAccess, token, NowUnix());
  if (!subject) return GraphError(401, "invalid or expired access token");
  // A token can outlive its identity: if the entry was removed from identities.json before a
  // restart, the signature still verifies but nobody is found.
  const Identity* me = Find(*subject);
  if (me == nullptr) return GraphError(401, "unknown identity");
  std::string path = request.path.substr(std::string_view("/graph/").size());
  if (path == "me") {
    // Applies only when the request names no fields. Fields not known below are passed over
    // without an error.
    std::string fields = "id,name";
    if (auto f = request.query.find("fields"); f != request.query.end()) fields = f->second;
    json::object out;
    for (const std::string& field : SplitFields(fields)) {
      if (field == "id")
        out["id"] = me->id;
      else if (field == "name")
        out["name"] = me->name;
      else if (field == "email")
        out["email"] = me->email;
      else if (field.rfind("picture", 0) == 0) {
        // The prefix test takes plain picture, which gets 50, as well as picture.width(200), which
        // gets 200.
        int size = PictureSize(field, 50);
        out["picture"] = json::object{
            {"data",
             json::object{
                 {"url", PictureUrl(me->id, size)}, {"width", size}, {"height", size}, {"is_silhouette", false}}}};
      }
    }
    // The id is in the reply even when it was not asked for.
    if (!out.contains("id")) out["id"] = me->id;
    return HttpResponse::Json(200, protocol::ToText(out));
  }
  if (path == "me/invitable_friends" || path == "me/friends") {
    // Both paths give the same list. Of the requested fields only the picture size matters here;
    // id, name and picture are sent in any case.
    int size = 100;
    if (auto f = request.query.find("fields"); f != request.query.end())
      for (const std::string& field : SplitFields(f->second))
        if (field.rfind("picture", 0) == 0) size = PictureSize(field, 100);
    json::array data;
    for (const std::string& fid : FriendsOf(me->id)) {
      const Identity* f = Find(fid);
      data.emplace_back(
          json::object{{"id", f->id},
                       {"name", f->name},
                       {"picture", json::object{{"data", json::object{{"url", PictureUrl(f->id, size)}}}}}});
    }
    // The empty paging object goes with a list that is complete in one reply.
    return HttpResponse::Json(200, protocol::ToText(json::object{{"data", data}, {"paging", json::object{}}}));
  }
  return GraphError(404, "unknown graph path");
}

HttpResponse IdentityProvider::Picture(const HttpRequest& request) const {
  std::string file = request.path.substr(std::string_view("/identity/pictures/").size());
  // Five characters is the shortest name that leaves an id before the ending: .png alone is
  // refused, and 10001.png gives the id 10001.
  if (file.size() < 5 || file.compare(file.size() - 4, 4, ".png") != 0) return HttpResponse::Text(404, "not found");
  std::string id = file.substr(0, file.size() - 4);
  const Identity* identity = Find(id);
  if (identity == nullptr) return HttpResponse::Text(404, "not found");
  HttpResponse response{200, "image/png", {}, {}};
  if (!identity->picture.empty() && !context_.settings.dataDir.empty() &&
      identity->picture.find('/') == std::string::npos && identity->picture.find("..") == std::string::npos) {
    // Reached only for a bare file name, which keeps the path inside the pictures directory. The
    // file is sent as it is, labelled image/png and without regard to the size parameter. If it
    // cannot be opened, the drawn avatar below takes its place.
    std::ifstream in(fs::path(context_.settings.dataDir) / "pictures" / identity->picture, std::ios::binary);
    if (in) {
      std::stringstream ss;
      ss << in.rdbuf();
      response.body = ss.str();
      return response;
    }
  }
  int size = 200;
  if (auto s = request.query.find("size"); s != request.query.end()) {
    try {
      // A size of 1000 becomes 512 and one of 4 becomes 16. Text that is no number leaves the 200
      // set above, so a bad size still gets a picture.
      size = std::clamp(std::stoi(s->second), 16, 512);
    } catch (...) {
    }
  }
  response.body = DrawAvatarPng(identity->id, size);
  return response;
}

}  // namespace ludo::server
