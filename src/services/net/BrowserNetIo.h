#pragma once
#include <memory>

#include "services/net/NetIo.h"

namespace services::net {

/// The transport in a browser page: fetch and the browser's WebSockets, no thread. In the
/// browser build MakeSocketNetIo() returns this one too, so every client uses it by default.
std::unique_ptr<NetIo> MakeBrowserNetIo();

}  // namespace services::net
