/*
 * Answers the engine's platform requests on a desktop through the file system, SDL, the network
 * interface list and the link opener. Screenshots, shared texts and opened links are first added
 * to a record, whether or not the action then succeeds. The outcome of sharing and a failed link
 * are shown to the player through the renderer's notice.
 */
#include "render/sdl/DesktopPlatform.h"

#include <SDL.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <cstdlib>
#include <filesystem>

#include "engine/Log.h"
#include "render/sdl/SdlRenderer.h"
#include "render/sdl/UrlOpener.h"

namespace render {

DesktopPlatform::DesktopPlatform(SdlRenderer& r, const engine::Engine& e, std::string storage)
    : renderer(r), engine(e) {
  storageDir = std::move(storage);
  std::error_code ec;
  // The error_code form keeps a failure from throwing; a folder that already exists is no error.
  std::filesystem::create_directories(storageDir, ec);
}

// An environment variable that is set but empty counts as unset, and without either one the folder
// goes under the system's temporary directory.
std::string DesktopPlatform::DefaultStorageDir() {
  std::filesystem::path base;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
    base = data;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = std::filesystem::path(home) / ".local/share";
  else
    base = std::filesystem::temp_directory_path();
  return (base / "ludo-vorlo").string();
}

bool DesktopPlatform::IsInternetReachable() {
  // Only local interface state is read: no traffic leaves the machine to answer this.
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool up = false;
  for (ifaddrs* a = list; a && !up; a = a->ifa_next) {
    // An interface can be listed without an address, so the pointer is tested before the family is
    // read.
    if (!a->ifa_addr || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
    int family = a->ifa_addr->sa_family;
    up = family == AF_INET || family == AF_INET6;
  }
  freeifaddrs(list);
  return up;
}

bool DesktopPlatform::CaptureScreenshot(const std::string& path) {
  screenshots.push_back(path);
  std::filesystem::path target(path);
  if (target.is_relative()) target = std::filesystem::path(storageDir) / target;
  return renderer.SaveScreenshot(engine, target.string());
}

void DesktopPlatform::ShareText(const std::string& text) {
  shared.push_back(text);
  if (SDL_SetClipboardText(text.c_str()) == 0)
    renderer.ShowNotice("Copied to the clipboard");
  else
    renderer.ShowNotice("Could not copy to the clipboard");
}

void DesktopPlatform::OpenURL(const std::string& url) {
  openedUrls.push_back(url);
  if (!UrlOpener::Open(url)) {
    engine::Log::Warning("open url: could not open the link");
    renderer.ShowNotice("Could not open the link");
  }
}

}  // namespace render
