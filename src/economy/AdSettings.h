#pragma once
#include <string>

namespace economy {

/// The identifiers of the game at the ad services: settings of the build (the LUDO_AD_* CMake cache
/// variables), not part of the code. The defaults are the stand-in ad service's test ids.
struct AdSettings {
  std::string AD_IDType;
  std::string appID;
  std::string bannerID;
  std::string interstitialID;
  std::string rewardBasedVideoID;
  std::string androidGameID;
  // The mediation front's networks; empty unless a build configures them.
  std::string FANAndroidID;
  std::string AdmobAndroidID;
  std::string ChartboostAndroidID;
  std::string ChartboostAndroidSignature;
  std::string FAN_IOS_ID;
  std::string AdmobIOSID;
  std::string ChartboostIOSID;
  std::string ChartboostIOSSignature;

  /// The values this build was configured with.
  static AdSettings FromBuild();
};

}  // namespace economy
