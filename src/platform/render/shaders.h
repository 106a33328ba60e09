/*
 * Holds the GLSL of the world, sun shadow, flattened shadow and sky passes as string pieces that
 * have to be joined before they compile. kNoise comes first, then kCommon where a fragment stage
 * needs skyColor, toneMap or the sky uniforms, then the stage itself. The world's vertex stage in
 * its LOW form declares those uniforms itself, so it takes kNoise without kCommon. LOW and PATTERN
 * are preprocessor switches that both world stages must be built with alike, because they decide
 * which varyings exist. Colours are worked out in linear light and pass through toneMap at the end
 * of the world and sky stages.
 */
#pragma once
// GLSL shared by "330 core" and "300 es": explicit float literals, no implicit conversions,
// derivatives and integer ops only as ES 3.0 has them. gl_util.cpp adds the version line.

namespace cb::render::shaders {

// Hashes, value noise, the sun's highlight and the sky as Low's reflections see it: no uniforms,
// so that the world's vertex stage (Low) shares them with the fragment stages of the world and the sky.
inline const char* kNoise = R"GLSL(
// The sun's highlight on a surface of gloss `gloss`, from N.H: x^n as exp(n (x - 1)), the same
// highlight where it shows (x near 1) for one exp instead of pow.
float highlight(float nDotH, float gloss) {
  return exp2((12.0 + 80.0 * gloss) * 1.442695 * (max(nDotH, 0.0) - 1.0)) * gloss;
}
// Low: the sky as a reflection sees it, without the sun's glow (the highlight stands for it)
vec3 skyReflected(vec3 d, vec3 horizon, vec3 zenith, vec3 ground) {
  vec3 sky = mix(horizon, zenith, clamp(d.y * 1.5, 0.0, 1.0));
  vec3 below = mix(horizon, ground * 1.4, clamp(-d.y * 4.0, 0.0, 1.0));
  return d.y < 0.0 ? below : sky;
}
float hash12(vec2 p) {
  vec3 p3 = fract(vec3(p.xyx) * 0.1031);
  p3 += dot(p3, p3.yzx + 33.33);
  return fract((p3.x + p3.y) * p3.z);
}
float hash13(vec3 p3) {
  p3 = fract(p3 * 0.1031);
  p3 += dot(p3, p3.zyx + 31.32);
  return fract((p3.x + p3.y) * p3.z);
}
float noise2(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash12(i), hash12(i + vec2(1.0, 0.0)), u.x),
             mix(hash12(i + vec2(0.0, 1.0)), hash12(i + vec2(1.0, 1.0)), u.x), u.y);
}
float noise3(vec3 p) {
  vec3 i = floor(p);
  vec3 f = fract(p);
  vec3 u = f * f * (3.0 - 2.0 * f);
  float a = mix(hash13(i), hash13(i + vec3(1.0, 0.0, 0.0)), u.x);
  float b = mix(hash13(i + vec3(0.0, 1.0, 0.0)), hash13(i + vec3(1.0, 1.0, 0.0)), u.x);
  float c = mix(hash13(i + vec3(0.0, 0.0, 1.0)), hash13(i + vec3(1.0, 0.0, 1.0)), u.x);
  float d = mix(hash13(i + vec3(0.0, 1.0, 1.0)), hash13(i + vec3(1.0, 1.0, 1.0)), u.x);
  return mix(mix(a, b, u.y), mix(c, d, u.y), u.z);
}
)GLSL";

// Sky colour and tone mapping, used by the world and the sky (after kNoise).
inline const char* kCommon = R"GLSL(
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyZen;
uniform vec3 uSkyHor;
uniform vec3 uAmbGround;

vec3 skyColor(vec3 d) {
  float h = d.y;
  vec3 sky = mix(uSkyHor, uSkyZen, sqrt(clamp(h, 0.0, 1.0)));
  vec3 below = mix(uSkyHor, uAmbGround * 1.4, clamp(-h * 4.0, 0.0, 1.0));
  sky = h < 0.0 ? below : sky;
  // the sun's glow: sd^6 and sd^48 by squaring (pow costs a log and an exp per pixel in software)
  float sd = max(dot(d, uSunDir), 0.0);
  float s2 = sd * sd;
  float s6 = s2 * s2 * s2;
  float s12 = s6 * s6;
  float s24 = s12 * s12;
  sky += uSunColor * (s6 * 0.10 + s24 * s24 * 0.25);
  return sky;
}

vec3 toneMap(vec3 x) {
  x *= 0.9;
  vec3 c = clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
  return sqrt(c);  // display gamma 2
}
)GLSL";

inline const char* kSceneVertex = R"GLSL(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iDims;
layout(location = 9) in vec4 iNorm;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vObj;
out vec3 vObjN;
flat out vec4 vColor;
flat out vec4 vDims;
#ifdef LOW
// Low: the light of a face worked out at its corners (flat faces: the same at every pixel)
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbSky;
uniform vec3 uAmbGround;
uniform vec3 uSkyHor;
uniform vec3 uCamPos;
flat out float vSunShare;
out vec3 vAmbient;   // sky and ground light
out vec3 vSunLight;  // the sun's, where it reaches
out vec3 vFogColor;  // what distance fades into, with the sun's glow
#if PATTERN == 5
// Low's facades: their highlights and sky reflections worked out at the corners too (walls are
// flat and the sky smooth, so a reflection changes slowly across a wall)
uniform vec3 uSkyZen;
out vec2 vSpec;      // the sun's highlight on the wall (x) and on glass (y)
out vec3 vSkyR;      // the sky the glass reflects, as lit
out float vFresnel;
#endif
#endif
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  vWorld = w.xyz;
  mat3 m3 = mat3(m);
  vec3 s2 = vec3(dot(m3[0], m3[0]), dot(m3[1], m3[1]), dot(m3[2], m3[2]));
  vNormal = m3 * (aNormal / max(s2, vec3(1e-8)));
