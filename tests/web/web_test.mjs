// Plays the browser build in headless Chromium at a phone's size with touch, against the desktop build.
//   node web_test.mjs BUILD_WEB DESKTOP_CITYBUS            the test (scripts/web test)
//   node web_test.mjs BUILD_WEB DESKTOP_CITYBUS --shots DIR  also screenshots of the start-up screen,
//                                                          the main menu, the store and level 6
//   node web_test.mjs BUILD_WEB DESKTOP_CITYBUS --firefox    in Firefox ESR in a window (under Xvfb)
//   node web_test.mjs BUILD_WEB DESKTOP_CITYBUS --long       10 kills of the browser, not 3
//   ... --lang CODE                                        the menu run in that language (e.g. de)
// $CHROMIUM, $FIREFOX: the browser (default: the one on PATH).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { launchChromium, launchFirefox, newPage, phone, siteOf, sleep, startServer, until } from './browser.mjs';

const [buildDir, desktopBin] = process.argv.slice(2);
const shotsAt = process.argv.indexOf('--shots');
const shotsDir = shotsAt > 0 ? process.argv[shotsAt + 1] : null;
const firefox = process.argv.includes('--firefox');
const long = process.argv.includes('--long');
// --lang CODE: the page's menu run in that language (the desktop's stays English: the traces match)
const langAt = process.argv.indexOf('--lang');
const lang = langAt > 0 ? process.argv[langAt + 1] : null;
if (!buildDir || !desktopBin) {
  console.error('usage: node web_test.mjs BUILD_WEB DESKTOP_CITYBUS [--shots DIR]');
  process.exit(2);
}
const today = '2027-01-04';
// A phone held sideways: 2400 x 1080 device pixels.
const sideways = phone(915, 412, 2.625);
const site = siteOf(buildDir);
const failures = [];
let serverBase = null;
const fail = (what) => { failures.push(what); console.log('FAIL: ' + what); };

// The browser, on a profile of its own: Chromium headless with software WebGL, or Firefox ESR
// in a window (it has no WebGL headless).
const launch = (profile) => (firefox ? launchFirefox({ profile }) : launchChromium({ viewport: sideways, profile }));

// The bot's menu run on the desktop, headless: the reference.
function desktopRun(dir) {
  return new Promise((resolve) => {
    const trace = path.join(dir, 'menu.jsonl');
    const p = spawn(desktopBin, ['--headless', '--autoplay', '--today', today, '--data-dir', path.join(dir, 'data'), '--trace', trace],
                    { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    p.stdout.on('data', (d) => { out += d; });
    p.stderr.on('data', (d) => { out += d; });
    p.on('exit', (code) => resolve({ code, out, trace: fs.readFileSync(trace, 'utf8') }));
  });
}

// What a run is compared by: scene loads, key writes, ad calls and the quit, in order (not
// their frames: a timed wait may land a frame apart), floats to a tolerance, and the bot's
// level lines (the level and its score exactly, the time to a tenth of a second).
function summary(traceText, outText) {
  const lines = [];
  for (const l of traceText.split('\n')) {
    if (!l.trim()) continue;
    const j = JSON.parse(l);
    if (j.kind === 'scene') lines.push(['scene', j.name]);
    else if (j.kind === 'pref') lines.push(['pref', j.key, j.type, j.value]);
    else if (j.kind === 'ad') lines.push(['ad', j.call, j.position ?? '', j.type ?? '']);
    else if (j.kind === 'quit') lines.push(['quit', j.status]);
  }
  const levels = [...outText.matchAll(/level (\d+) complete ([\d.]+) s score (\d+)/g)].map((m) => [+m[1], +m[2], +m[3]]);
  return { lines, levels };
}

function same(a, b) {
  if (typeof a === 'number' && typeof b === 'number') return Math.abs(a - b) <= 1e-4 * Math.max(1, Math.abs(a), Math.abs(b));
  return a === b;
}

function compareRuns(web, desk) {
  const n = Math.max(web.lines.length, desk.lines.length);
  for (let i = 0; i < n; i++) {
    const a = web.lines[i], b = desk.lines[i];
    if (!a || !b || a.length !== b.length || a.some((v, k) => !same(v, b[k]))) {
      fail(`menu run: line ${i} of the compared trace differs: page ${JSON.stringify(a)}, desktop ${JSON.stringify(b)}`);
      return;
    }
  }
  if (web.levels.length !== desk.levels.length || web.levels.some((l, i) =>
        l[0] !== desk.levels[i][0] || l[2] !== desk.levels[i][2] || Math.abs(l[1] - desk.levels[i][1]) > 0.1 + 1e-9))
    fail(`menu run: levels completed differ: page ${JSON.stringify(web.levels)}, desktop ${JSON.stringify(desk.levels)}`);
  if (!web.levels.length) fail('menu run: the bot completed no level');
}

// A PNG's pixels (8-bit RGB or RGBA, as Chromium writes them).
function decodePng(buf) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), type = buf.toString('ascii', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0); height = data.readUInt32BE(4);
      channels = { 2: 3, 6: 4 }[data[9]];
      if (data[8] !== 8 || !channels) throw new Error('unexpected PNG format');
    } else if (type === 'IDAT') idat.push(data);
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels, px = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)], src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? px[y * stride + x - channels] : 0, b = y ? px[(y - 1) * stride + x] : 0;
      const c = x >= channels && y ? px[(y - 1) * stride + x - channels] : 0;
      let v = src[x];
      if (f === 1) v += a; else if (f === 2) v += b; else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) { const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c); v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c; }
      px[y * stride + x] = v & 255;
    }
  }
  return { width, height, channels, px };
}

