// The page in a browser engine (KIRA_BROWSER: chromium, firefox or webkit): the options
// form (before and after the program has come), Cancel, the show on its canvas and its
// keys, frames paced by the browser's animation frames, full screen, and a page that
// loads nothing from outside its folder and reports no error. In Chromium also the
// phone: the dialog at phone sizes, the touch bar, double taps, a browser without element
// full screen, and the canvas on whole device pixels. Screenshots go to KIRA_TEST_OUTPUT.
//   node --test page_test.js   with KIRA_WEB_SITE the site folder (kira-web/)
'use strict';
const assert = require('node:assert/strict');
const {after, before, test} = require('node:test');
const {start, waitForProgram, waitForState, waitForFrames, canvasPixels, outputFile} = require('./page_harness.js');

const kOk = 1, kSoundBox = 1000, kFullscreenBox = 1001, kLoopBox = 1002, kOverlayBox = 1004;
const kFinger = 44;  // CSS pixels a control needs at least, for a finger
let harness;
const chromium = () => (process.env.KIRA_BROWSER || 'chromium') === 'chromium';

before(async () => { harness = await start(process.env.KIRA_WEB_SITE); });
after(async () => { await harness.close(); });

// Checks the page's own hygiene once its test is done.
async function assertClean(page) {
  if (page.collectErrors) await page.collectErrors();
  assert.deepEqual(page.errors, [], 'console errors');
  const outside = page.urls.filter((url) => !url.startsWith(harness.server.page) && !url.startsWith('data:'));
  assert.deepEqual(outside, [], 'requests outside the page\'s folder');
}

// The dialog's controls in document (Tab) order: [id, text, ticked or null, box in CSS pixels].
function dialogControls(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll('#dialog-controls > *'), (c) => {
    const input = c.querySelector('input'), box = c.getBoundingClientRect();
    return [(input || c).id, c.textContent.trim(), input ? input.checked : null,
            [box.left, box.top, box.right, box.bottom]];
  }));
}

// Every control inside the page's width and a finger's height; the ticks read
// "fullscreen", "loop", "sound", "kanji" in reading order, OK below them.
function assertFits(controls, width, where) {
  for (const [id, , , [left, top, right, bottom]] of controls) {
    assert.ok(left >= 0 && right <= width, `${where}: ${id} from ${left} to ${right} px`);
    assert.ok(bottom - top >= kFinger, `${where}: ${id} is ${bottom - top} px tall`);
  }
  const reading = [...controls].sort((a, b) => a[3][1] - b[3][1] || a[3][0] - b[3][0]).map((c) => c[1]);
  assert.deepEqual(reading, ['fullscreen', 'loop', 'sound', 'kanji', 'OK'], where);
}

test('the dialog shows the template with its ticks, fits, Tab reaches OK; Escape cancels', async () => {
  const page = await harness.open('', {width: 1280, height: 1024});
  const controls = await dialogControls(page);
  assert.equal(await page.evaluate(() => document.getElementById('dialog-caption').textContent), 'darov dozav');
  assert.deepEqual(controls.map((c) => c.slice(0, 3)),
                   [[`control-${kSoundBox}`, 'sound', true], [`control-${kFullscreenBox}`, 'fullscreen', true],
                    [`control-${kLoopBox}`, 'loop', false], [`control-${kOverlayBox}`, 'kanji', false],
                    [`control-${kOk}`, 'OK', null]]);
  assertFits(controls, 1280, '1280x1024');
  assert.ok(await page.evaluate(() => Boolean(document.getElementById('warning').compareDocumentPosition(
      document.getElementById('dialog-controls')) & Node.DOCUMENT_POSITION_FOLLOWING)), 'the warning comes first');
  assert.match(await page.evaluate(() => document.getElementById('help').textContent), /R makes the\s+colours swing faster\s+and T slower/);
  await page.screenshot(outputFile(`dialog-${harness.engine}-1280x1024.png`));

  // Tab goes through the boxes in the template's order, then OK.
  const focused = [await page.evaluate(() => document.activeElement.id)];
  for (let n = 0; n < 4; n++) {
    await page.press('Tab');
    focused.push(await page.evaluate(() => document.activeElement.id));
  }
  assert.deepEqual(focused, [kSoundBox, kFullscreenBox, kLoopBox, kOverlayBox, kOk].map((id) => `control-${id}`));

  await page.press('Escape');
  await waitForState(page, 'cancelled');
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('stage')).display), 'none');
  assert.match(await page.evaluate(() => document.getElementById('cancelled').textContent), /Cancelled/);
  await assertClean(page);
  await page.close();
});