#ifdef LOW
  vNormal = normalize(vNormal);  // flat faces: the same normal at every pixel, worked out here
#endif
  vObj = aPos * iNorm.xyz;
  vObjN = aNormal;
  vColor = iColor;
  vDims = iDims;
#ifdef LOW
  vSunShare = iNorm.w;  // a moving thing in a still part's shadow: 0
  vec3 N = vNormal;
  float ndl = dot(N, uSunDir);
#if PATTERN == 7
  const float wrap = 0.35;  // leaves let light through
#else
  const float wrap = 0.0;
#endif
  float lit = ndl > 0.0 ? iNorm.w : 0.0;
  vSunLight = uSunColor * (max(ndl * (1.0 - wrap) + wrap, 0.0) * mix(1.0, lit, 1.0 - wrap * 0.5));
  vAmbient = mix(uAmbGround, uAmbSky, N.y * 0.5 + 0.5);
  vec3 V = normalize(uCamPos - w.xyz);
  float g1 = max(dot(-V, uSunDir), 0.0);
  float g2 = g1 * g1;
  vFogColor = uSkyHor + uSunColor * (g2 * g2 * g2 * 0.1);
#if PATTERN == 5
  vec3 H = normalize(uSunDir + V);
  float nh = dot(N, H);
  // the wall's gloss 0.1 and the glass's 0.6, as the fragment shader's facade has them
  vSpec = vec2(highlight(nh, 0.1), highlight(nh, 0.6)) * (lit * step(0.0, ndl));
  vSkyR = skyReflected(reflect(-V, N), uSkyHor, uSkyZen, uAmbGround) * mix(0.6, 1.0, lit);
  float f1 = 1.0 - max(dot(N, V), 0.0);
  float f2 = f1 * f1;
  vFresnel = 0.25 + 0.75 * f2 * f2;
#endif
#endif
  gl_Position = uViewProj * w;
}
)GLSL";

// main first turns the object position into face coordinates: face 0 is top or bottom, 1 the X
// sides, 2 the Z sides, with ties going to the lower number. fuv runs 0..1 over the face, fm is
// the same point in metres and fsize the face's size in metres. The one pattern compiled in fills
// a Surface, which is then lit, given its emission, fogged and tone mapped. A second colour whose
// channels sum to 0.003 or less counts as unset and gets the pattern's default; patterns 11 and 12
// use it as given, so black stays black there.
inline const char* kSceneFragment = R"GLSL(
in vec3 vWorld;
in vec3 vNormal;
in vec3 vObj;
in vec3 vObjN;
flat in vec4 vColor;
flat in vec4 vDims;
uniform mat4 uLightViewProj;
uniform sampler2DShadow uShadowMap;
uniform vec3 uShadowTexel;  // x: 1/size, y: metres per texel, z: shadows on
uniform vec3 uCamPos;
uniform vec3 uAmbSky;
uniform float uFog;
uniform vec4 uColor;   // linear
uniform vec4 uColor2;
uniform float uTiling;
uniform float uEmissive;
#ifdef LOW
flat in float vSunShare;
in vec3 vAmbient;
in vec3 vSunLight;
in vec3 vFogColor;
#if PATTERN == 5
in vec2 vSpec;
in vec3 vSkyR;
in float vFresnel;
#endif
#endif
layout(location = 0) out vec4 fragColor;

// metres covered by one pixel here: patterns finer than that fade to their average colour
float gPx = 0.01;
float fadeBelow(float feature) { return smoothstep(0.5, 1.5, gPx / feature); }

struct Surface {
  vec3 albedo;
  vec3 emit;
  float gloss;    // specular strength
  float reflect;  // sky reflection (glass)
};

#ifdef LOW
// Low: an edge's pixel or two of filtering as a straight ramp (the S-curve's extra work cannot
// be seen at that width)
float edgeRamp(float a, float w, float x) { return clamp((x - a) / (2.0 * w) + 0.5, 0.0, 1.0); }
#else
float edgeRamp(float a, float w, float x) { return smoothstep(a - w, a + w, x); }
#endif
float aastep(float edge, float x) {
  float w = fwidth(x) * 0.7 + 1e-5;
  return edgeRamp(edge, w, x);
}
float band(float x, float a, float b) { return aastep(a, x) * (1.0 - aastep(b, x)); }
float rect(vec2 p, vec2 lo, vec2 hi) { return band(p.x, lo.x, hi.x) * band(p.y, lo.y, hi.y); }
// The same on repeating (fract) coordinates: the filter width comes from the continuous
// coordinate, as the fract jump at each cell edge would otherwise smear a line along it.
float bandW(float x, float a, float b, float w) {
  return edgeRamp(a, w, x) * (1.0 - edgeRamp(b, w, x));
}
float rectW(vec2 p, vec2 lo, vec2 hi, vec2 w) { return bandW(p.x, lo.x, hi.x, w.x) * bandW(p.y, lo.y, hi.y, w.y); }
vec2 filterW(vec2 continuous) { return fwidth(continuous) * 0.7 + 1e-5; }
float filterW(float continuous) { return fwidth(continuous) * 0.7 + 1e-5; }

