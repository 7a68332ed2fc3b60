# Sign-in, the session manager and its helpers (everything in this folder but the profile record,
# which is ludo_accounts). A library of its own because it builds on the game state, which in turn
# builds on the profile record.
find_package(Boost 1.81 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM_SIGNIN REQUIRED IMPORTED_TARGET libsodium)
set(_signin ${LUDO_SOURCE_ROOT}/src/accounts)
add_library(ludo_signin STATIC
  ${_signin}/EmailPattern.cpp
  ${_signin}/Credentials.cpp
  ${_signin}/ChatPresence.cpp
  ${_signin}/SignInScreen.cpp
  ${_signin}/FacebookManager.cpp
  ${_signin}/PlayFabManager.cpp
  ${_signin}/SessionSignIn.cpp
  ${_signin}/RoomMatchmaker.cpp
  ${_signin}/FriendInvitations.cpp
  ${_signin}/ConnectionLoss.cpp
)
target_include_directories(ludo_signin PUBLIC ${LUDO_SOURCE_ROOT}/src)
target_link_libraries(ludo_signin PUBLIC ludo_social ludo_matchmaking ludo_state ludo_services_net ludo_engine PRIVATE PkgConfig::SODIUM_SIGNIN)
