#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/DeviceContext.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/TimerQueue.h"
#include "engine/Tween.h"

namespace engine {

class Random;
class PlayerPrefs;
class SecureStore;
class Audio;
class Platform;
class InputField;

/// The engine instance: the object tree of the loaded scenes, the frame loop with its game time,
/// timers and tweens, the scene manager and the platform facades (prefs, secure store, audio,
/// random, platform). Everything runs on the thread that calls Step.
///
/// A frame (Step(dt)): game time advances by dt; components added since the last frame get Start;
/// updating components get Update; tweens move; due timers fire in order; objects destroyed during
/// the frame are removed; a requested scene load takes effect.
class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // --- objects ---
  /// Creates an active object in the loaded scene, under `parent` when given.
  GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
  /// Destroys the object and its children at the end of the frame; its timers stop at once.
  void Destroy(GameObject* object);
  /// The first active object with that name in the loaded scenes (depth first, scene then persistent).
  GameObject* Find(const std::string& name) const;
  const std::vector<std::unique_ptr<GameObject>>& sceneRoots() const { return roots; }
  const std::vector<std::unique_ptr<GameObject>>& persistentRoots() const { return keptRoots; }

  // --- time ---
  double time() const { return now; }
  double deltaTime() const { return lastDelta; }
  uint64_t frameCount() const { return frames; }
  /// Runs one frame of `dt` seconds.
  void Step(double dt);
  /// Game time of the next timer or tween end (+infinity when nothing is scheduled).
  double NextDueTime();
  /// Gives Start to every component added since the last frame (also done at the top of Step).
  void FlushStarts();

  // --- subsystems ---
  TimerQueue& timers() { return timerQueue; }
  TweenRunner& tweens() { return tweenRunner; }
  SceneManager& scenes() { return sceneManager; }
  Random& random() { return *rng; }
  PlayerPrefs& prefs() { return *playerPrefs; }
  SecureStore& secureStore() { return *secure; }
  Audio& audio() { return *audioFacade; }
  Platform& platform() { return *platformFacade; }
  void SetPrefs(std::unique_ptr<PlayerPrefs> prefs);
  void SetSecureStore(std::unique_ptr<SecureStore> store);
  void SetAudio(std::unique_ptr<Audio> audio);
  void SetPlatform(std::unique_ptr<Platform> platform);

  // --- device ---
  /// The device context this engine's frames, taps and teardown run in (DeviceContext::Current()
  /// during them): the process's, unless the engine has one of its own.
  DeviceContext& context() { return *device; }
  /// Gives this engine a device context of its own, for hosts that run several devices in one
  /// process. Call it before the first object is made.
  void UseOwnContext() {
    ownContext = std::make_unique<DeviceContext>();
    device = ownContext.get();
  }

  // --- view ---
  /// The screens are laid out on a canvas `designHeight` tall; a view taller than that (a phone
  /// in portrait) gives the extra height to the objects laid out in screen space: a root that
  /// spreads its rows (GameObject::spreadRows) spreads their positions over the whole height, any
  /// other root is centred, and a layer as tall as the design fills the view. Sizes and the
  /// offsets inside sized objects (a dialog's window, a panel) stay as laid out.
  void SetViewHeight(float designHeight, float viewHeight) {
    viewDesignHeight = designHeight;
    viewExtraHeight = viewHeight > designHeight ? viewHeight - designHeight : 0;
  }
  float designHeight() const { return viewDesignHeight; }
  /// What the view adds to the design's height (0: the view is the design).
  float viewExtra() const { return viewExtraHeight; }

  // --- input ---
  /// A tap at a canvas point: clicks the top-most interactable button (or toggles the top-most
  /// toggle, or focuses the top-most input field) under it. Returns whether a widget took it.
  bool Tap(Vec2 canvasPoint);
  InputField* focusedField() const { return focus; }
  void SetFocus(InputField* field) { focus = field; }
  /// Tab (Shift+Tab): the focus moves to the next (previous) shown field that takes typing, in
  /// draw order and round from the last to the first, with its text selected; with none focused,
  /// to the first (last). The field it leaves ends its edit. False when no field is shown.
  bool FocusNextField(bool backwards = false);
  /// Focuses the first shown field under `o` that takes typing (a dialog that opens); false, and
  /// the focus unchanged, when it has none.
  bool FocusFirstFieldIn(GameObject* o);

  /// Destroys every object now, persistent ones included (used at shutdown and between sim games).
  void DestroyAllNow();

 private:
  float viewDesignHeight = 1280;
  float viewExtraHeight = 0;
  friend class GameObject;
  friend class SceneManager;
  friend class Component;
  void QueueStart(Component* component) {
    if (component->queuedStart) return;
    component->queuedStart = true;
    toStart.push_back(component);
  }
  void SetUpdating(Component* component, bool on);
  /// Tells every started, live component that the app was paused or resumed.
  void BroadcastPause(bool paused);
  void HookPlatform();
  void MovePersistent(GameObject* root);
  void DestroyPending();
  void DestroySceneObjects();
  std::unique_ptr<GameObject> Detach(GameObject* object);
  void Forget(Component* component);

  std::unique_ptr<DeviceContext> ownContext;          ///< first: it outlives every object
  DeviceContext* device = &DeviceContext::Process();  ///< ownContext, or the process's
  std::vector<std::unique_ptr<GameObject>> roots;
  std::vector<std::unique_ptr<GameObject>> keptRoots;
  std::vector<GameObject*> toDestroy;
  std::vector<Component*> toStart;
  std::vector<Component*> startBatch;
  std::vector<Component*> updaters;
  TimerQueue timerQueue;
  TweenRunner tweenRunner;
  SceneManager sceneManager;
  std::unique_ptr<Random> rng;
  std::unique_ptr<PlayerPrefs> playerPrefs;
  std::unique_ptr<SecureStore> secure;
  std::unique_ptr<Audio> audioFacade;
  std::unique_ptr<Platform> platformFacade;
  InputField* focus = nullptr;
  double now = 0;
  double lastDelta = 0;
  uint64_t frames = 0;
  bool inTeardown = false;
};

}  // namespace engine