Surface plain(vec3 c) { return Surface(c, vec3(0.0), 0.15, 0.0); }

vec3 glassTint(vec3 tint, float v) {
  // reflections of a bright sky at the top of a pane, darker below
  return mix(tint * 0.6, tint * 1.5 + vec3(0.05, 0.07, 0.09), smoothstep(0.0, 1.0, v));
}

// Building walls with a grid of windows: bays of 3 m, floors of 3.2 m (scaled by tiling).
Surface facade(int face, vec2 fm, vec2 fsize, vec3 wall, vec3 glass, float seed) {
  if (face == 0) {
#ifdef LOW
    float g = 0.925;  // the roofs' mottling, seldom seen from the street, at its average
#else
    float g = 0.85 + 0.15 * noise2(fm * 3.0);
#endif
    return Surface(wall * 0.55 * g, vec3(0.0), 0.05, 0.0);
  }
  float bayW = 3.0 / uTiling;
  float floorH = 3.2 / uTiling;
  float bays = max(1.0, floor(fsize.x / bayW + 0.5));
  float bw = fsize.x / bays;
  float usable = max(fsize.y - 0.4, floorH);
  float floors = max(1.0, floor(usable / floorH));
  float fh = usable / floors;
  vec2 cell = vec2(fm.x / bw, fm.y / fh);
  vec2 id = floor(cell);
  vec2 f = fract(cell);
  vec2 fw = filterW(cell);
#ifdef LOW
  gPx = max(fw.x * bw, fw.y * fh) * 1.43;  // metres a pixel, from the cells' own filter widths
  vec3 base = wall * 0.95;  // the grime at its average
#else
  float grime = 0.9 + 0.1 * noise2(fm * vec2(1.5, 0.6));
  vec3 base = wall * grime * (0.96 + 0.04 * noise2(fm * 9.0));
#endif
  // floor bands and a cornice at the top
  base *= 1.0 - 0.12 * bandW(f.y, -0.01, 0.05 / fh * 2.0, fw.y);
  if (id.y >= floors) {
#ifdef LOW
    // (the filter width from the cells': fm.y is cell.y floors high)
    base = mix(wall * 1.1, base, bandW(fm.y, fsize.y - 0.4, fsize.y - 0.12, fw.y * fh));
#else
    base = mix(wall * 1.1, base, band(fm.y, fsize.y - 0.4, fsize.y - 0.12));
#endif
    return Surface(base, vec3(0.0), 0.08, 0.0);
  }
  bool shop = id.y < 0.5 && floors >= 3.0;
  vec2 lo = shop ? vec2(0.07, 0.06) : vec2(0.22, 0.3);
  vec2 hi = shop ? vec2(0.93, 0.78) : vec2(0.78, 0.84);
  vec2 fr = vec2(0.07 / bw, 0.07 / fh) * 2.0;
  float win = rectW(f, lo, hi, fw);
  float frame = rectW(f, lo - fr, hi + fr, fw) - win;
  float sill = rectW(f, vec2(lo.x - fr.x * 1.5, lo.y - fr.y * 2.5), vec2(hi.x + fr.x * 1.5, lo.y - fr.y), fw);
  // mullion in the middle of each window
  float mull = bandW(f.x, 0.5 - fr.x * 0.4, 0.5 + fr.x * 0.4, fw.x) * (shop ? 0.0 : 1.0);
  float r = hash12(id + vec2(seed * 97.0, seed * 13.0));
  float v = (f.y - lo.y) / (hi.y - lo.y);
  vec3 g = glassTint(glass, v);
  vec3 emit = vec3(0.0);
  float refl = 0.55;
  if (r < 0.14) {
    // a lit room: warm light, brightest under the ceiling
    vec3 warm = vec3(1.0, 0.74, 0.42);
    float k = 0.5 + 0.5 * smoothstep(0.0, 1.0, v);
#ifdef LOW
    emit = warm * (0.12 + 0.16 * fract(r * 37.0)) * k * win;  // (the room's own hash, stretched)
#else
    emit = warm * (0.12 + 0.16 * hash12(id + 7.0)) * k * win;
#endif
    g = mix(g, warm * 0.28 * k, 0.7);
    refl = 0.3;
  } else if (r < 0.42) {
    // drawn curtains
#ifdef LOW
    g = mix(g, vec3(0.75, 0.68, 0.55) * 0.7, bandW(v, 0.35, 1.2, fw.y / (hi.y - lo.y)) * 0.85);
#else
    g = mix(g, vec3(0.75, 0.68, 0.55) * 0.7, band(v, 0.35, 1.2) * 0.85);
#endif
  }
  vec3 frameC = mix(wall, vec3(0.95), 0.55);
  float fine = fadeBelow(0.07);
  sill *= 1.0 - fine;
  frame *= 1.0 - fine;
  mull *= 1.0 - fine;
  vec3 c = base;
  c = mix(c, wall * 0.7, sill);
  c = mix(c, frameC, clamp(frame + mull * win, 0.0, 1.0));
  c = mix(c, g, win * (1.0 - mull));
  // far away a wall of windows reads as its average
  float far = fadeBelow(min(bw, fh) * 0.12);
  c = mix(c, mix(base, glass * 1.1, 0.3), far);
  emit *= 1.0 - far;
  win *= 1.0 - far;
  return Surface(c, emit * (1.0 - mull), 0.1 + 0.5 * win, refl * win * (1.0 - mull));
}

