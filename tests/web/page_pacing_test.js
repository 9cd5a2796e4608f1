// The page's pace in headless Chromium without its frame-rate limit, where animation
// frames come as fast as the browser can make them: the show still makes 60 steps a
// second (each drawn on the canvas, since an animation frame follows every one), or the
// rate that ?rate= gives.
//   node --test page_pacing_test.js   with KIRA_WEB_SITE the site folder (kira-web/)
'use strict';
const assert = require('node:assert/strict');
const {after, before, test} = require('node:test');
const {start, waitForState, waitForFrames} = require('./page_harness.js');

const kSteps = 120;  // Steps measured, two seconds of the show at 60 a second
let harness;

before(async () => {
  harness = await start(process.env.KIRA_WEB_SITE, ['--disable-frame-rate-limit', '--disable-gpu-vsync']);
});
after(async () => { await harness.close(); });

// Steps and animation frames a second while the show draws kSteps frames.
function measure(page) {
  return page.evaluate((steps) => new Promise((resolve) => {
    const first = Kira.frames, started = performance.now();
    let animationFrames = 0;
    const count = () => {
      animationFrames++;
      if (Kira.frames - first < steps) {
        requestAnimationFrame(count);
        return;
      }
      const seconds = (performance.now() - started) / 1000;
      resolve({steps: (Kira.frames - first) / seconds, animationFrames: animationFrames / seconds});
    };
    requestAnimationFrame(count);
  }), kSteps);
}

// A busy machine may make fewer steps than asked, never more: the upper bound is exact,
// the lower one loose. One too busy to make animation frames faster than the show's steps
// cannot tell pacing from its own slowness, and skips.
for (const [query, rate] of [['?', 60], ['?rate=30', 30]]) {
  test(`${rate} steps a second at any animation-frame rate (${query})`, async (t) => {
    const page = await harness.open(query);
    await page.press('Tab');
    await page.press(' ');
    await page.press('Enter');
    await waitForState(page, 'show');
    await waitForFrames(page, 10);
    const pace = await measure(page);
    const seen = `${pace.steps.toFixed(1)} steps over ${pace.animationFrames.toFixed(0)} animation frames a second`;
    assert.ok(pace.steps <= rate + 1 && pace.steps >= 0.75 * rate, seen);
    if (pace.animationFrames < 1.25 * rate) t.skip(`the browser made animation frames no faster than the show: ${seen}`);
    assert.deepEqual(page.errors, [], 'console errors');
    await page.close();
  });
}

// A rate or a delay out of range in the address ends the program before the dialog, and
// the page says which and why where the show would be.
test('a bad ?rate= or ?delay= is said on the page', async () => {
  for (const [query, option] of [['?rate=500', '--rate'], ['?delay=soon', '--audio-delay']]) {
    const page = await harness.open(query, {ready: false});
    await waitForState(page, 'failed', 60000);
    const said = await page.evaluate(() => document.getElementById('failed').textContent);
    assert.ok(said.startsWith(`kira: ${option}: `), `the page says "${said}"`);
    await page.close();
  }
});
