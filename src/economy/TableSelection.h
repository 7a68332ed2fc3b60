#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"

namespace engine {
class Text;
}

namespace economy {

class SelectedTabluButtonClicked;

/// The table choice against bots. With the server at hand its tables are stakes of the table
/// ladder, played at the server's table of this player and bots (the server deals the dice, plays
/// the bots and pays the prizes); without it, the only tables are practice matches on this device,
/// for no coins. Which of the two it shows is decided each time the screen opens.
class TableSelection : public engine::Component {
 public:
  static constexpr const char* kPracticeNotice = "Offline: practice match, no coins";
  static constexpr const char* kStakedNotice = "For coins: the server deals the dice and plays the bots";
  /// The stakes the screen offers: the first steps of the table ladder (StaticStrings::bidValues).
  static std::vector<int> Stakes();
  /// A table button's text: seats and fee with the winner's prize, or seats and "practice".
  static std::string TableLabel(int seats, int fee);

  void OnEnable() override;
  /// Shows the staked tables when the server is reachable, the practice ones otherwise.
  void Refresh();
  /// The tables it shows now are played for coins.
  bool Staked() const { return staked; }

  engine::Text* notice = nullptr;
  /// Every table button; a fee of 0 is a practice table.
  std::vector<SelectedTabluButtonClicked*> tables;

 private:
  bool staked = false;
};

}  // namespace economy
