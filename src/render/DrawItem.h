#pragma once
#include <string>

#include "engine/Math.h"

namespace engine {
class GameObject;
class Image;
class Text;
class InputField;
class Dropdown;
}  // namespace engine

namespace render {

/// One thing to draw, in canvas units, in draw order: an image or a text of one object.
struct DrawItem {
  enum class Kind { Image = 0, Text = 1 };
  Kind kind = Kind::Image;
  const engine::GameObject* object = nullptr;
  const engine::Image* image = nullptr;        ///< set for images
  const engine::Text* text = nullptr;          ///< the text's style (may be null for a bare input field)
  const engine::InputField* field = nullptr;   ///< set when the text shows an input field
  const engine::Dropdown* dropdown = nullptr;  ///< set when the text shows a drop-down's choice
  engine::Vec2 center;
  engine::Vec2 size;
  float rotation = 0;  ///< degrees, clockwise on screen, parents' rotations included
  /// Inside a scroll list only the list's own rectangle shows (canvas units; clipped when w > 0).
  engine::Vec2 clipMin;
  engine::Vec2 clipSize;
};

}  // namespace render