test('the dialog works before the program has come; the demo track is fetched meanwhile', async () => {
  const release = harness.server.hold('kira.wasm');
  const page = await harness.open('', {ready: false});
  let requested;
  try {
    await page.waitFor(() => document.getElementById('load-status').textContent.includes('Loading kira'), undefined, 10000);
    // Windowed, from the page's own form; OK by clicking it.
    await page.click(`#control-${kFullscreenBox}`);
    await page.click(`#control-${kOk}`);
    assert.match(await page.evaluate(() => document.getElementById('load-status').textContent),
                 /the show starts as soon as kira is here/);
    requested = [...harness.server.requests];
  } finally {
    release();
  }
  assert.ok(requested.includes('/kira-web/qx-kirara.ogg'), `the demo track asked for before the program came: ${requested}`);
  await waitForState(page, 'show', 60000);
  await waitForFrames(page, 10);
  assert.deepEqual(await page.evaluate(() => [document.getElementById(`control-${1001}`).checked,
                                              Boolean(document.fullscreenElement || document.webkitFullscreenElement)]),
                   [false, false]);
  await page.press('Escape');
  await waitForState(page, 'ended');
  await assertClean(page);
  await page.close();
});

test('Tab, Space, Return start the show windowed; keys reach it; frames follow animation frames', async () => {
  const page = await harness.open();
  await page.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), `control-${kFullscreenBox}`);
  await page.press(' ');
  await page.press('Enter');
  await waitForState(page, 'show');
  assert.equal(await page.evaluate(() => document.fullscreenElement || null), null);
  await waitForFrames(page, 90);

  // The frame: background on the even rows, figures on the odd ones; the passes leave
  // column 0 and the last row black.
  const {width, height, rgba} = await canvasPixels(page);
  assert.deepEqual([width, height], [1024, 768]);
  const at = (x, y) => rgba.readUInt32BE((y * width + x) * 4) >>> 8;
  let evenLit = 0, oddDiffers = 0, edgeLit = 0;
  for (let y = 0; y < height; y++) {
    edgeLit += at(0, y) !== 0;
    for (let x = 1; x < width; x++) {
      if (y === height - 1) edgeLit += at(x, y) !== 0;
      else if (y % 2 === 0) evenLit += at(x, y) !== 0;
      else oddDiffers += at(x, y) !== at(x, y - 1);
    }
  }
  assert.equal(edgeLit, 0, 'column 0 and row 767 stay black');
  assert.ok(evenLit > 0.5 * 384 * 1023, `background on the even rows (${evenLit} pixels lit)`);
  assert.ok(oddDiffers > 100, `figures on the odd rows (${oddDiffers} pixels differ from the row above)`);
  assert.ok(rgba.every((byte, i) => i % 4 !== 3 || byte === 255), 'every pixel opaque');
  // Every pixel is the frame's own 0x00RRGGBB, the one the display kit showed last: read
  // at once with the canvas, between two animation frames, once the show draws in colour
  // (red apart from blue; its first seconds are black and white).
  await page.waitFor(() => HEAPU32.subarray(_kira_shown_frame() >> 2, (_kira_shown_frame() >> 2) + 1024 * 768)
      .some((pixel) => (pixel >> 16 & 0xff) !== (pixel & 0xff)), undefined, 30000);
  const differing = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const shown = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const frame = HEAPU32.subarray(_kira_shown_frame() >> 2, (_kira_shown_frame() >> 2) + canvas.width * canvas.height);
    let count = 0, first = '';
    for (let n = 0; n < frame.length; n++) {
      const canvasPixel = (shown[4 * n] << 16 | shown[4 * n + 1] << 8 | shown[4 * n + 2]) >>> 0;
      if (canvasPixel === frame[n]) continue;
      if (count++ === 0) first = `pixel ${n}: canvas ${canvasPixel.toString(16)}, frame ${frame[n].toString(16)}`;
    }
    return [count, first];
  });
  assert.deepEqual(differing, [0, ''], 'the canvas shows the frame\'s colours');

  // Frames come one per animation frame, not as fast as the processor allows.
  const counts = await page.evaluate(() => new Promise((resolve) => {
    const first = Kira.frames;
    let animationFrames = 0;
    const count = () => { animationFrames++; if (animationFrames < 60) requestAnimationFrame(count); else resolve([Kira.frames - first, animationFrames]); };
    requestAnimationFrame(count);
  }));
  assert.ok(counts[0] > 0 && counts[0] <= counts[1] + 1, `${counts[0]} frames over ${counts[1]} animation frames`);

  // K toggles the overlay, R and T move the colour period down and up.
  const values = () => page.evaluate(() => [_kira_overlay_option(), _kira_colour_period()]);
  const [overlay, period] = await values();
  for (const key of ['KeyK', 'KeyR', 'KeyR', 'KeyT']) {
    await page.press(key);
    await waitForFrames(page, 2);
  }
  assert.deepEqual(await values(), [1 - overlay, period - 1]);
  if (chromium()) {
    // By key position whatever the layout types: a Cyrillic layout types л on the K key,
    // к on the R key and й on the Q key, which the show has no use for.
    const session = await page.raw.createCDPSession();
    const cases = [['л', 'KeyK', 75, [overlay, period - 1]], ['к', 'KeyR', 82, [overlay, period - 2]],
                   ['й', 'KeyQ', 81, [overlay, period - 2]]];
    for (const [letter, code, keyCode, expected] of cases) {
      for (const type of ['keyDown', 'keyUp']) {
        await session.send('Input.dispatchKeyEvent', {type, key: letter, code, text: type === 'keyDown' ? letter : undefined,
                                                      windowsVirtualKeyCode: keyCode});
      }
      await waitForFrames(page, 2);
      assert.deepEqual(await values(), expected, `${letter} on ${code}`);
    }
  }

  await page.press('Escape');
  await waitForState(page, 'ended');
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('stage')).display), 'none');
  await assertClean(page);
  await page.close();
});

