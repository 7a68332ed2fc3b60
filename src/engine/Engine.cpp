#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

#include "engine/Audio.h"
#include "engine/Platform.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/SecureStore.h"
#include "engine/Widgets.h"

namespace engine {

Engine::Engine()
    : sceneManager(*this),
      rng(std::make_unique<Random>(1)),
      playerPrefs(std::make_unique<PlayerPrefs>()),
      secure(std::make_unique<SecureStore>()),
      audioFacade(std::make_unique<Audio>()),
      platformFacade(std::make_unique<Platform>()) {
  HookPlatform();
}

// Runs while every member is still alive: the root lists are declared before the timers and
// services, so left to member order the objects would go last and their hooks would meet dead
// services.
Engine::~Engine() { DestroyAllNow(); }

void Engine::SetPrefs(std::unique_ptr<PlayerPrefs> prefs) { playerPrefs = std::move(prefs); }
void Engine::SetSecureStore(std::unique_ptr<SecureStore> store) { secure = std::move(store); }
void Engine::SetAudio(std::unique_ptr<Audio> audio) { audioFacade = std::move(audio); }
void Engine::SetPlatform(std::unique_ptr<Platform> platform) {
  platformFacade = std::move(platform);
  // The hook sits on the platform object, so a replacement needs its own or pauses would go
  // unheard.
  HookPlatform();
}

void Engine::HookPlatform() {
  // The engine owns the platform, so the hook cannot outlive the engine it calls.
  platformFacade->pauseChanged = [this](bool paused) { BroadcastPause(paused); };
}

namespace {
// Lists parents before their children. Inactive objects are included, so their started components
// hear a pause too.
void CollectComponents(const std::vector<std::unique_ptr<GameObject>>& list, std::vector<Component*>& out) {
  for (const auto& o : list) {
    if (o->destroyed()) continue;
    for (const auto& c : o->allComponents()) out.push_back(c.get());
    CollectComponents(o->children(), out);
  }
}
}  // namespace

void Engine::BroadcastPause(bool paused) {
  DeviceContext::Scope device(context());
  // Collected first: a handler may create objects. Destruction waits for the end of the frame, so
  // every collected address stays valid; one destroyed meanwhile is skipped.
  std::vector<Component*> all;
  CollectComponents(roots, all);
  CollectComponents(keptRoots, all);
  for (Component* c : all)
    if (c->didStart && !c->destroyed) c->OnApplicationPause(paused);
}

GameObject* Engine::CreateObject(std::string name, GameObject* parent) {
  auto object = std::make_unique<GameObject>(*this, std::move(name));
  GameObject* raw = object.get();
  if (parent) {
    raw->parentObject = parent;
    // A child lives as long as its parent's tree, so it takes over the persistent flag.
    raw->keepOnLoad = parent->keepOnLoad;
    parent->childObjects.push_back(std::move(object));
  } else {
    roots.push_back(std::move(object));
  }
  return raw;
}

void Engine::Destroy(GameObject* object) {
  // A second Destroy in the same frame must not queue the object twice, as the first entry frees
  // it.
  if (!object || object->destroyPending) return;
  object->MarkDestroyed();
  toDestroy.push_back(object);
}

void Engine::Forget(Component* component) {
  // A destroyed component's timed calls, tweens and service callbacks stop at once, not at the
  // end of the frame.
  component->lifetime.End();
  while (!component->pendingTimers.empty()) timerQueue.Cancel(component->pendingTimers.back());
  tweenRunner.CancelOwner(component);
  if (component->updating) SetUpdating(component, false);
  if (component->queuedStart) {
    // It is freed at the end of the frame; the start queue must not keep its address.
    std::replace(toStart.begin(), toStart.end(), component, static_cast<Component*>(nullptr));
    component->queuedStart = false;
  }
}

namespace {
GameObject* FindIn(const std::vector<std::unique_ptr<GameObject>>& list, const std::string& name) {
  for (auto& o : list) {
    // An inactive object hides its whole subtree from the search.
    if (!o->activeSelf() || o->destroyed()) continue;
    if (o->name == name) return o.get();
    if (auto* found = FindIn(o->children(), name)) return found;
  }
  return nullptr;
}
}  // namespace

GameObject* Engine::Find(const std::string& name) const {
  if (auto* o = FindIn(roots, name)) return o;
  return FindIn(keptRoots, name);
}

void Engine::SetUpdating(Component* component, bool on) {
  if (on) {
    updaters.push_back(component);
  } else {
    auto it = std::find(updaters.begin(), updaters.end(), component);
    // Erasing here would shift the entries under Step's index loop and make it skip a component.
    if (it != updaters.end()) *it = nullptr;  // compacted after the update pass
  }
}

void Engine::FlushStarts() {
  DeviceContext::Scope device(context());
  // Start may add components, which queue more starts: loop until none is left.
  while (!toStart.empty()) {
    // Starts queued from here on land in the other list, so the loop below never walks a vector
    // that grows.
    startBatch.swap(toStart);  // both keep their capacity, so a busy frame loop does not allocate
    for (Component* c : startBatch) {
      if (!c) continue;
      c->queuedStart = false;
      if (c->didStart || c->destroyed) continue;
      if (!c->gameObject()->activeInHierarchy()) continue;  // queued again when it becomes active
      // Set before the call, so a nested flush or a second queueing cannot start it again.
      c->didStart = true;
      c->Start();
    }
    startBatch.clear();
  }
}

void Engine::Step(double dt) {
  DeviceContext::Scope device(context());
  now += dt;
  lastDelta = dt;
  ++frames;
  FlushStarts();
  // By index and with a fresh size each turn, because an Update may append updaters and reallocate
  // the vector.
  for (size_t i = 0; i < updaters.size(); ++i) {
    Component* c = updaters[i];
    if (!c || c->destroyed || !c->didStart) continue;
    if (!c->gameObject()->activeInHierarchy()) continue;
    c->Update();
  }
  std::erase(updaters, nullptr);
  // Tweens move before timers fire, so a timer callback sees this frame's tweened values.
  tweenRunner.Advance(now);
  timerQueue.RunDue(now);
  DestroyPending();
  sceneManager.ApplyPending();
}

double Engine::NextDueTime() { return std::min(timerQueue.NextDue(), tweenRunner.NextEnd()); }

// Takes the object out of whichever list owns it and hands ownership to the caller; null when it
// is not in that list.
std::unique_ptr<GameObject> Engine::Detach(GameObject* object) {
  auto& list = object->parentObject ? object->parentObject->childObjects : (object->keepOnLoad ? keptRoots : roots);
  auto it = std::find_if(list.begin(), list.end(), [object](auto& p) { return p.get() == object; });
  if (it == list.end()) return nullptr;
  std::unique_ptr<GameObject> owned = std::move(*it);
  list.erase(it);
  return owned;
}

void Engine::MovePersistent(GameObject* root) {
  // Detached before the flag changes, since Detach picks the root list by keepOnLoad.
  std::unique_ptr<GameObject> owned = Detach(root);
  if (!owned) return;
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->keepOnLoad = true;
    for (auto& c : o->childObjects) stack.push_back(c.get());
  }
  keptRoots.push_back(std::move(owned));
}

