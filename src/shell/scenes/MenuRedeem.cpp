/*
 * Builds the coin redemption screen: one dialog panel holding the form, three message views and an
 * error cover, all driven by an ApiRequestManager on the canvas. The form's fields report edits to
 * that component and its send button starts the request, while the component holds pointers to the
 * views so it can switch between them. Only the form is left active inside the hidden canvas, so
 * it is what a first showing presents. The code here limits lengths and input kinds; the minimum
 * and the balance rule appear only as hint text.
 */
#include "shell/scenes/MenuScreens.h"

#include "economy/ApiRequestManager.h"
#include "economy/UpdateCoinsFrameValue.h"
#include "shell/InitMenuScript.h"
#include "shell/scenes/ScreenKit.h"

namespace shell {

using namespace ui;

namespace {

// Used both for the field's limit and for the label, so the two can't disagree. The sample
// 03001234567 has a leading zero and exceeds a 32-bit int, so the number has to be kept as text.
constexpr int kAccountNumberLength = 11;  // mobile wallet numbers: 03XX XXXXXXX
// The largest entry is 999999999, below the 32-bit limit of 2147483647; a tenth digit would allow
// 9999999999, which doesn't fit.
constexpr int kCoinsDigits = 9;           // keeps the amount within an int
constexpr int kTitleLength = 40;

// The view takes its parent's size and groups widgets under one object, so a whole view can be
// shown or hidden with a single call.
GameObject* View(engine::Engine& e, const std::string& name, GameObject* parent) {
  GameObject* o = e.CreateObject(name, parent);
  o->transform.size = parent->transform.size;
  return o;
}

void Form(engine::Engine& e, GameObject* panel, economy::ApiRequestManager* m) {
  GameObject* form = View(e, "WithdrawlPanel", panel);
  m->withdrawlPanel = form;
  Label(e, "RedeemHint", "Turn coins into a payout to your mobile wallet: at least 2000, less than your balance.",
        {0, -345}, {620, 70}, 22, form, kMuted);
  Label(e, "RedeemBalanceLabel", "Your coins", {-120, -285}, {240, 44}, 26, form, kMuted);
  Panel(e, "RedeemCoinIcon", {40, -285}, {44, 44}, form, {255, 255, 255, 255}, "coin");
  auto* balance = Label(e, "RedeemBalance", "0", {150, -285}, {180, 44}, 30, form, kInk, true);
  // The component is given the label it belongs to, so the form keeps no pointer to the balance.
  balance->gameObject()->AddComponent<economy::UpdateCoinsFrameValue>(balance);

  Label(e, "RedeemCoinsLabel", "Coins to redeem", {0, -225}, {520, 36}, 24, form, kMuted);
  m->coinsField = Field(e, "RedeemCoinsField", "2000 or more", {0, -175}, form, engine::InputContentType::IntegerNumber,
                        kCoinsDigits);
  // Typing and finishing are reported separately: this one fires on each change, the next when
  // editing ends. Both drop the text, since the component already holds the field.
  m->coinsField->onValueChanged.AddListener([m](const std::string&) { m->OnCoinsValueChange(); });
  m->coinsField->onEndEdit.AddListener([m](const std::string&) { m->OnCoinsValueChangeEnd(); });

  Label(e, "RedeemWalletLabel", "Wallet (tap to change)", {0, -110}, {520, 36}, 24, form, kMuted);
  GameObject* wallet = Panel(e, "RedeemWalletDropDown", {0, -60}, {520, 72}, form, {245, 247, 252, 255}, "panel");
  m->accountTypeDropDown = wallet->AddComponent<engine::Dropdown>();
  m->accountTypeDropDown->options = {"JazzCash", "EasyPaise"};
  // Added after the options are filled, so filling them can't call the handler while the number
  // and title fields below don't exist yet.
  m->accountTypeDropDown->onValueChanged.AddListener([m](int) { m->OnDropDownValueChange(); });

  Label(e, "RedeemNumberLabel", "Account number (" + std::to_string(kAccountNumberLength) + " digits)", {0, 5},
        {520, 36}, 24, form, kMuted);
  m->accountNumberField = Field(e, "RedeemNumberField", "e.g. 03001234567", {0, 55}, form,
                                engine::InputContentType::IntegerNumber, kAccountNumberLength);
  m->accountNumberField->onEndEdit.AddListener([m](const std::string&) { m->OnAccountNumberEndsEdit(); });

  Label(e, "RedeemTitleLabel", "Account title (the holder's name)", {0, 120}, {520, 36}, 24, form, kMuted);
  m->accountTitlefield = Field(e, "RedeemTitleField", "name on the wallet", {0, 170}, form,
                               engine::InputContentType::Standard, kTitleLength);

  m->lastDecisionText = Label(e, "RedeemLastDecision", "", {0, 240}, {620, 36}, 22, form, kInk);
  MakeButton(e, "RedeemSend", "Send request", {0, 330}, {420, 100}, form, kPrimary, [m] { m->SendDataToAPI(); });
}

/// A view of one text in the middle of the panel.
engine::Text* MessageView(engine::Engine& e, const std::string& name, GameObject* panel, GameObject** viewOut) {
  GameObject* view = View(e, name, panel);
  *viewOut = view;
  return Label(e, name + "Text", "", {0, -60}, {600, 220}, 28, view, kInk);
}

void ErrorPanel(engine::Engine& e, GameObject* panel, economy::ApiRequestManager* m) {
  GameObject* cover = Panel(e, "RedeemErrorPanel", {0, 0}, panel->transform.size, panel, {0, 0, 0, 170}, "dim");
  // The cover is as large as the panel and takes the taps itself, so the form beneath can't be
  // used while an error is showing.
  cover->GetComponent<engine::Image>()->raycastTarget = true;
  GameObject* box = Panel(e, "RedeemErrorBox", {0, 0}, {580, 340}, cover, {44, 54, 96, 255}, "panel");
  m->errorPanel = cover;
  m->errorText = Label(e, "RedeemErrorText", "", {0, -50}, {540, 170}, 28, box, kError);
  // The box is a child of the cover, so hiding the cover removes both and leaves the form with its
  // entries as they were.
  MakeButton(e, "RedeemErrorOk", "OK", {0, 110}, {200, 76}, box, kNeutral, [cover] { cover->SetActive(false); });
}

}  // namespace

void BuildRedeem(engine::Engine& e, GameObject* root, InitMenuScript* menu) {
  GameObject* panel = nullptr;
  GameObject* canvas = Dialog(e, "ReedeemCanvas", {660, 1040}, root, &panel);
  // Hidden before the screen's logic joins it: showing it is what opens the screen.
  canvas->SetActive(false);
  menu->reedeemCanvas = canvas;
  auto* m = canvas->AddComponent<economy::ApiRequestManager>();
  Label(e, "RedeemTitle", "Redeem coins", {0, -470}, {600, 60}, 38, panel, kInk, true);
  Form(e, panel, m);
  m->loadingText = MessageView(e, "RedeemLoading", panel, &m->loadingPanel);
  m->pendingText = MessageView(e, "RedeemPending", panel, &m->pendingWithDrawlPanel);
  m->successText = MessageView(e, "RedeemSuccess", panel, &m->successPanel);
  // Closing only hides the canvas; the component and its fields stay alive for the next time it is
  // shown.
  MakeButton(e, "RedeemClose", "Close", {0, 460}, {240, 76}, panel, kNeutral, [canvas] { canvas->SetActive(false); });
  ErrorPanel(e, panel, m);
  // The form is left out on purpose: it stays active and appears together with the canvas. This
  // has to follow the calls above, which fill in these pointers.
  for (auto* view : {m->loadingPanel, m->pendingWithDrawlPanel, m->successPanel, m->errorPanel}) view->SetActive(false);
}

}  // namespace shell