// A bus body facing -Z: windows, doors, a stripe, lights.
Surface livery(int face, vec3 on, vec2 fuv, vec2 fm, vec2 fsize, vec3 body, vec3 stripe) {
  vec3 glass = vec3(0.07, 0.1, 0.13);
  vec3 dark = vec3(0.06);
  if (face == 0) {
    if (on.y < 0.0) return plain(dark);
    vec3 roof = mix(body, vec3(1.0), 0.25);
    float vent = rect(fuv, vec2(0.3, 0.3), vec2(0.7, 0.45));
    return Surface(mix(roof, vec3(0.55), vent * 0.6), vec3(0.0), 0.35, 0.0);
  }
  float h = fuv.y;
  if (face == 1) {
    float L = fsize.x;
    float along = fm.x;  // metres from the front
    vec3 c = body;
    c = mix(c, stripe, band(h, 0.26, 0.35));
    c = mix(c, stripe, band(h, 0.38, 0.405));
    c = mix(c, body * 0.45, band(h, -0.1, 0.1));
    float pane = 1.55;
    float start = 1.0, end = L - 0.6;
    float k = (along - start) / pane;
    float pf = fract(k);
    float kw = filterW(k);
    float inBand = band(h, 0.5, 0.9) * band(along, start, end);
    float pillar = bandW(pf, -0.01, 0.1 / pane, kw) + bandW(pf, 1.0 - 0.1 / pane, 1.01, kw);
    float win = inBand * (1.0 - pillar);
    vec3 g = glassTint(glass, (h - 0.5) / 0.4);
    float refl = 0.6 * win;
    float blackBand = inBand * pillar;
    c = mix(c, dark * 1.5, blackBand);
    c = mix(c, g, win);
    if (on.x > 0.0) {
      // doors on the kerb side: front and middle
      for (int i = 0; i < 2; ++i) {
        float d0 = i == 0 ? 0.25 : L * 0.52;
        if (i == 1 && L < 7.0) break;
        float door = band(along, d0, d0 + 1.2) * band(h, 0.05, 0.9);
        float doorGlass = band(along, d0 + 0.08, d0 + 1.12) * band(h, 0.12, 0.86) *
                          (1.0 - band(along, d0 + 0.57, d0 + 0.63));
        c = mix(c, dark * 2.0, door);
        c = mix(c, glassTint(glass, (h - 0.12) / 0.74), doorGlass);
        refl = max(refl, 0.6 * doorGlass);
      }
    }
    return Surface(c, vec3(0.0), 0.55, refl);
  }
  // front (-Z) and back (+Z)
  float u = fuv.x;
  vec3 c = body;
  c = mix(c, stripe, band(h, 0.26, 0.35));
  c = mix(c, vec3(0.12), band(h, -0.1, 0.1));
  vec3 emit = vec3(0.0);
  float refl = 0.0;
  if (on.z < 0.0) {
    float ws = rect(vec2(u, h), vec2(0.05, 0.42), vec2(0.95, 0.86));
    float sign = rect(vec2(u, h), vec2(0.12, 0.88), vec2(0.88, 0.965));
    c = mix(c, glassTint(glass, (h - 0.42) / 0.44), ws);
    refl = 0.6 * ws;
    float dots = step(0.45, hash12(floor(vec2(u * 60.0, h * 90.0))));
    float text = rect(vec2(u, h), vec2(0.2, 0.9), vec2(0.8, 0.945)) * dots;
    c = mix(c, vec3(0.03), sign);
    emit += vec3(1.0, 0.62, 0.1) * text * 1.2;
    float lamp = rect(vec2(u, h), vec2(0.05, 0.13), vec2(0.2, 0.22)) + rect(vec2(u, h), vec2(0.8, 0.13), vec2(0.95, 0.22));
    c = mix(c, vec3(0.9), lamp);
    emit += vec3(1.0, 0.95, 0.8) * lamp * 0.9;
    float grille = rect(vec2(u, h), vec2(0.32, 0.13), vec2(0.68, 0.22)) * step(0.5, fract(h * 70.0));
    c = mix(c, vec3(0.08), grille);
  } else {
    float rw = rect(vec2(u, h), vec2(0.12, 0.6), vec2(0.88, 0.88));
    c = mix(c, glassTint(glass, (h - 0.6) / 0.28), rw);
    refl = 0.5 * rw;
    float tail = rect(vec2(u, h), vec2(0.04, 0.14), vec2(0.13, 0.32)) + rect(vec2(u, h), vec2(0.87, 0.14), vec2(0.96, 0.32));
    c = mix(c, vec3(0.7, 0.05, 0.04), tail);
    emit += vec3(1.0, 0.1, 0.05) * tail * 0.6;
  }
  return Surface(c, emit, 0.55, refl);
}

// Cabin glass in panes (cars, kiosks): frame colour and glass tint.
Surface windows(int face, vec2 fuv, vec2 fm, vec2 fsize, vec3 frame, vec3 glass) {
  if (face == 0) return Surface(frame, vec3(0.0), 0.4, 0.0);
  float panes = max(1.0, floor(fsize.x * uTiling / 1.2 + 0.5));
  float k = fract(fuv.x * panes);
  float m = 0.05 / max(fsize.x / panes, 0.1);
  float win = bandW(k, m, 1.0 - m, filterW(fuv.x * panes)) * band(fuv.y, 0.1, 0.9);
  vec3 c = mix(frame, glassTint(glass, (fuv.y - 0.1) / 0.8), win);
  return Surface(c, vec3(0.0), 0.5, 0.6 * win);
}

