// What the renderer decides without a GPU: primitive meshes, posed figures, text, settings,
// the quality policy and the icons' names.
#include <gtest/gtest.h>

#include "platform/render/figure.h"
#include "platform/render/font.h"
#include "platform/render/meshes.h"
#include "platform/render/quality_policy.h"
#include "platform/render/renderer.h"
#include "platform/render/ui_painter.h"

using namespace cb;
using namespace cb::render;

namespace {

// Every triangle must wind counter-clockwise seen from outside (back faces are culled), and
// its vertex normals must agree with its face.
void expectOutward(const MeshData& m, const std::string& name) {
  // A fatal check here returns from this helper only, so the calling test still goes on to its
  // next mesh.
  ASSERT_FALSE(m.indices.empty()) << name;
  int bad = 0, total = 0;
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const auto& a = m.vertices[m.indices[i]];
    const auto& b = m.vertices[m.indices[i + 1]];
    const auto& c = m.vertices[m.indices[i + 2]];
    // The cross product points to the side from which a, b, c run counter-clockwise: (0,0,0),
    // (1,0,0), (0,1,0) gives +Z. Its length is twice the triangle's area, so near-zero lengths
    // have no usable direction and are skipped.
    glm::vec3 n = glm::cross(b.pos - a.pos, c.pos - a.pos);
    if (glm::length(n) < 1e-6f) continue;  // degenerate slivers at the poles
    ++total;
    // Only the sign matters, so the three normals are summed without averaging. A normal sum at
    // right angles to the face counts as bad too.
    if (glm::dot(n, a.normal + b.normal + c.normal) <= 0.f) ++bad;
  }
  // Without this, a mesh made only of slivers would pass with zero bad triangles.
  EXPECT_GT(total, 0) << name;
  EXPECT_EQ(bad, 0) << name << ": " << bad << " of " << total << " triangles face inwards";
}

}  // namespace

TEST(RenderMeshes, PrimitivesFaceOutwardsAndFitTheirSize) {
  struct Case {
    const char* name;
    glm::vec3 size;
    glm::vec3 extent;  // expected half extents of the built vertices
  };
  // The capsule is built at its real size, so its half extents are half of each side, such as 1.8
  // / 2 = 0.9. The plane is flat, hence 0 in y.
  const Case cases[] = {
      {"box", {1, 1, 1}, {0.5f, 0.5f, 0.5f}},
      {"sphere", {1, 1, 1}, {0.5f, 0.5f, 0.5f}},
      {"cylinder", {1, 1, 1}, {0.5f, 0.5f, 0.5f}},
      {"cone", {1, 1, 1}, {0.5f, 0.5f, 0.5f}},
      {"wheel", {1, 1, 1}, {0.5f, 0.5f, 0.5f}},
      {"plane", {1, 1, 1}, {0.5f, 0.f, 0.5f}},
      {"capsule", {0.6f, 1.8f, 0.4f}, {0.3f, 0.9f, 0.2f}},
  };
  for (const auto& c : cases) {
    MeshData m = buildPrimitive(c.name, c.size);
    expectOutward(m, c.name);
    glm::vec3 hi(0.f);
    // Taking absolute values also checks that the mesh is centred: a unit box standing on y = 0
    // would give 1 here, not 0.5.
    for (auto& v : m.vertices) hi = glm::max(hi, glm::abs(v.pos));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(hi[k], c.extent[k], 0.02f) << c.name << " axis " << k;
  }
  // These two have builders of their own and take no size, so only their winding is checked.
  expectOutward(buildLimb(), "limb");
  expectOutward(buildRoundBox(), "torso");
}

TEST(RenderMeshes, MaterialSlotsByPrimitive) {
  // Slots are gathered in part order, so the comparisons below fix the order of the parts as well
  // as their numbers.
  auto slots = [](const char* n) {
    std::vector<int> s;
    for (auto& p : buildPrimitive(n, glm::vec3(1.f)).parts) s.push_back(p.slot);
    return s;
  };
  EXPECT_EQ(slots("box"), (std::vector<int>{0, 1}));  // sides, then top and bottom
  EXPECT_EQ(slots("cylinder"), (std::vector<int>{0, 1}));
  EXPECT_EQ(slots("wheel"), (std::vector<int>{0, 1}));
  EXPECT_EQ(slots("sphere"), (std::vector<int>{0}));
  EXPECT_TRUE(primitiveIsUnit("box"));
  EXPECT_FALSE(primitiveIsUnit("capsule"));
}

namespace {

struct Bounds {
  // Starts inside out so that the first point sets both corners. If no part matches, lo stays
  // above hi.
  glm::vec3 lo{1e9f}, hi{-1e9f};
};

// While any is true, `only` is ignored and every part counts, so callers wanting the whole figure
// can pass whichever mesh they like. With false, just the parts using that mesh are measured.
Bounds boundsOf(const std::vector<FigurePart>& parts, FigureMesh only, bool any = true) {
  Bounds b;
  for (auto& p : parts) {
    if (!any && p.mesh != only) continue;
    // the part's unit shape spans -0.5..0.5 (limbs hang from 0 to -1): sample its corners
    for (float x : {-0.5f, 0.5f})
      for (float y : {-1.f, -0.5f, 0.f, 0.5f})
        for (float z : {-0.5f, 0.5f}) {
          // Drops the heights outside the part's own range: limbs keep -1, -0.5 and 0, other
          // shapes keep -0.5, 0 and 0.5.
          if (p.mesh == FigureMesh::Limb ? y > 0.f : y < -0.5f) continue;
          glm::vec3 w(p.model * glm::vec4(x, y, z, 1.f));
          b.lo = glm::min(b.lo, w);
          b.hi = glm::max(b.hi, w);
        }
  }
  return b;
}

}  // namespace

