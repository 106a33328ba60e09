// The game's sounds, made in code at start-up. Loopable clips hold a whole number of cycles of
// every tone in them, so that they wrap without a click.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <vector>

#include "platform/audio/sound.h"

namespace cb {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kTau = 2 * kPi;
constexpr int R = AudioSystem::kRate;

// Deterministic white noise, -1..1.
struct Noise {
  uint32_t s;
  explicit Noise(uint32_t seed) : s(seed) {}
  float operator()() {
    s = s * 1664525u + 1013904223u;
    return float((s >> 8) & 0xFFFF) / 32767.5f - 1.f;
  }
};

// One-pole low-pass; `cut` in Hz.
struct LowPass {
  float a, y = 0;
  explicit LowPass(float cut) : a(1.f - std::exp(float(-kTau * cut / R))) {}
  float operator()(float x) { return y += a * (x - y); }
};

// A resonant band-pass (biquad, constant peak gain) for vowel-like formants.
struct BandPass {
  double b0, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  BandPass(double f, double q) {
    double w = kTau * f / R, al = std::sin(w) / (2 * q), a0 = 1 + al;
    b0 = al / a0;
    b2 = -al / a0;
    a1 = -2 * std::cos(w) / a0;
    a2 = (1 - al) / a0;
  }
  float operator()(float x) {
    double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return float(y);
  }
};

// A clip while it is made: float samples, kept 16-bit once normalised.
struct Draft {
  const char* name;
  bool loopable;
  std::vector<float> samples;
};

std::unique_ptr<Draft> make(const char* name, double seconds, bool loopable) {
  auto c = std::make_unique<Draft>();
  c->name = name;
  c->loopable = loopable;
  c->samples.assign(size_t(std::lround(seconds * R)), 0.f);
  return c;
}

// Attack/decay envelope: linear rise over `a`, exponential fall with time constant `tau`.
float env(double t, double a, double tau) {
  if (t < 0) return 0;
  if (t < a) return float(t / a);
  return float(std::exp(-(t - a) / tau));
}

// Smooth on/off window for a tone from t0 to t1 with `r`-second ramps.
float gate(double t, double t0, double t1, double r) {
  if (t < t0 || t > t1) return 0;
  double k = std::min({1.0, (t - t0) / r, (t1 - t) / r});
  return float(0.5 - 0.5 * std::cos(kPi * k));
}

// Scales the draft to `peak` and rounds it to 16 bits: at these peaks the rounding lies some
// 90 dB under the sound, and the clips take half the memory of floats.
std::shared_ptr<SoundClip> normalise(const Draft& d, float peak) {
  float m = 0;
  for (float s : d.samples) m = std::max(m, std::fabs(s));
  const float k = m > 0 ? peak / m * SoundClip::kFullScale : 0.f;
  auto c = std::make_shared<SoundClip>();
  c->name = d.name;
  c->loopable = d.loopable;
  c->samples.resize(d.samples.size());
  for (size_t i = 0; i < d.samples.size(); ++i)
    c->samples[i] =
        int16_t(std::lround(std::clamp(d.samples[i] * k, -SoundClip::kFullScale, SoundClip::kFullScale)));
  return c;
}

std::shared_ptr<SoundClip> engineHum() {
  // A diesel idle: 30 Hz firing pulses over a 60 Hz fundamental and its harmonics.
  auto c = make("engine", 1.0, true);
  for (size_t i = 0; i < c->samples.size(); ++i) {
    double t = double(i) / R;
    double v = 0.55 * std::sin(kTau * 60 * t) + 0.3 * std::sin(kTau * 120 * t + 0.5) +
               0.18 * std::sin(kTau * 180 * t + 1.1) + 0.1 * std::sin(kTau * 240 * t + 2.0) +
               0.06 * std::sin(kTau * 420 * t);
    double pulse = 0.75 + 0.25 * std::sin(kTau * 30 * t);
    c->samples[i] = float(v * pulse);
  }
  return normalise(*c, 0.6f);
}

std::shared_ptr<SoundClip> horn() {
  // Two reedy tones a major third apart (the classic bus horn chord).
  auto c = make("horn", 1.0, true);
  for (size_t i = 0; i < c->samples.size(); ++i) {
    double t = double(i) / R, v = 0;
    for (double f : {350.0, 440.0})
      for (int h = 1; h <= 7; h += 2) v += std::sin(kTau * f * h * t) / h;
    c->samples[i] = float(v);
  }
  return normalise(*c, 0.5f);
}

std::shared_ptr<SoundClip> door() {
  // Pneumatic hiss, then the leaf's thunk against its stop.
  auto c = make("door", 2.0, false);
  Noise n(7);
  LowPass hissTone(5000), thudTone(300);
  for (size_t i = 0; i < c->samples.size(); ++i) {
    double t = double(i) / R;
    float hiss = (n() - hissTone(n())) * env(t, 0.04, 0.45) * 0.7f;  // high-passed noise
    double tt = t - 1.25;
    float thunk = 0;
    if (tt >= 0) {
      thunk = float(std::sin(kTau * 70 * tt) * std::exp(-tt / 0.09)) +
              thudTone(n()) * float(std::exp(-tt / 0.03)) * 1.5f;
    }
    c->samples[i] = hiss + 0.9f * thunk;
  }
  return normalise(*c, 0.7f);
}

std::shared_ptr<SoundClip> call() {
  // The conductor's two-tone whistle: high, then lower, each with a little vibrato.
  auto c = make("call", 1.15, false);
  double ph = 0;
  for (size_t i = 0; i < c->samples.size(); ++i) {
    double t = double(i) / R;
    double f = t < 0.55 ? 1760 : 1320;
    f *= 1 + 0.012 * std::sin(kTau * 6 * t);
    ph += kTau * f / R;
    float g = gate(t, 0.02, 0.5, 0.03) + gate(t, 0.58, 1.12, 0.04);
    c->samples[i] = g * float(std::sin(ph) + 0.15 * std::sin(2 * ph));
  }
  return normalise(*c, 0.6f);
}

std::shared_ptr<SoundClip> crash() {
  // A noise burst, a low thump and metal ringing out.
  auto c = make("crash", 1.2, false);
  Noise n(99);
  LowPass body(1800);
  for (size_t i = 0; i < c->samples.size(); ++i) {
    double t = double(i) / R;
    double v = body(n()) * 1.6 * std::exp(-t / 0.18) + 0.8 * std::sin(kTau * 48 * t) * std::exp(-t / 0.12);
    for (auto [f, d] : {std::pair{523.0, 0.5}, {811.0, 0.35}, {1270.0, 0.25}, {1913.0, 0.18}})
      v += 0.12 * std::sin(kTau * f * t) * std::exp(-t / d);
    c->samples[i] = float(v) * env(t, 0.002, 10);
  }
  return normalise(*c, 0.8f);
}

std::shared_ptr<SoundClip> kerb() {
  // A tyre striking a kerb: a dull thump under the bus and the scuff of rubber on stone.
  auto c = make("kerb", 0.45, false);
  Noise n(57);
  LowPass scuff(700), thud(160);
  for (size_t i = 0; i < c->samples.size(); ++i) {
    double t = double(i) / R;
    double f = 62 - 18 * t;  // the body's note sags as it settles
    double v = 1.1 * std::sin(kTau * f * t) * std::exp(-t / 0.09) + 1.4 * thud(n()) * std::exp(-t / 0.05) +
               0.5 * scuff(n()) * std::exp(-t / 0.025);
    c->samples[i] = float(v) * env(t, 0.003, 10);
  }
  return normalise(*c, 0.7f);
}

std::shared_ptr<SoundClip> coin() {
  auto c = make("coin", 0.4, false);
  for (size_t i = 0; i < c->samples.size(); ++i) {
    double t = double(i) / R;
    double f = t < 0.08 ? 988 : 1319;
    double v = std::sin(kTau * f * t) > 0 ? 1 : -1;  // a bright square
    float g =
        t < 0.08 ? gate(t, 0, 0.08, 0.003) : float(std::exp(-(t - 0.08) / 0.09)) * gate(t, 0.08, 0.4, 0.003);
    c->samples[i] = float(v) * g;
  }
  return normalise(*c, 0.4f);
}

std::shared_ptr<SoundClip> typing() {
  auto c = make("typing", 0.05, false);
  Noise n(3);
  for (size_t i = 0; i < c->samples.size(); ++i) {
    double t = double(i) / R;
    c->samples[i] =
        float((0.6 * n() + 0.5 * std::sin(kTau * 2200 * t)) * std::exp(-t / 0.008)) * env(t, 0.0005, 10);
  }
  return normalise(*c, 0.5f);
}

std::shared_ptr<SoundClip> click() {
  auto c = make("click", 0.06, false);
  for (size_t i = 0; i < c->samples.size(); ++i) {
    double t = double(i) / R;
    c->samples[i] = float(std::sin(kTau * 1000 * t) * std::exp(-t / 0.012)) * env(t, 0.0005, 10);
  }
  return normalise(*c, 0.5f);
}

std::shared_ptr<SoundClip> parking() {
  // Reversing beeps: half a second on, half off.
  auto c = make("parking", 1.0, true);
  for (size_t i = 0; i < c->samples.size(); ++i) {
    double t = double(i) / R;
    c->samples[i] = gate(t, 0.0, 0.45, 0.005) * float(std::sin(kTau * 1000 * t));
  }
  return normalise(*c, 0.45f);
}

std::shared_ptr<SoundClip> complain() {
  // A grumbling "huh-hmm": a falling buzz through two vowel formants.
  auto c = make("complain", 1.0, false);
  BandPass f1(650, 4), f2(1150, 5);
  double ph = 0;
  for (size_t i = 0; i < c->samples.size(); ++i) {
    double t = double(i) / R;
    double f0 = t < 0.45 ? 210 - 60 * t : 170 - 40 * (t - 0.5);
    ph += f0 / R;
    float saw = float(2 * (ph - std::floor(ph)) - 1);
    float g = gate(t, 0.02, 0.42, 0.05) + gate(t, 0.52, 0.95, 0.06);
    c->samples[i] = g * (f1(saw) + 0.6f * f2(saw));
  }
  return normalise(*c, 0.55f);
}

std::shared_ptr<SoundClip> footsteps() {
  auto c = make("footsteps", 1.0, true);
  Noise n(11);
  LowPass soft(900);
  for (size_t i = 0; i < c->samples.size(); ++i) {
    double t = double(i) / R;
    double st = std::fmod(t, 0.5);
    double v = soft(n()) * 2.0 * std::exp(-st / 0.04) + 0.4 * std::sin(kTau * 90 * st) * std::exp(-st / 0.03);
    c->samples[i] = float(v) * (st < 0.45 ? 1.f : float((0.5 - st) / 0.05));
  }
  return normalise(*c, 0.5f);
}

std::shared_ptr<SoundClip> music() {
  // Eight seconds at 120 bpm: C, Am, F, G, one bar each; bass on the beat, a plucked melody
  // in eighths, every note ending before the loop point.
  auto c = make("music", 8.0, true);
  auto hz = [](int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); };
  const int roots[4] = {48, 45, 41, 43};  // C3 A2 F2 G2
  const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
  const int melody[32] = {72, 76, 79, 76, 74, 72, 74, 76, 72, 69, 72, 76, 74, 72, 69, 67,
                          69, 72, 77, 76, 74, 72, 69, 72, 71, 74, 79, 77, 76, 74, 71, 67};
  auto& s = c->samples;
  auto note = [&](double start, double len, double f, double amp, double decay, bool soft) {
    size_t a = size_t(start * R), b = std::min(s.size(), size_t((start + len) * R));
    for (size_t i = a; i < b; ++i) {
      double t = double(i) / R - start;
      double w =
          soft ? std::sin(kTau * f * t)
               : std::sin(kTau * f * t) + 0.3 * std::sin(2 * kTau * f * t) + 0.1 * std::sin(3 * kTau * f * t);
      s[i] += float(amp * w * std::exp(-t / decay) * gate(t, 0, len, 0.004));
    }
  };
  for (int bar = 0; bar < 4; ++bar) {
    double t0 = bar * 2.0;
    for (int beat = 0; beat < 4; ++beat) note(t0 + beat * 0.5, 0.45, hz(roots[bar]), 0.5, 0.35, true);
    for (int k = 0; k < 3; ++k) note(t0, 1.95, hz(chords[bar][k]), 0.12, 1.2, true);
    for (int e = 0; e < 8; ++e) note(t0 + e * 0.25, 0.24, hz(melody[bar * 8 + e]), 0.22, 0.18, false);
  }
  return normalise(*c, 0.5f);
}