// A drawn frame, not a blank one: many colours, none of them most of the picture.
// On a loaded machine the page may still be sliding a panel in: look again for a few seconds
// before calling the frame blank.
async function checkContentSoon(page, what) {
  for (let k = 0; k < 10; k++) {
    if (contentOk(await page.screenshot())) return;
    await new Promise((r) => setTimeout(r, 500));
  }
  checkContent(await page.screenshot(), what);
}

// The picture's width, how many colours it has and the share of the commonest.
function measure(png) {
  const img = decodePng(png);
  const counts = new Map();
  let samples = 0;
  for (let y = 0; y < img.height; y += 8)
    for (let x = 0; x < img.width; x += 8) {
      const i = (y * img.width + x) * img.channels;
      const key = (img.px[i] >> 3) << 10 | (img.px[i + 1] >> 3) << 5 | img.px[i + 2] >> 3;
      counts.set(key, (counts.get(key) || 0) + 1);
      samples++;
    }
  const top = Math.max(...counts.values()) / samples;
  return { img, colours: counts.size, top, ok: !(img.width < sideways.width * 2 || counts.size < 64 || top > 0.6) };
}

function contentOk(png) { return measure(png).ok; }

function checkContent(png, what) {
  const m = measure(png);
  console.log(`${what}: ${m.img.width}x${m.img.height}, ${m.colours} colours, the commonest ${(100 * m.top).toFixed(0)}%`);
  if (!m.ok) fail(`${what}: the screenshot shows no drawn frame`);
}

// A page of the game, its console watched: every error fails the test.
async function openPage(browser, name, { allowed = [], viewport = sideways } = {}) {
  const page = await newPage(browser, viewport);
  const state = { lines: [], trace: [], exit: null };
  page.on('console', (m) => {
    const text = m.text();
    if (m.type() === 'error' && !allowed.some((a) => a.test(text))) fail(`${name}: console error: ${text}`);
    else if (/GL_INVALID|WebGL: |GL ERROR|WebGL warning/.test(text)) fail(`${name}: GL error: ${text}`);
    if (text.startsWith('trace: ')) state.trace.push(text.slice(7));
    else state.lines.push(text);
    const e = /^exit: (\d+)$/.exec(text);
    if (e) state.exit = Number(e[1]);
  });
  page.on('pageerror', (e) => { if (!allowed.some((a) => a.test(e.message))) fail(`${name}: page error: ${e.message}`); });
  if (!allowed.length) {
    page.on('requestfailed', (r) => fail(`${name}: request failed: ${r.url()}`));
    page.on('response', (r) => { if (r.status() >= 400) fail(`${name}: ${r.status()} for ${r.url()}`); });
  }
  return { page, state };
}

const rect = (page, p) => page.evaluate((p) => (window.Module && Module.cbRect && Module._cb_web_rect && Module.calledRun ? Module.cbRect(p) : null), p);
const prefInt = (page, k) => page.evaluate((k) => (window.Module && Module.calledRun ? Module.cbPrefInt(k) : null), k);
// A finger on the element's middle, as a phone's touch screen gives it.
async function tap(page, p, seconds = 30) {
  const r = await until(p + ' to be shown', () => rect(page, p), seconds);
  const x = r.x + r.w / 2, y = r.y + r.h / 2;
  const vp = page.viewport();
  // a panel still sliding in from beside the screen: no finger there yet (Firefox refuses one)
  if (vp && (x < 0 || y < 0 || x >= vp.width || y >= vp.height)) {
    await sleep(100);
    return;
  }
  await page.touchscreen.touchStart(x, y);
  await sleep(120);  // a finger rests a few frames
  await page.touchscreen.touchEnd();
}
// Taps until `done` holds: a panel still moving in takes no press yet.
async function tapUntil(page, p, done, what, seconds = 60) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    if (await rect(page, p)) {
      await tap(page, p);
      for (let i = 0; i < 20; i++) {
        if (await done()) return;
        await sleep(100);
      }
    } else {
      await sleep(100);
    }
  }
  throw new Error(`timed out tapping ${p} for ${what}`);
}
const traceHas = (state, kind, field, value) => state.trace.some((l) => { const j = JSON.parse(l); return j.kind === kind && j[field] === value; });

