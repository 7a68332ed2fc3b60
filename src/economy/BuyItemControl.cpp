#include "economy/BuyItemControl.h"

#include <array>

#include "economy/IAPController.h"
#include "engine/Widgets.h"

namespace economy {

void BuyItemControl::Start() {
  if (!iap || !iap->ready() || index < 1 || index > 6 || !priceText) return;
  const std::array<const std::string*, 6> labels{&iap->SKU_1_COINS,  &iap->SKU_5_COINS,   &iap->SKU_12_COINS,
                                                 &iap->SKU_60_COINS, &iap->SKU_120_COINS, &iap->SKU_250_COINS};
  if (const auto* product = iap->storeController()->WithID(*labels[static_cast<size_t>(index - 1)]))
    priceText->text = product->localizedPriceString;
}

void BuyItemControl::buyItem() {
  if (iap) iap->OnPurchaseClicked(index);
}

}  // namespace economy
