// A scene's render settings ("settings": {"render": {...}}) read over the renderer's defaults.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/render/renderer.h"

namespace cb {

// Works key by key: a key that is absent leaves its field in out as it was, and a value of the
// wrong type adds a line to problems, leaves its field alone and does not stop the rest. So out
// may be partly changed even when problems are reported.
void applyRenderSettings(const nlohmann::json& j, RenderSettings& out, std::vector<std::string>& problems) {
  if (!j.is_object()) {
    problems.push_back("render settings: expected an object");
    return;
  }
  auto vec3 = [&](const char* key, glm::vec3& v, bool direction) {
    // j is const, so the lookup cannot add a missing key and needs it to exist. Both helpers are
    // called from the loop below, for a key just met there.
    const auto& x = j[key];
    if (!x.is_array() || x.size() != 3 || !x[0].is_number() || !x[1].is_number() || !x[2].is_number()) {
      problems.push_back(std::string("render settings: ") + key + ": expected an array of 3 numbers");
      return;
    }
    glm::vec3 r(x[0].get<float>(), x[1].get<float>(), x[2].get<float>());
    if (direction) {
      // Normalising a vector this short would divide by nearly nothing and could give NaN, so the
      // old direction stays.
      if (glm::length(r) < 1e-4f) {
        problems.push_back(std::string("render settings: ") + key +
                           ": expected a direction, got a zero vector");
        return;
      }
      r = glm::normalize(r);
    } else {
      // Negative parts are raised to 0 and there is no upper limit: (1.5, -0.2, 0.8) becomes (1.5,
      // 0, 0.8).
      r = glm::max(r, glm::vec3(0.f));
    }
    v = r;
  };
  auto number = [&](const char* key, float& v, float lo, float hi) {
    const auto& x = j[key];
    if (!x.is_number()) {
      problems.push_back(std::string("render settings: ") + key + ": expected a number");
      return;
    }
    // Out of range is not a problem to report: a shadowDistance of 2 is quietly read as 5.
    v = std::clamp(x.get<float>(), lo, hi);
  };
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (k == "sunDirection")
      vec3("sunDirection", out.sunDirection, true);
    else if (k == "sunColor")
      vec3("sunColor", out.sunColor, false);
    else if (k == "skyZenith")
      vec3("skyZenith", out.skyZenith, false);
    else if (k == "skyHorizon")
      vec3("skyHorizon", out.skyHorizon, false);
    else if (k == "ambientSky")
      vec3("ambientSky", out.ambientSky, false);
    else if (k == "ambientGround")
      vec3("ambientGround", out.ambientGround, false);
    else if (k == "fogDensity")
      number("fogDensity", out.fogDensity, 0.f, 1.f);
    else if (k == "shadowDistance")
      number("shadowDistance", out.shadowDistance, 5.f, 500.f);
    else if (k == "casterHeight")
      number("casterHeight", out.casterHeight, 0.f, 500.f);
    else if (k == "shadowMapSize") {
      // A number written with a fraction, even 1024.0, is refused. Integers are clamped, so 9000
      // gives 4096, and 0 is allowed: renderView() then draws no sun map.
      if (!it->is_number_integer())
        problems.push_back("render settings: shadowMapSize: expected an integer");
      else
        out.shadowMapSize = std::clamp(it->get<int>(), 0, 4096);
    } else if (k == "clouds") {
      if (!it->is_boolean())
        problems.push_back("render settings: clouds: expected true or false");
      else
        out.clouds = it->get<bool>();
    } else {
      problems.push_back("render settings: unknown key \"" + k + "\"");
    }
  }
}

}  // namespace cb