async function main() {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'citybus-web-'));
  const server = await startServer(site);
  serverBase = server.base;
  const desktop = desktopRun(tmp);
  const browser = await launch(path.join(tmp, 'profile'));
  try {
    // 1. The bot's menu run in the page, against the desktop's.
    const t0 = Date.now();
    const run = await openPage(browser, 'menu run');
    await run.page.goto(`${server.base}?autoplay&today=${today}&trace` + (lang ? `&lang=${encodeURIComponent(lang)}` : ''));
    await until('the menu run to end', () => run.state.exit !== null, 300);
    const firstFrame = await run.page.evaluate(() => citybus.firstFrameMs);
    const download = await run.page.evaluate(() => citybus.download);
    if (!download || download[0] !== download[1] || download[1] < 3e5) fail(`loading bar: the data's download was not shown (${download})`);
    const covered = await run.page.evaluate(() => getComputedStyle(document.getElementById('loading')).display);
    if (covered !== 'none') fail('loading bar: still shown over the game');
    console.log(`menu run: ${((Date.now() - t0) / 1000).toFixed(1)} s in the page, first frame after ${firstFrame?.toFixed(0)} ms, ` +
                `${run.state.trace.length} trace lines, exit ${run.state.exit}`);
    const again = await run.page.evaluate(() => getComputedStyle(document.getElementById('ended')).display === 'flex');
    if (!again) fail('menu run: the game quit and no page to start again was shown');
    const desk = await desktop;
    if (run.state.exit !== desk.code) fail(`menu run: exit ${run.state.exit} in the page, ${desk.code} on the desktop`);
    const web = summary(run.state.trace.join('\n'), run.state.lines.join('\n'));
    const ref = summary(desk.trace, desk.out);
    compareRuns(web, ref);
    console.log(`menu run: compared ${ref.lines.length} scene, key-write, ad and quit lines and ${ref.levels.length} level line(s)`);
    await until('the saves of the menu run to be written', () => run.page.evaluate(() => citybus.storeIdle()), 10);
    await run.page.close();

    // 2. A player: PLAY by a finger opens the store, a bus is bought, the page is reloaded.
    const menu = `${server.base}?scene=MainMenu&today=${today}&trace`;
    const play = await openPage(browser, 'store');
    await play.page.goto(menu + '&script=' + encodeURIComponent('at 0 pref int Score 1234'));
    // the menu asks for the controls first
    await tapUntil(play.page, '/Menu/controls_panel/left', () => rect(play.page, '/Menu/Main_panel/play'), 'the main menu');
    await tapUntil(play.page, '/Menu/Main_panel/play', () => rect(play.page, '/Menu/Store_panel'), 'the store');
    if (shotsDir) await play.page.screenshot({ path: path.join(shotsDir, 'store.png') });
    await checkContentSoon(play.page, 'store');
    // the free bus has no price to pay; the next one has
    await tapUntil(play.page, '/Menu/Store_panel/next_btn', () => rect(play.page, '/Menu/Store_panel/info/buy_btn'), 'the next bus');
    // a commit line reaches the console once IndexedDB holds the commit: the purchase is on disk
    await tapUntil(play.page, '/Menu/Store_panel/info/buy_btn', () => confirmed(play.state.trace, 'C2') === 1,
                   'the bus to be bought');
    const bought = await play.page.evaluate(() => ({ saves: citybus.store.saves }));
    // (the trace is flushed at commits: the press is seen by now)
    if (!traceHas(play.state, 'button', 'path', '/Menu/Main_panel/play')) fail('store: the tap on PLAY was not a press');
    const score = await prefInt(play.page, 'Score');
    if (score !== 234) fail(`store: Score ${score} after buying the 1000-coin bus with 1234`);
    console.log(`store: bus 2 bought, Score ${score}, ${bought.saves} writes to IndexedDB`);
    // the taps alone started the sound (no click, no gesture the test made up)
    let noAudio = false;
    if (play.state.lines.includes('audio: running')) console.log('sound: running from the taps alone');
    else if (firefox && await play.page.keyboard.press('Shift').then(() => sleep(500)).then(() => play.page.evaluate(() =>
      Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state !== 'running'))) {
      // (Firefox under Xvfb without a sound device keeps every AudioContext suspended, a key's too)
      noAudio = true;
      console.log('sound: not checked: this Firefox has no sound device (suspended after a key too)');
    } else fail('sound: not running after the taps in the menu and the store');

    await play.page.goto(menu);  // a reload, without the script
    await until('the main menu after the reload', () => rect(play.page, '/Menu/controls_panel/left'), 60);
    const kept = {};
    for (const k of ['Score', 'C2', 'Levels_cmp', 'Music', 'rate', 'MY_REWARD_KEY']) kept[k] = await prefInt(play.page, k);
    console.log('after the reload: ' + JSON.stringify(kept));
    if (kept.Score !== 234 || kept.C2 !== 1) fail('reload: the coins or the bought bus were lost');
    if (kept.Levels_cmp !== 1 || kept.Music !== 2 || kept.rate !== 1) fail('reload: the menu run\'s level or settings were lost');
    await tapUntil(play.page, '/Menu/controls_panel/left', () => rect(play.page, '/Menu/Main_panel/play'), 'the main menu');
    await sleep(1000);
    if (shotsDir) await play.page.screenshot({ path: path.join(shotsDir, 'main-menu.png') });
    await checkContentSoon(play.page, 'main menu');

    // 3. Hidden, the page plays no frames; shown again, it goes on.
    const frame = () => play.page.evaluate(() => Module.cbFrame());
    const setShown = (shown) => play.page.evaluate((shown) => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (shown ? 'visible' : 'hidden') });
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => !shown });
      document.dispatchEvent(new Event('visibilitychange'));
    }, shown);
    const sound = () => play.page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'));
    await setShown(false);
    const hiddenAt = await frame();
    await sleep(1500);
    const hiddenAfter = await frame();
    const soundHidden = await sound();
    await setShown(true);
    await sleep(300);
    const soundShown = await sound();
    if (!noAudio && (soundHidden !== 'suspended' || soundShown !== 'running')) fail(`hidden page: the sound was ${soundHidden} hidden and ${soundShown} shown again`);
    await until('frames after the page is shown again', async () => (await frame()) > hiddenAfter + 3, 20);
    if (hiddenAfter !== hiddenAt) fail(`hidden page: ${hiddenAfter - hiddenAt} frames played while hidden`);
    console.log(`hidden page: frame ${hiddenAt} held for 1.5 s with the sound ${soundHidden}, then on (${soundShown})`);
    await play.page.close();

    // 4. Two fingers at once in level 6: one holds the throttle pedal, one turns the wheel
    // (Chromium's touch protocol: Firefox is driven without it).
    // 5. A browser that keeps nothing (no IndexedDB): the game plays on in memory, with a notice.
    const bare = await openPage(browser, 'no store');
    await bare.page.evaluateOnNewDocument(() => { Object.defineProperty(window, 'indexedDB', { get: () => undefined }); });
    await bare.page.goto(menu);
    await tapUntil(bare.page, '/Menu/controls_panel/left', () => rect(bare.page, '/Menu/Main_panel/play'), 'the main menu without a store');
    const noticeText = await bare.page.evaluate(() => getComputedStyle(document.getElementById('notice')).display !== 'none' &&
                                                      document.getElementById('notice').textContent);
    if (!noticeText) fail('no store: no notice shown');
    console.log('no store: ' + noticeText);
    await bare.page.close();
    if (!firefox) await twoFingers(browser);
    await quality(browser, server.base);
    await touchTargets(browser, server.base);
    await twoTabs(browser, server.base);
    await failuresShown(browser, server.base);
    await offline(browser);
    if (shotsDir) await shots(browser, server.base);
  } finally {
    await browser.close();
  }
  try {
    await kills(server, tmp);
  } finally {
    server.proc.kill();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
  if (failures.length) {
    console.log(`web test: ${failures.length} failure(s)`);
    process.exit(1);
  }
  console.log('web test: passed');
}

