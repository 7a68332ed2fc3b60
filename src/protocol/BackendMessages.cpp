/*
 * Converts each backend request and result between its struct and a JSON object, and wraps answers
 * in the success or failure envelope. DecodeBody parses the text, then calls the matching Read;
 * EncodeBody calls the matching Write and turns the object into text. A Read returns no status: a
 * bad field is recorded in the reader and the message may stay half filled, so the caller must
 * test ok() before using it. The key names and limits form the wire contract, so a key changed in
 * a Read must change in its Write as well.
 */
#include "protocol/BackendMessages.h"

#include "protocol/Limits.h"

namespace ludo::protocol::backend {

namespace json = boost::json;

void Read(ObjectReader& r, LoginWithCustomIDRequest& m) {
  m.titleId = r.String("TitleId", kMaxIdLength, false);
  m.customId = r.String("CustomId", kMaxCustomIdLength);
  // The size counts bytes: an id of 7 fails and one of 8 passes. Testing ok() first lets an
  // earlier field's error stand, instead of adding a complaint about an id that was never read.
  if (r.ok() && m.customId.size() < 8) r.Fail(ErrorCode::InvalidRequest, "CustomId is too short");
  m.createAccount = r.Bool("CreateAccount", false, false);
}
void Write(json::object& o, const LoginWithCustomIDRequest& m) {
  o["TitleId"] = m.titleId;
  o["CustomId"] = m.customId;
  o["CreateAccount"] = m.createAccount;
}
// Checks presence and length limits only; this function applies no rule of its own to the form of
// the address or the strength of the password.
void Read(ObjectReader& r, LoginWithEmailAddressRequest& m) {
  m.titleId = r.String("TitleId", kMaxIdLength, false);
  m.email = r.String("Email", kMaxEmailLength);
  m.password = r.String("Password", kMaxPasswordLength);
}
void Write(json::object& o, const LoginWithEmailAddressRequest& m) {
  o["TitleId"] = m.titleId;
  o["Email"] = m.email;
  o["Password"] = m.password;
}
void Read(ObjectReader& r, RegisterPlayFabUserRequest& m) {
  m.titleId = r.String("TitleId", kMaxIdLength, false);
  m.email = r.String("Email", kMaxEmailLength);
  m.password = r.String("Password", kMaxPasswordLength);
  m.requireBothUsernameAndEmail = r.Bool("RequireBothUsernameAndEmail", false, false);
}
void Write(json::object& o, const RegisterPlayFabUserRequest& m) {
  o["TitleId"] = m.titleId;
  o["Email"] = m.email;
  o["Password"] = m.password;
  o["RequireBothUsernameAndEmail"] = m.requireBothUsernameAndEmail;
}
void Read(ObjectReader& r, LoginWithFacebookRequest& m) {
  m.titleId = r.String("TitleId", kMaxIdLength, false);
  m.accessToken = r.String("AccessToken", kMaxTokenLength);
  m.createAccount = r.Bool("CreateAccount", false, false);
}
void Write(json::object& o, const LoginWithFacebookRequest& m) {
  o["TitleId"] = m.titleId;
  o["AccessToken"] = m.accessToken;
  o["CreateAccount"] = m.createAccount;
}
void Read(ObjectReader& r, LinkFacebookAccountRequest& m) {
  m.accessToken = r.String("AccessToken", kMaxTokenLength);
  m.forceLink = r.Bool("ForceLink", false, false);
}
void Write(json::object& o, const LinkFacebookAccountRequest& m) {
  o["AccessToken"] = m.accessToken;
  o["ForceLink"] = m.forceLink;
}
void Read(ObjectReader& r, SendAccountRecoveryEmailRequest& m) {
  m.titleId = r.String("TitleId", kMaxIdLength, false);
  m.email = r.String("Email", kMaxEmailLength);
}
void Write(json::object& o, const SendAccountRecoveryEmailRequest& m) {
  o["TitleId"] = m.titleId;
  o["Email"] = m.email;
}
void Read(ObjectReader& r, GetUserDataRequest& m) { m.playFabId = r.String("PlayFabId", kMaxIdLength, false); }
void Write(json::object& o, const GetUserDataRequest& m) {
  // An empty id means the caller's own record, so the key is left out instead of being sent as an
  // empty text.
  if (!m.playFabId.empty()) o["PlayFabId"] = m.playFabId;
}
// Collects the entries to write, their one shared permission and the keys to delete. After a
// failure the later fields are still read, but DecodeBody then returns the error and drops the
// message.
void Read(ObjectReader& r, UpdateUserDataRequest& m) {
  m.playFabId = r.String("PlayFabId", kMaxIdLength, false);
  // Data may be absent, which leaves the map empty, so a request can consist of removals alone.
  if (const json::object* d = r.Object("Data", false)) {
    // The count is tested before any entry is copied, so an oversized write is refused as a whole;
    // exactly the maximum number of keys is accepted.
    if (d->size() > kMaxUserDataKeysPerWrite) {
      r.Fail(ErrorCode::LimitExceeded, "too many keys in one write");
    } else {
      for (const auto& kv : *d) {
        if (!kv.value().is_string()) {
          r.Fail(ErrorCode::MalformedMessage, "user-data values are texts");
          // This leaves only the loop over the entries; the reader's failed state is what rejects
          // the request.
          break;
        }
        // Lengths are in bytes and the limits are inclusive. An empty value is allowed, an empty
        // key is not.
        if (kv.key().empty() || kv.key().size() > kMaxUserDataKeyLength ||
            kv.value().as_string().size() > kMaxUserDataValueLength) {
          r.Fail(ErrorCode::LimitExceeded, "a user-data key is empty or a key or value is too long");
          break;
        }
        // The key and value belong to the parsed JSON object, so they are copied for the message
        // to outlive it.
        m.data[std::string(kv.key())] = std::string(kv.value().as_string());
      }
    }
  }
  // A missing permission means Private, so data becomes public only on explicit request. The match
  // is exact: "public" in lower case is an error.
  std::string p = r.String("Permission", 16, false);
  if (p.empty() || p == "Private")
    m.permission = Permission::Private;
  else if (p == "Public")
    m.permission = Permission::Public;
  else
    r.Fail(ErrorCode::MalformedMessage, "Permission must be Public or Private");
  // Removals have their own count limit, so one request may carry the full number of writes and
  // the full number of removals.
  m.keysToRemove = r.StringList("KeysToRemove", kMaxUserDataKeyLength, kMaxUserDataKeysPerWrite, false);
}
void Write(json::object& o, const UpdateUserDataRequest& m) {
  if (!m.playFabId.empty()) o["PlayFabId"] = m.playFabId;
  json::object d;
  for (const auto& [k, v] : m.data) d[k] = v;
  // Data is sent even when it is empty, whereas KeysToRemove appears only when there is something
  // to remove.
  o["Data"] = std::move(d);
  o["Permission"] = m.permission == Permission::Public ? "Public" : "Private";
  if (!m.keysToRemove.empty()) {
    json::array a;
    for (const auto& k : m.keysToRemove) a.emplace_back(k);
    o["KeysToRemove"] = std::move(a);
  }
}
void Read(ObjectReader& r, UpdateUserTitleDisplayNameRequest& m) {
  m.displayName = r.String("DisplayName", kMaxNameLength);
  // Only a name of zero length is refused here; blanks are not trimmed first.
  if (r.ok() && m.displayName.empty()) r.Fail(ErrorCode::InvalidRequest, "DisplayName must not be empty");
}
void Write(json::object& o, const UpdateUserTitleDisplayNameRequest& m) { o["DisplayName"] = m.displayName; }
void Read(ObjectReader& r, GetPhotonAuthenticationTokenRequest& m) {
  m.photonApplicationId = r.String("PhotonApplicationId", kMaxIdLength, false);
}
void Write(json::object& o, const GetPhotonAuthenticationTokenRequest& m) {
  o["PhotonApplicationId"] = m.photonApplicationId;
}
void Read(ObjectReader& r, GetFriendsListRequest& m) {
  m.includeFacebookFriends = r.Bool("IncludeFacebookFriends", false, false);
}
void Write(json::object& o, const GetFriendsListRequest& m) { o["IncludeFacebookFriends"] = m.includeFacebookFriends; }
void Read(ObjectReader& r, FriendRequest& m) { m.friendPlayFabId = r.String("FriendPlayFabId", kMaxIdLength); }
void Write(json::object& o, const FriendRequest& m) { o["FriendPlayFabId"] = m.friendPlayFabId; }

void Read(ObjectReader& r, LoginResult& m) {
  m.playFabId = r.String("PlayFabId", kMaxIdLength);
  m.newlyCreated = r.Bool("NewlyCreated", false, false);
  m.sessionTicket = r.String("SessionTicket", kMaxTokenLength);
}
void Write(json::object& o, const LoginResult& m) {
  o["PlayFabId"] = m.playFabId;
  o["NewlyCreated"] = m.newlyCreated;
  o["SessionTicket"] = m.sessionTicket;
}
// Rebuilds the record map entry by entry and stops at the first bad one, leaving the entries
// before it in the map.
void Read(ObjectReader& r, UserDataResult& m) {
  m.playFabId = r.String("PlayFabId", kMaxIdLength, false);
  // Unlike in the update request, Data is required: a player without entries is sent as an empty
  // object, which the matching Write produces.
  const json::object* d = r.Object("Data");
  if (d == nullptr) return;
  for (const auto& kv : *d) {
    if (!kv.value().is_object()) {
      r.Fail(ErrorCode::MalformedMessage, "bad user-data entry");
      return;
    }
    // Each entry has a reader of its own, so an error in it does not reach the outer reader until
    // it is passed on below.
    ObjectReader e(kv.value().as_object());
    UserDataRecord rec;
    rec.value = e.String("Value", kMaxUserDataValueLength);
    rec.lastUpdated = e.String("LastUpdated", 64, false);
    // Any text but "Private", or none, reads as Public, which is also the record's default. The
    // update request defaults the other way.
    rec.permission = e.String("Permission", 16, false) == "Private" ? Permission::Private : Permission::Public;
    if (!e.ok()) {
      r.Fail(e.error().code, e.error().message);
      return;
    }
    m.data[std::string(kv.key())] = std::move(rec);
  }
}
void Write(json::object& o, const UserDataResult& m) {
  o["PlayFabId"] = m.playFabId;
  json::object d;
  for (const auto& [k, rec] : m.data) {
    d[k] = json::object{{"Value", rec.value},
                        {"LastUpdated", rec.lastUpdated},
                        {"Permission", rec.permission == Permission::Public ? "Public" : "Private"}};
  }
  o["Data"] = std::move(d);
}
void Read(ObjectReader& r, DisplayNameResult& m) { m.displayName = r.String("DisplayName", kMaxNameLength); }
void Write(json::object& o, const DisplayNameResult& m) { o["DisplayName"] = m.displayName; }
void Read(ObjectReader& r, PhotonTokenResult& m) {
  m.photonCustomAuthenticationToken = r.String("PhotonCustomAuthenticationToken", kMaxTokenLength);
}
void Write(json::object& o, const PhotonTokenResult& m) {
  o["PhotonCustomAuthenticationToken"] = m.photonCustomAuthenticationToken;
}
void Read(ObjectReader& r, FriendsListResult& m) {
  // Starting from an empty list keeps a reused message from gathering the friends of two answers.
  m.friends.clear();
  auto list = r.ObjectList("Friends", kMaxFriends);
  for (const json::object* e : list) {
    ObjectReader fr(*e);
    FriendInfo fi;
    fi.friendPlayFabId = fr.String("FriendPlayFabId", kMaxIdLength);
    fi.titleDisplayName = fr.String("TitleDisplayName", kMaxNameLength, false);
    if (const json::object* fb = fr.Object("FacebookInfo", false)) {
      ObjectReader fbr(*fb);
      fi.facebookId = fbr.String("FacebookId", kMaxIdLength, false);
    }
    // The friend's own reader holds the error, so it is copied to the outer one, the only reader
    // DecodeBody looks at.
    if (!fr.ok()) {
      r.Fail(fr.error().code, fr.error().message);
      return;
    }
    m.friends.push_back(std::move(fi));
  }
}
void Write(json::object& o, const FriendsListResult& m) {
  json::array a;
  for (const auto& fi : m.friends) {
    json::object e{{"FriendPlayFabId", fi.friendPlayFabId}, {"TitleDisplayName", fi.titleDisplayName}};
    // A friend without a Facebook id gets no FacebookInfo at all, and Read turns that absence back
    // into an empty id.
    if (!fi.facebookId.empty()) e["FacebookInfo"] = json::object{{"FacebookId", fi.facebookId}};
    a.emplace_back(std::move(e));
  }
  o["Friends"] = std::move(a);
}

std::string SuccessEnvelope(const json::object& data) {
  return ToText(json::object{{"code", 200}, {"status", "OK"}, {"data", data}});
}

// Carries two numbers: "code" is the HTTP status, while "errorCode" is the protocol's own number,
// from which ReadEnvelope rebuilds the error. A status other than 401 or 404 gets the general text
// "Error".
std::string FailureEnvelope(const Error& error) {
  int status = HttpStatusFor(error.code);
  json::object o{{"code", status},
                 {"status", status == 401   ? "Unauthorized"
                            : status == 404 ? "NotFound"
                                            : "Error"},
                 {"error", error.Name()},
                 {"errorCode", static_cast<int>(error.code)},
                 {"errorMessage", error.message}};
  // Zero means that no wait is known, so the key is then left out.
  if (error.retryAfterMs > 0) o["retryAfterMs"] = error.retryAfterMs;
  return ToText(o);
}

// Tells success from failure by whether "data" is an object; the "code" and "status" members are
// not consulted. Text that does not parse as a JSON object returns the parser's error.
Result<json::object> ReadEnvelope(std::string_view body) {
  auto o = ParseJsonObject(body);
  if (!o) return o.error();
  // The object is copied into the result, because the parsed envelope that owns it ends with this
  // function.
  if (const json::value* d = o->if_contains("data"); d && d->is_object()) return d->as_object();
  ObjectReader r(*o);
  // An answer with neither data nor an errorCode, such as {}, comes back as Internal with no
  // message.
  auto code = static_cast<ErrorCode>(r.Int("errorCode", 0, 1000, false, static_cast<int>(ErrorCode::Internal)));
  std::string msg = r.String("errorMessage", 1024, false);
  return Error{code, msg};
}

}  // namespace ludo::protocol::backend