TEST(RenderFigure, StandsOnItsRootAtItsHeight) {
  for (float h : {1.5f, 1.75f, 1.9f}) {
    FigureInstance f;
    f.look.height = h;
    std::vector<FigurePart> parts;
    buildFigure(f, parts);
    Bounds b = boundsOf(parts, FigureMesh::Limb);
    // Both tolerances grow with the figure: at height 1.5 the feet may be off by 0.045 and the
    // head by 0.075.
    EXPECT_NEAR(b.lo.y, 0.f, 0.03f * h) << "feet on the ground, height " << h;
    EXPECT_NEAR(b.hi.y, h, 0.05f * h) << "top of the head, height " << h;
  }
}

TEST(RenderFigure, PoseAnglesSwingForwardAlongMinusZ) {
  // hips swung forward lift the thighs in front (-Z); a raised arm goes above the head
  FigureInstance rest, step, wave;
  step.pose.hipL = step.pose.hipR = 60.f;
  wave.pose.shoulderR = 180.f;
  std::vector<FigurePart> a, b, c;
  buildFigure(rest, a);
  buildFigure(step, b);
  buildFigure(wave, c);
  // Forward is -Z, so a step shows as a smaller lowest z. Counting only Box parts keeps the limbs
  // out of the measurement.
  EXPECT_LT(boundsOf(b, FigureMesh::Box, false).lo.z, boundsOf(a, FigureMesh::Box, false).lo.z - 0.3f)
      << "feet move forward";
  // At rest the top of the bounds is the top of the head, so the raised hand has to pass that by
  // more than 0.2.
  EXPECT_GT(boundsOf(c, FigureMesh::Limb).hi.y, boundsOf(a, FigureMesh::Limb).hi.y + 0.2f)
      << "hand above the head";
  // sitting lowers the whole figure with its pelvis
  FigureInstance sit;
  sit.pose.pelvisHeight = 0.5f;
  std::vector<FigurePart> d;
  buildFigure(sit, d);
  // The expected drop is 0.5 * 1.75 / 1.78, about 0.49, rather than the full 0.5.
  EXPECT_NEAR(boundsOf(d, FigureMesh::Limb).hi.y, boundsOf(a, FigureMesh::Limb).hi.y - 0.5f * 1.75f / 1.78f,
              0.05f);
}

TEST(RenderText, DecodesUtf8AndReplacesBrokenBytes) {
  struct Case {
    std::string in;
    std::vector<uint32_t> out;
  };
  // E2 80 94 carries the bits 2, 00 and 14, which join to 0x2014. A sequence cut short gives one
  // U+FFFD for each of its bytes, and a valid byte after a bad one is still read. The "\xff" "a"
  // literal is split because a hex escape would otherwise take the a as another digit.
  const Case cases[] = {
      {"Bus", {'B', 'u', 's'}},
      {"\xe2\x80\x94", {0x2014}},
      {"\xc3\xa9t\xc3\xa9", {0xE9, 't', 0xE9}},
      {"\xff"
       "a",
       {0xFFFD, 'a'}},
      {"\xe2\x80", {0xFFFD, 0xFFFD}},  // cut short
  };
  for (const auto& c : cases) EXPECT_EQ(decodeUtf8(c.in), c.out) << c.in;
}

TEST(RenderText, MissingFontFolderIsAClearError) {
  FontAtlas atlas;
  std::string error;
  EXPECT_FALSE(atlas.load("/nonexistent-fonts", &error));
  EXPECT_NE(error.find("DejaVuSans.ttf"), std::string::npos) << error;
}

