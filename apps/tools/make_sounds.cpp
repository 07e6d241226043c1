// Synthesises the game's sound effects and music: music and effects of a second or more as Ogg
// Vorbis (small downloads for the browser), short effects and the loops as WAV (a loop must join
// sample-exact, and a short effect is small anyway).
//
//   make_sounds <output folder>      (the game reads them from content/Sounds)
//
// Everything comes from fixed seeds and plain arithmetic, so every run writes the same bytes.
// Each sound is checked before it is written (level, DC offset, silent ends, seamless loops)
// and a one-line summary with a coarse loudness curve is printed for a quick look.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <vorbis/vorbisenc.h>

#include "engine/core/file_write.h"
#include "engine/media/wav.h"

namespace {

// Every duration, pitch and filter coefficient below is derived from this rate. Nothing above half
// of it, 11025 Hz, can be represented.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

using Buffer = std::vector<float>;

// splitmix64: tiny, fast and the same on every platform, unlike the standard distributions.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  // The state moves on by a fixed step and the result is a scrambled copy of it, with unsigned
  // overflow wrapping as intended. Each draw depends on how many came before, so adding, removing
  // or reordering a draw changes all later noise of that generator.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // The top 53 bits fit a double exactly, so the result is evenly spaced and lies from 0 up to,
  // but not including, 1.
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  float noise() { return static_cast<float>(uniform() * 2.0 - 1.0); }

 private:
  std::uint64_t state_;
};

// Rounds to the nearest sample: 0.08 s gives 1764, and 0.0005 s gives 11.025, so 11.
int samplesFor(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }
double timeOf(std::size_t i) { return static_cast<double>(i) / kRate; }
// Note 69 is 440 Hz and 12 notes double the frequency, so 81 gives 880 Hz and 57 gives 220 Hz.
double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Mixes into what is already there and never grows `dst`: a start before zero is moved to zero,
// and whatever runs past the end is dropped.
void addAt(Buffer& dst, const Buffer& src, double at, float gain = 1.0f) {
  const auto start = static_cast<std::size_t>(std::max<long>(0, std::lround(at * kRate)));
  for (std::size_t i = 0; i < src.size() && start + i < dst.size(); ++i)
    dst[start + i] += src[i] * gain;
}

// ---- envelopes -------------------------------------------------------------------------------

float expDecay(double t, double tau) { return t < 0 ? 0.0f : static_cast<float>(std::exp(-t / tau)); }

// Linear rise over `attack`, then exponential fall with time constant `tau`.
float attackDecay(double t, double attack, double tau) {
  // Zero before the start lets callers pass a shifted time for a delayed sound without a test of
  // their own. Both halves meet at 1 when t equals `attack`, so the peak has no jump.
  if (t < 0) return 0.0f;
  if (t < attack) return static_cast<float>(t / attack);
  return static_cast<float>(std::exp(-(t - attack) / tau));
}

// Attack, exponential decay towards `sustain`, and a linear release once the key lifts.
float adsr(double t, double attack, double decay, double sustain, double release, double gateOff) {
  // The level while the key is down. The release below scales the level reached at `gateOff`, not
  // `sustain`, so a note let go early does not jump.
  auto held = [&](double u) {
    if (u < 0) return 0.0;
    if (u < attack) return u / attack;
    return sustain + (1.0 - sustain) * std::exp(-(u - attack) / decay);
  };
  if (t < gateOff) return static_cast<float>(held(t));
  // With attack 0.025, decay 0.1, sustain 0.8, release 0.25 and the key lifted at 0.08 s, the
  // level there is about 0.92; half way through the release, at 0.205 s, it is about 0.46, and
  // from 0.33 s on it is 0.
  const double r = 1.0 - (t - gateOff) / release;
  return r <= 0 ? 0.0f : static_cast<float>(held(gateOff) * r);
}

// Raised-cosine fade: 0 at t<=0, 1 at t>=length.
float smoothRise(double t, double length) {
  // Called with the time left instead of the time passed, it becomes a fade-out: for a 0.08 s
  // sound with a 0.01 s fade, smoothRise(0.08 - 0.075, 0.01) gives 0.5, and anything after the end
  // gives 0.
  if (t <= 0) return 0.0f;
  if (t >= length) return 1.0f;
  return static_cast<float>(0.5 - 0.5 * std::cos(kPi * t / length));
}

// ---- oscillators and filters -----------------------------------------------------------------