Surface road(int face, vec2 fm, vec2 fsize, vec3 asphalt, vec3 paint, bool markings) {
  if (face != 0) return plain(asphalt * 0.8);
  bool alongY = fsize.y >= fsize.x;
  float across = alongY ? fm.x : fm.y;
  float along = alongY ? fm.y : fm.x;
  float w = alongY ? fsize.x : fsize.y;
  float n = 0.82 + 0.18 * noise2(fm * 0.25) ;
#ifdef LOW
  n *= 0.95;  // (the 16 cm grain at its average: the 2.5 cm one stays)
#else
  n *= 0.9 + 0.1 * noise2(fm * 6.0);
#endif
  n *= mix(0.96 + 0.08 * hash12(floor(fm * 40.0)), 1.0, fadeBelow(0.025));
  vec3 c = asphalt * n;
  // darker wheel tracks in each lane
  float lane = w > 4.5 ? w * 0.5 : w;
  float lp = fract(across / lane);
  float lw = filterW(across / lane);
  c *= 1.0 - 0.07 * (bandW(lp, 0.18, 0.34, lw) + bandW(lp, 0.66, 0.82, lw));
  if (!markings) return Surface(c, vec3(0.0), 0.1, 0.0);
#ifdef LOW
  float wear = 0.875;  // the paint's wear at its average
#else
  float wear = 0.75 + 0.25 * noise2(fm * 3.0);
#endif
  float m = 0.0;
  m += band(across, 0.3, 0.45) + band(across, w - 0.45, w - 0.3);
  float dash = 7.5 / uTiling;
  float dashed = bandW(fract(along / dash), 0.0, 0.4, filterW(along / dash)) + bandW(fract(along / dash), 1.0, 1.4, filterW(along / dash));
  if (w > 4.5) m += band(across, w * 0.5 - 0.075, w * 0.5 + 0.075) * dashed;
  if (w > 11.0) {
    m += band(across, w * 0.25 - 0.075, w * 0.25 + 0.075) * dashed;
    m += band(across, w * 0.75 - 0.075, w * 0.75 + 0.075) * dashed;
  }
  c = mix(c, paint, clamp(m, 0.0, 1.0) * wear);
  return Surface(c, vec3(0.0), 0.1 + 0.2 * m, 0.0);
}

Surface crossing(int face, vec2 fm, vec2 fsize, vec3 asphalt, vec3 paint) {
  Surface s = road(face, fm, fsize, asphalt, paint, false);
  if (face != 0) return s;
  float t = fsize.x >= fsize.y ? fm.x : fm.y;
  float w = fsize.x >= fsize.y ? fsize.y : fsize.x;
  float across = fsize.x >= fsize.y ? fm.y : fm.x;
  float sw = filterW(t * uTiling);
  float sp = fract(t * uTiling);
  float stripe = (bandW(sp, 0.0, 0.5, sw) + bandW(sp, 1.0, 1.5, sw)) * band(across, 0.15, w - 0.15);
  s.albedo = mix(s.albedo, paint, stripe * (0.8 + 0.2 * noise2(fm * 4.0)));
  return s;
}

Surface sidewalk(int face, vec2 fm, vec3 tile, vec3 grout) {
  if (face != 0) return plain(tile * 0.85 * (0.95 + 0.05 * noise2(fm * 8.0)));
  vec2 t = fm * uTiling;
  vec2 id = floor(t);
  vec2 f = fract(t);
  float g = 0.03 * uTiling;
  float line = 1.0 - rectW(f, vec2(g), vec2(1.0 - g), filterW(t));
  line = mix(line, 0.08, fadeBelow(0.03));
  float v = mix(0.93 + 0.12 * hash12(id), 0.99, fadeBelow(0.25));
#ifdef LOW
  vec3 c = tile * v * 0.97;  // (the tiles' own tone varies; the grain across them at its average)
#else
  vec3 c = tile * v * (0.94 + 0.06 * noise2(fm * 5.0));
#endif
  c = mix(c, grout, line);
  return Surface(c, vec3(0.0), 0.08, 0.0);
}

Surface grass(int face, vec2 fm, vec3 metric, vec3 c1, vec3 c2) {
  if (face != 0) return plain(vec3(0.33, 0.25, 0.17));
#ifdef LOW
  float n = noise2(fm * 0.35) * 0.55 + noise2(fm * 1.7) * 0.3 + 0.075;  // (the finest octave at its average)
#else
  float n = noise2(fm * 0.35) * 0.55 + noise2(fm * 1.7) * 0.3 + noise2(fm * 7.0) * 0.15;
#endif
  vec3 c = mix(c2, c1, smoothstep(0.25, 0.75, n));
  c *= mix(0.88 + 0.2 * hash12(floor(fm * 28.0)), 0.98, fadeBelow(0.035));
  return Surface(c, vec3(0.0), 0.04, 0.0);
}

Surface foliage(vec3 wp, vec3 c1, vec3 c2, float seed) {
#ifdef LOW
  // one octave: the finer leaves at their average (at a crown's vertices it would do for trees,
  // not for hedges, which are boxes)
  float n = noise3(wp * 1.6 + seed * 17.0) * 0.65 + 0.175;
#else
  float n = noise3(wp * 1.6 + seed * 17.0) * 0.65 + noise3(wp * 4.3) * 0.35;
#endif
  vec3 c = mix(c2, c1, smoothstep(0.3, 0.7, n));
  c *= 0.85 + 0.3 * seed;
  return Surface(c, vec3(0.0), 0.05, 0.0);
}

