// The page's "make a video" in headless Chromium: the video it saves, decoded by ffmpeg,
// has exactly the frames of kira-capture on Linux with the same music, ticks and keys,
// each within a PSNR bound that the frame before or after cannot meet (the encoding is
// lossy); music the page cannot capture is told; a cancelled video saves nothing.
//   node --test page_video_test.js   with KIRA_WEB_SITE the site folder (kira-web/) and
//   KIRA_LINUX_CAPTURE the Linux kira-capture
'use strict';
const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {after, before, test} = require('node:test');
const {start} = require('./page_harness.js');

const kSeconds = 3;        // Of the video
const kFps = 60;           // The page's frame rate, kira-capture's default
const kBound = 26;         // dB: the brightness's PSNR every frame meets, and a video one frame off does not

let harness, folder, downloads;

before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kira-page-video-'));
  downloads = path.join(folder, 'downloads');
  fs.mkdirSync(downloads);
  harness = await start(process.env.KIRA_WEB_SITE);
});
after(async () => {
  await harness.close();
  if (!process.env.KIRA_KEEP) fs.rmSync(folder, {recursive: true, force: true});
});

// Music that moves the show from its first frame: a loud tone on the bass bin and one on
// a growth bin, Ogg Vorbis.
function music() {
  const file = path.join(folder, 'tone.ogg');
  execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i',
                          'aevalsrc=0.3*sin(2*PI*258.4*t)+0.05*sin(2*PI*430.7*t):s=44100:d=6', '-ac', '2',
                          '-c:a', 'libvorbis', file]);
  return file;
}

// The page with its downloads saved into the downloads folder, and the music picked.
async function pageWith(file, query = '') {
  const page = await harness.open(query);
  const session = await page.raw.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  await page.upload('#music-file', file);
  await page.waitFor((name) => document.getElementById('music-name').textContent === name, path.basename(file), 10000);
  return page;
}

// The frames of video as PNG files in folder, turned to RGB by the colour matrix and range
// its file states (the browser's encoder states them; ffmpeg's default would guess).
function decode(video, folder) {
  const [space, range] = execFileSync('ffprobe', ['-v', 'error', '-select_streams', 'v', '-show_entries',
                                                  'stream=color_space,color_range', '-of', 'csv=p=0', video])
                             .toString().trim().split(',');
  const matrix = {bt709: 'bt709', smpte170m: 'bt601', bt470bg: 'bt601'}[space] || 'bt601';
  fs.mkdirSync(folder);
  execFileSync('ffmpeg', ['-loglevel', 'error', '-i', video, '-vf',
                          `scale=in_color_matrix=${matrix}:in_range=${range === 'pc' ? 'pc' : 'tv'},format=rgb24`,
                          '-fps_mode', 'passthrough', '-start_number', '0', path.join(folder, 'frame-%06d.png')]);
}

// The PSNR of the brightness of each decoded frame against the PNG frames from the first
// one on, in dB (the colour, stored for each square of four pixels, blurs the figure's
// thin lines whatever the bit rate).
function psnr(decoded, frames, first) {
  const stats = path.join(folder, `psnr-${first}.txt`);
  execFileSync('ffmpeg', ['-loglevel', 'error', '-framerate', String(kFps), '-i', path.join(decoded, 'frame-%06d.png'),
                          '-framerate', String(kFps), '-start_number', String(first), '-i', path.join(frames, 'frame-%06d.png'),
                          '-lavfi', `[0:v]format=gray[a];[1:v]format=gray[b];[a][b]psnr=shortest=1:stats_file=${stats}`,
                          '-f', 'null', '-']);
  return fs.readFileSync(stats, 'utf8').trim().split('\n').map((line) => Number(/psnr_avg:(\S+)/.exec(line)[1]));
}

test('a video made in the page has kira-capture\'s frames', async () => {
  const file = music();
  // Settings that swing the colours and turn the figures fast ("\x01" is 1: a swing of 20
  // ms), so that no frame looks like the next.
  const params = path.join(folder, 'kirara.txt');
  fs.writeFileSync(params, Buffer.from([1, 100]));
  const page = await pageWith(file, '?settings=%01d');
  await page.click('#control-1004');  // kanji: the overlay from the start
  await page.evaluate(() => {
    document.getElementById('video-seconds').value = '3';
    document.getElementById('video-keys').value = '90:K,120:R';
  });
  await page.click('#make-video');
  await page.waitFor(() => /^(Made|No video)/.test(document.getElementById('video-status').textContent), undefined,
                     120000);
  const status = await page.evaluate(() => document.getElementById('video-status').textContent);
  assert.match(status, /^Made tone\.(webm|mp4): 180 frames/);
  const name = /^Made (\S+):/.exec(status)[1];
  const video = path.join(downloads, name);
  for (let i = 0; i < 100 && !fs.existsSync(video); i++) await new Promise((resolve) => setTimeout(resolve, 50));
  assert.ok(fs.existsSync(video), `${name} was not saved`);

  const frames = path.join(folder, 'frames');
  execFileSync(process.env.KIRA_LINUX_CAPTURE, ['--music', file, '--params', params, '--seconds', String(kSeconds), '--overlay',
                                                '--keys', '90:K,120:R', '--png', frames, '--quiet']);
  const counted = execFileSync('ffprobe', ['-v', 'error', '-count_frames', '-select_streams', 'v', '-show_entries',
                                           'stream=nb_read_frames,width,height', '-of', 'csv=p=0', video]).toString();
  assert.equal(counted.trim(), `1024,768,${kSeconds * kFps}`);
  const decoded = path.join(folder, 'decoded');
  decode(video, decoded);
  const same = psnr(decoded, frames, 0);
  assert.equal(same.length, kSeconds * kFps);
  assert.ok(Math.min(...same) >= kBound, `frame ${same.indexOf(Math.min(...same))} is at ${Math.min(...same)} dB`);
  // Each frame against the one after it: a video one frame off fails the bound.
  const shifted = psnr(decoded, frames, 1);
  assert.ok(Math.min(...shifted) < kBound, `the next frames are all within ${Math.min(...shifted)} dB`);
  const sound = execFileSync('ffprobe', ['-v', 'error', '-select_streams', 'a', '-show_entries', 'stream=codec_name,channels',
                                         '-of', 'csv=p=0', video]).toString().trim();
  assert.match(sound, /^(opus|aac),2$/);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('music that is not Ogg Vorbis is told and makes nothing', async () => {
  const mp3 = path.join(folder, 'tone.mp3');
  execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'sine=frequency=440:duration=2', mp3]);
  const page = await pageWith(mp3);
  await page.click('#make-video');
  await page.waitFor(() => /^No video/.test(document.getElementById('video-status').textContent), undefined, 30000);
  assert.match(await page.evaluate(() => document.getElementById('video-status').textContent), /Ogg Vorbis/);
  await page.close();
});

test('a cancelled video saves nothing', async () => {
  const page = await pageWith(music());
  const before = fs.readdirSync(downloads);
  await page.evaluate(() => { document.getElementById('video-seconds').value = '60'; });
  await page.click('#make-video');
  await page.waitFor(() => document.getElementById('video-progress').value > 0, undefined, 60000);
  await page.click('#video-cancel');
  assert.equal(await page.evaluate(() => document.getElementById('video-status').textContent),
               'Cancelled: no video was made.');
  assert.equal(await page.evaluate(() => document.getElementById('make-video').disabled), false);
  assert.deepEqual(fs.readdirSync(downloads), before);
  await page.close();
});