double polyBlep(double t, double dt) {
  // Correction for a waveform that jumps by 2 where the phase wraps. `t` is the phase in 0..1 and
  // `dt` the phase step per sample; only the sample on each side of the wrap is touched. The value
  // climbs to 1 just before the wrap, is -1 at it and returns to 0 one step later, so a saw passes
  // through 0 instead of leaping from 1 to -1.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// A phase accumulator with band-limited waveforms, so high notes do not alias into mush.
struct Osc {
  // Position within the cycle, kept in 0..1. Because it accumulates, the pitch may change at every
  // sample without a click. Each waveform method reads it and then steps it, so one oscillator
  // must be asked for exactly one waveform per sample.
  double phase = 0.0;

  void step(double hz) {
    phase += hz / kRate;
    phase -= std::floor(phase);
  }
  float sine(double hz) {
    const double v = std::sin(kTwoPi * phase);
    step(hz);
    return static_cast<float>(v);
  }
  float saw(double hz) {
    // The cap at half a cycle keeps the two correction zones of polyBlep from overlapping at
    // extreme pitches.
    const double dt = std::min(0.5, hz / kRate);
    const double v = 2.0 * phase - 1.0 - polyBlep(phase, dt);
    step(hz);
    return static_cast<float>(v);
  }
  float pulse(double hz, double width) {
    const double dt = std::min(0.5, hz / kRate);
    double v = phase < width ? 1.0 : -1.0;
    v += polyBlep(phase, dt);
    // Phase measured from the falling edge: it is 0 when `phase` equals `width`. That edge goes
    // down, so its correction has the opposite sign to the one for the rising edge at phase 0.
    double shifted = phase + 1.0 - width;
    shifted -= std::floor(shifted);
    v -= polyBlep(shifted, dt);
    v -= 2.0 * width - 1.0;  // a narrow pulse sits off centre; each note would thump
    step(hz);
    return static_cast<float>(v);
  }
  float triangle(double hz) {
    // Runs from -1 at phase 0 to 1 at phase 0.5 and back. Its value never jumps, only its slope,
    // so it does without polyBlep.
    const double v = 1.0 - 4.0 * std::fabs(phase - 0.5);
    step(hz);
    return static_cast<float>(v);
  }
};

// Trapezoidal state-variable filter: stable under fast cutoff sweeps.
struct Svf {
  // Memory of the two integrators. It carries over from sample to sample, so every independent
  // sound needs its own filter, fed once per sample in time order.
  double ic1 = 0.0, ic2 = 0.0;
  double lp = 0.0, bp = 0.0, hp = 0.0;

  void run(double x, double cutoff, double q) {
    // The tangent below grows without limit as the cutoff nears half the sample rate. The upper
    // bound of 0.45 * 22050 = 9922.5 Hz keeps it finite whatever sweep a caller computes.
    cutoff = std::clamp(cutoff, 10.0, 0.45 * kRate);
    const double g = std::tan(kPi * cutoff / kRate);
    // `q` must be above zero. The band-pass output peaks at a gain of `q`, so a sharper resonance
    // also comes out louder, and callers balance it with their own factors.
    const double k = 1.0 / q;
    const double a1 = 1.0 / (1.0 + g * (g + k));
    const double a2 = g * a1;
    const double a3 = g * a2;
    const double v3 = x - ic2;
    const double v1 = a1 * ic1 + a2 * v3;
    const double v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2.0 * v1 - ic1;
    ic2 = 2.0 * v2 - ic2;
    lp = v2;
    bp = v1;
    hp = x - k * v1 - v2;
  }
  // Each of these three methods advances the filter by one sample. To use several outputs of the
  // same input, call run once and read `lp`, `bp` and `hp`.
  float lowpass(double x, double cutoff, double q = 0.707) {
    run(x, cutoff, q);
    return static_cast<float>(lp);
  }
  float bandpass(double x, double cutoff, double q) {
    run(x, cutoff, q);
    return static_cast<float>(bp);
  }
  float highpass(double x, double cutoff, double q = 0.707) {
    run(x, cutoff, q);
    return static_cast<float>(hp);
  }
};

// A gentler low-pass than Svf: the output moves a fixed fraction of the way to the input at each
// sample. At 2500 Hz the fraction is 1 - exp(-0.712), about 0.51; it stays below 1 for any cutoff,
// so the output cannot overshoot.
struct OnePole {
  double y = 0.0;
  float lowpass(double x, double cutoff) {
    y += (1.0 - std::exp(-kTwoPi * cutoff / kRate)) * (x - y);
    return static_cast<float>(y);
  }
};

// Noise that wanders slowly: white noise through a low-pass, scaled back to about -1..1.
struct Wander {
  Svf f;
  float next(Rng& rng, double cutoff) {
    // The low-pass keeps about 2 * cutoff / kRate of the noise's power, so the input is raised by
    // the root of the inverse. At 40 Hz that is sqrt(22050 / 80), about 16.6.
    const double gain = std::sqrt(kRate / (2.0 * cutoff));
    return f.lowpass(rng.noise() * gain, cutoff);
  }
};

// Dividing by tanh(drive) keeps an input of 1 at exactly 1, while larger peaks level off just
// above it: at drive 2 the limit is about 1.04. Quiet parts are lifted by about 2.07 at that
// drive. `drive` must not be zero.
float softClip(float x, float drive) { return std::tanh(x * drive) / std::tanh(drive); }

// A high-pass near 15 Hz. It passes the change between samples plus a slowly leaking memory: with
// r about 0.9957, a constant input of 1 comes out as 1, 0.9957, 0.9914 and so on towards 0.
void removeDc(Buffer& b) {
  const double r = 1.0 - kTwoPi * 15.0 / kRate;
  double x1 = 0.0, y1 = 0.0;
  for (float& v : b) {
    const double y = v - x1 + r * y1;
    x1 = v;
    y1 = y;
    v = static_cast<float>(y);
  }
}

void normalize(Buffer& b, float peak) {
  float m = 0.0f;
  for (float v : b) m = std::max(m, std::fabs(v));
  // Silence has no peak to scale to; leaving it unchanged avoids a division by zero.
  if (m <= 0.0f) return;
  for (float& v : b) v *= peak / m;
}

// A one-shot effect: DC removed, edges faded so it never starts or stops with a click.
Buffer finishOneShot(Buffer b, float peak, double fadeOut = 0.01) {
  // The order matters: the DC filter can move the edges away from zero, so the fades come after
  // it, and the peak is set last because both steps change it.
  removeDc(b);
  const int in = samplesFor(0.0005);
  const int out = samplesFor(fadeOut);
  const int n = static_cast<int>(b.size());
  // The factor is 0 at i = 0 here and in the fade-out, so the first and last samples are exactly
  // zero. The std::min bounds keep a buffer shorter than the fade from being overrun.
  for (int i = 0; i < std::min(in, n); ++i) b[i] *= static_cast<float>(i) / in;
  for (int i = 0; i < std::min(out, n); ++i) b[n - 1 - i] *= static_cast<float>(i) / out;
  normalize(b, peak);
  return b;
}

// A loop: `render` fills a buffer of the size asked; the first `warm` seconds let filters
// settle, the tail is cross-faded over the head so the seam cannot be heard.
Buffer makeLoop(const std::function<Buffer(int)>& render, double seconds, float peak) {
  const int warm = samplesFor(0.25);
  const int length = samplesFor(seconds);
  const int fade = samplesFor(0.08);
  // The renderer must fill the extra 0.08 s past the loop's end too. A one-second loop asks for
  // 5513 + 22050 + 1764 = 29327 samples.
  const Buffer raw = render(warm + length + fade);
  Buffer loop(raw.begin() + warm, raw.begin() + warm + length);
  for (int i = 0; i < fade; ++i) {
    // At i = 0 the head is entirely the sample that followed the loop's last one in the raw sound,
    // so playback runs on smoothly from end to start. The weights add up to 1, so a tone that
    // repeats exactly over the loop length passes through unchanged.
    const float w = static_cast<float>(i) / fade;
    loop[i] = loop[i] * w + raw[warm + length + i] * (1.0f - w);
  }
  // The DC filter's own start-up would break the seam; subtracting the mean keeps it whole.
  double mean = 0.0;
  for (float v : loop) mean += v;
  mean /= loop.size();
  for (float& v : loop) v -= static_cast<float>(mean);
  normalize(loop, peak);
  return loop;
}

// ---- sound effects ---------------------------------------------------------------------------

Buffer button() {
  Buffer b(samplesFor(0.09));
  Rng rng(101);
  Svf click;
  Osc body, overtone;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = timeOf(i);
    // Two parts make the click: this noise tick, gone within a few milliseconds, and a sine that
    // drops from 1500 to 1150 Hz. The overtone at 2.7 times the pitch is not a harmonic, which
    // gives a struck rather than a sung sound.
    const float tick = click.bandpass(rng.noise() * expDecay(t, 0.0008), 4200, 1.2) * 2.5f;
    const double f = 1150.0 + 350.0 * std::exp(-t / 0.006);
    const float tone = body.sine(f) * attackDecay(t, 0.0005, 0.011) +
                       0.35f * overtone.sine(2.7 * f) * attackDecay(t, 0.0005, 0.005);
    b[i] = tick + 0.7f * tone;
  }
  return finishOneShot(b, 0.6f);
}

Buffer getGear() {
  Buffer b(samplesFor(0.8));
  const double notes[] = {1046.5, 1318.5, 1568.0, 2093.0};
  for (int n = 0; n < 4; ++n) {
    // The four notes start 55 ms apart and are added into one buffer, so earlier ones keep ringing
    // under later ones. The levels rise from 0.75 to 0.99 to lead the ear to the top note.
    const double t0 = 0.055 * n;
    const double f = notes[n];
    const float level = 0.75f + 0.08f * n;
    for (std::size_t i = 0; i < b.size(); ++i) {
      const double tt = timeOf(i) - t0;
      if (tt < 0) continue;
      // A bell: the modulation index dies faster than the tone, so it starts bright and rings.
      const double index = 2.4 * std::exp(-tt / 0.04) + 0.3;
      const double carrier = std::sin(kTwoPi * f * tt + index * std::sin(kTwoPi * 2.0 * f * tt));
      // This partial fades about twice as fast as the main tone, so it colours the strike more
      // than the ring.
      const double shimmer = std::sin(kTwoPi * 2.003 * f * tt);
      b[i] += level * static_cast<float>(carrier * attackDecay(tt, 0.002, 0.15) +
                                         0.22 * shimmer * attackDecay(tt, 0.002, 0.07));
    }
  }
  return finishOneShot(b, 0.8f, 0.05);
}

Buffer getFuel() {
  Buffer b(samplesFor(0.62));
  Rng rng(202);
  const double starts[] = {0.0, 0.085, 0.17, 0.255};
  const double bases[] = {170.0, 215.0, 270.0, 340.0};
  for (int k = 0; k < 4; ++k) {
    const double dur = 0.08;
    // A fresh oscillator and filter for every glug let each one start from phase zero and silence.
    // The glugs last 80 ms and start 85 ms apart, which leaves a 5 ms gap between them.
    Osc bubble;
    Svf gurgle;
    const std::size_t first = samplesFor(starts[k]);
    for (std::size_t i = first; i < first + samplesFor(dur) && i < b.size(); ++i) {
      const double tt = timeOf(i - first);
      const double f = bases[k] * std::pow(2.6, tt / dur);  // each glug bends upwards
      const float env = attackDecay(tt, 0.006, 0.03) * smoothRise(dur - tt, 0.01);
      b[i] += env * (bubble.sine(f) + 0.25f * gurgle.bandpass(rng.noise(), 2.0 * f, 6.0) * 3.0f);
    }
  }
  // The tank fills: a sweep rising through an octave and a half with a wet wobble.
  Osc fill, fill2;
  // Starts before the last glug has ended at 0.335 s, so the two parts overlap. The sweep's
  // envelope reaches zero at 0.62 s, which is the buffer's length.
  const double t0 = 0.3, dur = 0.32;
  for (std::size_t i = samplesFor(t0); i < b.size(); ++i) {
    const double tt = timeOf(i) - t0;
    const double f = 360.0 * std::pow(4.0, tt / dur) * (1.0 + 0.02 * std::sin(kTwoPi * 13.0 * tt));
    const float env = smoothRise(tt, 0.02) * smoothRise(dur - tt, 0.12);
    const float wobble = 0.75f + 0.25f * static_cast<float>(std::sin(kTwoPi * 24.0 * tt));
    b[i] += 0.55f * env * wobble * (fill.triangle(f) * 0.6f + fill2.sine(f) * 0.6f);
  }
  return finishOneShot(b, 0.8f);
}