async function twoFingers(browser) {
  const server = { base: serverBase };
    const drive = await openPage(browser, 'two fingers');
    await drive.page.goto(`${server.base}?scene=GamePlay&today=${today}&script=` + encodeURIComponent('at 0 pref int Levels 6'));
    await until('the level to be stored', async () => (await prefInt(drive.page, 'Levels')) === 6 &&
                                                      (await drive.page.evaluate(() => citybus.storeIdle() && citybus.store.saves > 0)), 60);
    await drive.page.goto(`${server.base}?scene=GamePlay&today=${today}`);
    await until('the throttle pedal', () => rect(drive.page, '/drvcanvas/controls/throttle'), 90);
    const cdp = await drive.page.createCDPSession();
    const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
    // the controls slide in as the level opens: the finger goes down again, where the pedal is now, until it holds
    const drives = () => drive.page.evaluate(() => Module.cbDrive());
    let p0;
    for (let tries = 0; ; tries++) {
      const pedal = await rect(drive.page, '/drvcanvas/controls/throttle');
      p0 = { id: 0, x: pedal.x + pedal.w / 2, y: pedal.y + pedal.h / 2 };
      await touch('touchStart', [p0]);
      await sleep(500);
      if ((await drives()).throttle > 0.5) break;
      await touch('touchEnd', []);
      if (tries > 40) { fail('two fingers: the pedal never held'); break; }
      await sleep(300);
    }
    const wheel = await rect(drive.page, '/drvcanvas/controls/wheel');
    const wx = wheel.x + wheel.w / 2, wy = wheel.y + wheel.h / 2, wr = Math.min(wheel.w, wheel.h) * 0.4;
    await touch('touchStart', [p0, { id: 1, x: wx, y: wy - wr }]);
    for (let k = 1; k <= 8; k++) {
      const a = (k / 8) * Math.PI / 2;  // a quarter turn clockwise
      await touch('touchMove', [p0, { id: 1, x: wx + wr * Math.sin(a), y: wy - wr * Math.cos(a) }]);
      await sleep(60);
    }
    await sleep(300);
    const both = await drives();
    await touch('touchEnd', []);
    let after = null;
    try {
      after = await until('the pedal to be let go', async () => { const d = await drives(); return d.throttle === 0 ? d : null; }, 10);
    } catch (e) {
      after = await drives();
    }
    console.log(`two fingers: pedal and wheel held: ${JSON.stringify(both)}; let go: ${JSON.stringify(after)}`);
    if (!(both.throttle > 0.5 && Math.abs(both.steer) > 0.2)) fail('two fingers: the pedal and the wheel did not both drive');
    if (after.throttle !== 0) fail('two fingers: the throttle stayed on after the fingers left');

    // 4b. Turned upright mid-level: the cover shows, the clock holds; sideways again, it goes on.
    const dframe = () => drive.page.evaluate(() => Module.cbFrame());
    await drive.page.setViewport(phone(412, 915, 2.625));
    await sleep(300);
    const uprightAt = await dframe();
    await sleep(1500);
    const uprightAfter = await dframe();
    const cover = await drive.page.evaluate(() => getComputedStyle(document.getElementById('turn')).display);
    await drive.page.setViewport(sideways);
    await until('frames once sideways again', async () => (await dframe()) > uprightAfter + 3, 20);
    if (uprightAfter !== uprightAt || cover !== 'flex') fail(`upright: ${uprightAfter - uprightAt} frames played under the cover (${cover})`);
    console.log(`upright: frame ${uprightAt} held for 1.5 s under the cover, then on`);
    await drive.page.close();


}