std::shared_ptr<SoundClip> menuMusic() {
  // The menus' loop: G, D, Em, C at 112 bpm, one bar each. A warm pad, a walking bass and a
  // bell-like arpeggio that climbs through each chord; every note ends before the loop point.
  const double beat = 60.0 / 112.0, bar = 4 * beat;
  auto c = make("menu_music", 4 * bar, true);
  auto hz = [](int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); };
  const int roots[4] = {43, 38, 40, 36};  // G2 D2 E2 C2
  const int chords[4][4] = {{67, 71, 74, 79}, {66, 69, 74, 78}, {64, 67, 71, 76}, {64, 67, 72, 76}};
  auto& s = c->samples;
  auto note = [&](double start, double len, double f, double amp, double decay, int voice) {
    size_t a = size_t(start * R), b = std::min(s.size(), size_t((start + len) * R));
    for (size_t i = a; i < b; ++i) {
      double t = double(i) / R - start;
      double w;
      if (voice == 0)
        w = std::sin(kTau * f * t) + 0.15 * std::sin(kTau * 2 * f * t);  // bass
      else if (voice == 1)
        w = std::sin(kTau * f * t) * (0.8 + 0.2 * std::sin(kTau * 0.5 * t));  // pad
      else
        w = std::sin(kTau * f * t) + 0.35 * std::sin(kTau * 3.01 * f * t) * std::exp(-t / 0.08);  // bell
      s[i] += float(amp * w * std::exp(-t / decay) * gate(t, 0, len, voice == 1 ? 0.08 : 0.004));
    }
  };
  for (int b = 0; b < 4; ++b) {
    double t0 = b * bar;
    note(t0, 2 * beat - 0.02, hz(roots[b]), 0.45, 0.9, 0);
    note(t0 + 2 * beat, beat - 0.02, hz(roots[b] + 7), 0.35, 0.5, 0);
    note(t0 + 3 * beat, beat - 0.02, hz(roots[b] + 12), 0.3, 0.5, 0);
    for (int k = 0; k < 3; ++k) note(t0, bar - 0.05, hz(chords[b][k] - 12), 0.07, 2.5, 1);
    for (int e = 0; e < 8; ++e) {
      int idx = e < 4 ? e : 7 - e;  // up and back down
      note(t0 + e * beat / 2, beat / 2 - 0.01, hz(chords[b][idx]), 0.16, 0.35, 2);
    }
  }
  return normalise(*c, 0.45f);
}
}  // namespace

double SoundClip::seconds() const { return double(samples.size()) / AudioSystem::kRate; }

float SoundClip::rms() const {
  if (samples.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < samples.size(); ++i) sum += double(at(i)) * at(i);
  return float(std::sqrt(sum / double(samples.size())));
}

std::map<std::string, std::shared_ptr<SoundClip>> synthesiseClips() {
  // Each clip is made from its own seed and state alone, so they are made side by side: the
  // same samples in a fraction of the time (a start waits on this).
  using Maker = std::shared_ptr<SoundClip> (*)();
  static const Maker makers[] = {engineHum, horn,  door,    call,     crash,     kerb,  coin,
                                 typing,    click, parking, complain, footsteps, music, menuMusic};
  std::vector<std::future<std::shared_ptr<SoundClip>>> pending;
  for (Maker m : makers) pending.push_back(inBackground(m));
  std::map<std::string, std::shared_ptr<SoundClip>> out;
  for (auto& f : pending) {
    auto c = f.get();
    out[c->name] = c;
  }
  return out;
}

}  // namespace cb
