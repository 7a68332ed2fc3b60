#include "server/settlement/SettlementOutbox.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <boost/json.hpp>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "server/core/Log.h"

namespace ludo::server {

namespace json = boost::json;
namespace fs = std::filesystem;
using protocol::ErrorCode;
using protocol::Result;

namespace {

constexpr std::string_view kSuffix = ".settle";

std::string Str(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  return v != nullptr && v->is_string() ? std::string(v->as_string()) : std::string();
}
std::int64_t Int(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  return v != nullptr && v->is_int64() ? v->as_int64() : 0;
}
bool Bool(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  return v != nullptr && v->is_bool() && v->as_bool();
}
const json::array& Arr(const json::object& o, std::string_view key) {
  static const json::array kEmpty;
  const json::value* v = o.if_contains(key);
  return v != nullptr && v->is_array() ? v->as_array() : kEmpty;
}

/// A file name of the match id: its letters, digits, '-' and '_' as they are, anything else in hex.
std::string FileName(const std::string& matchId) {
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : matchId) {
    if (std::isalnum(c) || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out + std::string(kSuffix);
}

Result<protocol::Done> Fail(const std::string& what) {
  return protocol::Error{ErrorCode::Internal, what + ": " + std::strerror(errno)};
}

/// Writes the text to `path` so that a crash leaves either the old file or the whole new one.
Result<protocol::Done> WriteDurably(const fs::path& path, const std::string& text) {
  const fs::path part = path.string() + ".part";
  int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return Fail("cannot create " + part.string());
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      auto r = Fail("cannot write " + part.string());
      ::close(fd);
      return r;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    auto r = Fail("cannot sync " + part.string());
    ::close(fd);
    return r;
  }
  ::close(fd);
  if (::rename(part.c_str(), path.c_str()) != 0) return Fail("cannot rename " + part.string());
  // The rename itself lasts only once the folder is synced.
  if (int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return protocol::Done{};
}

}  // namespace

std::string OutboxEntryText(const OutboxEntry& e) {
  const StoredMatch& r = e.record;
  json::array seats, seeds, rolls, moves, settledSeats;
  for (const auto& s : r.seats)
    seats.push_back(json::object{{"userId", s.userId}, {"name", s.name}, {"isBot", s.isBot}, {"place", s.place}});
  for (const auto& s : r.clientSeeds) seeds.push_back(json::value(s));
  for (const auto& x : r.rolls) rolls.push_back(json::array{x.k, x.seat, x.value});
  for (const auto& x : r.moves) moves.push_back(json::array{x.seat, x.pawn, x.value});
  for (const auto& s : e.match.seats)
    settledSeats.push_back(json::object{{"userId", s.userId}, {"isBot", s.isBot}, {"place", s.place}});
  json::object record{{"id", r.id},
                      {"room", r.room},
                      {"mode", r.mode},
                      {"tableType", r.tableType},
                      {"isPrivate", r.isPrivate},
                      {"stake", r.stake},
                      {"seats", std::move(seats)},
                      {"commitment", r.commitment},
                      {"serverSeed", r.serverSeed},
                      {"clientSeeds", std::move(seeds)},
                      {"rolls", std::move(rolls)},
                      {"moves", std::move(moves)},
                      {"startedAtMs", r.startedAtMs},
                      {"endedAtMs", r.endedAtMs},
                      {"refereeNode", r.refereeNode}};
  const SettledMatch& m = e.match;
  json::object match{{"matchId", m.matchId},
                     {"room", m.room},
                     {"mode", m.mode},
                     {"tableType", m.tableType},
                     {"isPrivate", m.isPrivate},
                     {"stake", m.stake},
                     {"seats", std::move(settledSeats)},
                     {"node", m.node},
                     {"epoch", m.epoch}};
  return json::serialize(json::object{{"version", 1}, {"record", std::move(record)}, {"match", std::move(match)}});
}

std::optional<OutboxEntry> ParseOutboxEntry(std::string_view text) {
  boost::system::error_code ec;
  json::value v = json::parse(text, ec);
  if (ec || !v.is_object()) return std::nullopt;
  const json::object& top = v.as_object();
  const json::value* rv = top.if_contains("record");
  const json::value* mv = top.if_contains("match");
  if (Int(top, "version") != 1 || rv == nullptr || !rv->is_object() || mv == nullptr || !mv->is_object())
    return std::nullopt;
  const json::object& ro = rv->as_object();
  const json::object& mo = mv->as_object();
  OutboxEntry e;
  StoredMatch& r = e.record;
  r.id = Str(ro, "id");
  r.room = Str(ro, "room");
  r.mode = static_cast<int>(Int(ro, "mode"));
  r.tableType = static_cast<int>(Int(ro, "tableType"));
  r.isPrivate = Bool(ro, "isPrivate");
  r.stake = Int(ro, "stake");
  for (const auto& s : Arr(ro, "seats")) {
    if (!s.is_object()) return std::nullopt;
    const auto& so = s.as_object();
    r.seats.push_back({Str(so, "userId"), Str(so, "name"), Bool(so, "isBot"), static_cast<int>(Int(so, "place"))});
  }
  r.commitment = Str(ro, "commitment");
  r.serverSeed = Str(ro, "serverSeed");
  for (const auto& s : Arr(ro, "clientSeeds"))
    if (s.is_string()) r.clientSeeds.emplace_back(s.as_string());
  auto triple = [](const json::value& x, std::int64_t out[3]) {
    if (!x.is_array() || x.as_array().size() != 3) return false;
    for (int i = 0; i < 3; ++i) {
      if (!x.as_array()[i].is_int64()) return false;
      out[i] = x.as_array()[i].as_int64();
    }
    return true;
  };
  std::int64_t t[3];
  for (const auto& x : Arr(ro, "rolls")) {
    if (!triple(x, t)) return std::nullopt;
    r.rolls.push_back({t[0], static_cast<int>(t[1]), static_cast<int>(t[2])});
  }
  for (const auto& x : Arr(ro, "moves")) {
    if (!triple(x, t)) return std::nullopt;
    r.moves.push_back({static_cast<int>(t[0]), static_cast<int>(t[1]), static_cast<int>(t[2])});
  }
  r.startedAtMs = Int(ro, "startedAtMs");
  r.endedAtMs = Int(ro, "endedAtMs");
  r.refereeNode = Str(ro, "refereeNode");
  SettledMatch& m = e.match;
  m.matchId = Str(mo, "matchId");
  m.room = Str(mo, "room");
  m.mode = static_cast<int>(Int(mo, "mode"));
  m.tableType = static_cast<int>(Int(mo, "tableType"));
  m.isPrivate = Bool(mo, "isPrivate");
  m.stake = Int(mo, "stake");
  for (const auto& s : Arr(mo, "seats")) {
    if (!s.is_object()) return std::nullopt;
    const auto& so = s.as_object();
    m.seats.push_back({Str(so, "userId"), Bool(so, "isBot"), static_cast<int>(Int(so, "place"))});
  }
  m.node = Str(mo, "node");
  m.epoch = Int(mo, "epoch");
  if (m.matchId.empty() || m.matchId != r.id) return std::nullopt;
  return e;
}

// ---------------------------------------------------------------- the outbox

struct SettlementOutbox::Core : std::enable_shared_from_this<Core> {
  Core(MatchSettlement& settlement, Scheduler& scheduler, OutboxSettings settings)
      : settlement(settlement), scheduler(scheduler), settings(std::move(settings)) {}