// A finger on one of the page's own buttons.
async function tapHtml(page, selector) {
  const box = await until(selector + ' to be shown', async () => {
    const el = await page.$(selector);
    return el && (await el.boundingBox());
  }, 30);
  await page.touchscreen.touchStart(box.x + box.width / 2, box.y + box.height / 2);
  await sleep(80);
  await page.touchscreen.touchEnd();
}
const pageMessage = (page) => page.evaluate(() => window.citybus && citybus.message);
// The value each commit line confirmed for `key`: the last write of it above the line.
function confirmed(trace, key) {
  let last = null, sure = null;
  for (const l of trace) {
    const j = JSON.parse(l);
    if (j.kind === 'pref' && j.key === key) last = j.value;
    if (j.kind === 'commit' && last !== null) sure = last;
  }
  return sure;
}
const openStore = async (p) => {
  await tapUntil(p.page, '/Menu/controls_panel/left', () => rect(p.page, '/Menu/Main_panel/play'), 'the main menu');
  await tapUntil(p.page, '/Menu/Main_panel/play', () => rect(p.page, '/Menu/Store_panel'), 'the store');
};
// Bus n's page of the store, then its BUY.
const buy = async (p, key, n) => {
  for (let k = 2; k <= n; k++)
    await tapUntil(p.page, '/Menu/Store_panel/next_btn', () => rect(p.page, `/Menu/Store_panel/info/spec${k}`), `bus ${k}'s page`);
  await sleep(300);
  await tapUntil(p.page, '/Menu/Store_panel/info/buy_btn', () => confirmed(p.state.trace, key) === 1, `${key} to be bought`);
};

// 6. Two tabs on one profile: the second asks, takes the save over, and neither loses a purchase.
async function twoTabs(browser, base) {
  const ctx = await browser.createBrowserContext();  // a profile of their own, shared by the tabs
  const url = `${base}?scene=MainMenu&today=${today}&trace`;
  const a = await openPage(ctx, 'tab A');
  await a.page.goto(url + '&script=' + encodeURIComponent('at 0 pref int Score 5000'));
  await openStore(a);
  await buy(a, 'C2', 2);
  const b = await openPage(ctx, 'tab B');
  await b.page.goto(url);
  const asked = await until('tab B to say the game is open elsewhere', () => pageMessage(b.page), 30);
  if (!/open in another tab/.test(asked)) fail(`two tabs: the second tab said "${asked}"`);
  await tapHtml(b.page, '#act');
  await until('tab A to hand over', async () => /playing in another tab/.test(await pageMessage(a.page) || ''), 30);
  await until('tab B to play', () => rect(b.page, '/Menu/controls_panel/left'), 60);
  const had = await prefInt(b.page, 'C2');
  if (had !== 1) fail(`two tabs: tab B found C2 ${had} after tab A bought bus 2`);
  await openStore(b);
  await buy(b, 'C3', 3);
  await b.page.close();
  const c = await openPage(ctx, 'tab C');
  await c.page.goto(`${base}?scene=MainMenu&today=${today}`);
  await until('the third tab to play', () => rect(c.page, '/Menu/controls_panel/left'), 60);
  const kept = { C2: await prefInt(c.page, 'C2'), C3: await prefInt(c.page, 'C3'), Score: await prefInt(c.page, 'Score') };
  if (kept.C2 !== 1 || kept.C3 !== 1 || kept.Score !== 2000) fail(`two tabs: a new tab found ${JSON.stringify(kept)}`);
  console.log(`two tabs: A bought bus 2, B took over and bought bus 3; a new tab has ${JSON.stringify(kept)}`);
  await ctx.close();
}

