#pragma once
#include <string>

#include "engine/Math.h"

namespace engine {
class GameObject;
class Image;
class Text;
class InputField;
}  // namespace engine

namespace render {

/// One thing to draw, in canvas units, in draw order: an image or a text of one object.
struct DrawItem {
  enum class Kind { Image = 0, Text = 1 };
  Kind kind = Kind::Image;
  const engine::GameObject* object = nullptr;
  const engine::Image* image = nullptr;       ///< set for images
  const engine::Text* text = nullptr;         ///< the text's style (may be null for a bare input field)
  const engine::InputField* field = nullptr;  ///< set when the text shows an input field
  engine::Vec2 center;
  engine::Vec2 size;
  float rotation = 0;  ///< degrees, clockwise on screen, parents' rotations included
};

}  // namespace render
