// Draws a small street scene (or, with --city, a grid of city blocks) offscreen and writes a
// PNG; with --bench it also reports frames per second. The renderer's own smoke test.
//   render_smoke --out shot.png
//   render_smoke --city 6 --figures 40 --bench 300
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "platform/anim/animator.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/mesh_renderer.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/render/gl_util.h"
#include "platform/render/window.h"
#include "platform/ui/ui.h"

using namespace cb;

namespace {

// Callers keep raw pointers into this set and hand them to mesh renderers, so it has to stay alive
// for as long as frames are drawn. A vector would move its elements when it grows and leave those
// pointers dangling; push_back on a deque does not.
struct Materials {
  std::deque<Material> all;  // stable addresses
  // The pointer returned stays valid through later calls. Names need not be unique: init() makes
  // six materials called "wall" that differ only in colour.
  Material* make(const char* name, glm::vec4 c, const char* tex = "", glm::vec4 c2 = {0, 0, 0, 1},
                 float tiling = 1.f, float emissive = 0.f) {
    all.push_back({});
    Material& m = all.back();
    m.name = name;
    m.color = c;
    m.texture = tex;
    m.color2 = c2;
    m.tiling = tiling;
    m.emissive = emissive;
    return &m;
  }
};

// The position and angles are local to `parent`; a null parent is what World::add's callers pass
// for objects that stand on their own. This function does not touch World::meshes, so whoever
// calls it directly must do the counting, as World::bus does.
Entity* part(Scene& s, Entity* parent, const char* name, const char* mesh, glm::vec3 pos, glm::vec3 size,
             std::vector<Material*> mats, glm::vec3 euler = {0, 0, 0}) {
  Entity* e = s.create(name, parent);
  e->setLocalPosition(pos);
  e->setLocalEuler(euler);
  auto* mr = e->add<MeshRenderer>();
  mr->mesh = mesh;
  mr->size = size;
  mr->materials = std::move(mats);
  return e;
}

// The palette and the builders that use it. init() has to run before any builder: until then the
// material pointers are uninitialised and `walls` is empty, which would make building() take a
// remainder by zero.
struct World {
  Materials m;
  Material *grass, *road, *walk, *crossing, *roof, *trunk, *leaves, *lamp, *pole, *tyre, *busBody, *glass,
      *bench;
  std::vector<Material*> walls;
  // Mesh renderers created so far, raised in add() and by hand in bus(); main prints it as the
  // scene's total, which is not the number drawn in a frame.
  int meshes = 0;

  // Call it once: a second call would replace the pointers and append another seven entries to
  // `walls`.
  void init() {
    grass = m.make("grass", {0.36f, 0.55f, 0.24f, 1}, "grass");
    road = m.make("road", {0.23f, 0.23f, 0.25f, 1}, "road", {0.95f, 0.93f, 0.85f, 1});
    walk = m.make("sidewalk", {0.72f, 0.7f, 0.66f, 1}, "sidewalk", {0.5f, 0.48f, 0.45f, 1}, 1.f);
    crossing = m.make("crossing", {0.23f, 0.23f, 0.25f, 1}, "crossing", {0.95f, 0.95f, 0.92f, 1});
    roof = m.make("roof", {0.35f, 0.33f, 0.32f, 1}, "dirt");
    trunk = m.make("trunk", {0.42f, 0.3f, 0.2f, 1}, "wood");
    leaves = m.make("leaves", {0.3f, 0.55f, 0.22f, 1}, "foliage");
    // The empty texture, black second colour and tiling of 1 only repeat make()'s defaults; they
    // are spelled out to reach the last argument, the emissive strength.
    lamp = m.make("lamp", {1.f, 0.93f, 0.75f, 1}, "", {0, 0, 0, 1}, 1.f, 1.f);
    pole = m.make("pole", {0.3f, 0.32f, 0.35f, 1}, "metal");
    tyre = m.make("tyre", {0.09f, 0.09f, 0.1f, 1});
    busBody = m.make("bus", {0.95f, 0.72f, 0.1f, 1}, "livery", {0.15f, 0.35f, 0.75f, 1});
    glass = m.make("shelter_glass", {0.6f, 0.75f, 0.85f, 0.45f}, "glass");
    bench = m.make("bench", {0.55f, 0.36f, 0.2f, 1}, "wood");
    const glm::vec4 cols[] = {{0.85f, 0.78f, 0.66f, 1}, {0.72f, 0.45f, 0.35f, 1}, {0.62f, 0.68f, 0.75f, 1},
                              {0.9f, 0.88f, 0.82f, 1},  {0.55f, 0.6f, 0.52f, 1},  {0.8f, 0.62f, 0.45f, 1}};
    for (auto& c : cols) walls.push_back(m.make("wall", c, "facade"));
    walls.push_back(m.make("brick", {0.62f, 0.3f, 0.22f, 1}, "brick"));
  }