Buffer getItem() {
  Buffer b(samplesFor(0.9));
  const int notes[] = {72, 76, 79, 84, 88, 91, 96};
  const double stepTime = 0.045;
  for (int n = 0; n < 7; ++n) {
    const bool last = n == 6;
    // The first six notes ring for 50 ms plus a 20 ms release but start 45 ms apart, so neighbours
    // overlap by 25 ms. The last is held for 0.3 s and is the only one with vibrato.
    const double dur = last ? 0.3 : 0.05;
    const double f = midiHz(notes[n]);
    Osc osc;
    Svf tone;
    const std::size_t first = samplesFor(stepTime * n);
    for (std::size_t i = first; i < b.size(); ++i) {
      const double tt = timeOf(i - first);
      // The margin of 0.2 s must stay longer than the longest release used below, 0.18 s, or the
      // last note would be cut off while still sounding.
      if (tt > dur + 0.2) break;
      const double vib = last ? 1.0 + 0.012 * std::sin(kTwoPi * 7.0 * tt) * smoothRise(tt, 0.08) : 1.0;
      const float env = adsr(tt, 0.002, 0.04, 0.6, last ? 0.18 : 0.02, dur);
      b[i] += 0.5f * env * tone.lowpass(osc.pulse(f * vib, 0.25), 6000.0);
    }
  }
  // A short echo makes it sparkle rather than beep.
  const int delay = samplesFor(0.09);
  // Reads samples that already contain the echo, so one pass gives a whole series of repeats, at
  // 0.35, then 0.12, then 0.04 of the original, every 90 ms. The loop must run forwards for that.
  for (std::size_t i = delay; i < b.size(); ++i) b[i] += 0.35f * b[i - delay];
  return finishOneShot(b, 0.75f, 0.05);
}

Buffer hitBlock() {
  Buffer b(samplesFor(0.55));
  Rng rng(303);
  Osc thud;
  Svf crunch;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = timeOf(i);
    // The pitch falls from 127 to 42 Hz within about a tenth of a second. That drop makes the sine
    // sound like a blow rather than a note.
    const double f = 42.0 + 85.0 * std::exp(-t / 0.035);
    const float body = softClip(thud.sine(f) * attackDecay(t, 0.001, 0.11), 2.0f);
    const float grit = crunch.bandpass(rng.noise(), 1300.0, 0.9) * attackDecay(t, 0.0005, 0.035);
    b[i] = body + 0.9f * grit;
  }
  // Splinters: short resonant grains, thick at first and thinning out.
  for (int g = 0; g < 18; ++g) {
    // The power bunches the grains near the start: an average draw of 0.5 lands at about 0.06 s
    // instead of 0.09 s. The level falls with the start time as well, so late splinters are both
    // rarer and quieter.
    const double at = 0.18 * std::pow(rng.uniform(), 1.6);
    const double f = rng.range(800.0, 3000.0);
    const float level = 0.5f * static_cast<float>(rng.range(0.4, 1.0) * std::exp(-at / 0.08));
    Svf ring;
    Buffer grain(samplesFor(0.03));
    for (std::size_t i = 0; i < grain.size(); ++i) {
      const double tt = timeOf(i);
      grain[i] = ring.bandpass(rng.noise() * expDecay(tt, 0.002), f, 4.0) * 3.0f;
    }
    addAt(b, grain, at, level);
  }
  // Up to 18 grains may pile up on the thud; the soft clip rounds off those peaks before the level
  // is set, so a chance pile-up does not make everything else quieter.
  for (float& v : b) v = softClip(v, 1.5f);
  return finishOneShot(b, 0.9f, 0.05);
}

Buffer zombieGroup() {
  Buffer b(samplesFor(1.35));
  Rng rng(404);
  const double bases[] = {92.0, 104.0, 121.0, 138.0, 83.0};
  const double offsets[] = {0.0, 0.07, 0.15, 0.04, 0.2};
  for (int v = 0; v < 5; ++v) {
    // Voices differ in start, length, pitch, vibrato and growl rate so that they do not merge into
    // one. The fifth would last until 1.42 s, but the buffer ends at 1.35 s; its envelope is below
    // 0.1 by then, and the final fade takes it to zero.
    const double dur = 1.1 + 0.03 * v;
    Osc source;
    Svf f1, f2, chest;
    Wander jitter, rough;
    const double vibRate = rng.range(4.5, 6.5);
    const double growlRate = 24.0 + 3.5 * v;
    for (std::size_t i = samplesFor(offsets[v]); i < b.size(); ++i) {
      const double tt = timeOf(i) - offsets[v];
      if (tt > dur) break;
      const double arc = std::sin(kPi * tt / dur);  // the moan swells and sinks
      // Three factors bend the pitch: the slow arc with a downward drift, the vibrato and a random
      // wander. For the 92 Hz voice the first gives about 98 Hz half way through and 83 Hz at the
      // end.
      const double f = bases[v] * (1.0 + 0.12 * arc - 0.1 * tt / dur) *
                       (1.0 + 0.012 * std::sin(kTwoPi * vibRate * tt)) *
                       (1.0 + 0.03 * jitter.next(rng, 8.0));
      // Amplitude is chopped 24 to 38 times a second, depending on the voice, which is slow enough
      // to be heard as a rattle in the throat. The wandering noise keeps it from sounding like a
      // machine.
      const float growl = 1.0f - 0.45f * static_cast<float>(0.5 + 0.5 * std::sin(kTwoPi * growlRate * tt)) +
                          0.25f * rough.next(rng, 40.0);
      const double src = source.saw(f) * 0.8 + rng.noise() * 0.12;
      // Two formants slide from "oo" to "aa" and back.
      const double vowel1 = f1.bandpass(src, 380.0 + 300.0 * arc, 5.0);
      const double vowel2 = f2.bandpass(src, 850.0 + 350.0 * arc, 6.0);
      const double low = chest.lowpass(src, 300.0);
      const float env = smoothRise(tt, 0.25) * smoothRise(dur - tt, 0.35);
      b[i] += env * growl * static_cast<float>(1.4 * vowel1 + 0.9 * vowel2 + 0.35 * low);
    }
  }
  Svf tame;
  // Runs on the sum of all voices, with the low-pass first, so the clipping reacts to the darkened
  // sound and binds the voices together.
  for (float& v : b) v = softClip(tame.lowpass(v, 2500.0), 1.3f);
  return finishOneShot(b, 0.85f, 0.05);
}

Buffer zombieHit() {
  Buffer b(samplesFor(0.32));
  Rng rng(505);
  Osc thump;
  OnePole dull;
  Svf smack, squelch;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = timeOf(i);
    const float body = thump.sine(55.0 + 110.0 * std::exp(-t / 0.02)) * attackDecay(t, 0.001, 0.06);
    const float slap = smack.bandpass(dull.lowpass(rng.noise(), 2500.0), 900.0, 1.0) *
                       attackDecay(t, 0.0005, 0.014) * 3.0f;
    // The wet part starts 12 ms after the blow. Until then its envelope is zero, while std::max
    // holds the filter at its starting 1950 Hz; without it the exponential would put the sweep
    // above that value.
    const double ts = t - 0.012;
    const float wet = squelch.bandpass(rng.noise(), 350.0 + 1600.0 * std::exp(-std::max(ts, 0.0) / 0.06), 5.0) *
                      attackDecay(ts, 0.004, 0.05) * 4.0f;
    b[i] = softClip(0.9f * body + 0.8f * slap + 0.6f * wet, 2.0f);
  }
  return finishOneShot(b, 0.9f, 0.03);
}

Buffer zombieZone() {
  const double segment = 0.175;
  Buffer b(samplesFor(segment * 8));
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = timeOf(i);
    const int s = static_cast<int>(t / segment);
    // Time restarts at every segment, so each tone begins at phase zero. The envelope is zero at
    // both ends of a segment, which hides the switch between 880 and 660 Hz.
    const double ts = t - s * segment;
    const double f = (s % 2 == 0) ? 880.0 : 660.0;
    double tone = 0.0;
    // Stops at the seventh harmonic, at most 7 * 880 = 6160 Hz, well below half the sample rate,
    // so nothing folds back as a false tone.
    for (int k = 1; k <= 7; k += 2) tone += std::sin(kTwoPi * k * f * ts) / k;  // a soft square
    const float env = smoothRise(ts, 0.004) * smoothRise(segment - ts, 0.008);
    b[i] = static_cast<float>(tone) * env;
  }
  return finishOneShot(b, 0.7f, 0.02);
}

