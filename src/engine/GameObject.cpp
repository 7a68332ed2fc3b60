#include "engine/GameObject.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"

namespace engine {

GameObject::GameObject(Engine& engine, std::string objectName) : name(std::move(objectName)), owner(&engine) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parentObject)
    if (!o->active) return false;
  return true;
}

void GameObject::SetActive(bool value) {
  if (active == value) return;
  // Compared before and after the flip: under an inactive parent the flag changes but the
  // effective state does not, so no callback is due.
  bool wasActive = activeInHierarchy();
  active = value;
  bool nowActive = activeInHierarchy();
  if (wasActive != nowActive) NotifyActive(nowActive);
}

void GameObject::NotifyActive(bool nowActive) {
  for (auto& c : components) {
    if (nowActive) {
      c->OnEnable();
      if (!c->didStart) owner->QueueStart(c.get());
    } else {
      c->OnDisable();
    }
  }
  // A child that is switched off itself stays inactive either way, so its whole subtree is
  // skipped.
  for (auto& child : childObjects)
    if (child->active) child->NotifyActive(nowActive);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  // The owner is set and the component stored before Awake runs, so Awake can already find it
  // through GetComponent.
  raw->owner = this;
  components.push_back(std::move(component));
  raw->Awake();
  if (activeInHierarchy()) {
    raw->OnEnable();
    owner->QueueStart(raw);
  }
}

void GameObject::SetParent(GameObject* newParent) {
  if (newParent == parentObject) {
    SetAsLastSibling();
    return;
  }
  for (GameObject* p = newParent; p; p = p->parentObject)
    if (p == this) return;  // refusing a cycle keeps the tree a tree
  std::unique_ptr<GameObject> self = owner->Detach(this);
  // Without the unique_ptr there is nothing to insert, so the move stops before the parent pointer
  // changes.
  if (!self) return;
  parentObject = newParent;
  if (newParent)
    newParent->childObjects.push_back(std::move(self));
  else
    owner->roots.push_back(std::move(self));
}

void GameObject::SetAsLastSibling() {
  auto& list = parentObject ? parentObject->childObjects : (keepOnLoad ? owner->keptRoots : owner->roots);
  auto it = std::find_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; });
  if (it == list.end() || it + 1 == list.end()) return;
  // Moves this entry to the end and keeps the order of the others: raising B in A B C gives A C B.
  std::rotate(it, it + 1, list.end());
}

int GameObject::siblingIndex() const {
  const auto& list = parentObject ? parentObject->childObjects : (keepOnLoad ? owner->keptRoots : owner->roots);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

GameObject* GameObject::FindChild(const std::string& childName) const {
  for (auto& child : childObjects) {
    if (child->name == childName) return child.get();
    if (auto* found = child->FindChild(childName)) return found;
  }
  return nullptr;
}

void GameObject::DontDestroyOnLoad() {
  if (keepOnLoad) return;
  // Only a root can be kept, so a child leaves its parent first.
  if (parentObject) SetParent(nullptr);
  owner->MovePersistent(this);
}

bool GameObject::InScreenSpace() const {
  for (const GameObject* p = parentObject; p; p = p->parentObject)
    if (p->transform.size.x != 0 || p->transform.size.y != 0) return false;
  return true;
}

Vec2 GameObject::DesignPosition() const {
  if (!parentObject) return transform.position;
  Vec2 base = parentObject->DesignPosition();
  Vec2 s = parentObject->WorldScale();
  return {base.x + transform.position.x * s.x, base.y + transform.position.y * s.y};
}

Vec2 GameObject::WorldPosition() const {
  const float extra = owner->viewExtra();
  if (extra <= 0) return DesignPosition();  // the view is the design
  if (InScreenSpace()) {
    Vec2 p = DesignPosition();
    const GameObject* root = this;
    while (root->parentObject) root = root->parentObject;
    const float design = owner->designHeight();
    return {p.x, root->spreadRows ? p.y * (design + extra) / design : p.y + extra / 2};
  }
  // Inside a sized object (a window, a panel): offsets from it as laid out.
  Vec2 base = parentObject->WorldPosition();
  Vec2 s = parentObject->WorldScale();
  return {base.x + transform.position.x * s.x, base.y + transform.position.y * s.y};
}

Vec2 GameObject::WorldSize() const {
  Vec2 s = WorldScale();
  Vec2 size{std::fabs(transform.size.x * s.x), std::fabs(transform.size.y * s.y)};
  const float extra = owner->viewExtra();
  if (extra > 0 && size.y >= owner->designHeight() - 0.5f && InScreenSpace()) size.y += extra;
  return size;
}

Vec2 GameObject::WorldScale() const {
  Vec2 s{transform.scale.x, transform.scale.y};
  if (parentObject) {
    Vec2 p = parentObject->WorldScale();
    s = {s.x * p.x, s.y * p.y};
  }
  return s;
}

void GameObject::MarkDestroyed() {
  if (destroyPending) return;
  destroyPending = true;
  for (auto& c : components) {
    c->destroyed = true;
    owner->Forget(c.get());
  }
  for (auto& child : childObjects) child->MarkDestroyed();
}

void GameObject::RunOnDestroy() {
  bool wasActive = activeInHierarchy();
  // Children go first, so a component's OnDestroy runs after those of the objects below it.
  for (auto& child : childObjects) child->RunOnDestroy();
  for (auto& c : components) {
    if (wasActive) c->OnDisable();
    c->OnDestroy();
  }
}

}  // namespace engine
