// The page as a phone opens it (844x390 CSS px at 3 device pixels a pixel, touch), in headless
// Chromium with software WebGL: bytes on the wire of a cold and a warm visit, the times to the
// first frame and to the first frame of the 3D city, frames per second in the menu and
// driving level 6 at Auto. One run prints every figure (bench/web/run BUILD_WEB).
import { spawn, spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const require = createRequire(path.join(root, 'tests/web/package.json'));
const puppeteer = (await import(require.resolve('puppeteer-core'))).default;
const buildDir = process.argv[2] || path.join(root, 'build-web');
const site = fs.existsSync(path.join(buildDir, 'site/index.html')) ? path.join(buildDir, 'site') : buildDir;
const phone = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const chromium = process.env.CHROMIUM ||
  ['chromium', 'chromium-headless-shell'].map((n) => spawnSync('sh', ['-c', `command -v ${n}`], { encoding: 'utf8' }).stdout.trim()).find((p) => p);

// the server counts the bytes of every body it sends
const sent = [];
const server = await new Promise((resolve) => {
  const p = spawn('python3', [path.join(root, 'tools/web/serve.py'), '--dir', site, '--port', '0', '--quiet', '--tally'],
                  { stdio: ['ignore', 'pipe', 'inherit'] });
  p.stdout.on('data', (d) => {
    for (const line of String(d).split('\n')) {
      const m = /127\.0\.0\.1:(\d+)/.exec(line);
      if (m) resolve({ proc: p, base: `http://127.0.0.1:${m[1]}/` });
      const s = /^sent (\d+) /.exec(line);
      if (s) sent.push(Number(s[1]));
    }
  });
});
const bytesSince = (mark) => sent.slice(mark).reduce((a, b) => a + b, 0);

async function until(what, pred, seconds) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const v = await pred();
    if (v) return v;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await sleep(50);
  }
}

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
const args = ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--window-size=844,390'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, userDataDir: path.join(tmp, 'profile') });
const out = {};
try {
  const visit = async (url) => {
    const page = await browser.newPage();
    await page.setViewport(phone);
    await page.evaluateOnNewDocument(watchScenes);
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
  const drive = await visit('?scene=GamePlay&script=' + encodeURIComponent('at 1 drive 1 0 0'));
  await until('level 6', () => drive.page.evaluate(() => window.sceneAt && sceneAt.GamePlay), 120);
  out.levelMs = await drive.page.evaluate(() => sceneAt.GamePlay);
  await sleep(4000);
  out.driveFps = await fps(drive.page, 6);
  out.quality = drive.lines.find((l) => l.startsWith('render: quality')) || '';
  await drive.page.close();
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
console.log(`  fps: menu ${out.menuFps.toFixed(1)}, driving level 6 at Auto ${out.driveFps.toFixed(1)}`);