  Entity* add(Scene& s, Entity* parent, const char* name, const char* mesh, glm::vec3 pos, glm::vec3 size,
              std::vector<Material*> mats, glm::vec3 euler = {0, 0, 0}) {
    ++meshes;
    return part(s, parent, name, mesh, pos, size, std::move(mats), euler);
  }

  // `p` is the foot of the trunk and `k` scales both sizes and offsets, so the pieces keep fitting
  // together. With k = 1 the trunk runs from 0 to 2.4 and the crown from 2.0 to 4.4, so the crown
  // hides the trunk's top end.
  void tree(Scene& s, glm::vec3 p, float k) {
    add(s, nullptr, "trunk", "cylinder", p + glm::vec3(0, 1.2f * k, 0), {0.28f * k, 2.4f * k, 0.28f * k},
        {trunk});
    add(s, nullptr, "crown", "sphere", p + glm::vec3(0, 3.2f * k, 0), {2.6f * k, 2.4f * k, 2.6f * k},
        {leaves});
    add(s, nullptr, "crown2", "sphere", p + glm::vec3(0.5f * k, 3.9f * k, 0.3f * k),
        {1.8f * k, 1.6f * k, 1.8f * k}, {leaves});
  }

  // `side` is +1 or -1 and picks the way the arm points along x. The arm is 1.2 long and centred
  // 0.6 from the pole, so it starts at the pole's axis, and the light hangs 1.1 out, just short of
  // its tip.
  void streetLamp(Scene& s, glm::vec3 p, float side) {
    add(s, nullptr, "pole", "cylinder", p + glm::vec3(0, 2.5f, 0), {0.14f, 5.f, 0.14f}, {pole});
    add(s, nullptr, "arm", "box", p + glm::vec3(side * 0.6f, 4.95f, 0), {1.2f, 0.1f, 0.12f}, {pole});
    add(s, nullptr, "light", "sphere", p + glm::vec3(side * 1.1f, 4.82f, 0), {0.35f, 0.25f, 0.35f}, {lamp});
  }

  // The root has no mesh of its own; body and wheels are its children, so one position and one yaw
  // place the whole bus. A wheel is 1.0 high and centred at 0.5, so it touches the ground when p.y
  // is at ground level. Each bus adds five to the mesh count.
  Entity* bus(Scene& s, glm::vec3 p, float yaw) {
    Entity* root = s.create("bus");
    root->setLocalPosition(p);
    root->setLocalEuler({0, yaw, 0});
    ++meshes;
    part(s, root, "body", "box", {0, 1.85f, 0}, {2.55f, 3.0f, 11.5f}, {busBody});
    for (float z : {-3.6f, 3.4f})
      for (float x : {-1.12f, 1.12f}) {
        ++meshes;
        part(s, root, "wheel", "wheel", {x, 0.5f, z}, {0.34f, 1.0f, 1.0f}, {tyre});
      }
    return root;
  }

