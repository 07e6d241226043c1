#pragma once
// The autoplay bot: presses the primary pointer as a player would once touch is allowed, steers
// where its policy says (bot_policy.h; the idle bot touches once and never steers), and taps the
// next-level or try-again button when an end screen takes taps. On the lose screen it watches a
// rewarded ad when one is ready: it taps the watch-ad button, waits for the ad's close button and
// taps it. The casual bot steers through `casual` (casual_bot.h), which keeps its own draws.
#include "apps/gatecrash/bot_policy.h"
#include "apps/gatecrash/casual_bot.h"

namespace engine {
class Host;
struct PointerState;
}  // namespace engine

void driveAutoplay(engine::Host& host, engine::PointerState& pointer, BotKind kind = BotKind::Skilled,
                  CasualBot* casual = nullptr);
