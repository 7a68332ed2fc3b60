#pragma once
// Pictures downloaded from an address, drawn through a sprite key of their own: "remote:" followed
// by the address. Game code asks for a picture and gets the key at once; the window's renderer
// draws the key once the PNG bytes have arrived (nothing before that). Headless the key is just a
// key. One registry for the process, used on the game's thread only.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {

class RemotePictures {
 public:
  /// Fetches `url` and calls `done` with the PNG bytes, or with an empty text when it failed.
  using Fetcher = std::function<void(const std::string& url, std::function<void(std::string bytes)> done)>;

  static RemotePictures& Instance();
  /// The sprite key of the picture at `url`.
  static std::string KeyFor(const std::string& url);
  /// True for keys made by KeyFor.
  static bool IsRemoteKey(const std::string& key);

  /// Who downloads (set by the network client that can reach the addresses).
  void SetFetcher(Fetcher fetcher);
  /// Downloads the picture once; `done(key, ok)` follows when it has arrived (at once when it is
  /// here already). Without a fetcher the download fails.
  void Load(const std::string& url, std::function<void(const std::string& key, bool ok)> done = {});
  /// Registers PNG bytes under a key (what Load does when the download has arrived).
  void Register(const std::string& key, std::string pngBytes);
  /// The PNG bytes of a key, or nullptr while they have not arrived.
  const std::string* Bytes(const std::string& key) const;

 private:
  Fetcher fetcher;
  std::map<std::string, std::string> pictures;
  std::map<std::string, std::vector<std::function<void(const std::string&, bool)>>> waiting;
};

}  // namespace engine
