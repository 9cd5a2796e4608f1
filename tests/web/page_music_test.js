// Music chosen on the page: an Ogg Vorbis file (the show's own decoder) and an MP3 (the
// browser's) picked before OK play and drive the spectrum, whether or not the machine
// has a sound device to hear them on; a file that is no music gives the page's message,
// over the show and closable, and the show runs in silence, as does music whose length
// would not fit the page, without decoding it. ffmpeg makes the files.
//   node --test page_music_test.js   with KIRA_WEB_SITE the site folder (kira-web/)
'use strict';
const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {after, before, test} = require('node:test');
const {start, waitForState, waitForFrames, spectrum} = require('./page_harness.js');

let harness, folder;

before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kira-page-music-'));
  harness = await start(process.env.KIRA_WEB_SITE);
});
after(async () => {
  await harness.close();
  fs.rmSync(folder, {recursive: true, force: true});
});

// A file of seconds of a sine of hertz at 44100 Hz, stereo, encoded by codec.
function tone(name, hertz, codec) {
  const file = path.join(folder, name);
  execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', `sine=frequency=${hertz}:sample_rate=44100:duration=20`,
                          '-ac', '2', '-c:a', codec, '-q:a', '4', file]);
  return file;
}

// Picks file on the page, starts the show with Return and waits for it to run a while.
async function showWith(file) {
  const page = await harness.open();
  await page.upload('#music-file', file);
  await page.waitFor((name) => document.getElementById('music-name').textContent === name, path.basename(file), 10000);
  await page.press('Enter');
  await waitForState(page, 'show');
  await waitForFrames(page, 60);
  return page;
}

for (const [name, hertz, codec] of [['tone.ogg', 2153.3, 'libvorbis'], ['tone.mp3', 4306.6, 'libmp3lame']]) {
  test(`${name} from the picker plays and drives the spectrum`, async () => {
    const page = await showWith(tone(name, hertz, codec));
    // The show's own decoder keeps the file's rate; the browser's gives the context's.
    const rate = name.endsWith('.ogg') ? 44100 : await page.evaluate(() => Kira.audio.sampleRate);
    const bins = await spectrum(page);
    const peak = bins.indexOf(Math.max(...bins));
    assert.ok(Math.abs(peak - hertz * 2048 / rate) <= 1, `peak at bin ${peak}, the tone at ${hertz * 2048 / rate}`);
    // ffmpeg's sine is at an eighth of full scale: about 0.06 on a bin, 0 in silence.
    assert.ok(bins[peak] > 0.02, `the peak reads ${bins[peak]}`);
    // Where the browser plays no sound (Firefox without a sound device), the page says so.
    const [notice, preparing] = await page.evaluate(() => [
        document.getElementById('notice').hidden || /plays no sound here/.test(document.getElementById('notice').textContent),
        document.getElementById('preparing').hidden]);
    assert.deepEqual([notice, preparing], [true, true]);
    if (page.collectErrors) await page.collectErrors();
    assert.deepEqual(page.errors, []);
    await page.press('Escape');
    await waitForState(page, 'ended');
    await page.close();
  });
}

test('a file that is no music gives the page\'s message; the show runs in silence', async () => {
  const file = path.join(folder, 'notes.txt');
  fs.writeFileSync(file, 'these are no sounds\n');
  const page = await showWith(file);
  const notice = () => page.evaluate(() => {
    const notice = document.getElementById('notice');
    const shown = Kira.fullscreenElement() || document.getElementById('stage');
    return [notice.hidden, notice.textContent, shown.contains(notice)];
  });
  const [hidden, text, seen] = await notice();
  assert.equal(hidden, false);
  assert.match(text, /cannot play the music notes\.txt: .*the show runs in silence/);
  assert.ok(seen, 'the notice is over the show, in its full screen too');
  assert.ok((await spectrum(page)).every((bin) => bin === 0));
  await page.click('#notice button');
  assert.equal((await notice())[0], true, 'the notice closes');
  await page.press('Escape');
  await waitForState(page, 'ended');
  await page.close();
});

// An Ogg page's checksum, over the page with its own field as zeros.
function oggChecksum(page) {
  let crc = 0;
  for (const byte of page) {
    crc = (crc ^ (byte << 24)) >>> 0;
    for (let bit = 0; bit < 8; bit++) crc = (crc & 0x80000000 ? (crc << 1) ^ 0x04c11db7 : crc << 1) >>> 0;
  }
  return crc;
}

// Twenty seconds of eight channels of silence, encoded by codec, with its header's length made to lie by lie.
function lyingMusic(name, codec, lie) {
  const file = path.join(folder, name);
  execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'anullsrc=r=48000:cl=7.1', '-t', '20', '-c:a', codec, file]);
  const bytes = fs.readFileSync(file);
  lie(bytes);
  fs.writeFileSync(file, bytes);
  return file;
}

const bombs = [
  // The last granule position claims 2^62 frames.
  ['granule.ogg', 'libvorbis', (bytes) => {
    const last = bytes.lastIndexOf('OggS');
    bytes.writeBigInt64LE(1n << 62n, last + 6);
    bytes.writeUInt32LE(0, last + 22);
    const end = last + 27 + bytes[last + 26] + [...bytes.subarray(last + 27, last + 27 + bytes[last + 26])].reduce((a, b) => a + b, 0);
    bytes.writeUInt32LE(oggChecksum(bytes.subarray(last, end)), last + 22);
  }],
  // The movie header claims 74 minutes.
  ['minutes.m4a', 'aac', (bytes) => {
    const mvhd = bytes.indexOf('mvhd');
    bytes.writeUInt32BE(74 * 60 * bytes.readUInt32BE(mvhd + 16), mvhd + 20);
  }],
  // STREAMINFO claims 74 minutes.
  ['minutes.flac', 'flac', (bytes) => {
    const total = 74 * 60 * 48000;
    bytes[21] &= 0xf0;
    bytes.writeUInt32BE(total, 22);
  }],
];
for (const [name, codec, lie] of bombs) {
  test(`${name}, whose length would not fit the page, is refused before it is decoded`, async () => {
    const page = await showWith(lyingMusic(name, codec, lie));
    const notice = await page.evaluate(() => document.getElementById('notice').textContent);
    assert.match(notice, new RegExp(`cannot play the music ${name.replace('.', '\\.')}: .*the show runs in silence`));
    assert.ok((await spectrum(page)).every((bin) => bin === 0));
    // Chromium tells the JavaScript heap's size; what was never decoded never filled it.
    if (page.engine === 'chromium') {
      const {JSHeapUsedSize} = await page.raw.metrics();
      assert.ok(JSHeapUsedSize < 256 * 1024 * 1024, `${JSHeapUsedSize} bytes of JavaScript heap`);
    }
    await page.press('Escape');
    await waitForState(page, 'ended');
    await page.close();
  });
}
