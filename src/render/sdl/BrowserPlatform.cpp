#include "render/sdl/BrowserPlatform.h"

#include <emscripten.h>

#include <filesystem>

#include "engine/Log.h"
#include "render/sdl/SdlRenderer.h"
#include "render/sdl/UrlOpener.h"

namespace render {

BrowserPlatform::BrowserPlatform(SdlRenderer& r, const engine::Engine& e) : renderer(r), engine(e) {
  storageDir = kStorageDir;
  std::error_code ec;
  std::filesystem::create_directories(storageDir, ec);
}

void BrowserPlatform::Vibrate() {
  ++vibrations;
  // Browsers refuse (and log an error for) vibration before the player's first tap on the page,
  // as when a match the autopilot plays, or a remembered sign-in, buzzes first.
  EM_ASM({
    var tapped = !navigator.userActivation || navigator.userActivation.hasBeenActive;
    if (navigator.vibrate && tapped) navigator.vibrate(200);
  });
}

bool BrowserPlatform::IsInternetReachable() {
  return EM_ASM_INT({ return navigator.onLine ? 1 : 0; }) != 0;
}

bool BrowserPlatform::CaptureScreenshot(const std::string& path) {
  screenshots.push_back(path);
  std::filesystem::path target(path);
  if (target.is_relative()) target = std::filesystem::path(storageDir) / target;
  return renderer.SaveScreenshot(engine, target.string());
}

void BrowserPlatform::ShareText(const std::string& text) {
  shared.push_back(text);
  // The clipboard answers later; the notice says what was asked for.
  bool asked = EM_ASM_INT(
                   {
                     if (!navigator.clipboard || !navigator.clipboard.writeText) return 0;
                     navigator.clipboard.writeText(UTF8ToString($0)).catch(function(){});
                     return 1;
                   },
                   text.c_str()) != 0;
  renderer.ShowNotice(asked ? "Copied to the clipboard" : "Could not copy to the clipboard");
}

void BrowserPlatform::OpenURL(const std::string& url) {
  openedUrls.push_back(url);
  // The same links as on the desktop are allowed: web and mail addresses without control characters.
  // A window opened with "noopener" is not handed back, so only a refused link counts as a failure.
  if (UrlOpener::IsOpenable(url)) {
    EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener'); }, url.c_str());
  } else {
    engine::Log::Warning("open url: could not open the link");
    renderer.ShowNotice("Could not open the link");
  }
}

}  // namespace render