Surface brick(int face, vec2 fm, vec3 b, vec3 mortar) {
  if (face == 0) return plain(b * 0.7);
  vec2 t = fm * uTiling / vec2(0.25, 0.085);
  float row = floor(t.y);
  t.x += mod(row, 2.0) * 0.5;
  vec2 f = fract(t);
  float m = 1.0 - rectW(f, vec2(0.04, 0.1), vec2(0.96, 0.9), filterW(t));
  vec3 c = b * (0.85 + 0.3 * hash12(floor(t)));
  c = mix(c, mortar, m);
  c = mix(c, mix(b, mortar, 0.18), fadeBelow(0.03 / uTiling));
  return Surface(c, vec3(0.0), 0.05, 0.0);
}

void main() {
#if !(defined(LOW) && PATTERN == 5)  // (Low's facades have it from their cells)
  vec3 dw = fwidth(vWorld);
  gPx = max(max(dw.x, dw.y), dw.z);
#endif
  vec3 on = vObjN;
  vec3 an = abs(on);
  vec3 p01 = vObj + 0.5;
  vec3 dims = vDims.xyz;
  vec3 met = p01 * dims;
  int face;
  vec2 fuv, fm, fsize;
  if (an.y >= max(an.x, an.z)) {
    face = 0; fuv = p01.xz; fm = met.xz; fsize = dims.xz;
  } else if (an.x >= an.z) {
    face = 1; fuv = p01.zy; fm = met.zy; fsize = dims.zy;
  } else {
    face = 2; fuv = p01.xy; fm = met.xy; fsize = dims.xy;
  }
  vec3 c1 = uColor.rgb * vColor.rgb;  // both linear already
  bool has2 = dot(uColor2.rgb, vec3(1.0)) > 0.003;
  vec3 c2 = uColor2.rgb;
  float seed = vDims.w;
  Surface s;
#if PATTERN == 1
  s = livery(face, on, fuv, fm, fsize, c1, has2 ? c2 : vec3(0.9));
#elif PATTERN == 2
  s = windows(face, fuv, fm, fsize, c1, has2 ? c2 : vec3(0.08, 0.11, 0.14));
#elif PATTERN == 3
  s = road(face, fm, fsize, c1, has2 ? c2 : vec3(0.9, 0.9, 0.85), true);
#elif PATTERN == 4
  s = sidewalk(face, fm, c1, has2 ? c2 : c1 * 0.6);
#elif PATTERN == 5
  s = facade(face, fm, fsize, c1, has2 ? c2 : vec3(0.16, 0.24, 0.32), seed);
#elif PATTERN == 6
  s = grass(face, fm, met, c1, has2 ? c2 : c1 * vec3(0.75, 0.9, 0.6));
#elif PATTERN == 7
  s = foliage(vWorld, c1, has2 ? c2 : c1 * 0.45, seed);
#elif PATTERN == 8
  s = road(face, fm, fsize, c1, c2, false);
#elif PATTERN == 9
  s = crossing(face, fm, fsize, c1, has2 ? c2 : vec3(0.92));
#elif PATTERN == 10
  s = brick(face, fm, c1, has2 ? c2 : vec3(0.7, 0.68, 0.64));
#elif PATTERN == 11
  // stripes along the longest side
  float t = dims.x >= max(dims.y, dims.z) ? met.x : (dims.y >= dims.z ? met.y : met.z);
  s = plain(mix(c1, c2, bandW(fract(t * uTiling), 0.5, 1.0, filterW(t * uTiling))));
#elif PATTERN == 12
  // checker
  vec3 q = floor(met * uTiling + 1e-3);
  s = plain(mix(c1, c2, mod(q.x + q.y + q.z, 2.0)));
#elif PATTERN == 13
  // glass
  s = Surface(glassTint(c1, fuv.y), vec3(0.0), 0.8, 0.7);
#elif PATTERN == 14
  // metal
  s = Surface(c1 * (0.9 + 0.1 * noise2(fm * vec2(40.0, 1.0))), vec3(0.0), 0.9, 0.25);
#elif PATTERN == 15
  // wood or bark: streaks along the height
  float n = noise2(vec2(fm.x * 14.0, fm.y * 1.5)) * 0.6 + noise2(fm * 40.0) * 0.4;
  s = plain(mix(c1 * 0.7, has2 ? c2 : c1 * 1.15, n));
#elif PATTERN == 16
  // roof tiles
  vec2 t = fm * uTiling / vec2(0.3, 0.22);
  float row = fract(t.y);
  s = plain(mix(c1, has2 ? c2 : c1 * 0.6, smoothstep(0.7, 1.0, row)) * (0.9 + 0.2 * hash12(floor(t))));
#elif PATTERN == 17
  // dirt and gravel
#ifdef LOW
  float n = noise2(fm * 1.3) * 0.5 + 0.25;  // (the gravel's grain: the hash below stays)
#else
  float n = noise2(fm * 1.3) * 0.5 + noise2(fm * 9.0) * 0.5;
#endif
  s = plain(mix(c1, has2 ? c2 : c1 * 0.7, n) * (0.9 + 0.2 * hash12(floor(fm * 30.0))));
#else
  s = Surface(c1, vec3(0.0), 0.2, 0.0);
#endif

#ifdef LOW
  vec3 N = vNormal;
  float ao = 1.0 - (1.0 - smoothstep(0.0, 0.9, vWorld.y)) * 0.35 * (1.0 - abs(N.y));
  vec3 col = s.albedo * (vAmbient * ao + vSunLight);
#if PATTERN == 5
  // facades: the highlight and the reflection as worked out at the corners; the window's share
  // of the gloss (0.1 on the wall, 0.6 on glass) chooses between them
  float winShare = clamp((s.gloss - 0.1) * 2.0, 0.0, 1.0);
  col += uSunColor * mix(vSpec.x, vSpec.y, winShare) * 0.5;
  col = mix(col, vSkyR, s.reflect * vFresnel);
  vec3 toCam = uCamPos - vWorld;
#elif PATTERN == 1 || PATTERN == 2 || PATTERN == 13 || PATTERN == 14
  // the other glossy patterns keep their highlights and reflections, worked out here
  vec3 toCam = uCamPos - vWorld;
  vec3 V = normalize(toCam);
  float ndl = dot(N, uSunDir);
  float lit = ndl > 0.0 ? vSunShare : 0.0;
  vec3 H = normalize(uSunDir + V);
  float spec = highlight(dot(N, H), s.gloss) * lit * step(0.0, ndl);
  col += uSunColor * spec * 0.5;
  if (s.reflect > 0.0) {
    vec3 R = reflect(-V, N);
    float f1 = 1.0 - max(dot(N, V), 0.0);
    float f2 = f1 * f1;
    float fres = 0.25 + 0.75 * f2 * f2;
    col = mix(col, skyReflected(R, uSkyHor, uSkyZen, uAmbGround) * mix(0.6, 1.0, lit), s.reflect * fres);
  }
#else
  vec3 toCam = uCamPos - vWorld;
#endif
  col += s.emit * 1.5;
  col = mix(col, s.albedo * 1.3, clamp(uEmissive, 0.0, 1.0));
  float fd = dot(toCam, toCam) * (uFog * uFog);
  col = mix(col, vFogColor, 1.0 - exp(-fd));
#else
  vec3 N = normalize(vNormal);
  if (!gl_FrontFacing) N = -N;
  vec3 toCam = uCamPos - vWorld;
  float dist = length(toCam);
  vec3 V = toCam / max(dist, 1e-4);
  float ndl = dot(N, uSunDir);
  float lit = 0.0;
  if (ndl > 0.0) {
    lit = 1.0;
    if (uShadowTexel.z > 0.5) {
      vec4 lp = uLightViewProj * vec4(vWorld + N * uShadowTexel.y * 1.5, 1.0);
      vec3 c = lp.xyz / lp.w * 0.5 + 0.5;
      if (c.x > 0.0 && c.x < 1.0 && c.y > 0.0 && c.y < 1.0 && c.z < 1.0) {
        float z = c.z - 0.0004;
        // one filtered compare (its four nearest texels): a software rasteriser pays for every
        // texel it fetches, and a second tap bought little more than a softer edge
        float sh = texture(uShadowMap, vec3(c.xy, z)) * 4.0;
        vec2 e = abs(c.xy - 0.5) * 2.0;
        float edge = smoothstep(0.85, 1.0, max(e.x, e.y));
        lit = mix(sh * 0.25, 1.0, edge);
      }
    }
  }
#if PATTERN == 7
  const float wrap = 0.35;  // leaves let light through
#else
  const float wrap = 0.0;
#endif
  float diffuse = max(ndl * (1.0 - wrap) + wrap, 0.0) * mix(1.0, lit, 1.0 - wrap * 0.5);
  vec3 hemi = mix(uAmbGround, uAmbSky, N.y * 0.5 + 0.5);
  float ao = 1.0 - (1.0 - smoothstep(0.0, 0.9, vWorld.y)) * 0.35 * (1.0 - abs(N.y));
  vec3 col = s.albedo * (hemi * ao + uSunColor * diffuse);
  vec3 H = normalize(uSunDir + V);
  float spec = highlight(dot(N, H), s.gloss) * lit * step(0.0, ndl);
  col += uSunColor * spec * 0.5;
#if PATTERN == 1 || PATTERN == 2 || PATTERN == 5 || PATTERN == 13 || PATTERN == 14
  if (s.reflect > 0.0) {
    vec3 R = reflect(-V, N);
    float f1 = 1.0 - max(dot(N, V), 0.0);
    float f2 = f1 * f1;
    float fres = 0.25 + 0.75 * f2 * f2;
    col = mix(col, skyColor(R) * mix(0.6, 1.0, lit), s.reflect * fres);
  }
#endif
  col += s.emit * 1.5;
  col = mix(col, s.albedo * 1.3, clamp(uEmissive, 0.0, 1.0));
  float fog = 1.0 - exp(-(dist * uFog) * (dist * uFog));
  // the horizon's colour, with the sun's glow, is what distance fades into
  float g1 = max(dot(-V, uSunDir), 0.0);
  float g2 = g1 * g1;
  vec3 fogC = uSkyHor + uSunColor * (g2 * g2 * g2 * 0.1);
  col = mix(col, fogC, fog);
#endif
  fragColor = vec4(toneMap(col), uColor.a * vColor.a);
}
)GLSL";

