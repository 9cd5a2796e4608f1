// The page's first load over a slow link, in headless Chromium with the DevTools
// protocol's network throttling: the bytes transferred, when the dialog can be used, when
// the program and the music are there, how long the show takes to start after an OK given
// as soon as the dialog can be used, and the longest task that blocked the page in
// between. Times are quoted against their floor, the time the link needs for the bytes
// that the moment waited for, measured in the same run.
//   NODE_PATH=build-web/page-tests/node_modules node bench/web_first_load.js SITE [MBPS...]
// SITE is a kira-web/ folder (build-web/kira-web); it is served as tools/serve_web.sh
// serves it, pre-compressed copies included where the folder has them.
'use strict';
const {start} = require('../tests/web/page_harness.js');

const kLatencyMs = 40;  // Round trip of the emulated link

// One first load at mbps; with settled, OK waits until everything the page fetches by
// itself has come (the program, and the demo track where the page fetches it early).
async function firstLoad(harness, mbps, settled) {
  const page = await harness.open('', {ready: false});
  const raw = page.raw;
  await raw.goto('about:blank');
  const session = await raw.createCDPSession();
  const bytesPerSecond = mbps * 1e6 / 8;
  await session.send('Network.enable');
  await session.send('Network.setCacheDisabled', {cacheDisabled: true});
  await session.send('Network.emulateNetworkConditions', {offline: false, latency: kLatencyMs,
    downloadThroughput: bytesPerSecond, uploadThroughput: bytesPerSecond});
  const transferred = {};
  session.on('Network.responseReceived', (event) => { transferred[event.requestId] = {url: event.response.url, bytes: 0}; });
  session.on('Network.loadingFinished', (event) => {
    if (transferred[event.requestId]) transferred[event.requestId].bytes = event.encodedDataLength;
  });
  await raw.evaluateOnNewDocument(() => {
    window.kiraLongest = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.kiraLongest = Math.max(window.kiraLongest, entry.duration);
    }).observe({type: 'longtask', buffered: true});
  });
  const began = Date.now();
  await raw.goto(harness.server.page + 'index.html', {waitUntil: 'domcontentloaded'});
  // Usable: the dialog's OK is on the page and answers (the page's own or the program's).
  await raw.waitForFunction(() => document.getElementById('control-1') && getComputedStyle(document.getElementById('dialog')).display !== 'none',
                            {polling: 20, timeout: 600000});
  const usable = (Date.now() - began) / 1000;
  if (settled) {
    await raw.waitForFunction(() => typeof Kira !== 'undefined' && Kira.state === 'dialog' &&
                                    (typeof Page === 'undefined' || Object.keys(Page.progress).length === 0),
                              {polling: 20, timeout: 600000});
  }
  const settledAt = (Date.now() - began) / 1000;
  await raw.evaluate(() => { window.kiraLongest = 0; });
  const ok = Date.now();
  await raw.keyboard.press('Enter');
  const programAt = raw.waitForFunction(() => typeof Kira !== 'undefined' && Kira.state !== 'loading', {polling: 20, timeout: 600000})
      .then(() => (Date.now() - began) / 1000);
  await raw.waitForFunction(() => typeof Kira !== 'undefined' && Kira.frames >= 1, {polling: 20, timeout: 600000});
  const shown = (Date.now() - ok) / 1000;
  const program = await programAt;
  const longest = await raw.evaluate(() => window.kiraLongest);
  const files = Object.values(transferred).filter((file) => file.bytes > 0);
  const total = files.reduce((sum, file) => sum + file.bytes, 0);
  const floor = total / bytesPerSecond;
  await page.close();
  return {mbps, total, files, usable, program, shown, sinceOpen: settledAt + shown, floor, longest, settledAt};
}

(async () => {
  const site = process.argv[2];
  const links = process.argv.slice(3).map(Number);
  const harness = await start(site);
  try {
    for (const mbps of links.length ? links : [9, 1.6]) {
      const r = await firstLoad(harness, mbps, false);
      console.log(`${mbps} Mbps: ${(r.total / 1e6).toFixed(2)} MB transferred (${r.files.map((f) => `${f.url.replace(/.*\//, '')} ${(f.bytes / 1e6).toFixed(2)}`).join(', ')})`);
      console.log(`  dialog usable ${r.usable.toFixed(2)} s; program there ${r.program.toFixed(2)} s; ` +
                  `show ${r.shown.toFixed(2)} s after an OK at once (${r.sinceOpen.toFixed(2)} s after opening, ` +
                  `${(r.sinceOpen / r.floor).toFixed(2)} x the link's ${r.floor.toFixed(2)} s for the bytes); ` +
                  `longest blocking task ${Math.round(r.longest)} ms`);
      const later = await firstLoad(harness, mbps, true);
      console.log(`  OK once the page had fetched all it fetches by itself (${later.settledAt.toFixed(2)} s): ` +
                  `show ${later.shown.toFixed(2)} s after it; longest blocking task ${Math.round(later.longest)} ms`);
    }
  } finally {
    await harness.close();
  }
})();
