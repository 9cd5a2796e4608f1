// What the page tests share: a static server on 127.0.0.1 that serves the site under
// /kira-web/ and records every request, and Debian's Chromium, headless, driven by
// puppeteer-core. Everything started here is stopped by close(), on every way out.
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const kTypes = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.ogg': 'audio/ogg',
                '.txt': 'text/plain'};
const kFolder = '/kira-web/';  // Where the site lies on the server

// Serves root under kFolder; requests lists every path asked for.
async function serve(root) {
  const requests = [];
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    requests.push(url.pathname);
    let file = null;
    if (url.pathname.startsWith(kFolder)) {
      const name = url.pathname.substring(kFolder.length) || 'index.html';
      if (!name.includes('..') && !name.includes('/')) file = path.join(root, name);
    }
    if (file === null || !fs.existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, {'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream'});
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {origin, requests, page: origin + kFolder, close: () => new Promise((resolve) => server.close(resolve))};
}

// The browser: KIRA_CHROMIUM when set, else the first Chromium on PATH.
function chromiumPath() {
  if (process.env.KIRA_CHROMIUM) return process.env.KIRA_CHROMIUM;
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(folder || '.', name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch {
        // Not here; the next one.
      }
    }
  }
  return '/usr/bin/chromium';
}

// The site served and a browser started; open(query) loads the page in a new tab and
// collects its console errors and the URLs it asked for.
async function start(root) {
  const server = await serve(root);
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    // Chromium's sandbox refuses to start as root; for anyone else it stays on.
    args: ['--mute-audio', ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
  });
  const pages = [];
  return {
    server,
    browser,
    async open(query = '') {
      const page = await browser.newPage();
      await page.setViewport({width: 1024, height: 768});
      page.errors = [];
      page.urls = [];
      page.on('console', (message) => { if (message.type() === 'error') page.errors.push(message.text()); });
      page.on('pageerror', (error) => page.errors.push(String(error)));
      page.on('request', (request) => page.urls.push(request.url()));
      pages.push(page);
      await page.goto(server.page + 'index.html' + query);
      await page.waitForFunction(() => document.body.dataset.state === 'dialog', {timeout: 30000});
      return page;
    },
    async close() {
      await browser.close().catch(() => {});
      await server.close();
    },
  };
}

// Waits until the page is in state.
function waitForState(page, state, timeout = 30000) {
  return page.waitForFunction((wanted) => document.body.dataset.state === wanted, {timeout}, state);
}

// Waits until the show has presented count more frames than now.
async function waitForFrames(page, count, timeout = 30000) {
  const now = await page.evaluate(() => Kira.frames);
  await page.waitForFunction((until) => Kira.frames >= until, {timeout}, now + count);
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

module.exports = {start, waitForState, waitForFrames, canvasPixels, spectrum};
