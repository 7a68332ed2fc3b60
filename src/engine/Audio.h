#pragma once
#include <memory>
#include <string>
#include <vector>

namespace engine {

/// What actually makes sound (SDL2_mixer in the window client, nothing headless).
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  /// Plays a clip by name at a volume of 0..1.
  virtual void Play(const std::string& clip, float volume) = 0;
  virtual void SetMasterVolume(float volume) = 0;
};

/// The audio facade the game uses: named clips, a master volume and an on/off switch.
/// It remembers what it played so tests can check it.
class Audio {
 public:
  explicit Audio(std::unique_ptr<AudioBackend> backend = nullptr);
  void Play(const std::string& clip, float volume = 1.0f);
  void SetMasterVolume(float volume);
  float masterVolume() const { return master; }
  /// Recent clips played (kept to the last 64), oldest first.
  const std::vector<std::string>& history() const { return played; }
  size_t playCount() const { return total; }
  void ClearHistory() { played.clear(); }
  /// Switches the history off (or on); simulations that play millions of clips skip its upkeep.
  void SetHistoryEnabled(bool on) { keepHistory = on; }

 private:
  std::unique_ptr<AudioBackend> out;
  std::vector<std::string> played;
  size_t total = 0;
  float master = 1.0f;
  bool keepHistory = true;
};

}  // namespace engine
