// How the web test (tests/web/web_test.mjs) and the web bench (bench/web/bench.mjs) open the
// browser build: the site served by tools/web/serve.py, the browser found on PATH and started on
// a profile of its own, and pages at a phone's size with touch.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls `pred` every `pollMs` until it gives something truthy (returned), or fails after `seconds`.
export async function until(what, pred, seconds, pollMs = 100) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const v = await pred();
    if (v) return v;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await sleep(pollMs);
  }
}

// BUILD_WEB's site: its site/ folder once tools/web/package.py made one, else the folder itself.
export const siteOf = (buildDir) =>
  fs.existsSync(path.join(buildDir, 'site/index.html')) ? path.join(buildDir, 'site') : buildDir;

// tools/web/serve.py on a free port: { proc, base } once it listens. args: its further options;
// onLine: each line it prints (with --tally, a "sent N ..." line for each body it sends).
export function startServer(site, { args = [], onLine = null } = {}) {
  return new Promise((resolve, reject) => {
    const p = spawn('python3', [path.join(root, 'tools/web/serve.py'), '--dir', site, '--port', '0', '--quiet', ...args],
                    { stdio: ['ignore', 'pipe', 'inherit'] });
    let rest = '';
    p.stdout.on('data', (d) => {
      const lines = (rest + d).split('\n');
      rest = lines.pop();
      for (const line of lines) {
        const m = /127\.0\.0\.1:(\d+)/.exec(line);
        if (m) resolve({ proc: p, base: `http://127.0.0.1:${m[1]}/` });
        if (onLine) onLine(line);
      }
    });
    p.on('exit', (c) => reject(new Error('server exited with ' + c)));
  });
}

// The first of these programs on PATH, else null.
function onPath(names) {
  for (const name of names) {
    const r = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
    if (r.status === 0 && r.stdout.trim()) return r.stdout.trim();
  }
  return null;
}

function findBrowser(what, envVar, names, install) {
  const found = process.env[envVar] || onPath(names);
  if (!found) throw new Error(`no ${what} found: install ${install} or set ${envVar}`);
  return found;
}

// A phone's or a tablet's screen as puppeteer's viewport: CSS px and device pixels a CSS px,
// touch, sideways when wider than high.
export const phone = (width, height, deviceScaleFactor) =>
  ({ width, height, deviceScaleFactor, isMobile: true, hasTouch: true, isLandscape: width > height });

// Chromium ($CHROMIUM, else the one on PATH) headless with software WebGL, its window the
// viewport's size, on the profile folder given; args: further command-line flags.
export function launchChromium({ viewport, profile, args = [] }) {
  const flags = ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                 `--window-size=${viewport.width},${viewport.height}`, ...args];
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');  // root: Chromium's sandbox will not start
  const executablePath = findBrowser('Chromium', 'CHROMIUM', ['chromium', 'chromium-headless-shell', 'chromium-browser'], 'chromium');
  return puppeteer.launch({ executablePath, headless: true, args: flags, userDataDir: profile });
}

// Firefox ESR ($FIREFOX, else the one on PATH) in a window (it draws no WebGL headless: run it
// under Xvfb), on the profile folder given.
export function launchFirefox({ profile }) {
  const executablePath = findBrowser('Firefox', 'FIREFOX', ['firefox-esr', 'firefox'], 'firefox-esr');
  return puppeteer.launch({ browser: 'firefox', executablePath, headless: false, userDataDir: profile,
                            extraPrefsFirefox: { 'webgl.force-enabled': true, 'media.autoplay.default': 1 } });
}

// A new tab of the browser (or of one of its contexts) at the viewport given.
export async function newPage(browser, viewport) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  return page;
}
