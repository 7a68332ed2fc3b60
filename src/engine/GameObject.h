#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Component.h"
#include "engine/Transform.h"

namespace engine {

class Engine;

/// A screen object: name, active flag, parent and children (draw order = sibling order),
/// a 2D transform and the components it owns. Created and destroyed through the Engine.
class GameObject {
 public:
  GameObject(Engine& engine, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  std::string name;
  Transform transform;
  /// Free-form tag for renderers and tools (e.g. which drawing a panel uses).
  std::string tag;

  bool activeSelf() const { return active; }
  bool activeInHierarchy() const;
  /// Activates or deactivates the object; components of the subtree get OnEnable/OnDisable.
  void SetActive(bool value);

  GameObject* parent() const { return parentObject; }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return childObjects; }
  /// Moves the object under `newParent` (nullptr: to the root of its scene), as the last sibling.
  void SetParent(GameObject* newParent);
  /// Moves the object to the end of its siblings, so it is drawn on top of them.
  void SetAsLastSibling();
  int siblingIndex() const;
  /// Finds a descendant by name (depth first), or nullptr.
  GameObject* FindChild(const std::string& childName) const;

  /// Keeps the object (a root) alive across scene loads.
  void DontDestroyOnLoad();
  bool persistent() const { return keepOnLoad; }
  bool destroyed() const { return destroyPending; }

  Engine& engine() const { return *owner; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    raw->typeKey = TypeKeyOf<T>();
    Attach(std::move(component));
    return raw;
  }

  /// The first component of type T (or derived from T). An exact type match is found without a
  /// dynamic_cast, which keeps lookups on hot paths cheap.
  template <class T>
  T* GetComponent() const {
    if constexpr (std::is_base_of_v<Component, T>) {
      const void* key = TypeKeyOf<T>();
      for (auto& c : components)
        if (c->typeKey == key) return static_cast<T*>(c.get());
    }
    for (auto& c : components)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }

  template <class T>
  T* GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (auto& child : childObjects)
      if (auto* t = child->GetComponentInChildren<T>()) return t;
    return nullptr;
  }

  const std::vector<std::unique_ptr<Component>>& allComponents() const { return components; }

  /// Position and scale in canvas space (parents' positions and scales applied; rotation ignored),
  /// fitted to the engine's view (Engine::SetViewHeight).
  Vec2 WorldPosition() const;
  Vec2 WorldScale() const;
  /// The size in canvas space: the transform's size scaled, a layer as tall as the design as tall
  /// as the view.
  Vec2 WorldSize() const;
  /// On a root: a view taller than the design spreads this root's rows over its height instead of
  /// centring them (screens of rows: the menu, the sign-in).
  bool spreadRows = false;

 private:
  friend class Engine;
  /// Whether the object is laid out in screen space: no ancestor has a size of its own.
  bool InScreenSpace() const;
  /// The position as laid out on the design canvas (no view fitting).
  Vec2 DesignPosition() const;
  void Attach(std::unique_ptr<Component> component);
  void NotifyActive(bool nowActive);
  void MarkDestroyed();
  void RunOnDestroy();

  Engine* owner;
  GameObject* parentObject = nullptr;
  std::vector<std::unique_ptr<GameObject>> childObjects;
  std::vector<std::unique_ptr<Component>> components;
  bool active = true;
  bool keepOnLoad = false;
  bool destroyPending = false;
};

}  // namespace engine