// 7. Level 6 at each quality: no GL error in the console (openPage fails on any).
async function quality(browser, base) {
  // (the last: High multisampled, as on a GPU, with the renderer's name kept from the page)
  // (and Auto with the name kept: the first frames' time picks, Low on software WebGL)
  for (const [q, masked] of [['auto', false], ['low', false], ['high', false], ['high', true], ['auto', true]]) {
    const p = await openPage(browser, `quality ${q}${masked ? ', the renderer masked' : ''}`);
    if (masked) await p.page.evaluateOnNewDocument(() => {
      const get = WebGL2RenderingContext.prototype.getExtension;
      WebGL2RenderingContext.prototype.getExtension = function (name) { return name === 'WEBGL_debug_renderer_info' ? null : get.call(this, name); };
    });
    // (the timed frames are a player's: the bot's fixed step draws a frame in twelve)
    const timing = q === 'auto' && masked;
    await p.page.goto(timing ? `${base}?scene=MainMenu&today=${today}&quality=auto`
                             : `${base}?autoplay&start-level=6&levels=6-6&scene=GamePlay&quality=${q}`);
    await until(`level 6 at ${q}`, () => p.state.lines.some((l) => /^render: quality/.test(l)), 90);
    await sleep(3000);
    const said = p.state.lines.find((l) => /^render: quality/.test(l));
    console.log(`quality ${q}${masked ? ' (renderer masked)' : ''}: ${said}`);
    if (q !== 'auto' && !said.startsWith(`render: quality ${q}`)) fail(`quality ${q}: the page drew at "${said}"`);
    if (timing && !/name hidden/.test(said)) {
      // (Firefox's masked name still says what draws: "llvmpipe, or similar")
      if (!/software rasteriser/.test(said)) fail(`quality auto, the renderer masked: "${said}" on software WebGL`);
    } else if (timing) {
      const timed = await until('the first frames to be timed', () => p.state.lines.find((l) => /first frames took/.test(l)), 30).catch(() => null);
      console.log(`quality auto (renderer masked): ${timed}`);
      if (!timed || !timed.startsWith('render: quality low')) fail(`quality auto, the renderer masked: "${timed}" (software WebGL should time as Low)`);
    }
    await p.page.close();
  }
}

