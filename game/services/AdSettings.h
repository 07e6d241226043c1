#pragma once
// The advertising settings supplied with the build, read from "Settings/Ads" (content/Settings/
// Ads.json) with each value overridable by an environment variable for release builds. A value of
// the wrong form is refused with one error that names the setting, never its value, and ads stay
// off for the run. The file's "sandbox" object, which tunes the local stand-in SDK, is read by the
// stand-in itself (engine::SandboxAdConfig::load).
#include <string>
#include <vector>

namespace engine {
class Host;
}

struct AdSettings {
    std::string AdSdkKey;              // 86 letters, digits and underscores
    std::string InterstitialAdUnitId;  // 16 lower-case hexadecimal digits
    std::string RewardedAdUnitId;      // 16 lower-case hexadecimal digits
    // False when the file is missing or a value has the wrong form: ads are off.
    bool valid = false;
    // The account's ad units (the two above), or none when the settings are not valid.
    std::vector<std::string> adUnits() const;

    // Reads and checks the settings now; with reportErrors, what is wrong goes to the log (the
    // advertising service reports; the app that only tunes the sandbox reads quietly).
    static AdSettings load(engine::Host& host, bool reportErrors = true);
};
