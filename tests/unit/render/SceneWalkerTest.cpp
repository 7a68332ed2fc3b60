/*
 * Builds small scenes, collects their draw list and checks which items appear, in what order and
 * where. A later item is drawn over an earlier one, so the order of the list is part of the
 * contract. Some objects have nothing to draw, and those must leave no item behind. The null
 * renderer is checked through the list it keeps from its last frame.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Widgets.h"
#include "render/SceneWalker.h"
#include "render/null/NullRenderer.h"

using engine::Engine;
using engine::GameObject;
using render::DrawItem;

namespace {

// Gives the object a size and a sprite, the least these tests need for it to show up in the list.
// Without a parent it becomes a root object.
GameObject* Picture(Engine& e, const std::string& name, GameObject* parent = nullptr) {
  GameObject* o = e.CreateObject(name, parent);
  o->transform.size = {10, 10};
  o->AddComponent<engine::Image>()->sprite = "panel";
  return o;
}

// The suffix tells a text item from the image item of the same object, so one list of strings
// checks both kinds and their order.
std::vector<std::string> Names(const std::vector<DrawItem>& items) {
  std::vector<std::string> names;
  for (const auto& i : items) names.push_back(i.object->name + (i.kind == DrawItem::Kind::Text ? "/text" : ""));
  return names;
}

}  // namespace

TEST(SceneWalker, DrawsDepthFirstInSiblingOrderSceneBeforePersistent) {
  Engine e;
  GameObject* kept = Picture(e, "kept");
  // Created first but expected last: objects kept across scenes are drawn after the scene's own.
  kept->DontDestroyOnLoad();
  GameObject* a = Picture(e, "a");
  Picture(e, "a1", a);
  Picture(e, "b");
  a->SetAsLastSibling();  // a and its child are now drawn after b
  std::vector<DrawItem> items;
  render::SceneWalker::Collect(e, items);
  EXPECT_EQ(Names(items), (std::vector<std::string>{"b", "a", "a1", "kept"}));
}

TEST(SceneWalker, InactiveObjectsHideTheirSubtreeAndClearOrUnsetImagesAreSkipped) {
  Engine e;
  GameObject* hidden = Picture(e, "hidden");
  Picture(e, "child", hidden);
  // Only the parent is switched off; the child must vanish with it although its own flag is
  // untouched.
  hidden->SetActive(false);
  GameObject* clear = Picture(e, "clear");
  // Two ways for an active image to draw nothing: a fully transparent colour here and an empty
  // sprite key on the next line.
  clear->GetComponent<engine::Image>()->color.a = 0;
  Picture(e, "unset")->GetComponent<engine::Image>()->sprite.clear();
  Picture(e, "shown");
  std::vector<DrawItem> items;
  render::SceneWalker::Collect(e, items);
  EXPECT_EQ(Names(items), (std::vector<std::string>{"shown"}));
}

TEST(SceneWalker, PlacesItemsInCanvasSpaceWithParentsApplied) {
  Engine e;
  GameObject* parent = e.CreateObject("parent");
  parent->transform.position = {100, 200};
  parent->transform.scale = {2, 2, 1};
  parent->transform.rotation = 30;
  GameObject* child = Picture(e, "child", parent);
  child->transform.position = {10, -5};
  child->transform.size = {40, 20};
  child->transform.rotation = 15;
  std::vector<DrawItem> items;
  render::SceneWalker::Collect(e, items);
  ASSERT_EQ(items.size(), 1u);
  // The expected centre comes from the engine's own world position, so the walker must apply the
  // parent's position, rotation and scale in the same way.
  EXPECT_FLOAT_EQ(items[0].center.x, child->WorldPosition().x);
  EXPECT_FLOAT_EQ(items[0].center.y, child->WorldPosition().y);
  // The parent's scale of 2 turns 40 x 20 into 80 x 40, and the rotations add up: 30 + 15 = 45.
  EXPECT_FLOAT_EQ(items[0].size.x, 80);
  EXPECT_FLOAT_EQ(items[0].size.y, 40);
  EXPECT_FLOAT_EQ(items[0].rotation, 45);
}

TEST(SceneWalker, TextsComeAfterTheirObjectsImageAndInputFieldsAlwaysShow) {
  Engine e;
  GameObject* label = Picture(e, "label");
  label->AddComponent<engine::Text>()->text = "Hello";
  GameObject* empty = e.CreateObject("empty");
  empty->AddComponent<engine::Text>();  // no text: nothing to draw
  GameObject* field = e.CreateObject("field");
  // The field has no text of its own, yet it must produce an item, unlike the empty Text above.
  field->AddComponent<engine::InputField>()->placeholder = "Name";
  std::vector<DrawItem> items;
  render::SceneWalker::Collect(e, items);
  EXPECT_EQ(Names(items), (std::vector<std::string>{"label", "label/text", "field/text"}));
  // Text items of an input field carry a pointer to it, so a renderer can tell them from plain
  // labels.
  EXPECT_NE(items[2].field, nullptr);
}

TEST(NullRenderer, KeepsTheLastFrameDrawList) {
  Engine e;
  Picture(e, "one");
  render::NullRenderer r;
  r.RenderFrame(e);
  e.Destroy(e.Find("one"));
  e.Step(0.01);
  r.RenderFrame(e);
  // The second frame must replace the list of the first, not add to it.
  EXPECT_TRUE(r.lastFrame().empty()) << "a destroyed object is no longer drawn";
  EXPECT_EQ(r.framesRendered(), 2);
}

TEST(SceneWalker, ScrollListContentIsClippedToTheListAndDropDownsShowTheirChoice) {
  Engine e;
  GameObject* list = e.CreateObject("list");
  list->transform.position = {100, 100};
  list->transform.size = {200, 100};
  list->AddComponent<engine::LayoutGroup>()->scrollable = true;
  Picture(e, "entry", list);
  GameObject* menu = e.CreateObject("menu");
  auto* dropdown = menu->AddComponent<engine::Dropdown>();
  dropdown->options = {"Classic", "Master"};
  std::vector<DrawItem> items;
  render::SceneWalker::Collect(e, items);
  // The list object has no image, so it sets the clip area but gives no item itself.
  ASSERT_EQ(Names(items), (std::vector<std::string>{"entry", "menu/text"}));
  // Positions are centres: a 200 x 100 list at (100, 100) starts at (100 - 100, 100 - 50) = (0,
  // 50).
  EXPECT_FLOAT_EQ(items[0].clipMin.x, 0);
  EXPECT_FLOAT_EQ(items[0].clipMin.y, 50);
  EXPECT_FLOAT_EQ(items[0].clipSize.x, 200);
  // A clip size of 0 stands for no clipping, not for an empty area.
  EXPECT_FLOAT_EQ(items[1].clipSize.x, 0) << "outside the list nothing is clipped";
  EXPECT_EQ(items[1].dropdown, dropdown);
}