void Engine::DestroyPending() {
  // OnDestroy may destroy further objects; they go into a new batch, handled before this returns.
  while (!toDestroy.empty()) {
    std::vector<GameObject*> batch;
    batch.swap(toDestroy);
    // Every hook of the batch runs before anything in it is freed, so one hook can still reach
    // another dying object.
    for (GameObject* o : batch) o->RunOnDestroy();
    for (GameObject* o : batch) {
      // Dropped before the free, or focus would point at a deleted field.
      if (focus && focus->gameObject() && focus->gameObject()->destroyPending) focus = nullptr;
      Detach(o);  // the unique_ptr goes out of scope here and frees the subtree
    }
  }
}

void Engine::DestroySceneObjects() {
  // Persistent roots are left alone here.
  for (auto& root : roots) Destroy(root.get());
  DestroyPending();
}

void Engine::DestroyAllNow() {
  // An OnDestroy hook that calls this again returns at once, leaving the outer call to finish.
  if (inTeardown) return;
  DeviceContext::Scope device(context());
  inTeardown = true;
  for (auto& root : roots) Destroy(root.get());
  for (auto& root : keptRoots) Destroy(root.get());
  DestroyPending();
  // Cleared after the objects, so whatever their hooks scheduled is dropped as well.
  timerQueue.Clear();
  tweenRunner.Clear();
  toStart.clear();
  updaters.clear();
  focus = nullptr;
  inTeardown = false;
}