  struct Item {
    OutboxEntry entry;
    Landed later;
    Scheduler::Millis nextWait{0};
    bool trying = false;
  };

  MatchSettlement& settlement;
  Scheduler& scheduler;
  OutboxSettings settings;
  mutable std::mutex mutex;  ///< guards items and stopped
  std::map<std::string, Item> items;
  std::set<std::string> expected;  ///< results announced by Expect, not yet submitted
  bool stopped = false;
  std::mutex attempt;  ///< held while the store is asked; the outbox's end waits for it

  fs::path FileOf(const std::string& matchId) const { return settings.folder / FileName(matchId); }

  void Forget(const std::string& matchId) {
    {
      std::lock_guard lock(mutex);
      items.erase(matchId);
    }
    if (settings.folder.empty()) return;
    std::error_code ec;
    fs::remove(FileOf(matchId), ec);
    if (ec) LogWarning("the outbox file of match " + matchId + " could not be removed: " + ec.message());
  }

  /// One try of the entry; the store's answer, or nothing (kept for the next try).
  std::optional<SettleOutcome> TryOnce(const std::string& matchId) {
    std::lock_guard running(attempt);
    OutboxEntry entry;
    {
      std::lock_guard lock(mutex);
      auto it = items.find(matchId);
      if (stopped || it == items.end() || it->second.trying) return std::nullopt;
      it->second.trying = true;
      entry = it->second.entry;
    }
    auto answer = settlement.Settle(entry.record, entry.match);
    if (answer) {
      Forget(matchId);
      return *answer;
    }
    std::lock_guard lock(mutex);
    if (auto it = items.find(matchId); it != items.end()) it->second.trying = false;
    LogWarning("the settlement of match " + matchId + " waits: " + answer.error().message +
               " (kept in the outbox and tried again)");
    return std::nullopt;
  }

