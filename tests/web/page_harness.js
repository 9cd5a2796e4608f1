// What the page tests share: a static server on 127.0.0.1 that serves the site under
// /kira-web/ (pre-compressed files where the browser takes them, as tools/serve_web.sh
// does) and records every request, and one of the three browser engines, driven the same
// way: Chromium and Firefox headless by puppeteer-core (over the DevTools protocol and
// WebDriver BiDi), WebKit by its WebDriver (W3C WebDriver, WebKitWebDriver) under an X
// server of its own. KIRA_BROWSER says which (chromium when unset). Everything started
// here is stopped by close(), on every way out.
'use strict';
const {spawn} = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const path = require('node:path');

const kTypes = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.ogg': 'audio/ogg',
                '.txt': 'text/plain'};
const kFolder = '/kira-web/';  // Where the site lies on the server
const kEngine = process.env.KIRA_BROWSER || 'chromium';

// Serves root under kFolder; requests lists every path asked for, hold(name) keeps back
// the answers for a file until the promise it returns is released.
async function serve(root) {
  const requests = [];
  const held = new Map();
  const server = http.createServer(async (request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    requests.push(url.pathname);
    let file = null, name = '';
    if (url.pathname.startsWith(kFolder)) {
      name = url.pathname.substring(kFolder.length) || 'index.html';
      if (!name.includes('..') && !name.includes('/')) file = path.join(root, name);
    }
    if (file === null || !fs.existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    if (held.has(name)) await held.get(name).promise;
    const headers = {'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream', 'Vary': 'Accept-Encoding'};
    const accepted = String(request.headers['accept-encoding'] || '');
    for (const [encoding, suffix] of [['br', '.br'], ['gzip', '.gz']]) {
      if (accepted.includes(encoding) && fs.existsSync(file + suffix)) {
        headers['Content-Encoding'] = encoding;
        file += suffix;
        break;
      }
    }
    headers['Content-Length'] = fs.statSync(file).size;
    response.writeHead(200, headers);
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin, requests, page: origin + kFolder,
    hold(name) {
      let release;
      const promise = new Promise((resolve) => { release = resolve; });
      held.set(name, {promise});
      return () => { held.delete(name); release(); };
    },
    close: () => new Promise((resolve) => { server.closeAllConnections?.(); server.close(resolve); }),
  };
}

// The first program of names on PATH, or fallback.
function onPath(names, fallback) {
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const file = path.join(folder || '.', name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch {
        // Not here; the next one.
      }
    }
  }
  return fallback;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Resolves once port on 127.0.0.1 takes a connection, rejects after timeout.
async function waitForPort(port, timeout, child) {
  const until = Date.now() + timeout;
  for (;;) {
    const open = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => { socket.destroy(); resolve(true); });
      socket.on('error', () => resolve(false));
    });
    if (open) return;
    if (child && child.exitCode !== null) throw new Error(`${child.spawnargs[0]} exited with ${child.exitCode}`);
    if (Date.now() > until) throw new Error(`nothing took connections on port ${port}`);
    await sleep(50);
  }
}

async function freePort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const {port} = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// Chromium or Firefox through puppeteer-core (Chromium with chromiumArgs besides our own);
// a page as the tests use it.
async function startPuppeteer(chromiumArgs) {
  const puppeteer = require('puppeteer-core');
  const root = process.getuid?.() === 0;
  const browser = await puppeteer.launch(kEngine === 'firefox' ? {
    browser: 'firefox',
    executablePath: process.env.KIRA_FIREFOX || onPath(['firefox-esr', 'firefox'], '/usr/bin/firefox-esr'),
    headless: true,
    // Sound may start at the page's OK as in a browser someone has used; no first-run pages.
    extraPrefsFirefox: {'media.autoplay.default': 0, 'media.autoplay.blocking_policy': 0},
  } : {
    executablePath: process.env.KIRA_CHROMIUM || onPath(['chromium', 'chromium-browser'], '/usr/bin/chromium'),
    headless: true,
    // Chromium's sandbox refuses to start as root; for anyone else it stays on.
    args: ['--mute-audio', ...(root ? ['--no-sandbox'] : []), ...chromiumArgs],
  });
  return {
    async newPage(url, {width, height, touch}) {
      const page = await browser.newPage();
      await page.setViewport({width, height, ...(touch ? {isMobile: true, hasTouch: true, deviceScaleFactor: 3} : {})});
      const view = {
        engine: kEngine, errors: [], urls: [], raw: page,
        evaluate: (fn, ...args) => page.evaluate(fn, ...args),
        waitFor: (fn, arg, timeout) => page.waitForFunction(fn, {timeout, polling: 50}, arg),
        press: (key) => page.keyboard.press(key),
        click: (selector) => page.click(selector),
        tap: (selector) => page.tap(selector),
        upload: async (selector, file) => (await page.$(selector)).uploadFile(file),
        screenshot: (file) => page.screenshot({path: file}),
        close: () => page.close(),
      };
      page.on('console', (message) => { if (message.type() === 'error') view.errors.push(message.text()); });
      page.on('pageerror', (error) => view.errors.push(String(error)));
      page.on('request', (request) => view.urls.push(request.url()));
      await page.goto(url);
      return view;
    },
    close: () => browser.close(),
  };
}