namespace {

bool Contains(const GameObject& o, Vec2 p) {
  Vec2 c = o.WorldPosition();
  Vec2 size = o.WorldSize();
  float hw = size.x / 2, hh = size.y / 2;
  return p.x >= c.x - hw && p.x <= c.x + hw && p.y >= c.y - hh && p.y <= c.y + hh;
}

/// Walks in draw order and keeps the last (top-most) object under the point that takes taps.
void HitWalk(const std::vector<std::unique_ptr<GameObject>>& list, Vec2 p, GameObject*& top) {
  for (auto& o : list) {
    if (!o->activeSelf() || o->destroyed()) continue;
    bool takesTaps = o->GetComponent<Button>() || o->GetComponent<Toggle>() || o->GetComponent<InputField>() ||
                     o->GetComponent<Dropdown>();
    // A raycast image without a widget can still end up on top; Tap then finds nothing to click
    // and returns false, so it shields what lies below.
    if (!takesTaps)
      if (auto* img = o->GetComponent<Image>()) takesTaps = img->raycastTarget;
    if (takesTaps && Contains(*o, p)) top = o.get();
    // Children are tried even when the parent was missed, as they may extend beyond it.
    HitWalk(o->children(), p, top);
  }
}

}  // namespace

namespace {

void FieldWalk(const std::vector<std::unique_ptr<GameObject>>& list, std::vector<InputField*>& out) {
  for (auto& o : list) {
    if (!o->activeSelf() || o->destroyed()) continue;
    if (auto* f = o->GetComponent<InputField>(); f && f->interactable) out.push_back(f);
    FieldWalk(o->children(), out);
  }
}

}  // namespace

bool Engine::FocusNextField(bool backwards) {
  std::vector<InputField*> fields;
  FieldWalk(roots, fields);
  FieldWalk(keptRoots, fields);
  if (fields.empty()) return false;
  auto at = std::find(fields.begin(), fields.end(), focus);
  size_t next;
  if (at == fields.end())
    next = backwards ? fields.size() - 1 : 0;
  else {
    size_t i = size_t(at - fields.begin());
    next = backwards ? (i + fields.size() - 1) % fields.size() : (i + 1) % fields.size();
  }
  InputField* previous = focus;
  focus = fields[next];
  focus->SelectAll();
  if (previous && previous != focus) previous->EndEdit();
  return true;
}

bool Engine::FocusFirstFieldIn(GameObject* o) {
  if (!o || !o->activeInHierarchy()) return false;
  std::vector<InputField*> fields;
  if (auto* f = o->GetComponent<InputField>(); f && f->interactable) fields.push_back(f);
  FieldWalk(o->children(), fields);
  if (fields.empty()) return false;
  InputField* previous = focus;
  focus = fields.front();
  focus->MoveCaretTo(true);
  if (previous && previous != focus) previous->EndEdit();
  return true;
}

bool Engine::Tap(Vec2 canvasPoint) {
  DeviceContext::Scope device(context());
  GameObject* top = nullptr;
  HitWalk(roots, canvasPoint, top);
  HitWalk(keptRoots, canvasPoint, top);
  InputField* previous = focus;
  focus = nullptr;
  bool taken = false;
  if (top) {
    if (auto* b = top->GetComponent<Button>())
      taken = b->Click();
    else if (auto* t = top->GetComponent<Toggle>())
      taken = t->Click();
    else if (auto* d = top->GetComponent<Dropdown>())
      taken = d->Click();
    else if (auto* f = top->GetComponent<InputField>(); f && f->interactable) {
      focus = f;
      if (previous != f) f->MoveCaretTo(true);
      taken = true;
    }
  }
  if (previous && previous != focus) previous->EndEdit();
  return taken;
}

}  // namespace engine
