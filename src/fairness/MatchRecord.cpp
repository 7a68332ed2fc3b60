#include "fairness/MatchRecord.h"

#include <boost/json.hpp>
#include <cstdint>

namespace fairness {

namespace json = boost::json;

std::string ToJson(const MatchRecord& r) {
  json::object o;
  o["version"] = r.version;
  o["matchId"] = r.matchId;
  o["room"] = r.room;
  o["mode"] = r.mode;
  json::array seats;
  for (const auto& s : r.seats) seats.push_back(json::object{{"id", s.id}, {"name", s.name}, {"isBot", s.isBot}});
  o["seats"] = std::move(seats);
  o["firstSeat"] = r.firstSeat;
  o["commitment"] = r.commitment;
  json::array seeds;
  for (const auto& s : r.clientSeeds) seeds.push_back(json::value(s));
  o["clientSeeds"] = std::move(seeds);
  if (!r.ownSeed.empty()) o["ownSeed"] = r.ownSeed;
  json::array rolls;
  for (const auto& x : r.rolls) rolls.push_back(json::array{x.k, x.seat, x.value});
  o["rolls"] = std::move(rolls);
  json::array moves;
  for (const auto& x : r.moves) moves.push_back(json::array{x.seat, x.pawn, x.value});
  o["moves"] = std::move(moves);
  o["serverSeed"] = r.serverSeed;
  json::array places;
  for (const auto& p : r.places) places.push_back(json::value(p));
  o["places"] = std::move(places);
  json::array steps;
  for (const auto& step : r.steps) steps.push_back(json::value(step));
  o["steps"] = std::move(steps);
  o["startedAtMs"] = r.startedAtMs;
  o["endedAtMs"] = r.endedAtMs;
  return json::serialize(o);
}

namespace {

/// A JSON number that is a whole number of 64 bits with a sign; false for anything else (a number
/// past the range included, which the library would otherwise throw for).
bool WholeNumber(const json::value& v, std::int64_t& out) {
  if (v.is_int64()) {
    out = v.get_int64();
    return true;
  }
  if (v.is_uint64() && v.get_uint64() <= static_cast<std::uint64_t>(INT64_MAX)) {
    out = static_cast<std::int64_t>(v.get_uint64());
    return true;
  }
  return false;
}

struct Reader {
  const json::object& o;
  std::string& error;
  bool ok = true;

  const json::value* Field(std::string_view key) {
    const json::value* v = o.if_contains(key);
    if (v == nullptr && ok) {
      ok = false;
      error = "the record has no \"" + std::string(key) + "\"";
    }
    return v;
  }
  void Fail(std::string_view key, std::string_view what) {
    if (!ok) return;
    ok = false;
    error = "\"" + std::string(key) + "\" must be " + std::string(what);
  }
  std::string Text(std::string_view key, bool optional = false) {
    if (optional && !o.contains(key)) return {};
    const json::value* v = Field(key);
    if (v == nullptr) return {};
    if (!v->is_string()) {
      Fail(key, "a text");
      return {};
    }
    return std::string(v->get_string());
  }
  std::int64_t Int(std::string_view key) {
    const json::value* v = Field(key);
    if (v == nullptr) return 0;
    std::int64_t out = 0;
    if (!WholeNumber(*v, out)) Fail(key, "a whole number");
    return out;
  }
  const json::array* Array(std::string_view key) {
    const json::value* v = Field(key);
    if (v == nullptr) return nullptr;
    if (!v->is_array()) {
      Fail(key, "a list");
      return nullptr;
    }
    return &v->get_array();
  }
  std::vector<std::string> Texts(std::string_view key) {
    std::vector<std::string> out;
    if (const json::array* a = Array(key)) {
      for (const auto& v : *a) {
        if (!v.is_string()) {
          Fail(key, "a list of texts");
          return {};
        }
        out.emplace_back(v.get_string());
      }
    }
    return out;
  }
  /// Lists of n whole numbers each (rolls, moves).
  std::vector<std::vector<std::int64_t>> Tuples(std::string_view key, std::size_t n) {
    std::vector<std::vector<std::int64_t>> out;
    if (const json::array* a = Array(key)) {
      for (const auto& v : *a) {
        if (!v.is_array() || v.get_array().size() != n) {
          Fail(key, "a list of lists of " + std::to_string(n) + " numbers");
          return {};
        }
        std::vector<std::int64_t> t;
        for (const auto& x : v.get_array()) {
          std::int64_t number = 0;
          if (!WholeNumber(x, number)) {
            Fail(key, "a list of lists of " + std::to_string(n) + " numbers");
            return {};
          }
          t.push_back(number);
        }
        out.push_back(std::move(t));
      }
    }
    return out;
  }
};

}  // namespace

std::optional<MatchRecord> FromJson(std::string_view text, std::string& error) {
  boost::system::error_code ec;
  json::value root = json::parse(text, ec);
  if (ec || !root.is_object()) {
    error = "the file is not a match record (not a JSON object)";
    return std::nullopt;
  }
  Reader in{root.get_object(), error};
  MatchRecord r;
  r.version = static_cast<int>(in.Int("version"));
  if (in.ok && r.version != 1 && r.version != 2) {
    error = "record version " + std::to_string(r.version) + " is not known to this program";
    return std::nullopt;
  }
  r.matchId = in.Text("matchId");
  r.room = in.Text("room");
  r.mode = static_cast<int>(in.Int("mode"));
  if (const json::array* seats = in.Array("seats")) {
    for (const auto& v : *seats) {
      if (!v.is_object()) {
        in.Fail("seats", "a list of objects");
        break;
      }
      Reader s{v.get_object(), error};
      RecordSeat seat;
      seat.id = s.Text("id");
      seat.name = s.Text("name");
      const json::value* bot = s.Field("isBot");
      seat.isBot = bot != nullptr && bot->is_bool() && bot->get_bool();
      if (!s.ok) in.ok = false;
      r.seats.push_back(std::move(seat));
    }
  }
  if (r.version >= 2) r.firstSeat = static_cast<int>(in.Int("firstSeat"));
  r.commitment = in.Text("commitment");
  r.clientSeeds = in.Texts("clientSeeds");
  r.ownSeed = in.Text("ownSeed", true);
  for (const auto& t : in.Tuples("rolls", 3)) {
    if (t[0] < 0) {
      in.Fail("rolls", "a list of lists of 3 numbers, the roll's number first (0 or more)");
      break;
    }
    r.rolls.push_back({static_cast<std::uint64_t>(t[0]), static_cast<int>(t[1]), static_cast<int>(t[2])});
  }
  for (const auto& t : in.Tuples("moves", 3))
    r.moves.push_back({static_cast<int>(t[0]), static_cast<int>(t[1]), static_cast<int>(t[2])});
  r.serverSeed = in.Text("serverSeed");
  r.places = in.Texts("places");
  if (r.version >= 2) r.steps = in.Texts("steps");
  r.startedAtMs = in.Int("startedAtMs");
  r.endedAtMs = in.Int("endedAtMs");
  if (!in.ok) return std::nullopt;
  return r;
}

}  // namespace fairness