// Places each instance exactly as kSceneVertex does, but with the sun's matrix in uViewProj. It
// has to be the matrix that the world's fragment stage receives as uLightViewProj, or the depths
// stored here would be compared at the wrong places. Only position and model matrix are read,
// since no colour is produced.
inline const char* kShadowVertex = R"GLSL(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
uniform mat4 uViewProj;
void main() {
  gl_Position = uViewProj * (mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0));
}
)GLSL";

// Empty because the depth buffer is filled without it; a program for ES still needs a fragment
// stage to link. Nothing is discarded here, so a part drawn in this pass casts a solid shadow
// whatever its alpha or pattern.
inline const char* kShadowFragment = R"GLSL(
void main() {}
)GLSL";

// Low: shadows laid on the ground after it is drawn, multiplied into the picture once per
// pixel and only where the ground shows (the stencil marks it): the still parts' shadows as
// baked (flattened along the sun's rays once), the moving things' parts flattened as drawn.
inline const char* kStillShadowVertex = R"GLSL(
layout(location = 0) in vec3 aPos;
uniform mat4 uViewProj;
out vec3 vWorld;
void main() {
  vWorld = aPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)GLSL";

// Slides each vertex along the sun's ray until it meets the height in iColor.x, which is not a
// colour in this pass. uSunDir points towards the sun, so the shift goes against it: with sun
// (0.6, 0.8, 0), a vertex 3 m above the ground has t = 3 / 0.8 = 3.75 and moves 2.25 m towards -x.
// The floor of 0.2 on uSunDir.y limits how long shadows grow under a low sun. Vertices below the
// ground get t = 0 and are lifted straight up to it. The result lies exactly at ground height,
// with no depth offset added here.
inline const char* kPlanarVertex = R"GLSL(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;  // x: the height of the ground under it
uniform mat4 uViewProj;
uniform vec3 uSunDir;
out vec3 vWorld;
void main() {
  vec4 w = mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0);
  float ground = iColor.x;
  float t = max(w.y - ground, 0.0) / max(uSunDir.y, 0.2);
  vec3 p = vec3(w.x - uSunDir.x * t, ground, w.z - uSunDir.z * t);
  vWorld = p;
  gl_Position = uViewProj * vec4(p, 1.0);
}
)GLSL";