  // `p` is the centre of the footprint at ground level, hence the lift by half the height. The
  // style wraps round the seven walls, so callers can pass a running counter: style 9 gives 9 % 7
  // = 2, the third wall. The wall goes in the first material slot and the roof in the second.
  void building(Scene& s, glm::vec3 p, glm::vec3 size, int style) {
    add(s, nullptr, "building", "box", p + glm::vec3(0, size.y * 0.5f, 0), size,
        {walls[size_t(style) % walls.size()], roof});
  }
};

// A street with a bus stop: what the smoke screenshot shows.
void buildStreet(Scene& s, World& w) {
  w.add(s, nullptr, "ground", "plane", {0, 0, 0}, {300, 1, 300}, {w.grass});
  // Heights are staggered so that overlapping surfaces never share a plane, which would flicker.
  // The ground is at 0, this road's top at -0.04 + 0.05 = 0.01, the cross road's at 0.005 and the
  // zebra's at 0.025.
  w.add(s, nullptr, "road", "box", {0, -0.04f, 0}, {9, 0.1f, 300}, {w.road});
  w.add(s, nullptr, "cross_road", "box", {0, -0.045f, -30}, {300, 0.1f, 9}, {w.road});
  w.add(s, nullptr, "zebra", "box", {0, 0.015f, -23.5f}, {8.6f, 0.02f, 3.2f}, {w.crossing});
  // Each pavement is 4 wide round x = 6.5 or -6.5, so it begins at 4.5, exactly where the 9-wide
  // road ends. Its top is at 0.18, the height used below for whatever stands on it.
  for (float x : {-6.5f, 6.5f})
    w.add(s, nullptr, "sidewalk", "box", {x, 0.09f, 0}, {4, 0.18f, 300}, {w.walk});
  int style = 0;
  for (float z = -70; z < 60; z += 14) {
    // Leaves a gap for the cross road at z = -30. The row at -28 is 2 away and is skipped; the one
    // at -42 is 12 away and stays. `style` advances only for rows that are built.
    if (std::abs(z + 30) < 9) continue;
    // Heights come from remainders rather than random numbers, so each run draws the same street.
    // On this side styles 0 to 3 give 10, 19.6, 16.4 and 13.2, then repeat; the other side cycles
    // through three heights.
    w.building(s, {-15.5f, 0, z}, {12, 10.f + float((style * 7) % 4) * 3.2f, 12}, style);
    w.building(s, {15.5f, 0, z + 4}, {12, 13.f + float((style * 5) % 3) * 3.2f, 12}, style + 3);
    ++style;
  }
  // Trees stand half a step (6) further along than the lamps opposite, so the two rows alternate
  // down the street.
  for (float z = -60; z < 50; z += 12) {
    w.tree(s, {-7.6f, 0.18f, z + 6}, 1.f);
    w.streetLamp(s, {6.8f, 0.18f, z}, -1.f);
  }
  // bus stop shelter
  w.add(s, nullptr, "shelter_roof", "box", {7.2f, 2.6f, -4}, {2.0f, 0.12f, 4.5f}, {w.pole});
  w.add(s, nullptr, "shelter_back", "box", {8.1f, 1.45f, -4}, {0.06f, 2.2f, 4.4f}, {w.glass});
  w.add(s, nullptr, "shelter_post", "box", {6.4f, 1.4f, -6.1f}, {0.1f, 2.4f, 0.1f}, {w.pole});
  w.add(s, nullptr, "shelter_post", "box", {6.4f, 1.4f, -1.9f}, {0.1f, 2.4f, 0.1f}, {w.pole});
  w.add(s, nullptr, "bench", "box", {7.7f, 0.62f, -4}, {0.6f, 0.08f, 3.0f}, {w.bench});
  w.bus(s, {2.2f, 0, -2}, 0.f);
}

// A grid of city blocks with streets, for the benchmark.
void buildCity(Scene& s, World& w, int blocks) {
  // A block and the street beside it repeat every 49 units. With 6 blocks the extent is 294 and
  // the origin -147, which centres the grid on the world's origin.
  const float block = 40.f, roadW = 9.f, pitch = block + roadW;
  float extent = pitch * float(blocks);
  w.add(s, nullptr, "ground", "plane", {0, -0.01f, 0}, {extent + 200, 1, extent + 200}, {w.grass});
  float origin = -extent * 0.5f;
  // One street more than there are blocks, so the grid is closed on both sides. Street i lies just
  // before block i: with 6 blocks, street 1 is centred at -147 + 49 - 4.5 = -102.5 and fills the
  // gap from -107 to -98 between blocks 0 and 1.
  for (int i = 0; i <= blocks; ++i) {
    float c = origin + float(i) * pitch - roadW * 0.5f;
    w.add(s, nullptr, "road", "box", {c, -0.04f, 0}, {roadW, 0.1f, extent + roadW}, {w.road});
    // Set 0.005 lower than the streets running the other way, so the two surfaces do not coincide
    // where they cross.
    w.add(s, nullptr, "road", "box", {0, -0.045f, c}, {extent + roadW, 0.1f, roadW}, {w.road});
  }
  int style = 0;
  for (int bx = 0; bx < blocks; ++bx)
    for (int bz = 0; bz < blocks; ++bz) {
      glm::vec3 c(origin + float(bx) * pitch + block * 0.5f, 0, origin + float(bz) * pitch + block * 0.5f);
      w.add(s, nullptr, "walk", "box", c + glm::vec3(0, 0.09f, 0), {block, 0.18f, block}, {w.walk});
      for (int q = 0; q < 4; ++q) {
        // The low bit of q picks the side in x and the high bit the side in z: q = 2 gives (-9,
        // 9). A 14-wide building at offset 9 covers 2 to 16 from the block's centre, leaving 4
        // units of pavement to the edge at 20.
        float qx = (q % 2 ? 1.f : -1.f) * 9.f, qz = (q / 2 ? 1.f : -1.f) * 9.f;
        w.building(s, c + glm::vec3(qx, 0.18f, qz), {14.f, 9.6f + float((style * 7) % 5) * 3.2f, 14.f},
                   style);
        ++style;
      }
      for (int k = 0; k < 4; ++k) {
        float t = -16.f + float(k) * 10.7f;
        w.tree(s, c + glm::vec3(t, 0.18f, -18.5f), 0.9f);
        w.tree(s, c + glm::vec3(-18.5f, 0.18f, t), 0.9f);
        w.streetLamp(s, c + glm::vec3(t + 5.f, 0.18f, 18.6f), 1.f);
      }
    }
  // One bus in each street along z but the last. The street's centre is 4.5 before the block and
  // the bus 2.2 before it, so the bus sits 2.3 to one side of the centre line, within its half of
  // the road.
  for (int i = 0; i < blocks; ++i)
    w.bus(s, {origin + float(i) * pitch - 2.2f, 0, float(i) * 7.f - 10.f}, 180.f);
}

// The position goes into the entity's local position, the rest into its RectTransform. Where both
// anchors are the same point, callers give a full size; where they span from {0, 0} to {1, 1},
// they give zero or a negative size, as {-90, 0} for the coin value.
Entity* uiNode(Scene& s, Entity* parent, const char* name, glm::vec2 aMin, glm::vec2 aMax, glm::vec2 pos,
               glm::vec2 size) {
  Entity* e = s.create(name, parent);
  auto* rt = e->add<RectTransform>();
  rt->anchorMin = aMin;
  rt->anchorMax = aMax;
  rt->size = size;
  e->setLocalPosition({pos, 0});
  return e;
}

Image* image(Entity* e, const char* sprite, glm::vec4 c) {
  auto* im = e->add<Image>();
  im->sprite = sprite;
  im->color = c;
  return im;
}

Text* text(Entity* e, const char* t, float size, glm::vec4 c, const char* align = "center",
           bool bold = true) {
  auto* tx = e->add<Text>();
  tx->text = t;
  tx->fontSize = size;
  tx->color = c;
  tx->alignment = align;
  tx->bold = bold;
  return tx;
}

// The labels are fixed sample text: nothing in the frame loop updates the coins, the clock or the
// level, so the picture does not depend on any game state.
void buildHud(Scene& s) {
  Entity* canvas = s.create("HUD");
  canvas->add<Canvas>();
  const glm::vec4 white{1, 1, 1, 1}, panel{0.08f, 0.1f, 0.16f, 0.72f}, accent{0.16f, 0.62f, 0.98f, 1};
  // top bar: coins, level and the clock
  Entity* coins = uiNode(s, canvas, "coins", {0, 1}, {0, 1}, {200, -60}, {330, 84});
  image(coins, "pill", panel);
  image(uiNode(s, coins, "icon", {0, 0.5f}, {0, 0.5f}, {46, 0}, {62, 62}), "coin", {1.f, 0.78f, 0.15f, 1});
  text(uiNode(s, coins, "value", {0, 0}, {1, 1}, {40, 0}, {-90, 0}), "12,450", 44, white);
  Entity* clock = uiNode(s, canvas, "clock", {0.5f, 1}, {0.5f, 1}, {0, -60}, {300, 84});
  image(clock, "pill", panel);
  image(uiNode(s, clock, "icon", {0, 0.5f}, {0, 0.5f}, {48, 0}, {54, 54}), "clock", white);
  text(uiNode(s, clock, "value", {0, 0}, {1, 1}, {30, 0}, {-80, 0}), "02:45", 46, white);
  Entity* pause = uiNode(s, canvas, "btn_pause", {1, 1}, {1, 1}, {-80, -60}, {96, 96});
  image(pause, "circle", panel);
  pause->add<Button>();
  image(uiNode(s, pause, "icon", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {46, 46}), "pause", white);
  // level banner
  Entity* banner = uiNode(s, canvas, "banner", {0.5f, 1}, {0.5f, 1}, {0, -175}, {720, 96});
  image(banner, "rounded", {0.98f, 0.76f, 0.14f, 0.95f});
  // The three escaped bytes are a dash in UTF-8, so the label also exercises a character outside
  // ASCII. The space after them matters: a hex digit there would be read as part of the last
  // escape.
  text(uiNode(s, banner, "t", {0, 0}, {1, 1}, {0, 0}, {0, 0}), "LEVEL 6 \xe2\x80\x94 Pick up the passengers",
       34, {0.15f, 0.1f, 0.05f, 1});
  // door buttons: one ready, one disabled, one held down
  const char* labels[] = {"OPEN", "CLOSE", "HORN"};
  for (int i = 0; i < 3; ++i) {
    // The label doubles as the entity's name. The buttons stack downwards at 420, 285 and 150 from
    // the bottom edge; at 110 high that leaves gaps of 25.
    Entity* b = uiNode(s, canvas, labels[i], {1, 0}, {1, 0}, {-150, 420 - float(i) * 135}, {230, 110});
    image(b, "rounded", i == 2 ? glm::vec4(0.9f, 0.3f, 0.25f, 1) : accent);
    auto* btn = b->add<Button>();
    if (i == 1) btn->interactable = false;
    if (i == 2) btn->held = btn->hovered = true;
    text(uiNode(s, b, "t", {0, 0}, {1, 1}, {0, 0}, {0, 0}), labels[i], 40, white);
  }
  // steering wheel and pedals
  Entity* wheel = uiNode(s, canvas, "wheel", {0, 0}, {0, 0}, {230, 230}, {330, 330});
  image(wheel, "wheel", {1, 1, 1, 0.85f});
  wheel->setLocalEuler({0, 0, -25});
  image(uiNode(s, canvas, "brake", {1, 0}, {1, 0}, {-470, 130}, {130, 190}), "pedal",
        {0.85f, 0.85f, 0.88f, 0.95f});
  image(uiNode(s, canvas, "gas", {1, 0}, {1, 0}, {-330, 150}, {110, 230}), "pedal",
        {0.85f, 0.85f, 0.88f, 0.95f});
  // a slider and a small icon row
  Entity* vol = uiNode(s, canvas, "volume", {0.5f, 0}, {0.5f, 0}, {0, 80}, {420, 44});
  image(vol, "", accent);
  vol->add<Slider>()->value = 0.65f;
  const char* icons[] = {"home", "replay", "gear", "sound", "star", "cart", "lock", "video"};
  // The bound must match the array above, whose strings serve as both entity name and sprite.
  // Eight icons 90 apart run from -315 to 315, which centres the row.
  for (int i = 0; i < 8; ++i) {
    Entity* ic = uiNode(s, canvas, icons[i], {0.5f, 0}, {0.5f, 0}, {-315 + float(i) * 90, 170}, {72, 72});
    image(ic, "circle", {1, 1, 1, 0.9f});
    image(uiNode(s, ic, "g", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {42, 42}), icons[i],
          {0.12f, 0.2f, 0.35f, 1});
  }
}

// CPU seconds used by this thread, and by the whole process (the driver's threads too): on a
// shared machine these say more about the cost of a frame than the wall clock does.
double threadCpuSeconds() {
  // User and system time are added together. The figure is a running total, so main reads it
  // before and after the timed frames and uses the difference.
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}
double processCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// The steady clock does not jump when the system time is changed. Its starting point is arbitrary,
// so only differences between two calls mean anything.
double nowSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Exit status: 0 on success, 1 when the window cannot be created or the picture cannot be saved, 2
// for a bad command line.
int main(int argc, char** argv) {
  std::string out = "render_smoke.png";
  // For the shadow map, -1 means "not given" and leaves the renderer's own size alone; for msaa,
  // the -1 is passed on in the window options as it is.
  int frames = 3, width = 1280, height = 720, city = 0, figures = 2, msaa = -1, shadowMap = -1;
  double bench = 0;
  float scale = 0.f;  // the 3D view's share of the window's resolution; 0 = automatic
  bool hud = true, visible = false, one = false;  // one: a single building, for looking at materials
  std::string eyeArg, lookArg;                    // "x,y,z": a camera of your own
  std::string cacheDir;                           // built programs kept here between runs ("" = none)
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the current option's value and moves `i` on, so the loop does not read the value as an
    // option. Whatever follows is accepted, even another option's name; only the end of the line
    // is an error.
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "render_smoke: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    // Numbers go through atoi and atof, so text that is not a number counts as 0: "--city abc"
    // draws the street. The shader dialect is switched right here, before the window is created.
    if (a == "--out")
      out = next();
    else if (a == "--frames")
      frames = std::atoi(next());
    else if (a == "--width")
      width = std::atoi(next());
    else if (a == "--height")
      height = std::atoi(next());
    else if (a == "--city")
      city = std::atoi(next());
    else if (a == "--one")
      one = true;
    else if (a == "--glsl-es")
      gl::setDialect(gl::Dialect::Es300);  // every shader built as GLSL ES 3.0
    else if (a == "--figures")
      figures = std::atoi(next());
    else if (a == "--bench")
      bench = std::atof(next());
    else if (a == "--msaa")
      msaa = std::atoi(next());
    else if (a == "--scale")
      scale = float(std::atof(next()));
    else if (a == "--no-hud")
      hud = false;
    else if (a == "--shadow-map")
      shadowMap = std::atoi(next());
    else if (a == "--visible")
      visible = true;
    else if (a == "--eye")
      eyeArg = next();
    else if (a == "--look")
      lookArg = next();
    else if (a == "--cache")
      cacheDir = next();
    else {
      std::fprintf(
          stderr,
          "usage: render_smoke [--out PNG] [--frames N] [--width W] [--height H] [--city BLOCKS]\n"
          "                    [--figures N] [--bench FRAMES] [--msaa N] [--scale S] [--no-hud] [--visible]\n"
          "                    [--one] [--shadow-map N] [--eye X,Y,Z] [--look X,Y,Z] [--glsl-es] [--cache "
          "DIR]\n");
      return 2;
    }
  }