Buffer gateBreak() {
  Buffer b(samplesFor(1.25));
  Rng rng(606);
  OnePole dull;
  Osc boom;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = timeOf(i);
    const float impact = dull.lowpass(rng.noise(), 5000.0) * attackDecay(t, 0.0005, 0.03);
    const float low = boom.sine(40.0 + 60.0 * std::exp(-t / 0.04)) * attackDecay(t, 0.001, 0.14);
    b[i] = 0.9f * impact + 0.8f * low;
  }
  // Planks crack: each a click ringing through its own resonance.
  for (int k = 0; k < 7; ++k) {
    // The first crack is fixed at time zero so that the blow and the splitting wood coincide. The
    // other six fall at random within 0.22 s, and each is quieter than the one before, from 0.7
    // down to 0.36.
    const double at = k == 0 ? 0.0 : rng.range(0.0, 0.22);
    const double f = rng.range(500.0, 1800.0);
    Svf ring;
    Buffer crack(samplesFor(0.08));
    for (std::size_t i = 0; i < crack.size(); ++i)
      crack[i] = ring.bandpass(rng.noise() * expDecay(timeOf(i), 0.0025), f, 10.0) * 6.0f;
    addAt(b, crack, at, 0.7f * static_cast<float>(1.0 - 0.08 * k));
  }
  // The metal frame clangs: inharmonic partials, each doubled a little off to make it beat.
  const double partials[][3] = {{480, 1.0, 0.35}, {1105, 0.6, 0.25}, {1730, 0.45, 0.18},
                                {2455, 0.3, 0.12}, {3310, 0.2, 0.08}};
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double tt = timeOf(i) - 0.005;
    if (tt < 0) continue;
    double clang = 0.0;
    // Each row holds a frequency, a level and a decay time; higher partials are weaker and die
    // sooner. The twin 2.5 Hz above drifts out of step and cancels its partner at 0.2 s, and that
    // slow throb is what suggests metal.
    for (const auto& p : partials)
      clang += p[1] * (std::sin(kTwoPi * p[0] * tt) + std::sin(kTwoPi * (p[0] + 2.5) * tt)) * 0.5 *
               attackDecay(tt, 0.001, p[2]);
    b[i] += 0.35f * static_cast<float>(clang);
  }
  // Debris rains down: wooden ticks and metal pings, thinning and fading.
  for (int k = 0; k < 30; ++k) {
    // Pieces start between 0.12 and 1.02 s and last 0.06 s, so every one fits in the 1.25 s
    // buffer.
    const double at = 0.12 + 0.9 * std::pow(rng.uniform(), 1.7);
    const float level = 0.5f * static_cast<float>(std::exp(-(at - 0.12) / 0.35) * rng.range(0.5, 1.0));
    Buffer piece(samplesFor(0.06));
    // About six in ten pieces are wood. The two branches draw different amounts of random numbers,
    // so changing this threshold also changes all the debris that follows.
    if (rng.uniform() < 0.6) {
      Svf ring;
      const double f = rng.range(1500.0, 4000.0);
      for (std::size_t i = 0; i < piece.size(); ++i)
        piece[i] = ring.bandpass(rng.noise() * expDecay(timeOf(i), 0.002), f, 4.0) * 3.0f;
    } else {
      const double f = rng.range(2500.0, 6000.0);
      const double tau = rng.range(0.02, 0.05);
      for (std::size_t i = 0; i < piece.size(); ++i)
        piece[i] = static_cast<float>(std::sin(kTwoPi * f * timeOf(i))) * attackDecay(timeOf(i), 0.0005, tau);
    }
    addAt(b, piece, at, level);
  }
  for (float& v : b) v = softClip(v, 1.3f);
  return finishOneShot(b, 0.9f, 0.08);
}

// A brass voice: two detuned saws whose filter opens with a bite and settles.
void brass(Buffer& b, double at, double dur, int note, float level) {
  // Adds one note to `b`, so chords are built by repeated calls. The saws lie 0.3 % to either side
  // of the pitch; for note 67, 392 Hz, they beat a little over twice a second, which sounds like
  // more than one player.
  const double f = midiHz(note);
  Osc a, c;
  Svf filter;
  const std::size_t first = samplesFor(at);
  for (std::size_t i = first; i < b.size(); ++i) {
    const double tt = timeOf(i - first);
    // The margin covers the 0.25 s release, and no work is spent on the silence after it.
    if (tt > dur + 0.3) break;
    const double vib = 1.0 + 0.006 * std::sin(kTwoPi * 5.5 * tt) * smoothRise(tt - 0.2, 0.15);
    const double bite = 0.3 + 0.7 * attackDecay(tt, 0.03, 0.15);
    const double src = 0.5 * (a.saw(f * 1.003 * vib) + c.saw(f * 0.997 * vib));
    const float env = adsr(tt, 0.025, 0.1, 0.8, 0.25, dur);
    // The cutoff follows the pitch, so high and low notes keep the same colour: it opens from 3 to
    // 6.5 times the note's frequency in 30 ms, then settles back to 3.
    b[i] += level * env * filter.lowpass(src, f * (1.5 + 5.0 * bite), 1.2);
  }
}

Buffer gateOpen() {
  Buffer b(samplesFor(1.4));
  Rng rng(707);
  // Two short pickup notes lead into the chord at 0.22 s. The chord is held until 1.02 s and
  // released by 1.27 s, inside the 1.4 s buffer; a longer chord needs a longer buffer.
  brass(b, 0.0, 0.08, 67, 0.5f);
  brass(b, 0.11, 0.08, 67, 0.5f);
  const double chordAt = 0.22;
  for (int note : {60, 67, 72, 76, 79}) brass(b, chordAt, 0.8, note, 0.35f);
  brass(b, chordAt, 0.8, 84, 0.3f);
  // A timpani hit and a cymbal swell under the chord.
  Osc timp;
  Svf shimmer;
  for (std::size_t i = samplesFor(chordAt); i < b.size(); ++i) {
    const double tt = timeOf(i) - chordAt;
    b[i] += 0.6f * timp.sine(55.0 + 35.0 * std::exp(-tt / 0.05)) * attackDecay(tt, 0.002, 0.3);
    b[i] += 0.25f * shimmer.highpass(rng.noise(), 5000.0) * attackDecay(tt, 0.005, 0.35);
  }
  for (float& v : b) v = softClip(v, 1.2f);
  return finishOneShot(b, 0.85f, 0.1);
}

// Defeat: a falling brass line, each note a semitone lower, the last one sagging, and a thud.
Buffer defeat() {
  Buffer b(samplesFor(1.9));
  const int notes[] = {67, 66, 65};
  // Three notes 0.28 s apart put the final pair at 0.84 s, where the thud also starts. That pair,
  // an octave apart, has ended its release by 1.79 s, before the buffer's 1.9 s.
  for (int k = 0; k < 3; ++k) brass(b, 0.28 * k, 0.22, notes[k], 0.45f);
  brass(b, 0.84, 0.7, 64, 0.45f);
  brass(b, 0.84, 0.7, 52, 0.35f);
  Osc thud;
  for (std::size_t i = samplesFor(0.84); i < b.size(); ++i) {
    const double tt = timeOf(i) - 0.84;
    b[i] += 0.5f * thud.sine(45.0 + 30.0 * std::exp(-tt / 0.06)) * attackDecay(tt, 0.003, 0.35);
  }
  for (float& v : b) v = softClip(v, 1.2f);
  return finishOneShot(b, 0.85f, 0.2);
}

Buffer explosion() {
  Buffer b(samplesFor(1.8));
  Rng rng(808);
  Osc boom;
  Svf blast, rumbleFilter;
  Wander swell;
  double brown = 0.0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = timeOf(i);
    const float low = boom.sine(28.0 + 55.0 * std::exp(-t / 0.08)) * attackDecay(t, 0.003, 0.4);
    const float burst = blast.lowpass(rng.noise(), 150.0 + 5000.0 * std::exp(-t / 0.09), 0.8) *
                        attackDecay(t, 0.002, 0.22);
    // Summing noise makes a deep rumble, and the factor 0.997 makes the sum leak, so it cannot
    // drift away from zero for long.
    brown = 0.997 * brown + 0.06 * rng.noise();
    const float rumble = rumbleFilter.lowpass(brown, 180.0) * smoothRise(t, 0.05) *
                         expDecay(t, 0.55) * (0.7f + 0.3f * swell.next(rng, 6.0));
    b[i] = 1.0f * low + 1.1f * burst + 2.5f * rumble;
  }
  for (int k = 0; k < 40; ++k) {
    // Squaring the draw crowds the crackles towards the start of the 0.05 to 0.85 s span: a draw
    // of 0.5 gives 0.25 s. Their level decays with the start time too.
    const double at = 0.05 + 0.8 * std::pow(rng.uniform(), 2.0);
    Svf ring;
    const double f = rng.range(2000.0, 5000.0);
    Buffer crackle(samplesFor(0.02));
    for (std::size_t i = 0; i < crackle.size(); ++i)
      crackle[i] = ring.bandpass(rng.noise() * expDecay(timeOf(i), 0.0015), f, 3.0) * 3.0f;
    addAt(b, crackle, at, 0.25f * expDecay(at, 0.3));
  }
  for (float& v : b) v = softClip(v, 1.6f);
  return finishOneShot(b, 0.95f, 0.25);
}

