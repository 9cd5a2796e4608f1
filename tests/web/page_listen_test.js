// Listening on the page: a known WAV given to Chromium as its microphone (its fake capture
// device, with the permission granted) drives the show instead of music. The bass pattern's
// rises and falls reach bin 12 of the page's trace, its gaps read as silence, and "loop" is
// ticked. Chromium only: the other engines have no file to stand in for a microphone.
//   node --test page_listen_test.js   with KIRA_WEB_SITE the site folder (kira-web/)
'use strict';
const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {after, before, test} = require('node:test');
const {start, waitForState, waitForFrames} = require('./page_harness.js');

const kLoopBox = 1002;
// Inside bin 12's main lobe at 44100 Hz (258 Hz) and at 48000 Hz (281 Hz), whichever rate
// the page's audio context runs at.
const kBassHz = 270;
let harness, folder;

before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kira-page-listen-'));
  // 0.5 s of bass and 0.5 s of silence, again and again: Chromium loops the file.
  const wav = path.join(folder, 'beats.wav');
  execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', `sine=frequency=${kBassHz}:sample_rate=48000:duration=4`,
                          '-af', "volume=volume='lt(mod(t,1),0.5)':eval=frame", '-ac', '1', '-c:a', 'pcm_s16le', wav]);
  harness = await start(process.env.KIRA_WEB_SITE, ['--use-fake-device-for-media-stream', `--use-file-for-fake-audio-capture=${wav}`,
                                                    '--use-fake-ui-for-media-stream']);
});
after(async () => {
  await harness.close();
  fs.rmSync(folder, {recursive: true, force: true});
});

test('the microphone drives the show: the beats rise and fall in bin 12 of the trace, silence between', async () => {
  const page = await harness.open('?trace=1');
  await page.click('#listen-mic');
  await page.waitFor(() => document.getElementById('music-name').textContent === 'the microphone', undefined, 10000);
  assert.equal(await page.evaluate((id) => document.getElementById(`control-${id}`).checked, kLoopBox), true, '"loop" is ticked');
  // OK itself: Return would press the button the click left the focus on.
  await page.click('#control-1');
  await waitForState(page, 'show');
  await waitForFrames(page, 300);
  const bass = (await page.evaluate(() => window.kiraTrace.slice(1))).map((row) => Number(row.split(',')[4]));
  const loudest = Math.max(...bass);
  assert.ok(loudest > 0.05, `the loudest bin 12 is ${loudest}`);
  let rises = 0, on = false;
  for (const value of bass) {
    if (!on && value > loudest / 3) rises++;
    if (value > loudest / 3) on = true;
    if (value < loudest / 10) on = false;
  }
  // About 5 s of a beat a second; the first second may pass while the stream starts.
  assert.ok(rises >= 3 && rises <= 7, `${rises} beats in ${bass.length} frames`);
  assert.ok(bass.filter((value) => value < loudest / 100).length > bass.length / 5, 'the gaps between the beats are not quiet');
  await page.press('Escape');
  await waitForState(page, 'ended');
  await page.close();
});