  // Declared first so that it is destroyed last: the window, the input and the UI are all built on
  // it.
  Engine engine;
  WindowOptions opts;
  opts.width = width;
  opts.height = height;
  // Waiting for the display would cap the frame rate that --bench is there to measure.
  opts.vsync = false;
  opts.hidden = !visible;
  opts.msaa = msaa;
  opts.renderScale = scale;
  opts.programCache = !cacheDir.empty();
  opts.cacheDir = cacheDir;
  auto window = Window::create(engine, opts);
  if (!window) return 1;
  if (shadowMap >= 0) window->renderer().settings.shadowMapSize = shadowMap;
  Input input(&engine.time());
  UiSystem ui(engine, &input);
  engine.addSystem(window.get());
  engine.provide<Input>(&input);
  engine.addSystem(&input);
  engine.provide<UiSystem>(&ui);
  engine.addSystem(&ui);

  World world;
  world.init();
  auto scene = std::make_unique<Scene>(engine, "RenderSmoke");
  // --city wins over --one when both are given, and a city of 0 or fewer blocks falls through to
  // the other two scenes.
  if (city > 0)
    buildCity(*scene, world, city);
  else if (one) {
    world.add(*scene, nullptr, "ground", "plane", {0, 0, 0}, {300, 1, 300}, {world.grass});
    world.building(*scene, {-15.5f, 0, 14}, {12, 13, 12}, 5);
  } else
    buildStreet(*scene, world);
  if (hud) buildHud(*scene);
  Entity* cam = scene->create("camera");
  auto* camera = cam->add<Camera>();
  camera->fov = 55.f;
  glm::vec3 eye = city > 0 ? glm::vec3(-4.f, 7.f, 40.f) : glm::vec3(-1.8f, 3.4f, 13.5f);
  glm::vec3 target = city > 0 ? glm::vec3(0.f, 2.f, 0.f) : glm::vec3(3.2f, 1.5f, -3.f);
  // Takes three numbers or nothing. sscanf stores what it reads as it goes, so "1,2" has already
  // overwritten x and y by the time the count comes up short; the reset puts the whole default
  // back.
  auto vec = [](const std::string& v, glm::vec3 def) {
    glm::vec3 r = def;
    if (!v.empty() && std::sscanf(v.c_str(), "%f,%f,%f", &r.x, &r.y, &r.z) != 3) r = def;
    return r;
  };
  eye = vec(eyeArg, eye);
  target = vec(lookArg, target);
  cam->setLocalPosition(eye);
  cam->lookAt(target);
  // The engine owns the scene from here on and `scene` is empty; `cam` is still used in the frame
  // loop, through the pointer taken earlier.
  engine.setScene(std::move(scene));

