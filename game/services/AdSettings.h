#pragma once
// The advertising settings supplied with the build, read from "Settings/Ads" (content/Settings/
// Ads.json) with each value overridable by an environment variable for release builds. A value of
// the wrong form is refused with one error that names the setting, never its value, and ads stay
// off for the run. The file's "sandbox" object tunes the local stand-in SDK.
#include <string>

#include "engine/services/sandbox_ads.h"

struct AdSettings {
    std::string AdSdkKey;              // 86 letters, digits and underscores
    std::string InterstitialAdUnitId;  // 16 lower-case hexadecimal digits
    std::string RewardedAdUnitId;      // 16 lower-case hexadecimal digits
    // False when the file is missing or a value has the wrong form: ads are off.
    bool valid = false;
    // The stand-in SDK's tuning (delays, fill rate, countdowns, the overlay template); its account
    // holds the two ad units above.
    engine::SandboxAdConfig sandbox;

    // Reads and checks the settings now; with reportErrors, what is wrong goes to the log (the
    // advertising service reports; the app that only tunes the sandbox reads quietly).
    static AdSettings load(engine::Host& host, bool reportErrors = true);
};