Buffer sawLoop() {
  // Every tone is a whole number of hertz, so one second of it repeats exactly.
  auto render = [](int n) {
    Buffer b(n);
    Rng rng(909);
    Osc motor;
    OnePole motorTone;
    Svf grind;
    for (int i = 0; i < n; ++i) {
      const double t = timeOf(i);
      // The motor runs at 110 Hz and the tooth tones below are its 18th, 26th and 34th multiples,
      // so they fuse with it into one machine. Replacements must stay whole numbers of hertz for
      // the loop to close.
      const float buzz = motorTone.lowpass(motor.saw(110.0), 1800.0);
      const double teeth = std::sin(kTwoPi * 1980.0 * t) * (0.6 + 0.4 * std::sin(kTwoPi * 55.0 * t)) +
                           0.5 * std::sin(kTwoPi * 2860.0 * t) + 0.3 * std::sin(kTwoPi * 3740.0 * t);
      // Filtered noise does not repeat after a second as the tones do, so this part depends on the
      // cross-fade in makeLoop to join.
      const float cut = grind.bandpass(rng.noise(), 3200.0, 1.5) *
                        static_cast<float>(0.6 + 0.4 * std::sin(kTwoPi * 40.0 * t)) * 2.5f;
      const float wobble = 1.0f + 0.08f * static_cast<float>(std::sin(kTwoPi * 3.0 * t));
      b[i] = softClip(wobble * (0.55f * buzz + 0.25f * static_cast<float>(teeth) + 0.5f * cut), 1.5f);
    }
    return b;
  };
  return makeLoop(render, 1.0, 0.75f);
}

Buffer engineLoop() {
  auto render = [](int n) {
    Buffer b(n);
    Rng rng(1010);
    constexpr int kFirings = 45;  // per second, so the uneven pulses repeat every second
    std::array<float, kFirings> strength{};
    // All strengths are drawn before any noise, so each firing keeps its own force every time the
    // cycle comes round.
    for (float& s : strength) s = static_cast<float>(rng.range(0.75, 1.0));
    Svf body, bark, exhaust, finalTone;
    for (int i = 0; i < n; ++i) {
      const double t = timeOf(i);
      const double cycles = t * kFirings;
      // Counts firings since the start. The index below wraps after 45 of them, exactly one
      // second, so the pattern matches itself across the seam only while the loop lasts a whole
      // number of seconds.
      const auto firing = static_cast<long>(std::floor(cycles));
      const double since = (cycles - firing) / kFirings;
      const float kick = strength[firing % kFirings] * expDecay(since, 0.003);
      double harmonics = 0.0;
      for (int k = 1; k <= 8; ++k) harmonics += std::sin(kTwoPi * kFirings * k * t) / k;
      const double ex = body.bandpass(kick, 180.0, 3.0) * 4.0 + bark.bandpass(kick, 520.0, 4.0) * 2.0;
      // The breath swells with each kick and never drops below 0.3 of its level, so the exhaust
      // pulses without falling silent.
      const float breath = exhaust.lowpass(rng.noise(), 1200.0) * (0.3f + 0.7f * kick);
      b[i] = softClip(finalTone.lowpass(0.4 * harmonics + ex + 0.3 * breath, 2000.0), 1.4f);
    }
    return b;
  };
  return makeLoop(render, 1.0, 0.7f);
}

// ---- music -----------------------------------------------------------------------------------

constexpr int kSteps = 16;  // sixteenth notes per bar

// One bar of notes: a note name starts a note, "-" holds it, "." is a rest.
struct NoteEvent {
  // `step` is the position in the bar, 0 to 15; `length` counts steps and is at least 1; `note` is
  // a MIDI number.
  int step;
  int length;
  int note;
};