  // figures: a pair at the stop in the street scene, a crowd on the pavements of the city
  auto& figs = window->renderer().extraFigures;
  // Rebuilds the whole list for scene time `t`, so a figure's place and pose follow from its index
  // and the time alone, with nothing carried over between frames.
  auto placeFigures = [&](double t) {
    figs.clear();
    for (int i = 0; i < figures; ++i) {
      render::FigureInstance f;
      glm::vec3 p;
      float yaw;
      PoseKind kind;
      if (city == 0) {
        // Figure 0 stands apart and waves; the others line up from z = 1.2 at steps of 1.3, so
        // figure 2 is at -0.1.
        p = i == 0 ? glm::vec3(5.4f, 0.18f, 3.5f) : glm::vec3(6.2f, 0.18f, 1.2f - float(i - 1) * 1.3f);
        yaw = i == 0 ? 35.f : 200.f;
        kind = i == 0 ? PoseKind::Wave : PoseKind::Walk;
      } else {
        // on both pavements of the avenue the camera drives down
        float lane = -4.5f + (i % 2 ? 6.2f : -6.2f);
        // With 6 blocks a street is centred at -147 + 3 * 49 - 4.5 = -4.5; the lanes lie 6.2
        // either side, 1.7 in from the kerb. Figures advance 1.2 units a second and drop back
        // after 2.1, every 1.75 s, so the crowd stays in the same stretch.
        p = glm::vec3(lane, 0.18f, 30.f - float(i) * 2.1f + float(std::fmod(t * 1.2, 2.1)));
        // Odd and even indices choose the pavement, so turning in pairs gives each pavement
        // figures facing both ways.
        yaw = i % 4 < 2 ? 0.f : 180.f;
        kind = i % 5 == 0 ? PoseKind::Idle : PoseKind::Walk;
      }
      // The rotation applies first, then the move; the other order would swing the figure round
      // the world's origin.
      f.root = glm::translate(glm::mat4(1.f), p) * glm::mat4_cast(eulerToQuat({0, yaw, 0}));
      // The cycle lasts one second, and 0.37 per index puts neighbours out of step: at t = 0,
      // figure 1 starts at 0.37 and figure 3 at 0.11.
      f.pose = poseFor(kind, std::fmod(t + i * 0.37, 1.0), t);
      static const glm::vec4 shirts[] = {{0.85f, 0.25f, 0.22f, 1},
                                         {0.2f, 0.5f, 0.3f, 1},
                                         {0.95f, 0.75f, 0.2f, 1},
                                         {0.25f, 0.45f, 0.8f, 1},
                                         {0.92f, 0.92f, 0.9f, 1}};
      f.look.shirt = shirts[i % 5];
      f.look.longHair = f.look.skirt = (i % 2 == 1);
      figs.push_back(f);
    }
  };

