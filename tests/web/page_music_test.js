// Music chosen on the page: an Ogg Vorbis file (the show's own decoder) and an MP3 (the
// browser's) picked before OK play and drive the spectrum, whether or not the machine
// has a sound device to hear them on, the MP3 at the level the desktop reads, and from
// the music's own start; an Ogg that claims more than it holds plays what it holds; a
// file that is no music, or is gone by OK, gives the page's message, over the show and
// closable, and the show runs in silence, as does music whose length would not fit the
// page, without decoding it. ffmpeg makes the files; kira-capture (KIRA_LINUX_CAPTURE)
// reads the desktop's level.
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

// A file of 20 s of a sine of hertz, stereo, at rate (44100 Hz unless given), encoded by codec.
function tone(name, hertz, codec, rate = 44100) {
  const file = path.join(folder, name);
  execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', `sine=frequency=${hertz}:sample_rate=${rate}:duration=20`,
                          '-ac', '2', '-c:a', codec, '-q:a', '4', file]);
  return file;
}

// Picks file on the page, starts the show with Return and waits for it to run a while.
async function showWith(file, page = null) {
  page = page || await harness.open();
  await page.upload('#music-file', file);
  await page.waitFor((name) => document.getElementById('music-name').textContent === name, path.basename(file), 10000);
  await page.press('Enter');
  await waitForState(page, 'show');
  await waitForFrames(page, 60);
  return page;
}

// Ends the show on the page and checks that it had no error.
async function endShow(page) {
  if (page.collectErrors) await page.collectErrors();
  assert.deepEqual(page.errors, []);
  await page.press('Escape');
  await waitForState(page, 'ended');
  await page.close();
}

// Whether the page shows no notice (but the one that says the browser plays no sound, as
// Firefox without a sound device does) and no longer prepares the music.
const noticesHidden = (page) => page.evaluate(() => [
  document.getElementById('notice').hidden || /plays no sound here/.test(document.getElementById('notice').textContent),
  document.getElementById('preparing').hidden]);

test('an Ogg Vorbis file from the picker plays and drives the spectrum', async () => {
  // At 44100 Hz, the show's own decoder keeping the file's rate, the tone lies on bin 100.
  // ffmpeg's sine is at an eighth of full scale and each side of its stereo copy 3 dB
  // lower: the channels' mean reads 0.125 / sqrt(2) / 2 there.
  const page = await showWith(tone('tone.ogg', 2153.3, 'libvorbis'));
  const bins = await spectrum(page);
  const peak = bins.indexOf(Math.max(...bins));
  const level = 0.125 / Math.SQRT2 / 2;
  assert.equal(peak, 100);
  assert.ok(Math.abs(bins[peak] - level) < 0.2 * level, `the peak reads ${bins[peak]}, the tone ${level}`);
  assert.deepEqual(await noticesHidden(page), [true, true]);
  await endShow(page);
});

test('an MP3 from the picker reads as the desktop reads it', {skip: !process.env.KIRA_LINUX_CAPTURE && 'needs KIRA_LINUX_CAPTURE'},
     async () => {
  // The browser decodes at its audio context's rate: the tone is made at that rate, on
  // bin 180, which kira-capture's trace records too.
  const page = await harness.open();
  const rate = await page.evaluate(() => {
    const context = new (window.AudioContext || window.webkitAudioContext)();
    const rate = context.sampleRate;
    context.close();
    return rate;
  });
  const file = tone('tone.mp3', 180 * rate / 2048, 'libmp3lame', rate);
  const trace = path.join(folder, 'tone.csv');
  execFileSync(process.env.KIRA_LINUX_CAPTURE, ['--music', file, '--frames', '120', '--trace', trace, '--quiet']);
  const [header, ...rows] = fs.readFileSync(trace, 'utf8').trim().split('\n');
  const desktop = Number(rows[rows.length - 1].split(',')[header.split(',').indexOf('bin180')]);
  await showWith(file, page);
  const bins = await spectrum(page);
  assert.equal(bins.indexOf(Math.max(...bins)), 180);
  // The stereo mix is the channels' mean, as on the desktop: their sum would read twice as much.
  assert.ok(Math.abs(bins[180] - desktop) < 0.2 * desktop, `bin 180 reads ${bins[180]}, on the desktop ${desktop}`);
  assert.deepEqual(await noticesHidden(page), [true, true]);
  await endShow(page);
});