test('Return alone starts the show in full screen, cursor hidden; Escape ends it and leaves it', async () => {
  const page = await harness.open();
  await page.press('Enter');
  await waitForState(page, 'show');
  await page.waitFor(() => Kira.fullscreen, undefined, 10000);
  await waitForFrames(page, 2);
  assert.deepEqual(await page.evaluate(() => [Kira.fullscreenElement().id,
                                              getComputedStyle(document.getElementById('screen')).cursor]),
                   ['stage', 'none']);
  await page.press('Escape');
  await waitForState(page, 'ended');
  await page.waitFor(() => !(document.fullscreenElement || document.webkitFullscreenElement), undefined, 10000);
  await assertClean(page);
  await page.close();
});

test('leaving the full screen by the browser\'s own means ends the show', async () => {
  const page = await harness.open();
  await page.press('Enter');
  await waitForState(page, 'show');
  await page.waitFor(() => Kira.fullscreen, undefined, 10000);
  await waitForFrames(page, 2);
  await page.evaluate(() => { (document.exitFullscreen ? document.exitFullscreen() : document.webkitExitFullscreen()); });
  await waitForState(page, 'ended');
  await assertClean(page);
  await page.close();
});

test('?settings (any byte) and ?gentle=1 reach the show; the gentle link keeps the settings', async () => {
  const plain = await harness.open('?settings=a%9C', {ready: false});
  assert.equal(await plain.evaluate(() => document.getElementById('gentle-link').getAttribute('href')), '?settings=a%9C&gentle=1');
  await plain.close();
  // kirara.txt's bytes: its first byte c gives the colour period 2 * |c| pi, its second the
  // pulse gain 2 * |c| (as signed bytes; a byte missing reads as 'a'); the defaults are
  // 200 pi and 200. An escape followed by more of the value, and one at its end.
  const cases = [['?settings=%E2b', 60 * Math.PI, 196, 0], ['?settings=a%9C&gentle=1', 194 * Math.PI, 200, 1]];
  for (const [query, period, gain, gentle] of cases) {
    const page = await harness.open(query);
    await page.press('Enter');
    await waitForState(page, 'show');
    await waitForFrames(page, 2);
    assert.deepEqual(await page.evaluate(() => [_kira_colour_period(), _kira_pulse_gain(), _kira_gentle_option()]),
                     [period, gain, gentle], query);
    await page.press('Escape');
    await waitForState(page, 'ended');
    // Watching again keeps the link's choices, gentle mode among them.
    assert.equal(await page.evaluate(() => document.querySelector('#ended a').getAttribute('href')), query);
    await assertClean(page);
    await page.close();
  }
});

