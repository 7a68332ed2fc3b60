#pragma once
// The journeys of whole clients at one table, each written once against a JourneyTable and played
// by both tiers. Each checks with the test framework's assertions; a tier adds its own checks
// around them (the in-process devices' screens and state, the processes' logs).
#include <cstdint>
#include <functional>
#include <string>

#include "tests/journeys/JourneyTable.h"

namespace ludo::journeys {

/// Two guests at a two-seat table (one says something in the chat) play to the results: both see
/// the same seats, the chat line, the same board and places, and the coins the server keeps (the
/// winner 3, the other 1); both quit with 0. `atStart` runs once both boards have started, with
/// both sign-in lines.
void TwoGuestsAtATwoSeatTablePlayToTheResultsAndAgreeOnPlacesBoardAndCoins(
    JourneyTable& table, const std::function<void(const Line& signedA, const Line& signedB)>& atStart = {});

/// A new guest alone at a four-seat table gets three of the server's bots and plays to the results.
void ALoneGuestAtAFourSeatTableGetsThreeBotsAndFinishes(JourneyTable& table);

/// Two humans at a four-seat table of `mode`, two bots beside them, end with the same board and places.
void TwoHumansAndTwoBotsEndWithTheSameBoardAndPlaces(JourneyTable& table, const std::string& mode, std::uint64_t seed);

/// A registered player creates a private room, another joins it by its code (shown the stake
/// first); no bot takes a seat and both end with the same board and places.
void APrivateRoomCreatedByOneIsJoinedByCodeByAnotherAndPlayed(JourneyTable& table);

/// Device "b" never acts: after three turns the server takes its seat out and its device goes back
/// to the menu, "a" wins and is paid. Ends with b at the menu.
void APlayerWhoNeverActsIsRemovedAfterThreeTurnsAndTheOtherWins(JourneyTable& table);

/// Device "a" is killed mid-match: its seat is kept for the grace, then taken out; "b" wins and is paid.
void AKilledClientIsKeptForTheGraceThenTakenOutAndTheOtherWins(JourneyTable& table);

/// Device "b" closes its own connection mid-match (no leave), signs in again by itself and goes
/// straight back to its seat; both end with the same board and places, both seats placed.
void ACutPlayerComesBackToItsSeatAndBothEndWithTheSameBoardAndPlaces(JourneyTable& table);

/// Device "b" is killed mid-match and started again with the same home: it signs in by itself,
/// is back at its seat, and both end with the same board and places.
void AKilledClientStartedAgainWithTheSameHomeComesBackToItsSeat(JourneyTable& table);

/// Alone at a two-seat table (a bot takes the other seat), "play again" on the results looks for a
/// new table of the same mode, size and stake; the coins after both matches are as the server keeps them.
void PlayAgainOnTheResultsLooksForTheSameTableAndStakeAgain(JourneyTable& table);

/// A guest's offline table against one bot is played to the results and charges its fee of 1
/// (a win pays 2): the coins the server keeps afterwards.
void AnOfflineTableAgainstABotIsPlayedToTheResultsAndChargesItsFee(JourneyTable& table);

/// Device "a" signs in as a new guest and quits; started again with the same home it signs in by
/// itself to the same account.
void ASecondRunWithTheSameHomeSignsInByItselfToTheSameAccount(JourneyTable& table);

}  // namespace ludo::journeys
