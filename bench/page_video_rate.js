// The page's "make a video" against real time, in headless Chromium: the demo track's first
// SECONDS (20 unless given) made into a video, and the simulated seconds it made per real
// second, from the page's own report (1.00 is real time).
//   NODE_PATH=build-web/page-tests/node_modules node bench/page_video_rate.js build-web/kira-web [SECONDS]
'use strict';
const {start} = require('../tests/web/page_harness.js');

(async () => {
  const seconds = Number(process.argv[3] || 20);
  const harness = await start(process.argv[2]);
  try {
    const page = await harness.open();
    await page.evaluate((s) => { document.getElementById('video-seconds').value = String(s); }, seconds);
    await page.click('#make-video');
    await page.waitFor(() => /^(Made|No video)/.test(document.getElementById('video-status').textContent), undefined,
                       seconds * 60000);
    const status = await page.evaluate(() => document.getElementById('video-status').textContent);
    const made = /^Made \S+: (\d+) frames in ([\d.]+) s/.exec(status);
    if (!made) throw new Error(status);
    const ratio = Number(made[1]) / 60 / Number(made[2]);
    console.log(`page_video_vs_real_time ${ratio.toFixed(2)}`);
    console.log(`-- ${made[1]} frames (${seconds} s of the show) in ${made[2]} s: ${status}`);
  } finally {
    await harness.close();
  }
})().catch((error) => {
  console.error('page_video_rate:', error.message);
  process.exit(1);
});
