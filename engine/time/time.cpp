/*
 * Formats the system clock, not game time, using localtime_r to fill a local struct instead of
 * shared storage.
 */
#include "engine/time/time.h"

#include <ctime>

namespace engine {

std::string Time::localDateTime() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return buf;
}

}  // namespace engine