test('an Ogg whose last page claims a second more plays the frames it holds, no more', async () => {
  const file = tone('short.ogg', 2153.3, 'libvorbis');
  const bytes = fs.readFileSync(file);
  // What the file holds: its samples decoded by ffmpeg. Once its end is no longer stated
  // truly, the decoder gives its last block whole, up to a block more.
  const frames = execFileSync('ffmpeg', ['-loglevel', 'error', '-i', file, '-ac', '1', '-f', 'f32le', '-'],
                              {maxBuffer: 1 << 26}).length / 4;
  const kLongBlock = 2048;
  // The last page's granule position (its stated end) a second later, its checksum made anew.
  const last = bytes.lastIndexOf('OggS');
  bytes.writeBigInt64LE(bytes.readBigInt64LE(last + 6) + 44100n, last + 6);
  bytes.writeUInt32LE(0, last + 22);
  bytes.writeUInt32LE(oggChecksum(bytes.subarray(last)), last + 22);
  const claiming = path.join(folder, 'claiming.ogg');
  fs.writeFileSync(claiming, bytes);
  const page = await showWith(claiming);
  const played = await page.evaluate(() => Kira.source.buffer.length);
  assert.ok(played >= frames && played <= frames + kLongBlock, `${played} frames play, the file holds ${frames}`);
  await endShow(page);
});

test('the spectrum follows the music from its own start, whenever the audio context began',
     {skip: (process.env.KIRA_BROWSER || 'chromium') !== 'chromium' && 'Chromium lets a test start the context early'},
     async () => {
  // A tone on bin 100 for 1.5 s, then one on bin 200.
  const file = path.join(folder, 'two-tones.ogg');
  execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'sine=frequency=2153.3:sample_rate=44100:duration=1.5',
                          '-f', 'lavfi', '-i', 'sine=frequency=4306.6:sample_rate=44100:duration=18.5',
                          '-filter_complex', '[0][1]concat=n=2:v=0:a=1', '-ac', '2', '-c:a', 'libvorbis', '-q:a', '4', file]);
  const page = await harness.open();
  await page.upload('#music-file', file);
  await page.waitFor(() => document.getElementById('music-name').textContent === 'two-tones.ogg', undefined, 10000);
  // The page's audio context has run for 2 s before OK, as after an earlier gesture.
  await page.click('#dialog-caption');
  await page.evaluate(() => { Page.audioContext(); });
  await page.waitFor(() => Page.audio.currentTime > 2, undefined, 10000);
  await page.press('Enter');
  await waitForState(page, 'show');
  // The first frame shown once 0.4 s of the music have been heard.
  const bins = await page.evaluate(() => new Promise((resolve) => {
    const look = () => {
      if (Kira.source && Kira.audio.currentTime - Kira.startTime >= 0.4) {
        resolve(Array.from(HEAPF32.subarray(_kira_spectrum_bins() >> 2, (_kira_spectrum_bins() >> 2) + 1024)));
      } else {
        requestAnimationFrame(look);
      }
    };
    look();
  }));
  assert.equal(bins.indexOf(Math.max(...bins)), 100, `bin 100 reads ${bins[100]}, bin 200 ${bins[200]}`);
  await endShow(page);
});

test('a picked file that is gone by OK gives the page\'s message; the show runs in silence', async () => {
  const file = path.join(folder, 'gone.ogg');
  fs.copyFileSync(tone('kept.ogg', 2153.3, 'libvorbis'), file);
  const page = await harness.open();
  await page.upload('#music-file', file);
  await page.waitFor((name) => document.getElementById('music-name').textContent === name, 'gone.ogg', 10000);
  fs.rmSync(file);
  await page.press('Enter');
  await waitForState(page, 'show');
  await waitForFrames(page, 30);
  assert.equal(await page.evaluate(() => document.getElementById('notice').hidden), false);
  assert.match(await page.evaluate(() => document.getElementById('notice').textContent), /cannot play the music gone\.ogg/);
  assert.ok((await spectrum(page)).every((bin) => bin === 0));
  await page.press('Escape');
  await waitForState(page, 'ended');
  await page.close();
});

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