// WebKit through WebKitWebDriver, MiniBrowser on an X server of its own.
const kWebDriverKeys = {Enter: '\uE007', Escape: '\uE00C', Tab: '\uE004'};
async function startWebKit() {
  const children = [];
  const stop = () => { for (const child of children.reverse()) child.kill('SIGTERM'); };
  try {
    // A display number of our own, free of other X servers.
    let display = 0;
    for (let n = 150 + (process.pid % 400); ; n++) {
      if (!fs.existsSync(`/tmp/.X11-unix/X${n}`) && !fs.existsSync(`/tmp/.X${n}-lock`)) { display = n; break; }
    }
    const xvfb = spawn('Xvfb', [`:${display}`, '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'], {stdio: 'ignore'});
    children.push(xvfb);
    for (let i = 0; !fs.existsSync(`/tmp/.X11-unix/X${display}`); i++) {
      if (xvfb.exitCode !== null || i > 200) throw new Error(`Xvfb :${display} did not start`);
      await sleep(50);
    }
    const port = await freePort();
    const driver = spawn(process.env.KIRA_WEBKIT_DRIVER || onPath(['WebKitWebDriver'], '/usr/bin/WebKitWebDriver'),
                         [`--port=${port}`], {stdio: 'ignore', env: {...process.env, DISPLAY: `:${display}`}});
    children.push(driver);
    await waitForPort(port, 10000, driver);
    const base = `http://127.0.0.1:${port}`;
    const call = async (method, route, body) => {
      // A driver that hangs fails the call with its route rather than the test's time limit.
      const response = await fetch(base + route, {method, headers: {'Content-Type': 'application/json'},
                                                  body: body === undefined ? undefined : JSON.stringify(body),
                                                  signal: AbortSignal.timeout(60000)})
          .catch((error) => { throw new Error(`WebDriver ${method} ${route}: ${error.message}`); });
      const answer = await response.json();
      if (!response.ok) throw new Error(`WebDriver ${method} ${route}: ${JSON.stringify(answer.value)}`);
      return answer.value;
    };
    const browser = process.env.KIRA_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
    // One browser for every page, each page a navigation of it: WebKitWebDriver drives one
    // session at a time, and starting MiniBrowser anew sometimes hangs on a busy machine.
    let route = null;
    const run = (fn, args) => call('POST', route + '/execute/sync', {script: `return (${fn}).apply(null, arguments);`, args});
    const element = async (selector) => Object.values(await call('POST', route + '/element', {using: 'css selector', value: selector}))[0];
    return {
      async newPage(url, {width, height}) {
        if (route === null) {
          const session = await call('POST', '/session', {capabilities: {alwaysMatch: {
            'webkitgtk:browserOptions': {binary: browser, args: ['--automation']}}}});
          route = `/session/${session.sessionId}`;
        }
        await call('POST', route + '/window/rect', {x: 0, y: 0, width, height}).catch(() => {});
        const view = {
          engine: kEngine, errors: [], urls: [],
          evaluate: async (fn, ...args) => run(fn, args),
          async waitFor(fn, arg, timeout = 30000) {
            const until = Date.now() + timeout;
            while (!(await run(fn, [arg]))) {
              if (Date.now() > until) throw new Error(`waiting for ${fn} timed out`);
              await sleep(50);
            }
          },
          async press(key) {
            const value = kWebDriverKeys[key] || (/^Key[A-Z]$/.test(key) ? key[3].toLowerCase() : key);
            await call('POST', route + '/actions', {actions: [{type: 'key', id: 'keyboard', actions: [
              {type: 'keyDown', value}, {type: 'keyUp', value}]}]});
          },
          click: async (selector) => call('POST', `${route}/element/${await element(selector)}/click`, {}),
          tap: async (selector) => view.click(selector),
          upload: async (selector, file) => call('POST', `${route}/element/${await element(selector)}/value`, {text: file}),
          screenshot: async (file) => fs.writeFileSync(file, Buffer.from(await call('GET', route + '/screenshot'), 'base64')),
          // The page goes; the browser stays for the next.
          close: () => call('POST', route + '/url', {url: 'about:blank'}).catch(() => {}),
          async collectErrors() { view.errors.push(...await run(() => window.kiraErrors || [], [])); },
        };
        await call('POST', route + '/url', {url});
        // Errors the page reports from here on (WebDriver has no console of its own).
        await run(function() {
          window.kiraErrors = [];
          window.addEventListener('error', (event) => window.kiraErrors.push(String(event.message)));
          window.addEventListener('unhandledrejection', (event) => window.kiraErrors.push(String(event.reason)));
        }, []);
        return view;
      },
      async close() {
        if (route !== null) await call('DELETE', route).catch(() => {});
        stop();
      },
    };
  } catch (error) {
    stop();
    throw error;
  }
}

