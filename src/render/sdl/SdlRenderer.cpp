#include "render/sdl/SdlRenderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Widgets.h"
#include "render/CanvasSize.h"
#include "render/SceneWalker.h"
#include "render/ScreenSignature.h"
#include "render/SpriteKey.h"
#include "render/art/EmojiTable.h"

namespace render {
namespace {

constexpr float kPi = 3.14159265f;
constexpr SDL_Color kBars{12, 14, 20, 255};
constexpr SDL_Color kCanvasBack{22, 74, 92, 255};

// SDL places a rectangle by its top left corner, the engine by its centre: centre (100, 50) with
// size 40 by 20 starts at (80, 40).
SDL_FRect Rect(engine::Vec2 centre, engine::Vec2 size) {
  return {centre.x - size.x / 2, centre.y - size.y / 2, size.x, size.y};
}

// The rolling die's face at a point of the roll: it changes 14 times a roll in a fixed order that
// never shows one face twice in a row.
int RollingFace(double t) {
  static constexpr int order[] = {3, 6, 2, 5, 1, 4};
  // Halfway through, 0.5 * 14 is 7 and 7 % 6 is 1, so face 6 shows. At the wrap, 4 is followed by
  // 3, which are different too.
  return order[int(t * 14) % 6];
}

}  // namespace

// Members are built in the order the class declares them, so the window must be declared ahead of
// the textures, texts and input that are made from it.
SdlRenderer::SdlRenderer(std::unique_ptr<SdlWindow> w)
    : window(std::move(w)), textures(window->renderer()), texts(window->renderer()), input(*window) {}

SdlRenderer::~SdlRenderer() = default;

void SdlRenderer::RenderFrame(const engine::Engine& engine) {
  Draw(engine);
  SDL_RenderPresent(window->renderer());
  // What was just presented is remembered here for Look to compare with. A screenshot leaves these
  // values alone, since it does not present its picture.
  shownHash = ScreenSignature::Of(items).hash;
  shownOnce = true;
  shownNotice = NoticeShowing();
  shownBox = box;
}

// Refills the same item list that Draw uses, so references into it do not survive this call.
engine::FramePacer::Look SdlRenderer::Look(const engine::Engine& engine) {
  SceneWalker::Collect(engine, items);
  ScreenSignature now = ScreenSignature::Of(items);
  Letterbox placement = window->Placement();
  // Reading the flag also clears it, so it is taken once into a local and the caller must act on
  // the result or the exposure is lost.
  bool exposed = input.TakeExposed();
  bool noticeOn = NoticeShowing();
  engine::FramePacer::Look look;
  look.visible = !input.hidden();
  // Comparing the notice state in both directions also brings a redraw when the notice runs out,
  // which removes it from the window.
  look.changed = !shownOnce || exposed || now.hash != shownHash || noticeOn != shownNotice ||
                 placement.scale != shownBox.scale || placement.offsetX != shownBox.offsetX ||
                 placement.offsetY != shownBox.offsetY;
  look.animating = now.animating || noticeOn;
  return look;
}

void SdlRenderer::WaitForEvent(double seconds) {
  if (seconds <= 0) return;
  // With a null event SDL leaves what arrived in the queue for the next Pump. Rounding up turns
  // 0.4 ms into 1 ms, where rounding down would return at once and keep the loop spinning.
  SDL_WaitEventTimeout(nullptr, int(std::ceil(seconds * 1000)));
}

// Returns 0 when the rate is unknown: on a failed query, and also when SDL itself reports no rate.
double SdlRenderer::DisplayRate() const {
  SDL_DisplayMode mode{};
  int display = SDL_GetWindowDisplayIndex(window->window());
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
  return mode.refresh_rate;
}

bool SdlRenderer::NoticeShowing() const { return !notice.empty() && SDL_GetTicks64() <= noticeUntil; }

void SdlRenderer::Draw(const engine::Engine& engine) {
  SDL_Renderer* r = window->renderer();
  box = window->Placement();
  input.SetPlacement(box);
  textures.BeginFrame();
  texts.BeginFrame();
  SDL_SetRenderDrawColor(r, kBars.r, kBars.g, kBars.b, 255);
  SDL_RenderClear(r);
  SDL_FRect canvas{box.offsetX, box.offsetY, box.canvasWidth * box.scale, box.canvasHeight * box.scale};
  SDL_SetRenderDrawColor(r, kCanvasBack.r, kCanvasBack.g, kCanvasBack.b, 255);
  SDL_RenderFillRectF(r, &canvas);
  SDL_Rect clip{int(std::floor(canvas.x)), int(std::floor(canvas.y)), int(std::ceil(canvas.w)),
                int(std::ceil(canvas.h))};
  SDL_RenderSetClipRect(r, &clip);
  SceneWalker::Collect(engine, items);
  double time = engine.time();
  bool clipped = false;
  for (const auto& item : items) {
    bool wantClip = item.clipSize.x > 0;
    if (wantClip || clipped) {
      SDL_Rect itemClip = clip;
      if (wantClip) {
        engine::Vec2 a = box.ToWindow(item.clipMin), b = box.ToWindow(item.clipMin + item.clipSize);
        SDL_Rect list{int(std::floor(a.x)), int(std::floor(a.y)), int(std::ceil(b.x - a.x)), int(std::ceil(b.y - a.y))};
        SDL_IntersectRect(&clip, &list, &itemClip);
      }
      SDL_RenderSetClipRect(r, &itemClip);
      clipped = wantClip;
    }
    if (item.kind == DrawItem::Kind::Image)
      DrawImage(item, time);
    else
      DrawText(item, time);
  }
  DrawNotice();
  SDL_RenderSetClipRect(r, nullptr);
}

void SdlRenderer::DrawTexture(SDL_Texture* texture, const DrawItem& item, engine::Vec2 centre, engine::Vec2 size,
                              float rotation) {
  if (!texture) return;
  const engine::Color c = item.image->color;
  // Colour and alpha stay on the texture after the draw, so they are set each time and never
  // assumed to be neutral.
  SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(texture, c.a);
  SDL_FRect dst = Rect(box.ToWindow(centre), size * box.scale);
  SDL_Renderer* r = window->renderer();
  const engine::Image& image = *item.image;
  // A texture shown at its own size needs no filtering; sampling the nearest texel is exact there
  // and much cheaper for a software rasterizer.
  int texW = 0, texH = 0;
  SDL_QueryTexture(texture, nullptr, nullptr, &texW, &texH);
  bool exact = std::fabs(dst.w - texW) < 0.5f && std::fabs(dst.h - texH) < 0.5f && std::fmod(rotation, 360.0f) == 0;
  SDL_SetTextureScaleMode(texture, exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  // Nearest sampling needs whole pixel positions, or rows and columns of texels could be doubled
  // or dropped.
  if (exact) {
    dst.x = std::round(dst.x);
    dst.y = std::round(dst.y);
  }
  float fill = std::clamp(image.fillAmount, 0.0f, 1.0f);
  if (image.fillMethod == engine::FillMethod::None || fill >= 1.0f) {
    SDL_RenderCopyExF(r, texture, nullptr, &dst, rotation, nullptr, SDL_FLIP_NONE);
    return;
  }
  if (fill <= 0) return;
  int tw = texW, th = texH;
  if (image.fillMethod == engine::FillMethod::Horizontal) {
    // Source and target are cut by the same share, so the picture is uncovered and not squeezed:
    // at fill 0.25 a texture 200 wide gives its first 50 texels to a quarter of the width. At
    // least one texel is taken, as an empty source would draw nothing.
    SDL_Rect src{0, 0, std::max(1, int(tw * fill)), th};
    SDL_FRect part{dst.x, dst.y, dst.w * fill, dst.h};
    SDL_RenderCopyF(r, texture, &src, &part);
  } else if (image.fillMethod == engine::FillMethod::Vertical) {
    // Fills from the bottom up.
    int sh = std::max(1, int(th * fill));
    // At fill 0.25 a texture 100 high gives rows 75 to 99, drawn from three quarters of the way
    // down.
    SDL_Rect src{0, th - sh, tw, sh};
    SDL_FRect part{dst.x, dst.y + dst.h * (1 - fill), dst.w, dst.h * fill};
    SDL_RenderCopyF(r, texture, &src, &part);
  } else {
    // Radial: a fan from the centre, clockwise from twelve o'clock, over the filled share of the
    // turn. Fan points lie on the picture's edge, so texture coordinates stay inside it.
    SDL_Color tint{c.r, c.g, c.b, c.a};
    SDL_FPoint mid{dst.x + dst.w / 2, dst.y + dst.h / 2};
    // A full turn has 72 triangles of 5 degrees each; a quarter turn has 18.
    int steps = std::max(2, int(std::ceil(fill * 72)));
    std::vector<SDL_Vertex> v;
    v.reserve(size_t(steps) * 3);
    auto edge = [&](float a) {
      float dx = std::sin(a), dy = -std::cos(a);
      // Stretches the direction until its longer part is 1, which puts it on the square's edge. At
      // 45 degrees this gives (1, -1), the top right corner, with texture coordinates (1, 0).
      float k = 1.0f / std::max(std::fabs(dx), std::fabs(dy));
      dx *= k;
      dy *= k;
      return SDL_Vertex{{mid.x + dx * dst.w / 2, mid.y + dy * dst.h / 2}, tint, {0.5f + dx / 2, 0.5f + dy / 2}};
    };
    SDL_Vertex centreVertex{mid, tint, {0.5f, 0.5f}};
    for (int i = 0; i < steps; ++i) {
      float a0 = 2 * kPi * fill * float(i) / float(steps), a1 = 2 * kPi * fill * float(i + 1) / float(steps);
      v.push_back(centreVertex);
      v.push_back(edge(a0));
      v.push_back(edge(a1));
    }
    SDL_RenderGeometry(r, texture, v.data(), int(v.size()), nullptr, 0);
  }
}

void SdlRenderer::DrawImage(const DrawItem& item, double time) {
  const engine::Image& image = *item.image;
  engine::Vec2 centre = item.center, size = item.size;
  float rotation = item.rotation;
  if (size.x <= 0 || size.y <= 0) return;
  SpriteKey key = SpriteKey::Parse(image.sprite);
  if (key.name == "emoji") {
    TextTexture emoji = texts.Emoji(EmojiTable::Glyph(key.param));
    if (emoji.texture) {
      // The smaller ratio keeps the glyph's proportions inside the box. When there is no glyph
      // texture, the sprite goes on to the ordinary lookup below.
      float fit = std::min(size.x / emoji.width, size.y / emoji.height);
      DrawTexture(emoji.texture, item, centre, {emoji.width * fit, emoji.height * fit}, rotation);
      return;
    }
  }
  std::string sprite = image.sprite;
  if (key.name == "dice_roll") {
    // The die tumbles: the face changes, it turns twice and lifts a little in the middle of the roll.
    double t = 0;
    if (auto* animator = item.object->GetComponent<engine::Animator>(); animator && animator->playing())
      t = animator->normalizedTime();
    sprite = "dice_face:" + std::to_string(RollingFace(t));
    // The turn starts fast and slows down: at t 0.5 the ease is 0.75, so 540 of the 720 degrees
    // are done. It ends upright, and at 1.18 times the size in mid-roll it is back to normal at
    // both ends.
    float ease = float(1 - (1 - t) * (1 - t));
    rotation += 720.0f * ease;
    float lift = 1.0f + 0.18f * std::sin(kPi * float(t));
    size = size * lift;
  } else if (key.name == "highlight_ring") {
    // The ring grows and shrinks by 9 percent, 1.4 times a second.
    size = size * (1.0f + 0.09f * std::sin(float(time) * 2 * kPi * 1.4f));
  } else if (key.name == "arrow") {
    // The arrow points at the thing it is placed next to (its parent, the die) and bobs towards it;
    // the art points down, so an arrow with a rotation of its own keeps that.
    engine::Vec2 dir{0, 1};
    engine::Vec2 offset = item.object->transform.position;
    float length = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    // Very short offsets are left out, as they give no usable direction and a zero length would
    // divide by zero.
    if (item.object->parent() && item.object->transform.rotation == 0 && length > 0.5f) {
      dir = {-offset.x / length, -offset.y / length};
      // An arrow placed left of its parent has direction (1, 0), which gives -90 degrees and turns
      // the downward art to the right.
      rotation += std::atan2(-dir.x, dir.y) * 180.0f / kPi;
    }
    // The arrow backs off by up to 7 canvas units and returns, 1.6 times a second, so it never
    // moves past its resting place towards the target.
    float bob = 7.0f * std::fabs(std::sin(float(time) * kPi * 1.6f));
    centre = centre - dir * bob;
  }
  // The picture is asked for in window pixels, the same unit in which DrawTexture compares the
  // texture with its target.
  DrawTexture(textures.Get(sprite, size.x * box.scale, size.y * box.scale), item, centre, size, rotation);
  if (key.name == "place_badge" && key.param >= 1) {
    // The place number is written on the medal with the text font, so it matches the labels.
    TextTexture digit = texts.Text(std::to_string(key.param), int(size.y * 0.42f * box.scale), true, 0, 1);
    if (digit.texture) {
      SDL_SetTextureColorMod(digit.texture, 70, 45, 10);
      SDL_SetTextureAlphaMod(digit.texture, image.color.a);
      engine::Vec2 at = box.ToWindow({centre.x, centre.y - size.y * 0.06f});
      SDL_FRect dst{at.x - digit.width / 2.0f, at.y - digit.height / 2.0f, float(digit.width), float(digit.height)};
      SDL_RenderCopyF(window->renderer(), digit.texture, nullptr, &dst);
    }
  }
}

void SdlRenderer::DrawText(const DrawItem& item, double time) {
  std::string shown;
  engine::Color color{255, 255, 255, 255};
  int fontSize = 28;
  bool bold = false;
  engine::TextAlignment alignment = engine::TextAlignment::Center;
  if (item.text) {
    shown = item.text->text;
    color = item.text->color;
    fontSize = item.text->fontSize;
    bold = item.text->bold;
    alignment = item.text->alignment;
  }
  if (item.dropdown && !item.text) {
    const auto& options = item.dropdown->options;
    int chosen = item.dropdown->value();
    if (chosen >= 0 && chosen < int(options.size())) shown = options[size_t(chosen)];
    color = {40, 40, 50, 255};
  }
  bool focused = false;
  if (item.field) {
    shown = item.field->DisplayText();
    focused = item.object->engine().focusedField() == item.field;
    if (shown.empty() && !focused) {
      shown = item.field->placeholder;
      color.a = static_cast<unsigned char>(color.a / 2);
    }
    if (!item.text) color = {40, 40, 50, 255};
    if (focused && std::fmod(time, 1.0) < 0.6) {
      // The caret stands where the next character goes (one shown character a character).
      size_t at = 0, n = 0;
      while (at < shown.size() && n < item.field->caret()) {
        ++at;
        while (at < shown.size() && (static_cast<unsigned char>(shown[at]) & 0xC0) == 0x80) ++at;
        ++n;
      }
      shown.insert(at, "|");
    }
    if (alignment == engine::TextAlignment::Center && !item.text) alignment = engine::TextAlignment::Left;
  }
  if (shown.empty() || color.a == 0) return;
  int align = alignment == engine::TextAlignment::Left ? 0 : alignment == engine::TextAlignment::Right ? 2 : 1;
  // A field's text keeps off its edges, as typed text does in any text box.
  const float inset = item.field ? 14 * box.scale : 0;
  int wrap = item.size.x > 0 ? int(item.size.x * box.scale - 2 * inset) : 0;
  int pixelSize = int(std::lround(fontSize * box.scale * item.object->WorldScale().y));
  if (item.field) wrap -= int(DrawFieldExtras(item, focused, pixelSize, bold, wrap));
  if (!item.field && wrap > 0 && pixelSize > 0) {
    // A label keeps inside its box: wrapped, shrunk or, at the last, cut with an ellipsis.
    const TextFitResult& fit =
        texts.Fit(shown, pixelSize, bold, wrap, int(item.size.y * box.scale), TextMinimum::Pixels(box.scale));
    pixelSize = fit.pixelSize;
    shown = fit.text;
  }
  TextTexture t = texts.Text(shown, pixelSize, bold, wrap, align);
  if (!t.texture) return;
  engine::Vec2 c = box.ToWindow(item.center);
  float halfBox = item.size.x * box.scale / 2 - inset;
  float x = c.x - t.width / 2.0f;
  if (item.size.x > 0 && t.width <= 2 * halfBox + 1) {
    if (align == 0)
      x = c.x - halfBox;
    else if (align == 2)
      x = c.x + halfBox - t.width;
  }
  SDL_FRect dst{x, c.y - t.height / 2.0f, float(t.width), float(t.height)};
  // Light text gets a soft dark outline, so it reads on light panels and labels as on dark ones.
  int luminance = (color.r * 3 + color.g * 6 + color.b) / 10;
  if (luminance > 150 && pixelSize >= 12) {
    int outline = std::max(1, pixelSize / 16);
    TextTexture o = texts.Text(shown, pixelSize, bold, wrap, align, outline);
    if (o.texture) {
      SDL_SetTextureColorMod(o.texture, 20, 20, 30);
      SDL_SetTextureAlphaMod(o.texture, static_cast<Uint8>(color.a * 0.55f));
      SDL_FRect under{dst.x - outline, dst.y - outline, float(o.width), float(o.height)};
      SDL_RenderCopyExF(window->renderer(), o.texture, nullptr, &under, item.rotation, nullptr, SDL_FLIP_NONE);
    }
  }
  SDL_SetTextureColorMod(t.texture, color.r, color.g, color.b);
  SDL_SetTextureAlphaMod(t.texture, color.a);
  SDL_RenderCopyExF(window->renderer(), t.texture, nullptr, &dst, item.rotation, nullptr, SDL_FLIP_NONE);
}

float SdlRenderer::DrawFieldExtras(const DrawItem& item, bool focused, int pixelSize, bool bold, int wrap) {
  const engine::InputField& field = *item.field;
  SDL_Renderer* r = window->renderer();
  engine::Vec2 c = box.ToWindow(item.center);
  const float inset = 14 * box.scale;
  const float left = c.x - item.size.x * box.scale / 2 + inset;
  const float right = c.x + item.size.x * box.scale / 2 - inset;
  const int small = std::max(TextMinimum::Pixels(box.scale), int(std::lround(20 * box.scale)));
  if (focused && field.HasSelection()) {
    // The selection's highlight: the widths of the shown text before its two ends.
    const std::string shown = field.DisplayText();
    auto widthTo = [&](size_t chars) {
      size_t at = 0, n = 0;
      while (at < shown.size() && n < chars) {
        ++at;
        while (at < shown.size() && (static_cast<unsigned char>(shown[at]) & 0xC0) == 0x80) ++at;
        ++n;
      }
      return at == 0 ? 0 : texts.Text(shown.substr(0, at), pixelSize, bold, 0, 0).width;
    };
    const float from = left + float(widthTo(std::min(field.caret(), field.anchor())));
    const float to = left + float(widthTo(std::max(field.caret(), field.anchor())));
    SDL_FRect mark{from, c.y - pixelSize * 0.65f, std::min(to, right) - from, pixelSize * 1.3f};
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r, 120, 170, 255, 140);
    SDL_RenderFillRectF(r, &mark);
  }
  float taken = 0;
  // Short limits (names, codes) show their count; an e-mail's 254 would only take room.
  const std::string count = field.characterLimit > 0 && field.characterLimit <= 64 ? field.LimitText() : "";
  const bool full = field.Full();
  if (!count.empty() && (focused || full)) {
    TextTexture t = texts.Text(count, small, false, 0, 2);
    if (t.texture && t.width < wrap / 2) {
      SDL_SetTextureColorMod(t.texture, full ? 200 : 110, full ? 60 : 110, full ? 50 : 125);
      SDL_SetTextureAlphaMod(t.texture, 255);
      SDL_FRect dst{right - t.width, c.y - t.height / 2.0f, float(t.width), float(t.height)};
      SDL_RenderCopyF(r, t.texture, nullptr, &dst);
      taken = float(t.width) + inset;
    }
  }
  if (!field.notice().empty()) {
    TextTexture t = texts.Text(field.notice(), small, false, 0, 2);
    if (t.texture) {
      SDL_SetTextureColorMod(t.texture, 255, 150, 140);
      SDL_SetTextureAlphaMod(t.texture, 255);
      SDL_FRect dst{right - t.width, c.y + item.size.y * box.scale / 2 + 2, float(t.width), float(t.height)};
      SDL_RenderCopyF(r, t.texture, nullptr, &dst);
    }
  }
  return taken;
}

void SdlRenderer::ShowNotice(const std::string& text, double seconds) {
  notice = text;
  // SDL's tick count is in milliseconds. A new notice replaces the current one and starts its own
  // time.
  noticeUntil = SDL_GetTicks64() + uint64_t(seconds * 1000);
}

void SdlRenderer::DrawNotice() {
  if (!NoticeShowing()) return;
  TextTexture t = texts.Text(notice, int(30 * box.scale), false, int(600 * box.scale), 1);
  if (!t.texture) return;
  SDL_Renderer* r = window->renderer();
  engine::Vec2 c = box.ToWindow({box.canvasWidth / 2, box.canvasHeight - 150});
  float padX = 28 * box.scale, padY = 16 * box.scale;
  SDL_FRect back{c.x - t.width / 2.0f - padX, c.y - t.height / 2.0f - padY, t.width + 2 * padX, t.height + 2 * padY};
  SDL_Texture* pill = textures.Get("prize_label", back.w, back.h);
  if (pill) {
    SDL_SetTextureColorMod(pill, 40, 40, 50);
    SDL_SetTextureAlphaMod(pill, 230);
    SDL_RenderCopyF(r, pill, nullptr, &back);
  }
  SDL_SetTextureColorMod(t.texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(t.texture, 255);
  SDL_FRect dst{c.x - t.width / 2.0f, c.y - t.height / 2.0f, float(t.width), float(t.height)};
  SDL_RenderCopyF(r, t.texture, nullptr, &dst);
}

bool SdlRenderer::SaveScreenshot(const engine::Engine& engine, const std::string& path) {
  Draw(engine);
  SDL_Rect area{int(std::lround(box.offsetX)), int(std::lround(box.offsetY)),
                int(std::lround(box.canvasWidth * box.scale)), int(std::lround(box.canvasHeight * box.scale))};
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!shot) return false;
  bool ok = SDL_RenderReadPixels(window->renderer(), &area, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch) == 0 &&
            IMG_SavePNG(shot, path.c_str()) == 0;
  SDL_FreeSurface(shot);
  if (!ok) engine::Log::Warning("screenshot: could not write " + path + ": " + SDL_GetError());
  return ok;
}

}  // namespace render
