/*
 * Gathers the LUDO_AD_ values into one settings object and returns it by value. Android and iOS
 * identifiers are both copied whatever the target platform, and none is checked here, so an empty
 * one passes through unchanged.
 */
#include "economy/AdSettings.h"

namespace economy {

AdSettings AdSettings::FromBuild() {
  AdSettings s;
  s.AD_IDType = LUDO_AD_ID_TYPE;
  s.appID = LUDO_AD_APP_ID;
  s.bannerID = LUDO_AD_BANNER_ID;
  s.interstitialID = LUDO_AD_INTERSTITIAL_ID;
  s.rewardBasedVideoID = LUDO_AD_REWARDED_ID;
  s.androidGameID = LUDO_AD_ANDROID_GAME_ID;
  s.FANAndroidID = LUDO_AD_FAN_ANDROID_ID;
  s.AdmobAndroidID = LUDO_AD_ADMOB_ANDROID_ID;
  s.ChartboostAndroidID = LUDO_AD_CHARTBOOST_ANDROID_ID;
  s.ChartboostAndroidSignature = LUDO_AD_CHARTBOOST_ANDROID_SIGNATURE;
  s.FAN_IOS_ID = LUDO_AD_FAN_IOS_ID;
  s.AdmobIOSID = LUDO_AD_ADMOB_IOS_ID;
  s.ChartboostIOSID = LUDO_AD_CHARTBOOST_IOS_ID;
  s.ChartboostIOSSignature = LUDO_AD_CHARTBOOST_IOS_SIGNATURE;
  return s;
}

}  // namespace economy
