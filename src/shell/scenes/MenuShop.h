#pragma once
// The shop of the main menu: phrase packs and emoji packs for coins, coins from the store.

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace shell {

class InitMenuScript;

/// Lays out the shop window (hidden) under `root`: tabs, their entries, the store's confirmation
/// step and the close button. Makes the run's store controller on first use.
void BuildShop(engine::Engine& e, engine::GameObject* root, InitMenuScript* menu);
/// Opens the shop on its opening tab.
void ShowShop(engine::Engine& e);

}  // namespace shell
