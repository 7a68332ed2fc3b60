/*
 * Keeps downloaded picture bytes by key and lets requests for the same picture share one download.
 * Load answers at once when the bytes are here; otherwise the first caller starts the fetcher and
 * later ones join its queue. A failed download stores nothing, so a later Load tries again.
 */
#include "engine/RemotePictures.h"

namespace engine {

namespace {
constexpr std::string_view kPrefix = "remote:";
}

RemotePictures& RemotePictures::Instance() {
  static RemotePictures* instance = new RemotePictures();  // never destroyed: outlives every scene
  return *instance;
}

std::string RemotePictures::KeyFor(const std::string& url) { return std::string(kPrefix) + url; }

// Searching backwards from position 0 can match only at the start, so this is a prefix test.
bool RemotePictures::IsRemoteKey(const std::string& key) { return key.rfind(kPrefix, 0) == 0; }

void RemotePictures::SetFetcher(Fetcher f) { fetcher = std::move(f); }

void RemotePictures::Load(const std::string& url, std::function<void(const std::string& key, bool ok)> done) {
  std::string key = KeyFor(url);
  if (pictures.count(key)) {
    if (done) done(key, true);
    return;
  }
  auto& queue = waiting[key];
  // An empty `done` is queued too, so the queue's size still shows that a download is running.
  queue.push_back(std::move(done));
  if (queue.size() > 1) return;  // already on its way
  if (!fetcher) {
    auto callbacks = std::move(waiting[key]);
    waiting.erase(key);
    for (auto& cb : callbacks)
      if (cb) cb(key, false);
    return;
  }
  fetcher(url, [this, key](std::string bytes) {
    bool ok = !bytes.empty();
    if (ok) pictures[key] = std::move(bytes);
    // The queue leaves the map before the callbacks run, so a callback that calls Load again
    // cannot change the list being walked.
    auto callbacks = std::move(waiting[key]);
    waiting.erase(key);
    for (auto& cb : callbacks)
      if (cb) cb(key, ok);
  });
}

void RemotePictures::Register(const std::string& key, std::string pngBytes) { pictures[key] = std::move(pngBytes); }

const std::string* RemotePictures::Bytes(const std::string& key) const {
  auto it = pictures.find(key);
  return it == pictures.end() ? nullptr : &it->second;
}

}  // namespace engine