TEST(RenderSettings, SceneSettingsOverrideWhatTheyNameAndReportTheRest) {
  RenderSettings s;
  const RenderSettings defaults;
  std::vector<std::string> problems;
  applyRenderSettings(
      nlohmann::json::parse(R"({"sunDirection": [0, 2, 0], "fogDensity": 0.01, "shadowMapSize": 1024,
                                                "clouds": false})"),
      s, problems);
  EXPECT_TRUE(problems.empty());
  // The input (0, 2, 0) has length 2, so y comes back as 1.
  EXPECT_FLOAT_EQ(s.sunDirection.y, 1.f);  // normalised
  EXPECT_FLOAT_EQ(s.fogDensity, 0.01f);
  EXPECT_EQ(s.shadowMapSize, 1024);
  EXPECT_FALSE(s.clouds);
  // A key the JSON leaves out keeps its default.
  EXPECT_EQ(s.skyZenith, defaults.skyZenith);

  struct Bad {
    const char* json;
    const char* message;
  };
  // Values are not converted to fit: 1.5 is not cut to 1, and 1 does not pass for true. A zero
  // vector has no direction to normalise, so it is refused although its shape is right.
  const Bad bad[] = {
      {R"({"sunColor": [1, 1]})", "sunColor: expected an array of 3 numbers"},
      {R"({"sunDirection": [0, 0, 0]})", "sunDirection: expected a direction"},
      {R"({"fogDensity": "thick"})", "fogDensity: expected a number"},
      {R"({"shadowMapSize": 1.5})", "shadowMapSize: expected an integer"},
      {R"({"clouds": 1})", "clouds: expected true or false"},
      {R"({"sun": [1, 1, 1]})", "unknown key \"sun\""},
      {R"([1, 2])", "expected an object"},
  };
  for (const auto& b : bad) {
    RenderSettings t;
    std::vector<std::string> p;
    applyRenderSettings(nlohmann::json::parse(b.json), t, p);
    // Fatal because p[0] is read next. It also holds each mistake to a single message.
    ASSERT_EQ(p.size(), 1u) << b.json;
    EXPECT_NE(p[0].find(b.message), std::string::npos) << p[0];
    EXPECT_EQ(t.sunColor, defaults.sunColor) << "a bad value changes nothing";
  }
}

TEST(RenderQuality, ChoiceAndMachineGiveQualityAndScale) {
  struct Case {
    const char* name;
    QualityChoice choice;
    bool software;
    float fixedScale;
    Quality quality;
    float scale;
    bool adaptive;
  };
  // A fixedScale of 0 means none is set. The scale adapts only for Auto without a fixed scale, and
  // a fixed 0.1 is raised to 0.25.
  const Case cases[] = {
      {"auto on a GPU", QualityChoice::Auto, false, 0.f, Quality::High, 1.f, true},
      {"auto in software", QualityChoice::Auto, true, 0.f, Quality::Low, 1.f, true},
      {"high in software is drawn smaller", QualityChoice::High, true, 0.f, Quality::High, 0.6f, false},
      {"low on a GPU", QualityChoice::Low, false, 0.f, Quality::Low, 1.f, false},
      {"a fixed scale holds", QualityChoice::Auto, false, 0.7f, Quality::High, 0.7f, false},
      {"a fixed scale is kept above a quarter", QualityChoice::High, false, 0.1f, Quality::High, 0.25f,
       false},
  };
  for (const Case& c : cases) {
    QualityPolicy::Machine m;
    m.software = c.software;
    m.fixedScale = c.fixedScale;
    QualityPolicy policy(m);
    policy.choose(c.choice, "");
    EXPECT_EQ(policy.quality(), c.quality) << c.name;
    EXPECT_FLOAT_EQ(policy.scale(), c.scale) << c.name;
    EXPECT_EQ(policy.adaptive(), c.adaptive) << c.name;
  }
}

TEST(RenderQuality, TheStoredSettingIsFollowedWhenItChanges) {
  QualityPolicy policy(QualityPolicy::Machine{});
  // Records 1 as the setting already seen without acting on it, so followSetting(1) below finds no
  // change and only the later 2 and 7 replace the choice.
  policy.noteSetting(1);
  policy.choose(QualityChoice::Auto, "");  // a --quality flag over the stored Low, at the start
  policy.followSetting(1);
  EXPECT_EQ(policy.choice(), QualityChoice::Auto) << "an unchanged setting leaves the start's choice";
  policy.followSetting(2);
  EXPECT_EQ(policy.choice(), QualityChoice::High);
  policy.followSetting(7);
  EXPECT_EQ(policy.choice(), QualityChoice::Auto) << "an unknown stored value reads as auto";
  // Starts at Auto so that Low afterwards proves the parse wrote it. That Low then shows that the
  // failed parse left q alone.
  QualityChoice q = QualityChoice::Auto;
  EXPECT_TRUE(parseQualityChoice("LOW", q));
  EXPECT_EQ(q, QualityChoice::Low);
  EXPECT_FALSE(parseQualityChoice("medium", q));
  EXPECT_EQ(q, QualityChoice::Low) << "a bad name changes nothing";
  EXPECT_TRUE(isSoftwareRasteriser("llvmpipe (LLVM 15.0.6, 256 bits)"));
  EXPECT_FALSE(isSoftwareRasteriser("NVIDIA GeForce RTX 3060/PCIe/SSE2"));
}

TEST(RenderIcons, EveryNameOfAShapeIsKnownAndOnlyWholeNames) {
  // An empty name counts as known.
  for (const char* n :
       {"", "rect", "fill", "arrow", "arrow_down", "next", "circle", "x", "phone", "throttle"})
    EXPECT_TRUE(UiPainter::knownIcon(n)) << n;
  // Near misses: a prefix of arrow_down, a known name with another word after it, a lone space. A
  // plain substring search through a joined list of names could let some of these through.
  for (const char* n : {"arrow_", "rect square", "hom", "homes", " ", "Bus"})
    EXPECT_FALSE(UiPainter::knownIcon(n)) << '"' << n << '"';
}