// The output is a factor for the picture already drawn, so white leaves a pixel as it is and
// uShade darkens it fully. It is not tone mapped, because the picture it multiplies already is.
// The stronger of fog and distance fade wins: with a shade of 0.6 and fog of 0.5 the factor is
// 0.8, and with uReach (40, 0.2) a shadow 42.5 m away is half faded. The fog formula must match
// the world's, or shadows would stand out on ground that has already dissolved into haze. Both
// flattened shadow vertex stages feed it through vWorld.
inline const char* kShadowLayFragment = R"GLSL(
in vec3 vWorld;
uniform vec3 uShade;  // what the sun's share leaves of a lit ground, as shown
uniform vec3 uCamPos;
uniform float uFog;
uniform vec2 uReach;  // shadows fade out from x metres, over 1 / y (as far as High's sun map reaches)
layout(location = 0) out vec4 fragColor;
void main() {
  vec3 d = uCamPos - vWorld;
  float d2 = dot(d, d);
  float fog = 1.0 - exp(-d2 * uFog * uFog);
  float fade = clamp((sqrt(d2) - uReach.x) * uReach.y, 0.0, 1.0);
  fragColor = vec4(mix(uShade, vec3(1.0), max(fog, fade)), 1.0);
}
)GLSL";

// Covers the screen with one triangle built from gl_VertexID, so it needs no vertex buffer, just a
// draw of three vertices. The ids 0, 1 and 2 give p = (0,0), (2,0) and (0,2), which become the
// corners (-1,-1), (3,-1) and (-1,3); the parts beyond 1 are clipped. Depth comes out as z / w =
// 1, the far plane, so the sky shows only where nothing nearer was drawn, and the depth test has
// to accept a value equal to a buffer cleared to 1.
inline const char* kSkyVertex = R"GLSL(
out vec2 vNdc;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vNdc = p * 2.0 - 1.0;
  gl_Position = vec4(vNdc, 1.0, 1.0);
}
)GLSL";

// Finds the view ray by taking the pixel's point on the far plane back into the world and
// subtracting the eye, so uInvViewProj and uCamPos must belong to the same view. The sun's disc is
// added here and not in skyColor, which also serves reflections and has just the glow; its edge
// runs from about 2.1 to 1.4 degrees off the sun's direction.
inline const char* kSkyFragment = R"GLSL(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
uniform float uClouds;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 d = normalize(far.xyz / far.w - uCamPos);
  vec3 col = skyColor(d);
  float sd = dot(d, uSunDir);
  col += uSunColor * 6.0 * smoothstep(0.9993, 0.9997, sd);
  if (uClouds > 0.5 && d.y > 0.0) {
    vec2 p = d.xz / (d.y + 0.12) * 1.2;
    float n = noise2(p) * 0.55 + noise2(p * 2.3 + 5.1) * 0.3 + noise2(p * 5.1 + 1.7) * 0.15;
    float cover = smoothstep(0.52, 0.78, n) * smoothstep(0.0, 0.2, d.y);
    vec3 cloud = mix(uSkyHor * 1.05, vec3(1.0) * (uSunColor * 0.55 + 0.35), n);
    col = mix(col, cloud, cover * 0.85);
  }
  fragColor = vec4(toneMap(col), 1.0);
}
)GLSL";

// Low: the sky as baked once into a cube map (it depends on the direction alone).
inline const char* kSkyCubeFragment = R"GLSL(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
uniform samplerCube uSky;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  fragColor = vec4(texture(uSky, far.xyz / far.w - uCamPos).rgb, 1.0);
}
)GLSL";

}  // namespace cb::render::shaders