test('?trace=1 offers the show\'s trace to scripts: the header, then one row per frame', async () => {
  const page = await harness.open('?trace=1');
  await page.press('Enter');
  await waitForState(page, 'show');
  await waitForFrames(page, 30);
  const [header, ...rows] = await page.evaluate(() => window.kiraTrace);
  assert.match(header, /^frame,elapsed_ms,colour_period,pulse_gain,bin12,bin20,bin80,bin180,bin393,bass_level,/);
  assert.ok(rows.length >= 30, `${rows.length} rows`);
  rows.forEach((row, i) => assert.ok(row.startsWith(`${i},`) && row.endsWith('\n'), `row ${i}: ${row}`));
  // The demo track plays, and the rows hear it as the spectrum does.
  if (chromium()) assert.ok(rows.some((row) => Number(row.split(',')[4]) > 0), 'bin 12 is 0 in every row');
  await page.press('Escape');
  await waitForState(page, 'ended');
  await assertClean(page);
  await page.close();
});

test('phones: the dialog fits at 320 to 390 px, portrait and landscape', {skip: !chromium() && 'Chromium emulates phones'}, async () => {
  for (const [width, height] of [[360, 740], [390, 844], [320, 568], [844, 390]]) {
    const page = await harness.open('', {width, height, touch: true, ready: false});
    const where = `${width}x${height}`;
    assertFits(await dialogControls(page), width, where);
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), width, `${where}: nothing sideways`);
    if (height > width) await page.screenshot(outputFile(`dialog-chromium-${where}.png`));
    await page.close();
  }
});

test('touch: a tap brings the bar, its controls do what the keys do, a double tap leaves the full screen',
     {skip: !chromium() && 'Chromium emulates touch'}, async () => {
  const page = await harness.open('', {width: 740, height: 360, touch: true});
  await page.tap(`#control-${kOk}`);
  await waitForState(page, 'show');
  await page.waitFor(() => Kira.fullscreen, undefined, 10000);
  await waitForFrames(page, 2);
  const barShown = () => page.evaluate(() => {
    const bar = document.getElementById('touch-bar');
    return !bar.hidden && !bar.classList.contains('faded');
  });
  // It shows at first, then fades.
  assert.ok(await barShown());
  await page.waitFor(() => document.getElementById('touch-bar').classList.contains('faded'), undefined, 10000);
  await page.tap('#screen');
  assert.ok(await barShown());
  await page.screenshot(outputFile('show-chromium-touch-bar.png'));

  const values = () => page.evaluate(() => [_kira_overlay_option(), _kira_colour_period()]);
  const [overlay, period] = await values();
  for (const control of ['[data-key="75"]', '[data-key="82"]', '[data-key="82"]', '[data-key="84"]']) {
    await page.tap('#touch-bar ' + control);
    await waitForFrames(page, 2);
  }
  assert.deepEqual(await values(), [1 - overlay, period - 1]);
  // The bar is the page's, never the frame's.
  const {rgba} = await canvasPixels(page);
  assert.ok(rgba.length === 1024 * 768 * 4);

  // A double tap leaves the full screen and the show goes on; another comes back.
  await page.raw.touchscreen.tap(300, 200);
  await page.raw.touchscreen.tap(300, 200);
  await page.waitFor(() => !document.fullscreenElement, undefined, 10000);
  await waitForFrames(page, 10);
  assert.equal(await page.evaluate(() => document.body.dataset.state), 'show');
  await page.tap('#screen');
  await page.tap('#bar-fullscreen');
  await page.waitFor(() => Kira.fullscreen && document.fullscreenElement, undefined, 10000);
  await page.tap('#touch-bar [data-key="27"]');
  await waitForState(page, 'ended');
  await assertClean(page);
  await page.close();
});

