// The page in headless Chromium: the options form, Cancel, the show on its canvas and its
// keys, frames paced by the browser's animation frames, and a page that loads nothing
// from outside its folder and reports no error.
//   node --test page_test.js   with KIRA_WEB_SITE the site folder (kira-web/)
'use strict';
const assert = require('node:assert/strict');
const {after, before, test} = require('node:test');
const {start, waitForState, waitForFrames, canvasPixels} = require('./page_harness.js');

const kOk = 1, kSoundBox = 1000, kFullscreenBox = 1001, kLoopBox = 1002, kOverlayBox = 1004;
let harness;

before(async () => { harness = await start(process.env.KIRA_WEB_SITE); });
after(async () => { await harness.close(); });

// Checks the page's own hygiene once its test is done.
function assertClean(page) {
  assert.deepEqual(page.errors, [], 'console errors');
  const outside = page.urls.filter((url) => !url.startsWith(harness.server.page));
  assert.deepEqual(outside, [], 'requests outside the page\'s folder');
}

test('the dialog shows the template with its ticks, the warning first; Escape cancels', async () => {
  const page = await harness.open();
  const form = await page.evaluate(() => ({
    caption: document.getElementById('dialog-caption').textContent,
    controls: Array.from(document.querySelectorAll('#dialog-controls > *'),
                         (c) => [c.textContent, c.querySelector('input') ? c.querySelector('input').checked : null]),
    focused: document.activeElement.id,
    warningFirst: Boolean(document.getElementById('warning').compareDocumentPosition(
        document.getElementById('dialog-controls')) & Node.DOCUMENT_POSITION_FOLLOWING),
  }));
  assert.equal(form.caption, 'darov dozav');
  assert.deepEqual(form.controls,
                   [['OK', null], ['sound', true], ['fullscreen', true], ['loop', false], ['kanji', false]]);
  assert.equal(form.focused, `control-${kSoundBox}`, 'the first tab stop has the focus');
  assert.ok(form.warningFirst);

  await page.keyboard.press('Escape');
  await waitForState(page, 'cancelled');
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('screen')).display), 'none');
  assert.match(await page.evaluate(() => document.getElementById('cancelled').textContent), /Cancelled/);
  assertClean(page);
  await page.close();
});

test('Tab, Space, Return start the show windowed; keys reach it; frames follow animation frames', async () => {
  const page = await harness.open();
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), `control-${kFullscreenBox}`);
  await page.keyboard.press('Space');
  await page.keyboard.press('Enter');
  await waitForState(page, 'show');
  assert.equal(await page.evaluate(() => document.fullscreenElement), null);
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

  // Frames come one per animation frame, not as fast as the processor allows.
  const counts = await page.evaluate(() => new Promise((resolve) => {
    const first = Kira.frames;
    let animationFrames = 0;
    const count = () => { animationFrames++; if (animationFrames < 60) requestAnimationFrame(count); else resolve([Kira.frames - first, animationFrames]); };
    requestAnimationFrame(count);
  }));
  assert.ok(counts[0] > 0 && counts[0] <= counts[1] + 1, `${counts[0]} frames over ${counts[1]} animation frames`);

  // K toggles the overlay, R and T move the colour period down and up, by key position
  // whatever the layout types.
  const values = () => page.evaluate(() => [_kira_overlay_option(), _kira_colour_period()]);
  const [overlay, period] = await values();
  for (const key of ['KeyK', 'KeyR', 'KeyR', 'KeyT']) {
    await page.keyboard.press(key);
    await waitForFrames(page, 2);
  }
  assert.deepEqual(await values(), [1 - overlay, period - 1]);
  // A Cyrillic layout types л on the K key.
  const session = await page.createCDPSession();
  for (const type of ['keyDown', 'keyUp']) {
    await session.send('Input.dispatchKeyEvent', {type, key: 'л', code: 'KeyK', text: type === 'keyDown' ? 'л' : undefined,
                                                  windowsVirtualKeyCode: 75});
  }
  await waitForFrames(page, 2);
  assert.deepEqual(await values(), [overlay, period - 1]);

  await page.keyboard.press('Escape');
  await waitForState(page, 'ended');
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('screen')).display), 'none');
  assertClean(page);
  await page.close();
});

test('Return alone starts the show in full screen, cursor hidden; Escape ends it and leaves it', async () => {
  const page = await harness.open();
  await page.keyboard.press('Enter');
  await waitForState(page, 'show');
  await waitForFrames(page, 2);
  assert.deepEqual(await page.evaluate(() => [document.fullscreenElement && document.fullscreenElement.id,
                                              getComputedStyle(document.getElementById('screen')).cursor]),
                   ['screen', 'none']);
  await page.keyboard.press('Escape');
  await waitForState(page, 'ended');
  assert.equal(await page.evaluate(() => document.fullscreenElement), null);
  assertClean(page);
  await page.close();
});

test('?settings (any byte) and ?gentle=1 reach the show', async () => {
  // kirara.txt's bytes "a%9C": colour period 2 * 97 pi, pulse gain 2 * |-100|; the defaults are 200 and 200.
  const page = await harness.open('?settings=a%9C&gentle=1');
  await page.keyboard.press('Enter');
  await waitForState(page, 'show');
  await waitForFrames(page, 2);
  assert.deepEqual(await page.evaluate(() => [_kira_colour_period(), _kira_pulse_gain(), _kira_gentle_option()]),
                   [194 * Math.PI, 200, 1]);
  await page.keyboard.press('Escape');
  await waitForState(page, 'ended');
  assertClean(page);
  await page.close();
});
