#pragma once

namespace render {

/// The design canvas every screen is laid out on (a portrait phone); windows show it scaled.
inline constexpr float kCanvasWidth = 720;
inline constexpr float kCanvasHeight = 1280;

}  // namespace render