// 7b. A phone held sideways (844x390 CSS px at 3): every button a finger can press in the menu,
// the settings, the store, the HUD and the pause card is at least 44x44 CSS px; with a notch and a
// home bar (the page's safe-area insets) the HUD's corner buttons keep out of them.
async function touchTargets(browser, base) {
  const at = sizes[0];
  const seen = new Map();
  const small = [];
  const look = async (page, where) => {
    const presses = await page.evaluate(() => Module.cbPresses());
    for (const p of presses) {
      seen.set(p.path, p);
      if (p.w < 44 - 0.05 || p.h < 44 - 0.05) small.push(`${where}: ${p.path} ${p.w.toFixed(1)}x${p.h.toFixed(1)}`);
    }
    return presses.length;
  };
  const m = await openPage(browser, 'touch targets, menu', { viewport: at });
  await m.page.goto(`${base}?scene=MainMenu&today=${today}`);
  await until('the controls choice', () => rect(m.page, '/Menu/controls_panel/left'), 60);
  await sleep(800);
  await look(m.page, 'controls choice');
  await tapUntil(m.page, '/Menu/controls_panel/left', () => rect(m.page, '/Menu/Main_panel/play'), 'the main menu');
  await sleep(800);
  await look(m.page, 'main menu');
  const card = '/Menu/Setting_panel/card';
  await tapUntil(m.page, '/Menu/Main_panel/settings', () => rect(m.page, `${card}/game/wheel_side/left`), 'the settings');
  await sleep(800);
  await look(m.page, 'settings');
  // each page by its tab, by touch alone
  for (const [tab, button] of [['controls_page', 'bar/reset'], ['assists_page', 'steer_assist/on'],
                               ['access_page', 'text_size/s150'], ['screen_page', 'map/switch']]) {
    await tapUntil(m.page, `${card}/tabs/${tab}`, () => rect(m.page, `${card}/${tab}/${button}`), `the ${tab}`);
    await sleep(300);
    await look(m.page, `settings ${tab}`);
  }
  await tapUntil(m.page, '/Menu/Setting_panel/card/back', () => rect(m.page, '/Menu/Main_panel/play'), 'the main menu again');
  await tapUntil(m.page, '/Menu/Main_panel/play', () => rect(m.page, '/Menu/Store_panel/info/select_btn'), 'the store');
  await sleep(800);
  await look(m.page, 'store');
  await m.page.close();
  const d = await openPage(browser, 'touch targets, level 6', { viewport: at });
  await d.page.goto(`${base}?scene=GamePlay&today=${today}&script=` + encodeURIComponent('at 0 pref int Levels 6'));
  await until('the HUD', () => rect(d.page, '/HUD/pause'), 90);
  await sleep(1500);
  await look(d.page, 'HUD');
  const before = await rect(d.page, '/HUD/pause');
  await d.page.evaluate(() => {
    const s = document.documentElement.style;
    s.setProperty('--safe-left', '47px');
    s.setProperty('--safe-right', '47px');
    s.setProperty('--safe-bottom', '21px');
  });
  const inside = await until('the HUD inside the safe area', async () => {
    const p = await rect(d.page, '/HUD/pause'), w = await rect(d.page, '/drvcanvas/controls/wheel');
    return p && w && p.x + p.w <= at.width - 47 + 0.5 && w.x >= 47 - 0.5 && w.y + w.h <= at.height - 21 + 0.5 ? { p, w } : null;
  }, 10).catch(() => null);
  if (!inside) fail(`safe area: the HUD's corners did not move inside the insets (pause ${JSON.stringify(await rect(d.page, '/HUD/pause'))})`);
  else console.log(`safe area: the pause button's right edge ${(before.x + before.w).toFixed(1)} -> ${(inside.p.x + inside.p.w).toFixed(1)} CSS px, ` +
                   `the wheel's left ${inside.w.x.toFixed(1)}, with insets 47/0/47/21`);
  await look(d.page, 'HUD in the safe area');
  // a pause may show an ad first: its close is measured and pressed
  for (let k = 0; k < 40 && !(await rect(d.page, '/HUD/pause_panel/card/resume')); k++) {
    if (await rect(d.page, '/AdsOverlay/Interstitial/Close')) {
      await sleep(600);
      await look(d.page, 'the pause\'s ad');
      await tap(d.page, '/AdsOverlay/Interstitial/Close');
    } else if (await rect(d.page, '/HUD/pause')) await tap(d.page, '/HUD/pause');
    await sleep(700);
  }
  await sleep(800);
  if (await rect(d.page, '/HUD/pause_panel/card/resume')) await look(d.page, 'pause');
  else fail('touch targets: the pause card never showed');
  await d.page.close();
  if (small.length) fail('touch targets under 44x44 CSS px: ' + small.join('; '));
  const sizesSeen = [...seen.values()].map((p) => Math.min(p.w, p.h));
  console.log(`touch targets: ${seen.size} buttons at 844x390 @3, the smallest side ${Math.min(...sizesSeen).toFixed(1)} CSS px`);
}

// 8. What fails says so: a missing wasm, and a browser without WebGL 2.
async function failuresShown(browser, base) {
  const ctx = await browser.createBrowserContext();  // no service worker of earlier visits
  const p = await openPage(ctx, 'missing wasm', { allowed: [/./] });
  await p.page.setRequestInterception(true);
  p.page.on('request', (r) => (r.url().endsWith('.wasm') ? r.respond({ status: 404, body: 'gone' }) : r.continue()));
  await p.page.goto(base);
  const said = await until('the download failure to be shown', () => pageMessage(p.page), 60);
  const retry = await p.page.evaluate(() => document.getElementById('act').textContent);
  if (!/download failed/.test(said) || retry !== 'Retry') fail(`missing wasm: the page said "${said}" (${retry})`);
  console.log(`missing wasm: "${said}" [${retry}]`);
  const g = await openPage(ctx, 'no WebGL 2', { allowed: [/./] });
  await g.page.evaluateOnNewDocument(() => {
    const get = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) { return kind === 'webgl2' ? null : get.call(this, kind, ...rest); };
  });
  await g.page.goto(base);
  const gsaid = await until('the WebGL message', () => pageMessage(g.page), 30);
  if (!/WebGL 2 is off/.test(gsaid)) fail(`no WebGL 2: the page said "${gsaid}"`);
  console.log(`no WebGL 2: "${gsaid}"`);
  // the page's own texts follow ?lang= (German here)
  const de = await openPage(ctx, 'no WebGL 2 in German', { allowed: [/./] });
  await de.page.evaluateOnNewDocument(() => {
    const get = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) { return kind === 'webgl2' ? null : get.call(this, kind, ...rest); };
  });
  await de.page.goto(base + '?lang=de');
  const desaid = await until('the German WebGL message', () => pageMessage(de.page), 30);
  const deLang = await de.page.evaluate(() => document.documentElement.lang);
  if (!/WebGL 2 ist aus/.test(desaid) || deLang !== 'de') fail(`no WebGL 2, ?lang=de: the page said "${desaid}" (lang ${deLang})`);
  console.log(`no WebGL 2, ?lang=de: "${desaid}"`);
  await ctx.close();
}