test('a browser without element full screen says so and runs the show in the page',
     {skip: !chromium() && 'the iPhone is played by Chromium'}, async () => {
  const page = await harness.open('', {ready: false, width: 390, height: 844, touch: true});
  // As Safari on an iPhone: no requestFullscreen for elements.
  await page.evaluate(() => {
    Object.defineProperty(document, 'fullscreenEnabled', {value: false});
    Object.defineProperty(document, 'webkitFullscreenEnabled', {value: false});
  });
  await waitForProgram(page);
  await page.tap(`#control-${kOk}`);
  await waitForState(page, 'show');
  await waitForFrames(page, 2);
  assert.deepEqual(await page.evaluate(() => [document.fullscreenElement, document.getElementById('notice').hidden,
                                              document.getElementById('bar-fullscreen').hidden,
                                              document.getElementById('stage').contains(document.getElementById('notice'))]),
                   [null, false, true, true]);
  assert.match(await page.evaluate(() => document.getElementById('notice').textContent), /shows no page in full screen/);
  // The notice closes.
  await page.tap('#notice button');
  assert.equal(await page.evaluate(() => document.getElementById('notice').hidden), true);
  await page.tap('#screen');
  await page.tap('#touch-bar [data-key="27"]');
  await waitForState(page, 'ended');
  await assertClean(page);
  await page.close();
});

test('the canvas lies on whole device pixels: every row a whole number of the screen\'s',
     {skip: !chromium() && 'Chromium sets the device pixel ratio'}, async () => {
  // [viewport, device pixel ratio, query, the frame's scale wanted in device pixels]
  const cases = [[[1280, 1024], 1.25, '', 1], [[2200, 1650], 1, '', 2], [[1280, 1024], 1.25, '?fill=1', 1.5625],
                 [[800, 600], 1, '', 800 / 1024]];
  for (const [[width, height], ratio, query, scale] of cases) {
    const page = await harness.open(query, {width, height});
    await page.raw.setViewport({width, height, deviceScaleFactor: ratio});
    await page.click(`#control-${kFullscreenBox}`);
    await page.press('Enter');
    await waitForState(page, 'show');
    await waitForFrames(page, 2);
    const box = await page.evaluate(() => {
      const rect = document.getElementById('screen').getBoundingClientRect(), ratio = devicePixelRatio;
      return [rect.left * ratio, rect.top * ratio, rect.width * ratio, rect.height * ratio];
    });
    const where = `${width}x${height} at ${ratio}${query}`;
    // Layout keeps sixty-fourths of a CSS pixel: within a twentieth of a device pixel.
    assert.ok(Math.abs(box[2] - 1024 * scale) < 0.05 && Math.abs(box[3] - 768 * scale) < 0.05, `${where}: ${box}`);
    assert.ok(box.slice(0, 2).every((v) => Math.abs(v - Math.round(v)) < 0.05), `${where}: placed at ${box}`);
    await page.press('Escape');
    await waitForState(page, 'ended');
    await page.close();
  }
});