  void Retry(const std::string& matchId) {
    Scheduler::Millis wait;
    {
      std::lock_guard lock(mutex);
      auto it = items.find(matchId);
      if (stopped || it == items.end()) return;
      Item& item = it->second;
      item.nextWait = item.nextWait.count() <= 0 ? settings.firstRetry : std::min(item.nextWait * 2, settings.maxRetry);
      wait = item.nextWait;
    }
    std::weak_ptr<Core> weak = weak_from_this();
    scheduler.After(wait, [weak, matchId] {
      auto core = weak.lock();
      if (!core) return;
      auto run = [core, matchId] {
        auto answer = core->TryOnce(matchId);
        if (!answer) return core->Retry(matchId);
        Landed later;
        {
          std::lock_guard lock(core->mutex);
          if (core->stopped) return;
          later = std::move(core->landing[matchId]);
          core->landing.erase(matchId);
        }
        if (later) later(*answer);
      };
      if (core->settings.runBlocking)
        core->settings.runBlocking(run);
      else
        run();
    });
  }

  /// Who hears a retried entry's answer (kept apart from the item, which goes with the answer).
  std::map<std::string, Landed> landing;
};

SettlementOutbox::SettlementOutbox(MatchSettlement& settlement, Scheduler& scheduler, OutboxSettings settings)
    : core_(std::make_shared<Core>(settlement, scheduler, std::move(settings))) {
  if (!core_->settings.folder.empty()) {
    std::error_code ec;
    fs::create_directories(core_->settings.folder, ec);
    fs::permissions(core_->settings.folder, fs::perms::owner_all, ec);
  }
}

SettlementOutbox::~SettlementOutbox() {
  std::lock_guard running(core_->attempt);
  std::lock_guard lock(core_->mutex);
  core_->stopped = true;
  core_->landing.clear();
}

Result<std::optional<SettleOutcome>> SettlementOutbox::Submit(const StoredMatch& record, const SettledMatch& match,
                                                              Landed later) {
  Core& c = *core_;
  OutboxEntry entry{record, match};
  std::optional<protocol::Error> unwritten;
  if (!c.settings.folder.empty())
    if (auto written = WriteDurably(c.FileOf(match.matchId), OutboxEntryText(entry)); !written) {
      LogWarning("the result of match " + match.matchId + " could not be kept on disk (" + written.error().message +
                 "): it is applied from memory only; mend the data folder");
      unwritten = written.error();
    }
  {
    std::lock_guard lock(c.mutex);
    if (c.stopped) return protocol::Error{ErrorCode::ServiceUnavailable, "the server is stopping"};
    c.expected.erase(match.matchId);
    c.items[match.matchId] = Core::Item{std::move(entry), {}, {}, false};
    if (later) c.landing[match.matchId] = std::move(later);
  }
  if (auto answer = c.TryOnce(match.matchId)) {
    std::lock_guard lock(c.mutex);
    c.landing.erase(match.matchId);
    return std::optional<SettleOutcome>(std::move(*answer));
  }
  c.Retry(match.matchId);
  if (unwritten) return *unwritten;
  return std::optional<SettleOutcome>{};
}

int SettlementOutbox::ApplyPending() {
  Core& c = *core_;
  if (c.settings.folder.empty()) return 0;
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& file : fs::directory_iterator(c.settings.folder, ec)) {
    const std::string name = file.path().filename().string();
    if (name.size() <= kSuffix.size() || name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
      continue;
    std::ifstream in(file.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto entry = ParseOutboxEntry(text.str());
    if (!entry) {
      LogWarning("the outbox file " + file.path().string() +
                 " cannot be read as a match result; it is left in place for an operator to look at");
      continue;
    }
    const std::string id = entry->match.matchId;
    std::lock_guard lock(c.mutex);
    if (c.items.contains(id)) continue;
    found.push_back(id);
    c.items[id] = Core::Item{std::move(*entry), {}, {}, false};
  }
  int applied = 0;
  for (const auto& id : found) {
    if (auto answer = c.TryOnce(id)) {
      ++applied;
      LogInfo("the result of match " + id + " kept by an earlier run is applied: " +
              (answer->status == SettleStatus::Refused ? "refused (" + answer->reason + ")" : std::string("paid")));
    } else {
      c.Retry(id);
    }
  }
  return applied;
}

void SettlementOutbox::Expect(const std::string& matchId) {
  std::lock_guard lock(core_->mutex);
  if (!core_->items.contains(matchId)) core_->expected.insert(matchId);
}

std::size_t SettlementOutbox::Pending() const {
  std::lock_guard lock(core_->mutex);
  return core_->items.size() + core_->expected.size();
}

std::vector<std::string> SettlementOutbox::PendingMatches() const {
  std::lock_guard lock(core_->mutex);
  std::vector<std::string> out;
  for (const auto& [id, item] : core_->items) out.push_back(id);
  out.insert(out.end(), core_->expected.begin(), core_->expected.end());
  return out;
}

}  // namespace ludo::server