// 9. A second visit without the network: the service worker starts the game.
async function offline(browser) {
  const server = await startServer(site);  // an origin of its own, stopped halfway
  try {
    const ctx = await browser.createBrowserContext();
    const first = await openPage(ctx, 'online visit');
    await first.page.goto(`${server.base}?scene=MainMenu&today=${today}`);
    await until('the service worker to keep the build', () => first.page.evaluate(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      return !!(r && r.active && r.active.state === 'activated');
    }), 90);
    await until('the first frame', () => first.page.evaluate(() => citybus.firstFrameMs), 60);
    await first.page.close();
    server.proc.kill();
    await sleep(300);
    const second = await openPage(ctx, 'offline visit', { allowed: [/./] });
    await second.page.goto(`${server.base}?scene=MainMenu&today=${today}`);
    await until('the game to start offline', () => rect(second.page, '/Menu/controls_panel/left'), 60);
    console.log('offline: the second visit started the game with the server gone');
    await ctx.close();
  } finally {
    server.proc.kill();
  }
}

// 10. The browser killed (SIGKILL, its whole process group) 0–300 ms after commit lines, then
// opened again on its profile: every value a commit line confirmed is there.
async function kills(server, tmp) {
  const profile = path.join(tmp, 'kill-profile');
  let sure = 0;  // the last value a commit line confirmed
  const rounds = 10;
  for (let round = 0; round <= rounds; round++) {
    const browser = await launch(profile);
    const p = await openPage(browser, `kill ${round}`);
    const writes = Array.from({ length: 30 }, (_, k) => `at ${(1.5 + k * 0.1).toFixed(1)} pref int KillTest ${round * 100 + k + 1}`);
    await p.page.goto(`${server.base}?scene=MainMenu&today=${today}&trace&script=` + encodeURIComponent(writes.join('\n')));
    const found = await until('the stored value', async () => {
      const v = await prefInt(p.page, 'KillTest');
      return v === null || v < 0 ? null : { v };
    }, 90);
    if (found.v > round * 100) fail(`kill ${round}: read KillTest too late (${found.v})`);
    else if (found.v < sure) fail(`kill ${round}: KillTest ${found.v} after the kill, ${sure} was confirmed`);
    if (round === rounds) { await browser.close(); break; }
    const goal = round * 100 + 3 + (round % 5);
    await until('commit lines', () => (confirmed(p.state.trace, 'KillTest') ?? 0) >= goal, 90);
    const delay = (round * 37) % 300;
    await sleep(delay);
    const pid = browser.process().pid;
    try { process.kill(-pid, 'SIGKILL'); } catch (e) { process.kill(pid, 'SIGKILL'); }
    sure = confirmed(p.state.trace, 'KillTest');
    await browser.disconnect().catch(() => {});
    await sleep(200);
    console.log(`kill ${round}: ${delay} ms after a commit line, ${sure} confirmed`);
  }
  console.log(`kills: ${rounds} kills of the browser lost nothing that was committed`);
}

// The pictures for a person to look at: the start-up screen, then the menu, the store and
// level 6 at a phone sideways and upright and at a tablet's size.
const sizes = [
  { name: '844x390', ...phone(844, 390, 3) },
  { name: '390x844', ...phone(390, 844, 3) },
  { name: '1180x820', ...phone(1180, 820, 2) },
];
async function shots(browser, base) {
  const start = await openPage(browser, 'start-up');
  await start.page.goto(base);
  await until('the first frame', () => start.page.evaluate(() => citybus.firstFrameMs), 60);
  await sleep(1500);
  await start.page.screenshot({ path: path.join(shotsDir, 'start-up.png') });
  await start.page.close();
  for (const size of sizes) {
    const shot = async (page, what) => {
      await page.setViewport(size);
      await sleep(1200);
      await page.screenshot({ path: path.join(shotsDir, `${what}-${size.name}.png`) });
      await page.setViewport(sizes[0]);
    };
    const m = await openPage(browser, `menu ${size.name}`, { viewport: sizes[0] });
    await m.page.goto(`${base}?scene=MainMenu&today=${today}`);
    await tapUntil(m.page, '/Menu/controls_panel/left', () => rect(m.page, '/Menu/Main_panel/play'), 'the main menu');
    await sleep(1000);
    await shot(m.page, 'menu');
    await tapUntil(m.page, '/Menu/Main_panel/play', () => rect(m.page, '/Menu/Store_panel'), 'the store');
    await sleep(1000);
    await shot(m.page, 'store');
    await m.page.close();
    const d = await openPage(browser, `level 6 ${size.name}`, { viewport: size });
    await d.page.goto(`${base}?autoplay&start-level=6&levels=6-6&scene=GamePlay&trace`);
    if (size.isLandscape) await until('level 6 to be driven', () => d.state.trace.some((l) => /"t":(2[5-9]|[3-9]\d)\./.test(l)), 120);
    else await sleep(8000);
    await d.page.screenshot({ path: path.join(shotsDir, `level-6-${size.name}.png`) });
    await d.page.close();
  }
}

main().catch((e) => {
  console.log('FAIL: ' + (e.stack || e));
  process.exit(1);
});
