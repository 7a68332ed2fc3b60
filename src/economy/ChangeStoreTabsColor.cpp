#include "economy/ChangeStoreTabsColor.h"

#include "engine/Widgets.h"

namespace economy {

void ChangeStoreTabsColor::TakeNormalColor() {
  if (tookNormal || tabs.size() < 3 || !tabs[2]) return;
  tookNormal = true;
  normalColor = tabs[2]->color;
}

void ChangeStoreTabsColor::Start() {
  TakeNormalColor();
  SetSelectectedTab(2);
}

void ChangeStoreTabsColor::SetSelectectedTab(int index) {
  // A tab may be chosen before this component's Start: the laid-out colour is read first then.
  TakeNormalColor();
  for (size_t i = 0; i < tabs.size(); ++i)
    if (tabs[i]) tabs[i]->color = static_cast<int>(i) == index ? normalColor : otherColor;
}

}  // namespace economy