// Accepts a capital letter A to G, an optional # or b, and one octave digit; anything else gives
// -1. "C4" gives 12 * 5 + 0 = 60, and "Bb1" gives 12 * 2 + 10 = 34.
int parseNote(const std::string& token) {
  static const int pitch[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (token.size() < 2 || token[0] < 'A' || token[0] > 'G') return -1;
  int pc = pitch[token[0] - 'A'];
  std::size_t i = 1;
  if (token[i] == '#') { ++pc; ++i; }
  else if (token[i] == 'b' && token.size() > 2) { --pc; ++i; }
  // The length test comes first, so a token that ends after its sharp, such as "C#", is refused
  // before the missing digit would be read.
  if (i + 1 != token.size() || token[i] < '0' || token[i] > '9') return -1;
  return 12 * (token[i] - '0' + 1) + pc;
}

bool parseBar(const std::string& text, std::vector<NoteEvent>& out, std::string& error) {
  std::istringstream in(text);
  std::string token;
  int step = 0;
  out.clear();
  bool holding = false;
  while (in >> token) {
    // Reads "B4 - - . E5" as B4 at step 0 for 3 steps and E5 at step 4. A "-" after a rest or at
    // the start of a bar has nothing to extend and passes as silence, so a note cannot be held
    // over from the bar before.
    if (token == "-") {
      if (holding) ++out.back().length;
    } else if (token == ".") {
      holding = false;
    } else {
      const int note = parseNote(token);
      if (note < 0) {
        error = "bad note '" + token + "' in \"" + text + "\"";
        return false;
      }
      out.push_back({step, 1, note});
      holding = true;
    }
    ++step;
  }
  // Every token counts as one step, so a forgotten or doubled token is caught here instead of
  // shifting the rest of the music.
  if (step != kSteps) {
    error = "bar has " + std::to_string(step) + " steps, not 16: \"" + text + "\"";
    return false;
  }
  return true;
}

enum class Lead { Pulse, Bell, Supersaw };
enum class Comp { Arpeggio, Stabs };

struct Track {
  const char* file;
  double bpm;
  double swing;  // fraction of a step that off-beat sixteenths are late
  std::uint64_t seed;
  int introBars;
  Lead lead;
  Comp comp;
  int tonic;  // MIDI note the ending lands on
  // Each row is one bar's chord as three MIDI notes.
  std::array<std::array<int, 3>, 4> chords;
  std::array<std::string, 4> bass;
  std::array<std::string, 4> leadA;
  std::array<std::string, 4> leadB;
  // One character per sixteenth. In `kick`, `snare` and `fill` an x is a hit, and g in the snare
  // lanes is a soft one; in `hat`, x is quiet, X is louder and o is open. Other characters are
  // rests. `fill` takes the place of `snare` in the last bar of the intro and of every section.
  std::string kick, snare, fill, hat;
};

// Drums are rendered once per track and dropped onto the grid.
struct DrumKit {
  Buffer kick, snare, hat, openHat, crash;
};

// Draws from the track's own generator, so each track gets slightly different drums. The drums
// share one stream of random numbers, and changing the length of one therefore changes the noise
// in those made after it.
DrumKit makeDrums(Rng& rng) {
  DrumKit d;
  d.kick.resize(samplesFor(0.35));
  Osc k;
  OnePole clickTone;
  for (std::size_t i = 0; i < d.kick.size(); ++i) {
    const double t = timeOf(i);
    d.kick[i] = softClip(k.sine(45.0 + 110.0 * std::exp(-t / 0.03)) * attackDecay(t, 0.001, 0.18) +
                             0.3f * clickTone.lowpass(rng.noise(), 3000.0) * expDecay(t, 0.002),
                         1.5f);
  }
  d.snare.resize(samplesFor(0.25));
  Osc s1, s2;
  Svf snap;
  for (std::size_t i = 0; i < d.snare.size(); ++i) {
    const double t = timeOf(i);
    const float tone = (s1.sine(190.0) + 0.6f * s2.sine(330.0)) * attackDecay(t, 0.001, 0.05);
    const float rattle = snap.highpass(rng.noise(), 1500.0) * attackDecay(t, 0.001, 0.09);
    d.snare[i] = 0.5f * tone + 0.9f * rattle;
  }
  // Hats: six clashing square waves plus noise, filtered high, like a drum machine's cymbals.
  auto metal = [&](double seconds, double tau, double cutoff) {
    Buffer b(samplesFor(seconds));
    std::array<Osc, 6> osc;
    const double freqs[] = {447, 680, 716, 806, 998, 1437};
    Svf high;
    for (std::size_t i = 0; i < b.size(); ++i) {
      const double t = timeOf(i);
      double m = 0.0;
      // The six frequencies have no common pitch, so the sum is a clang and not a chord. Dividing
      // by 6 keeps it within about the same level as the noise.
      for (int j = 0; j < 6; ++j) m += osc[j].pulse(freqs[j], 0.5);
      b[i] = high.highpass(m / 6.0 + 0.8 * rng.noise(), cutoff, 0.9) * attackDecay(t, 0.0005, tau);
    }
    return b;
  };
  d.hat = metal(0.06, 0.016, 7000.0);
  d.openHat = metal(0.3, 0.11, 6500.0);
  d.crash = metal(1.6, 0.55, 4000.0);
  return d;
}

void bassNote(Buffer& mix, double at, double dur, int note, float level) {
  const double f = midiHz(note);
  Osc saw, square;
  Svf filter;
  const std::size_t first = samplesFor(at);
  for (std::size_t i = first; i < mix.size(); ++i) {
    const double tt = timeOf(i - first);
    // The envelope's release takes 0.03 s, so the note is silent before this stops it.
    if (tt > dur + 0.05) break;
    const double src = 0.7 * saw.saw(f) + 0.3 * square.pulse(f, 0.5);
    // The filter opens with a pluck and closes quickly: for E2, 82.4 Hz, the cutoff starts near
    // 1724 Hz and settles towards 324 Hz.
    const double cutoff = 200.0 + f * 1.5 + 1400.0 * std::exp(-tt / 0.07);
    mix[i] += level * adsr(tt, 0.003, 0.08, 0.75, 0.03, dur) * filter.lowpass(src, cutoff, 1.4);
  }
}

// Writes to a bus of its own instead of the mix, because the echo is applied to the lead alone.
// Pulse uses one oscillator of the array, Supersaw all three, and Bell computes its phase from the
// time.
void leadNote(Buffer& bus, double at, double dur, int note, Lead style, float level) {
  const double f = midiHz(note);
  std::array<Osc, 3> osc;
  Svf filter;
  const std::size_t first = samplesFor(at);
  for (std::size_t i = first; i < bus.size(); ++i) {
    const double tt = timeOf(i - first);
    if (tt > dur + 0.3) break;
    const double vib = 1.0 + 0.005 * std::sin(kTwoPi * 5.5 * tt) * smoothRise(tt - 0.12, 0.1);
    double v = 0.0;
    switch (style) {
      case Lead::Pulse: {
        // The pulse width drifts between 0.25 and 0.45. It follows the track's time, not the
        // note's, so the slow change carries on from one note to the next.
        const double width = 0.35 + 0.1 * std::sin(kTwoPi * 0.7 * (at + tt));
        const float env = adsr(tt, 0.004, 0.12, 0.65, 0.06, dur);
        v = env * filter.lowpass(osc[0].pulse(f * vib, width), std::min(f * 6.0, 5000.0), 0.8);
        break;
      }
      case Lead::Bell: {
        // Two-operator tone: a bright, quickly fading attack over a round sustain.
        const double index = 1.2 + 2.5 * std::exp(-tt / 0.09);
        const double mod = std::sin(kTwoPi * 2.0 * f * tt);
        const double carrier = std::sin(kTwoPi * f * vib * tt + index * mod) +
                               0.5 * std::sin(kTwoPi * f * 1.003 * tt + 0.5 * index * mod);
        v = 0.7 * carrier * adsr(tt, 0.003, 0.25, 0.45, 0.08, dur);
        break;
      }
      case Lead::Supersaw: {
        // The outer saws are 0.6 % flat and sharp; dividing by 3 keeps the sum at the level of a
        // single one.
        const double src = (osc[0].saw(f * 0.994 * vib) + osc[1].saw(f * vib) + osc[2].saw(f * 1.006 * vib)) / 3.0;
        const double cutoff = f * 4.0 + 1500.0 * attackDecay(tt, 0.005, 0.12);
        v = adsr(tt, 0.006, 0.1, 0.7, 0.08, dur) * filter.lowpass(src, cutoff, 0.9);
        break;
      }
    }
    bus[i] += level * static_cast<float>(v);
  }
}

void compNote(Buffer& mix, double at, int note, Comp style, float level) {
  const double f = midiHz(note);
  Osc tri;
  // These notes have no key-up: they simply decay, and this is where they are cut. The arpeggio's
  // envelope still stands near 0.03 at that point, so the fade over the last 20 ms is what
  // prevents a click.
  const double length = style == Comp::Arpeggio ? 0.25 : 0.35;
  const std::size_t first = samplesFor(at);
  for (std::size_t i = first; i < first + samplesFor(length) && i < mix.size(); ++i) {
    const double tt = timeOf(i - first);
    double v;
    if (style == Comp::Arpeggio) {
      v = tri.triangle(f) * attackDecay(tt, 0.002, 0.07);
    } else {
      const double index = 0.8 + 1.5 * std::exp(-tt / 0.05);
      v = std::sin(kTwoPi * f * tt + index * std::sin(kTwoPi * f * tt)) * attackDecay(tt, 0.003, 0.12);
    }
    mix[i] += level * static_cast<float>(v) * smoothRise(length - tt, 0.02);
  }
}

// Adds a feedback echo in place: `delay` seconds, each repeat `feedback` as loud.
void echo(Buffer& b, double delay, float feedback) {
  const int d = samplesFor(delay);
  // Works on its own output, so at a feedback of 0.28 the repeats come at 0.28, 0.08 and 0.02.
  // Feedback must stay below 1 or they would grow. The tail ends with the buffer.
  for (std::size_t i = d; i < b.size(); ++i) b[i] += feedback * b[i - d];
}

bool renderTrack(const Track& tr, Buffer& out, std::string& error) {
  Rng rng(tr.seed);
  const DrumKit drums = makeDrums(rng);
  // Four steps make a beat. At 140 beats per minute a step is 0.107 s and a bar 1.714 s, so an
  // intro of 2 bars and 12 more last 24 s.
  const double step = 60.0 / tr.bpm / 4.0;
  const double bar = step * kSteps;
  const int bars = tr.introBars + 12;  // intro, A, B, A
  const double endAt = bars * bar;
  // The extra 1.8 s leaves room for the ending, whose longest part is the 1.6 s crash.
  Buffer mix(samplesFor(endAt + 1.8), 0.0f);
  Buffer leadBus(mix.size(), 0.0f);
  auto timeAt = [&](int barIndex, int s) {
    // Delays only odd steps, so beats stay in place. At 124 beats per minute and a swing of 0.12
    // that is 14.5 ms.
    return barIndex * bar + s * step + ((s % 2 == 1) ? tr.swing * step : 0.0);
  };

  std::array<std::vector<NoteEvent>, 4> bass, leadA, leadB;
  for (int i = 0; i < 4; ++i)
    if (!parseBar(tr.bass[i], bass[i], error) || !parseBar(tr.leadA[i], leadA[i], error) ||
        !parseBar(tr.leadB[i], leadB[i], error))
      return false;
  // The loop below indexes these strings by step without a test, so a lane of any other length
  // must be refused first. `out` is left alone when the track is refused.
  for (const std::string* lane : {&tr.kick, &tr.snare, &tr.fill, &tr.hat})
    if (lane->size() != kSteps) {
      error = "drum lane \"" + *lane + "\" is not 16 steps";
      return false;
    }

  for (int b = 0; b < bars; ++b) {
    const bool intro = b < tr.introBars;
    const int inSection = intro ? b : (b - tr.introBars) % 4;
    const int section = intro ? -1 : (b - tr.introBars) / 4;  // 0 = A, 1 = B, 2 = A again
    const int chord = b % 4;
    const bool lastOfSection = intro ? b == tr.introBars - 1 : inSection == 3;

    // Marks the start of each of the three sections; the intro begins without a crash.
    if (inSection == 0 && !intro) addAt(mix, drums.crash, timeAt(b, 0), 0.3f);
    const std::string& snare = lastOfSection ? tr.fill : tr.snare;
    for (int s = 0; s < kSteps; ++s) {
      const double t = timeAt(b, s);
      if (tr.kick[s] == 'x') addAt(mix, drums.kick, t, 0.7f);
      if (snare[s] == 'x') addAt(mix, drums.snare, t, 0.55f);
      if (snare[s] == 'g') addAt(mix, drums.snare, t, 0.18f);
      if (tr.hat[s] == 'x') addAt(mix, drums.hat, t, 0.16f);
      if (tr.hat[s] == 'X') addAt(mix, drums.hat, t, 0.26f);
      if (tr.hat[s] == 'o') addAt(mix, drums.openHat, t, 0.2f);
    }
    // Notes sound for 0.9 of their written length, so repeated bass notes are heard apart.
    for (const NoteEvent& e : bass[chord])
      bassNote(mix, timeAt(b, e.step), e.length * step * 0.9, e.note, 0.5f);

    const auto& ch = tr.chords[chord];
    if (tr.comp == Comp::Arpeggio) {
      // Walks up and down the chord, one octave above its written pitch, and two octaves above in
      // the second half of the bar. For the chord 52, 55, 59 the bar starts 64, 67, 71, 67, and
      // step 8 plays 76.
      const int order[] = {0, 1, 2, 1};
      for (int s = 0; s < kSteps; ++s)
        compNote(mix, timeAt(b, s), ch[order[s % 4]] + 12 + 12 * (s / 8), tr.comp, 0.11f);
    } else {
      // The beats fall on steps 0, 4, 8 and 12, so these chords land midway between them.
      for (int s : {2, 6, 10, 14})
        for (int n : ch) compNote(mix, timeAt(b, s), n + 12, tr.comp, 0.07f);
    }

    if (!intro) {
      const auto& melody = section == 1 ? leadB[inSection] : leadA[inSection];
      for (const NoteEvent& e : melody) {
        const double t = timeAt(b, e.step);
        leadNote(leadBus, t, e.length * step * 0.95, e.note, tr.lead, 0.42f);
        // The return of section A gets a quiet copy an octave higher, so it sounds fuller than the
        // first time.
        if (section == 2) leadNote(leadBus, t, e.length * step * 0.95, e.note + 12, tr.lead, 0.1f);
      }
    }
  }

  // The ending: everyone lands on the tonic together and rings out.
  addAt(mix, drums.kick, endAt, 0.7f);
  addAt(mix, drums.crash, endAt, 0.35f);
  // Three octaves below the lead's last note: 76 becomes 40, which is E2. The bass holds for two
  // beats and the lead for three, so the melody is the last to be let go.
  bassNote(mix, endAt, 2 * 4 * step, tr.tonic - 36, 0.5f);
  leadNote(leadBus, endAt, 3 * 4 * step, tr.tonic, tr.lead, 0.42f);
  for (int n : tr.chords[0]) compNote(mix, endAt, n + 12, Comp::Stabs, 0.1f);

  // Must come before the lead joins the mix, or the drums and bass would echo too. A delay of
  // three sixteenths places the repeats across the beat.
  echo(leadBus, 3 * step, 0.28f);
  for (std::size_t i = 0; i < mix.size(); ++i) mix[i] += leadBus[i];
  // Comes before the levels are measured, since an offset would count as loudness on one side.
  removeDc(mix);
  // A soft limiter: drum hits stand far above the rest, so the loudest thousandth of the
  // samples is rounded off and everything else can sit louder on a small speaker.
  std::vector<float> levels(mix.size());
  for (std::size_t i = 0; i < mix.size(); ++i) levels[i] = std::fabs(mix[i]);
  // Index of the level that 99.9 % of the samples do not exceed. std::nth_element reorders
  // `levels`, which is why it is a copy of the magnitudes and not the mix itself.
  const std::size_t rank = levels.size() * 999 / 1000;
  std::nth_element(levels.begin(), levels.begin() + rank, levels.end());
  const float scale = levels[rank] > 0.0f ? 0.8f / levels[rank] : 1.0f;
  for (float& v : mix) {
    const float a = std::fabs(v) * scale;
    // Below 0.6 the sound is only scaled. Above, the curve leaves that line at the same slope and
    // bends towards 1 without passing it: 0.8 becomes about 0.785 and 1.0 about 0.905. The sign is
    // put back at the end.
    v = std::copysign(a < 0.6f ? a : 0.6f + 0.4f * std::tanh((a - 0.6f) / 0.4f), v);
  }
  const int fadeIn = samplesFor(0.0005), fadeOut = samplesFor(0.4);
  for (int i = 0; i < fadeIn; ++i) mix[i] *= static_cast<float>(i) / fadeIn;
  for (int i = 0; i < fadeOut; ++i) mix[mix.size() - 1 - i] *= static_cast<float>(i) / fadeOut;
  // Last, because the limiter and the fades both change the peak.
  normalize(mix, 0.9f);
  out = std::move(mix);
  return true;
}

// Each melody and bass string needs 16 tokens and each drum lane 16 characters, or renderTrack
// refuses the track. The file names serve for messages and for their stem; main chooses the
// extension.
std::vector<Track> tracks() {
  std::vector<Track> t;
  // Driving minor-key rock: square-wave lead over pumping octaves.
  t.push_back({"Music1.wav", 140.0, 0.0, 1111, 2, Lead::Pulse, Comp::Arpeggio, 76,
               {{{52, 55, 59}, {48, 52, 55}, {50, 54, 57}, {47, 51, 54}}},
               {"E2 . E2 . E3 . E2 . E2 . E2 . E3 . D3 .",
                "C2 . C2 . C3 . C2 . C2 . C2 . C3 . B2 .",
                "D2 . D2 . D3 . D2 . D2 . D2 . D3 . C3 .",
                "B1 . B1 . B2 . B1 . B1 . B2 . A2 . F#2 ."},
               {"B4 - - . E5 - G5 - F#5 - E5 - D5 - E5 -",
                "C5 - - . E5 - G5 - A5 - G5 - E5 - - -",
                "D5 - - . F#5 - A5 - B5 - A5 - F#5 - D5 -",
                "D#5 - - - F#5 - - - B5 - - - A5 - F#5 -"},
               {"E5 . E5 . G5 . B5 - A5 - G5 - F#5 - E5 -",
                "G5 - E5 - C5 - E5 - G5 - C6 - - - B5 -",
                "A5 - F#5 - D5 - F#5 - A5 - D6 - - - C6 -",
                "B5 - - - A5 - G5 - F#5 - - - D#5 - - -"},
               "x...x...x...x...", "....x.......x...", "....x...x.x.xxxx", "x.o.x.o.x.o.x.o."});
  // Bouncy major-key funk: bell lead, swung sixteenths, off-beat chord stabs.
  t.push_back({"Music2.wav", 124.0, 0.12, 2222, 2, Lead::Bell, Comp::Stabs, 77,
               {{{53, 57, 60}, {50, 53, 57}, {46, 50, 53}, {48, 52, 55}}},
               {"F2 . . F2 . . C3 . F2 . F3 . E3 . C3 .",
                "D2 . . D2 . . A2 . D2 . D3 . C3 . A2 .",
                "Bb1 . . Bb1 . . F2 . Bb1 . Bb2 . A2 . F2 .",
                "C2 . . C2 . . G2 . C2 . C3 . E3 . G2 ."},
               {"A5 - C6 - . A5 . F5 - - G5 - A5 - . .",
                "F5 - A5 - . F5 . D5 - - E5 - F5 - . .",
                "D5 - F5 - . D5 . Bb4 - - C5 - D5 - F5 -",
                "E5 - - - G5 - - - C6 - Bb5 - A5 - G5 -"},
               {"C6 . C6 . A5 . C6 - . . F6 - E6 - C6 -",
                "D6 - C6 - A5 - F5 - . . A5 - C6 - D6 -",
                "F6 - D6 - Bb5 - D6 - . . F6 - G6 - F6 -",
                "E6 - - - . . D6 - E6 - - - G6 - - -"},
               "x.....x.x...x...", "....x..g....x..g", "....x..g..x.xgxx", "XxxxXxxoXxxxXxxo"});
  // Fast minor-key chase: supersaw lead, rolling bass, arpeggios climbing.
  t.push_back({"Music3.wav", 160.0, 0.0, 3333, 4, Lead::Supersaw, Comp::Arpeggio, 74,
               {{{50, 53, 57}, {46, 50, 53}, {48, 52, 55}, {45, 49, 52}}},
               {"D2 . D3 . D2 D2 D3 . D2 . D3 . D2 D2 C3 .",
                "Bb1 . Bb2 . Bb1 Bb1 Bb2 . Bb1 . Bb2 . Bb1 Bb1 A2 .",
                "C2 . C3 . C2 C2 C3 . C2 . C3 . C2 C2 D3 .",
                "A1 . A2 . A1 A1 A2 . A1 . A2 . C#3 . E3 ."},
               {"D5 - A5 - . . F5 - E5 - D5 - A4 - - -",
                "Bb4 - D5 - F5 - Bb5 - A5 - F5 - D5 - - -",
                "C5 - E5 - G5 - C6 - Bb5 - G5 - E5 - G5 -",
                "A5 - - - G5 - F5 - E5 - - - C#5 - E5 -"},
               {"A5 . A5 . D6 - A5 - F5 . F5 . A5 - D5 -",
                "F5 . F5 . Bb5 - F5 - D5 . D5 . F5 - Bb4 -",
                "G5 . G5 . C6 - G5 - E5 . E5 . G5 - C6 -",
                "C#6 - - - A5 - - - E5 - - - C#5 - E5 -"},
               "x.....x...x.x...", "....x.......x...", "....x..x.xx.xxxx", "x.X.x.X.x.X.xoX."});
  return t;
}

// ---- checks ----------------------------------------------------------------------------------

struct Expect {
  // Both bounds are inclusive. `loop` selects the test of the ends in check, and in main it also
  // keeps the sound out of Ogg.
  double minSeconds, maxSeconds;
  bool loop;
};

// Verifies a rendered sound and prints its summary; returns false with a reason if it is off.
bool check(const std::string& name, const Buffer& b, const Expect& e, std::string& error) {
  const double seconds = static_cast<double>(b.size()) / kRate;
  double sum = 0.0, energy = 0.0;
  float peak = 0.0f, maxStep = 0.0f;
  for (std::size_t i = 0; i < b.size(); ++i) {
    // Tested first because comparisons with NaN are false, so a broken sample could slip through
    // the range tests below.
    if (!std::isfinite(b[i])) {
      error = name + ": sample " + std::to_string(i) + " is not a number";
      return false;
    }
    sum += b[i];
    energy += static_cast<double>(b[i]) * b[i];
    peak = std::max(peak, std::fabs(b[i]));
    // The largest step inside the sound is the yardstick for the seam: a loop may jump from its
    // last sample to its first by no more than it does anywhere else.
    if (i > 0) maxStep = std::max(maxStep, std::fabs(b[i] - b[i - 1]));
  }
  const double dc = b.empty() ? 0.0 : sum / b.size();
  const double rms = b.empty() ? 0.0 : std::sqrt(energy / b.size());

  // A coarse loudness curve, so the shape of each envelope can be read off the console.
  const char* shades = " .:-=+*#%@";
  std::string curve;
  const int cells = 32;
  for (int c = 0; c < cells; ++c) {
    // Multiplying before dividing makes the 32 cells cover every sample without gaps or overlaps,
    // even when the length is not a multiple of 32.
    const std::size_t lo = b.size() * c / cells, hi = b.size() * (c + 1) / cells;
    float m = 0.0f;
    for (std::size_t i = lo; i < hi; ++i) m = std::max(m, std::fabs(b[i]));
    // The factor 9.99 puts the loudest cell at index 9, the last of the ten shades. The floor
    // under `peak` avoids dividing by zero in a silent sound.
    curve += shades[std::min(9, static_cast<int>(m / std::max(peak, 1e-6f) * 9.99f))];
  }
  std::printf("%-16s %6.2f s  peak %.2f  rms %.3f  dc %+.5f  |%s|\n", name.c_str(), seconds, peak, rms,
              dc, curve.c_str());

  // An empty buffer has to be stopped here, because the tests further down read its first and last
  // samples. That holds as long as every minimum length is above zero.
  if (seconds < e.minSeconds || seconds > e.maxSeconds) {
    error = name + ": length " + std::to_string(seconds) + " s is out of range";
  } else if (peak > 0.96f || peak < 0.3f) {
    error = name + ": peak " + std::to_string(peak) + " is out of range";
  } else if (std::fabs(dc) > 0.003) {
    error = name + ": DC offset " + std::to_string(dc);
  } else if (e.loop && std::fabs(b.front() - b.back()) > maxStep) {
    error = name + ": the loop seam jumps";
  } else if (!e.loop && (std::fabs(b.front()) > 0.05f || std::fabs(b.back()) > 0.01f)) {
    error = name + ": does not start and end in silence";
  } else {
    return true;
  }
  return false;
}


// ---- Ogg Vorbis --------------------------------------------------------------------------------

// Sounds this long or longer, that do not loop, are written as Ogg Vorbis.
constexpr double kOggFromSeconds = 1.0;
// Variable bit rate quality (-0.1..1): about 48 kbit/s for 22 kHz mono, clean for synthesised music.
constexpr float kOggQuality = 0.4f;

// Encodes mono samples as Ogg Vorbis. The stream's serial number is fixed so every run writes the
// same bytes.
bool saveOgg(const std::string& path, const Buffer& samples, std::string& error) {
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, 1, kRate, kOggQuality) != 0) {
    vorbis_info_clear(&info);
    error = path + ": the Vorbis encoder refused its settings";
    return false;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "ENCODER", "Gatecrash make_sounds");
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 0x6761);

  std::string bytes;
  ogg_page page;
  auto take = [&](bool flush) {
    // A plain pageout hands over only pages that are ready, while a flush forces out a partly
    // filled one. The page points into memory of the stream, so its bytes are copied at once.
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
      bytes.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
      bytes.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
    }
  };
  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  // The format requires these three headers first and in this order; a decoder cannot set itself
  // up without them.
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  take(true);  // the audio starts on a page of its own

  const std::size_t chunk = 4096;
  for (std::size_t at = 0;; at += chunk) {
    // For 5000 samples the rounds take 4096, 904 and then 0. The empty round is needed: it
    // announces the end, and the loop below then drains what the encoder still holds before the
    // break.
    const std::size_t n = at < samples.size() ? std::min(chunk, samples.size() - at) : 0;
    if (n > 0) {
      float** in = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), n, in[0]);
    }
    vorbis_analysis_wrote(&dsp, static_cast<int>(n));  // 0 marks the end of the stream
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      // In this interface packets come from the bitrate layer and not straight from the analysis,
      // so each block is handed in here and collected from the loop below.
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        take(false);
      }
    }
    if (n == 0) break;
  }
  // Writes out the last, partly filled page, which the pageout calls may have left behind.
  take(true);
  // Taken down in reverse order of creation: the block refers to the analysis state, and that
  // state to `info`, so `info` goes last.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);

  return engine::writeFileAtomically(path, bytes, error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "make_sounds: cannot create %s: %s\n", dir.string().c_str(), ec.message().c_str());
    return 1;
  }

  // Holds the recipe and not the samples, so sounds are rendered one at a time in the loop below
  // and released before the next.
  struct Job {
    const char* file;
    std::function<Buffer()> make;
    Expect expect;
  };
  const Expect effect{0.05, 1.9, false};
  std::vector<Job> jobs = {
      {"Button.wav", button, effect},
      {"GetGear.wav", getGear, effect},
      {"GetFuel.wav", getFuel, effect},
      {"GetItem.wav", getItem, effect},
      {"HitBlock.wav", hitBlock, effect},
      {"ZombieGroup.wav", zombieGroup, {1.0, 1.5, false}},
      {"ZombieHit.wav", zombieHit, effect},
      {"ZombieZone.wav", zombieZone, effect},
      {"GateBreak.wav", gateBreak, effect},
      {"GateOpen.wav", gateOpen, effect},
      {"Explosion.wav", explosion, effect},
      {"Defeat.wav", defeat, effect},
      {"Saw.wav", sawLoop, {0.9, 1.1, true}},
      {"Engine.wav", engineLoop, {0.9, 1.1, true}},
  };
  for (const Track& tr : tracks()) {
    // The lambda copies the track because it runs later, when the vector this loop walks over is
    // gone. A track that fails to render prints its reason and returns an empty buffer, which
    // check then rejects by its length.
    jobs.push_back({tr.file,
                    [tr]() {
                      Buffer b;
                      std::string error;
                      if (!renderTrack(tr, b, error)) std::fprintf(stderr, "make_sounds: %s: %s\n", tr.file, error.c_str());
                      return b;
                    },
                    {20.0, 30.0, false}});
  }

  bool ok = true;
  for (const Job& job : jobs) {
    engine::PcmSound sound{kRate, 1, job.make()};
    // ZombieZone at 1.4 s becomes Ogg and GetItem at 0.9 s stays WAV; Saw and Engine stay WAV at
    // any length because they loop.
    const bool ogg = !job.expect.loop && sound.lengthSeconds() >= kOggFromSeconds;
    // One form per sound: the game takes the Ogg first, so a stale WAV beside it would only mislead.
    const std::filesystem::path stem = dir / std::filesystem::path(job.file).stem();
    std::filesystem::remove(stem.string() + (ogg ? ".wav" : ".ogg"), ec);
    std::string error;
    // A sound that fails its check is not written, since the && chain stops there. The loop still
    // goes on, so one run reports every bad sound, and the exit code tells a build that something
    // failed.
    if (!check(job.file, sound.samples, job.expect, error) ||
        !(ogg ? saveOgg(stem.string() + ".ogg", sound.samples, error)
              : engine::saveWav(stem.string() + ".wav", sound, error))) {
      std::fprintf(stderr, "make_sounds: %s\n", error.c_str());
      ok = false;
    }
  }
  return ok ? 0 : 1;
}
