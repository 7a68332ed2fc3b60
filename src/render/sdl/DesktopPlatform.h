#pragma once
#include <string>

#include "engine/Platform.h"

namespace engine {
class Engine;
}

namespace render {

class SdlRenderer;

/// The desktop around the game: screenshots are PNG files in the app's storage folder, sharing
/// copies the text to the clipboard and says so on screen, links open with xdg-open, vibration does
/// nothing, and the internet counts as reachable while a network interface other than loopback is up.
class DesktopPlatform : public engine::Platform {
 public:
  DesktopPlatform(SdlRenderer& renderer, const engine::Engine& engine, std::string storage);
  void Vibrate() override {}
  bool IsInternetReachable() override;
  /// A relative path is taken inside StorageDir().
  bool CaptureScreenshot(const std::string& path) override;
  void ShareText(const std::string& text) override;
  void OpenURL(const std::string& url) override;
  std::string StorageDir() override { return storageDir; }
  /// $XDG_DATA_HOME/ludo-vorlo, or ~/.local/share/ludo-vorlo (created when missing).
  static std::string DefaultStorageDir();

 private:
  SdlRenderer& renderer;
  const engine::Engine& engine;
};

}  // namespace render