// The site served and a browser started (Chromium with chromiumArgs besides our own);
// open(query, options) loads the page in a new tab ({width, height} 1024 x 768 unless
// said, touch for a phone's) and waits until the program has taken the dialog over
// (ready: false to leave that to the test).
async function start(root, chromiumArgs = []) {
  const server = await serve(root);
  let browser;
  try {
    browser = kEngine === 'webkit' ? await startWebKit() : await startPuppeteer(chromiumArgs);
  } catch (error) {
    await server.close();
    throw error;
  }
  return {
    server,
    engine: kEngine,
    async open(query = '', {width = 1024, height = 768, touch = false, ready = true} = {}) {
      const page = await browser.newPage(server.page + 'index.html' + query, {width, height, touch});
      if (ready) await waitForProgram(page);
      return page;
    },
    async close() {
      await browser.close().catch(() => {});
      await server.close();
    },
  };
}

// Waits until the program has come and holds the dialog.
function waitForProgram(page, timeout = 60000) {
  return page.waitFor(() => typeof Kira !== 'undefined' && Kira.state === 'dialog', undefined, timeout);
}

// Waits until the page is in state.
function waitForState(page, state, timeout = 30000) {
  return page.waitFor((wanted) => document.body.dataset.state === wanted, state, timeout);
}

// Waits until the show has presented count more frames than now.
async function waitForFrames(page, count, timeout = 30000) {
  const now = await page.evaluate(() => Kira.frames);
  await page.waitFor((until) => Kira.frames >= until, now + count, timeout);
}

// The canvas's pixels as the page drew them: {width, height, rgba}.
async function canvasPixels(page) {
  const data = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const image = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    let text = '';
    for (let i = 0; i < image.data.length; i += 32768) text += String.fromCharCode(...image.data.subarray(i, i + 32768));
    return {width: canvas.width, height: canvas.height, bytes: btoa(text)};
  });
  return {width: data.width, height: data.height, rgba: Buffer.from(data.bytes, 'base64')};
}

// The spectrum the show read for its latest frame.
function spectrum(page) {
  return page.evaluate(() => Array.from(HEAPF32.subarray(_kira_spectrum_bins() >> 2, (_kira_spectrum_bins() >> 2) + 1024)));
}

// Where the tests put what a person should look at (screenshots): KIRA_TEST_OUTPUT.
function outputFile(name) {
  const folder = process.env.KIRA_TEST_OUTPUT || path.join(require('node:os').tmpdir(), 'kira-page-output');
  fs.mkdirSync(folder, {recursive: true});
  return path.join(folder, name);
}

module.exports = {start, waitForProgram, waitForState, waitForFrames, canvasPixels, spectrum, outputFile, sleep};
