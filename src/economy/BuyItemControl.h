#pragma once
#include "engine/Component.h"

namespace engine {
class Text;
}

namespace economy {

class IAPController;

/// One coin button of the coins tab: index 1..6 is the product it buys. Buttons 1..5 show the
/// store's price of their labelling product when the store knows it; otherwise the label stays as
/// laid out.
class BuyItemControl : public engine::Component {
 public:
  BuyItemControl(int index, IAPController* iap) : index(index), iap(iap) {}
  void Start() override;
  /// The tap: asks the store controller to buy product `index`.
  void buyItem();

  int index = 1;
  engine::Text* priceText = nullptr;

 private:
  IAPController* iap = nullptr;
};

}  // namespace economy
