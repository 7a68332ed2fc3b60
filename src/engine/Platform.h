#pragma once
#include <string>
#include <vector>

namespace engine {

/// The device around the game: vibration, reachability, screenshots, sharing, links, quitting.
/// This base version is the headless one: it does nothing and records what was asked, so tests
/// can check it. The window client supplies a real one.
class Platform {
 public:
  virtual ~Platform() = default;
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
};

}  // namespace engine
