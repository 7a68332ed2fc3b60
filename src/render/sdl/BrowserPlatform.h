#pragma once
#include <string>

#include "engine/Platform.h"

namespace engine {
class Engine;
}

namespace render {

class SdlRenderer;

/// The browser around the game: links open in a new tab, sharing copies the text to the
/// clipboard, the internet counts as reachable while the browser says it is online, screenshots
/// are PNG files in the page's own file system, vibration uses the browser's where there is one.
class BrowserPlatform : public engine::Platform {
 public:
  BrowserPlatform(SdlRenderer& renderer, const engine::Engine& engine);
  void Vibrate() override;
  bool IsInternetReachable() override;
  /// A relative path is taken inside StorageDir().
  bool CaptureScreenshot(const std::string& path) override;
  void ShareText(const std::string& text) override;
  void OpenURL(const std::string& url) override;
  std::string StorageDir() override { return storageDir; }
  bool CanQuit() const override { return false; }

  /// The folder in the page's file system where the game keeps its files.
  static constexpr const char* kStorageDir = "/ludo-vorlo";

 private:
  SdlRenderer& renderer;
  const engine::Engine& engine;
};

}  // namespace render