  // --bench can only raise the frame count: 300 gives 300 frames, while 2 still gives the default
  // 3.
  int total = bench > 0 ? std::max(frames, int(bench)) : frames;
  double start = 0, cpuMain = 0, cpuAll = 0;
  // Up to five opening frames stay out of the timing, since shader programs are built when first
  // drawn. At least one frame is left to measure: 300 frames give 295 timed ones, and 3 frames
  // give a warm-up of 2.
  int warm = std::min(5, total - 1);
  for (int i = 0; i < total && !engine.quitRequested(); ++i) {
    if (i == warm) {
      start = nowSeconds();
      cpuMain = threadCpuSeconds();
      cpuAll = processCpuSeconds();
    }
    // Scene time comes from the frame number, not the clock, so frame i shows the same picture
    // however fast the machine is. The figures must be in place before engine.frame.
    placeFigures(double(i) / 60.0);
    if (city > 0) {  // drive the camera down the avenue
      // Measured from the starting point each time, so no rounding error builds up; 0.12 a frame
      // is 7.2 units a second of scene time. The view direction is set here too, so in the city
      // --eye moves the start of the drive but --look has no effect.
      glm::vec3 e = eye + glm::vec3(0, 0, -0.12f * float(i));
      cam->setLocalPosition(e);
      cam->lookAt(e + glm::vec3(3.f, -4.f, -36.f));
    }
    engine.frame(1.0 / 60.0);
  }
  // The clocks are read before the reports and the screenshot, so neither counts towards the frame
  // cost.
  double elapsed = nowSeconds() - start;
  cpuMain = threadCpuSeconds() - cpuMain;
  cpuAll = processCpuSeconds() - cpuAll;
  // These numbers describe the last frame alone, whereas the mesh count printed with them covers
  // the whole scene.
  const RenderStats& st = window->lastFrameStats();
  std::printf("renderer: %s, 3D view at %.0f%% of %dx%d\n", window->glRenderer().c_str(),
              window->renderScale() * 100.0, window->size().x, window->size().y);
  std::printf(
      "meshes: %d  figures: %d  draw calls: %d (3D %d, shadow %d, interface %d)  instances: %d (shadow %d)\n",
      world.meshes, st.figures, st.drawCalls, st.sceneDrawCalls, st.shadowDrawCalls, st.uiDrawCalls,
      st.instances, st.shadowInstances);
  if (bench > 0 && total - warm > 0) {
    int n = total - warm;
    std::printf("fps: %.1f  (%d frames at %dx%d in %.2f s)\n", double(n) / elapsed, n, window->size().x,
                window->size().y, elapsed);
    std::printf("cpu per frame: %.1f ms on the main thread, %.1f ms in all threads\n", 1000.0 * cpuMain / n,
                1000.0 * cpuAll / n);
  }
  if (!cacheDir.empty()) {  // after the frames: a pattern's program is built when first drawn
    const auto& cs = gl::programCacheStats();
    std::printf("program cache: %d loaded, %d stored, %d rejected\n", cs.loaded, cs.stored, cs.rejected);
  }
  // An empty output name skips the picture and counts as success.
  bool ok = out.empty() || window->saveScreenshot(out);
  // the engine outlives the systems declared after it
  engine.removeSystem(&ui);
  engine.removeSystem(&input);
  return ok ? 0 : 1;
}
