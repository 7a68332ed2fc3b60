#pragma once
#include <functional>
#include <string>
#include <vector>

namespace engine {

/// The device around the game: vibration, reachability, screenshots, sharing, links, quitting,
/// and the app going to the background and back. This base version is the headless one: it does
/// nothing and records what was asked, so tests can check it. The window client supplies a real
/// one and reports its window being minimised or hidden, and shown again, through SetPaused.
class Platform {
 public:
  virtual ~Platform() = default;
  /// The app went to the background (true) or came back to the foreground (false). Every live
  /// component hears of each change once, through Component::OnApplicationPause; repeating the
  /// current state does nothing.
  void SetPaused(bool paused) {
    if (paused == isPaused) return;
    isPaused = paused;
    if (pauseChanged) pauseChanged(paused);
  }
  bool paused() const { return isPaused; }
  virtual void Vibrate() { ++vibrations; }
  virtual bool IsInternetReachable() { return reachable; }
  /// Saves a PNG of the screen; false when there is no screen or it could not be written.
  virtual bool CaptureScreenshot(const std::string& path) {
    screenshots.push_back(path);
    return false;
  }
  virtual void ShareText(const std::string& text) { shared.push_back(text); }
  virtual void OpenURL(const std::string& url) { openedUrls.push_back(url); }
  virtual void Quit() { quitRequested = true; }
  /// Whether the player can close the game from inside it: a window can, a page cannot (the
  /// browser's tab is its way out), so a page offers no "Exit".
  virtual bool CanQuit() const { return true; }
  virtual void Relaunch() { relaunchRequested = true; }
  /// Folder where the app may write its files (screenshots, logs).
  virtual std::string StorageDir() { return storageDir; }

  int vibrations = 0;
  bool reachable = true;
  bool quitRequested = false;
  bool relaunchRequested = false;
  std::string storageDir = ".";
  std::vector<std::string> screenshots;
  std::vector<std::string> shared;
  std::vector<std::string> openedUrls;

 private:
  friend class Engine;
  /// Set by the engine that owns this platform, so it cannot outlive its target.
  std::function<void(bool)> pauseChanged;
  bool isPaused = false;
};

}  // namespace engine
