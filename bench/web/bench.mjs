// The page as a phone opens it (844x390 CSS px at 3 device pixels a pixel, touch), in headless
// Chromium with software WebGL: bytes on the wire of a cold and a warm visit, the times to the
// first frame and to the first frame of the 3D city, frames per second in the menu and
// driving level 6 at Auto, each beside the same without the 3D view's pixel budget (the page as
// it was: the view at the full 2532x1170, its scale following the frame time) and, driving, with
// the view at the full size throughout. One run prints every figure (bench/web/run BUILD_WEB).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
// (the web test's module: puppeteer-core is installed in tests/web/node_modules)
import { launchChromium, newPage, phone, siteOf, sleep, startServer, until as untilEvery } from '../../tests/web/browser.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const buildDir = process.argv[2] || path.join(root, 'build-web');
const site = siteOf(buildDir);
const screen = phone(844, 390, 3);

// the server counts the bytes of every body it sends
const sent = [];
const server = await startServer(site, { args: ['--tally'], onLine: (line) => {
  const s = /^sent (\d+) /.exec(line);
  if (s) sent.push(Number(s[1]));
} });
const bytesSince = (mark) => sent.slice(mark).reduce((a, b) => a + b, 0);

// the bench polls twice as often as the test: its figures are times
const until = (what, pred, seconds) => untilEvery(what, pred, seconds, 50);

// the page notes, frame by frame, when each scene was first drawn (performance.now(): from the navigation)
const watchScenes = () => {
  window.sceneAt = {};
  const look = () => {
    if (window.Module && Module.calledRun && window.citybus && citybus.firstFrameMs) {
      const s = Module.ccall('cb_web_scene', 'string', [], []);
      if (s && !(s in sceneAt)) sceneAt[s] = performance.now();
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
};
const fps = async (page, seconds) => {
  const f0 = await page.evaluate(() => Module.cbFrame()), t0 = Date.now();
  await sleep(seconds * 1000);
  return ((await page.evaluate(() => Module.cbFrame())) - f0) / ((Date.now() - t0) / 1000);
};

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'citybus-bench-'));
const browser = await launchChromium({ viewport: screen, profile: path.join(tmp, 'profile') });
const out = {};
const unbudgeted = { CB_PIXEL_BUDGET: '0' };
try {
  // env: the game's environment variables (CB_PIXEL_BUDGET, CB_RENDER_SCALE), set before it starts
  const visit = async (url, env = null) => {
    const page = await newPage(browser, screen);
    await page.evaluateOnNewDocument(watchScenes);
    if (env) await page.evaluateOnNewDocument((env) => {
      let m;
      Object.defineProperty(window, 'Module', { configurable: true, get: () => m, set: (v) => {
        m = v;
        if (v && v.preRun) v.preRun.unshift(() => Object.assign(ENV, env));
      } });
    }, env);
    const lines = [];
    page.on('console', (m) => lines.push(m.text()));
    await page.goto(server.base + url);
    return { page, lines };
  };
  // cold: nothing kept; the service worker's copy comes from the browser's cache
  let mark = sent.length;
  const cold = await visit('?scene=MainMenu');
  await until('the menu', () => cold.page.evaluate(() => window.sceneAt && sceneAt.MainMenu), 120);
  await until('the service worker', () => cold.page.evaluate(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    return !!(r && r.active && r.active.state === 'activated');
  }), 60);
  await sleep(1000);
  out.coldBytes = bytesSince(mark);
  out.firstFrameMs = await cold.page.evaluate(() => citybus.firstFrameMs);
  out.cityMs = await cold.page.evaluate(() => sceneAt.MainMenu);
  await sleep(2000);
  out.menuFps = await fps(cold.page, 5);
  await cold.page.close();
  const menuOld = await visit('?scene=MainMenu', unbudgeted);
  await until('the menu without the budget', () => menuOld.page.evaluate(() => window.sceneAt && sceneAt.MainMenu), 120);
  await sleep(3000);
  out.menuFpsOld = await fps(menuOld.page, 5);
  await menuOld.page.close();
  // warm: a second visit
  mark = sent.length;
  const warm = await visit('?scene=MainMenu');
  await until('the menu again', () => warm.page.evaluate(() => window.sceneAt && sceneAt.MainMenu), 120);
  await sleep(1000);
  out.warmBytes = bytesSince(mark);
  out.warmCityMs = await warm.page.evaluate(() => sceneAt.MainMenu);
  await warm.page.close();
  // level 6, the throttle held, at Auto
  const set = await visit('?scene=GamePlay&script=' + encodeURIComponent('at 0 pref int Levels 6'));
  await until('level 6 to be stored', () => set.page.evaluate(() => Module.calledRun && Module.cbPrefInt('Levels') === 6 && citybus.storeIdle()), 60);
  await set.page.close();
  const driveAt = async (env) => {
    const drive = await visit('?scene=GamePlay&script=' + encodeURIComponent('at 1 drive 1 0 0'), env);
    await until('level 6', () => drive.page.evaluate(() => window.sceneAt && sceneAt.GamePlay), 120);
    const levelMs = await drive.page.evaluate(() => sceneAt.GamePlay);
    await sleep(4000);
    const f = await fps(drive.page, 6);
    const quality = drive.lines.find((l) => l.startsWith('render: quality')) || '';
    await drive.page.close();
    return { levelMs, fps: f, quality };
  };
  const now = await driveAt(null);
  out.levelMs = now.levelMs;
  out.driveFps = now.fps;
  out.quality = now.quality;
  out.driveFpsOld = (await driveAt(unbudgeted)).fps;
  out.driveFpsFull = (await driveAt({ ...unbudgeted, CB_RENDER_SCALE: '1' })).fps;
} finally {
  await browser.close();
  server.proc.kill();
  fs.rmSync(tmp, { recursive: true, force: true });
}
const kb = (b) => (b / 1024).toFixed(1) + ' KB';
console.log(`web bench at 844x390 @3, headless Chromium, software WebGL (${out.quality})`);
console.log(`  cold visit: ${kb(out.coldBytes)} on the wire; warm visit: ${kb(out.warmBytes)}`);
console.log(`  first frame ${(out.firstFrameMs / 1000).toFixed(2)} s after the page opened (cold; warm ${(out.warmCityMs / 1000).toFixed(2)} s);` +
            ` the 3D city (level 6 from its own link) ${(out.levelMs / 1000).toFixed(2)} s`);
console.log(`  fps: menu ${out.menuFps.toFixed(1)}, driving level 6 at Auto ${out.driveFps.toFixed(1)} (the 3D view at most 1280x720's pixels)`);
console.log(`  fps without the budget: menu ${out.menuFpsOld.toFixed(1)}, driving level 6 at Auto ${out.driveFpsOld.toFixed(1)};` +
            ` the view at the full 2532x1170 throughout ${out.driveFpsFull.toFixed(1)}`);
