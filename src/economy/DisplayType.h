#pragma once

namespace economy {

/// How the mediation front picks the network for the next ad: SEQUENCE goes on with the network
/// reached last, FALLBACK starts again at the first priority every time.
enum class DisplayType { SEQUENCE = 0, FALLBACK = 1 };

}  // namespace economy
