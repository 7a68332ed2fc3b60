#pragma once
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {
class Image;
}

namespace economy {

/// Paints the shop's tab buttons: the selected one in `normalColor`, the others in `otherColor`.
/// `normalColor` is taken from the third tab as laid out, which starts selected.
class ChangeStoreTabsColor : public engine::Component {
 public:
  void Start() override;
  void SetSelectectedTab(int index);

  /// The tab buttons (at least 3).
  std::vector<engine::Image*> tabs;
  engine::Color normalColor{255, 255, 255, 255};
  engine::Color otherColor{0, 51, 120, 255};

 private:
  void TakeNormalColor();
  bool tookNormal = false;
};

}  // namespace economy
