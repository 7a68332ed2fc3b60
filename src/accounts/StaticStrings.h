#pragma once
#include <array>
#include <string_view>

#include "protocol/TableList.h"

namespace state {

/// The game's fixed configuration: stakes, prices, phrases, texts, time-outs and preference keys.
struct StaticStrings {
  static constexpr std::string_view AndroidPackageName = "rud.azid.vorlo";
  static constexpr std::string_view ITunesAppID = "11111111111";
  static constexpr float WaitTimeUntilStartWithBots = 5.0f;
  static constexpr std::string_view facebookShareLinkTitle = "I'm playing Ludo vorlo!. Available on Android and iOS.";
  static constexpr std::string_view SharePrivateLinkMessage = "Join me in Ludo Vorlo. My PRIVATE ROOM CODE is:";
  static constexpr std::string_view SharePrivateLinkMessage2 = "Download Ludo Vorlo from:";
  static constexpr std::string_view ShareScreenShotText =
      "I finished game in Ludo Vorlo. It's my score :-) Join me and download Ludo Vorlo:";
  static constexpr int initCoinsCountGuest = 2;
  static constexpr int initCoinsCountFacebook = 5;
  static constexpr int CoinsForLinkToFacebook = 5;
  static constexpr int rewardForVideoAd = 2;
  static constexpr std::string_view facebookInviteMessage = "Come play this great game!";
  static constexpr int rewardCoinsForFriendInvite = 2;
  static constexpr int rewardCoinsForShareViaFacebook = 2;
  static constexpr bool hideCoinsTabInShop = false;
  static constexpr std::string_view runOutOfTime = "ran out of time";
  /// Said while the game gets its lost link to the server back (sign-in screen and board).
  static constexpr std::string_view reconnecting = "Connection lost, reconnecting...";
  /// What the menu says to a player whose seat the server took out for not playing.
  static constexpr std::string_view removedForNotPlaying =
      "You were removed from the match for not playing: the server played your last turns. The match went on "
      "without you and your stake stayed at the table.";
  static constexpr std::string_view waitingForOpponent = "Waiting for your opponent";
  static constexpr std::string_view youAreBreaking = "You start, good luck";
  static constexpr std::string_view opponentIsBreaking = "is starting";
  static constexpr std::string_view offlineModePlayer1Name = "Player 1";
  static constexpr std::string_view offlineModePlayer2Name = "Player 2";
  static constexpr float photonDisconnectTimeout = 0.2f;
  static constexpr float photonDisconnectTimeoutLong = 3000.0f;
  /// A search for a table survives a switch-away as long as a running match keeps an away
  /// player's seat (the server's rejoin grace): a glance at another app does not cancel it.
  static constexpr float searchKeepAliveInBackground = 60.0f;
  /// What the menu says when the search ended because the game stayed in the background longer.
  static constexpr std::string_view searchCancelledInBackground =
      "Your search for a table was cancelled: the game was in the background for more than a minute.";
  static constexpr std::array<int, 8> bidValues = ludo::protocol::tables::kStakeLadder;
  static constexpr std::array<std::string_view, 8> bidValuesStrings{"1", "5", "10", "15", "50", "100", "500", "1000"};
  static constexpr bool isFourPlayerModeEnabled = true;
  static constexpr std::array<std::string_view, 18> chatMessages{
      "Please don't kill", "Play Fast", "I will eat you", "You are good", "Well played", "Today is your day",
      "Hehehe", "Unlucky", "Thanks", "Yeah", "Remove Blockade", "Good Game",
      "Oops", "Today is my day", "All the best", "Hi", "Hello", "Nice move"};
  static constexpr std::array<int, 6> chatPrices{1000, 5000, 10000, 50000, 100000, 250000};
  static constexpr std::array<int, 5> emojisPrices{1000, 5000, 10000, 50000, 100000};
  static constexpr std::array<std::string_view, 6> chatNames{"Motivate", "Emoticons", "Cheers", "Gags", "Laughing", "Talking"};
  static constexpr std::array<std::array<std::string_view, 6>, 6> chatMessagesExtended{{
      {"Never give up", "You can do it", "I know you have it in you!", "You play like a pro!", "You can win now!", "You're great!"},
      {":)", ":(", ":o", ";D", ":P", ":|"},
      {"Keep it going", "Go opponents!", "Fabulastic", "You're awesome", "Best shot ever", "That was amazing"},
      {"OMG", "LOL", "ROFL", "O'RLY?!", "CYA", "YOLO"},
      {"Hahaha!!!", "Ho ho ho!!!", "Mwhahahaa", "Jejeje", "Booooo!", "Muuuuuuuhhh!"},
      {"Yes", "No", "I don't know", "Maybe", "Definitely", "Of course"},
  }};

  // Local preference keys. The five switches store 0 for on and 1 for off.
  static constexpr const char* SoundsKey = "EnableSounds";
  static constexpr const char* VibrationsKey = "EnableVibrations";
  static constexpr const char* NotificationsKey = "EnableNotifications";
  static constexpr const char* FriendsRequestesKey = "EnableFriendsRequestes";
  static constexpr const char* PrivateRoomKey = "EnablePrivateRoomRequestes";
  /// "1": the match-up screen runs its two-seat show (off unless turned on).
  static constexpr const char* TwoSeatShowKey = "TwoSeatShow";
  static constexpr const char* PrefsPlayerRemovedAds = "UserRemovedAds";
};

}  // namespace state
