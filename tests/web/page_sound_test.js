// The page in Firefox with a sound output: a PulseAudio server of the test's own with one
// null sink. Firefox froze the tab a second or two after OK in about four runs of ten
// when the page asked the audio context for the output's latency (getOutputTimestamp,
// outputLatency) at every frame while the output was starting; the page now asks once,
// after two seconds of sound. Several shows in a row must each start, play into the
// sink and go on past that question.
//   node --test page_sound_test.js   with KIRA_WEB_SITE the site folder (kira-web/)
'use strict';
const assert = require('node:assert/strict');
const {execFileSync, spawn} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {after, before, test} = require('node:test');
const {sleep} = require('./page_harness.js');

const kShows = 5;  // Shows in a row; four runs in ten froze before
let folder, server, skip = false;

// Waits until the server answers pactl, or says why it cannot start.
async function startPulse() {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kira-page-sound-'));
  const env = {...process.env, HOME: folder, XDG_RUNTIME_DIR: folder, PULSE_RUNTIME_PATH: folder,
               XDG_CONFIG_HOME: path.join(folder, 'config')};
  server = spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no', '--realtime=no',
                                '--high-priority=no', '--load=module-null-sink sink_name=kira_test',
                                `--load=module-native-protocol-unix socket=${folder}/native auth-anonymous=1`],
                 {env, stdio: 'ignore'});
  fs.writeFileSync(path.join(folder, 'client.conf'), '');
  // Firefox, started by the harness below, finds the server through these.
  Object.assign(process.env, {PULSE_SERVER: `unix:${folder}/native`, PULSE_COOKIE: path.join(folder, 'cookie'),
                              PULSE_CLIENTCONFIG: path.join(folder, 'client.conf')});
  for (let waited = 0; ; waited += 100) {
    try {
      execFileSync('pactl', ['info'], {stdio: 'ignore', timeout: 5000});
      return true;
    } catch {
      if (server.exitCode !== null || waited > 30000) return false;
      await sleep(100);
    }
  }
}

// Waits until condition(arg) holds in the page; when it does not, says whether the tab
// froze (it answers nothing) or where the show and its audio context stand.
async function running(page, show, condition, arg) {
  try {
    await page.waitFor(condition, arg, 20000);
  } catch (error) {
    const state = await Promise.race([
      page.evaluate(() => JSON.stringify([Kira.frames, Kira.audio?.state, Kira.audio?.currentTime, Kira.latency])),
      new Promise((resolve) => setTimeout(resolve, 5000, 'the tab answers nothing: frozen'))]);
    throw new Error(`show ${show}: ${condition} did not come (frames, context state and time, latency: ${state})`);
  }
}

function sinkInputs() {
  return execFileSync('pactl', ['list', 'short', 'sink-inputs'], {timeout: 5000}).toString().trim();
}

before(async () => { skip = !(await startPulse()); });
after(() => {
  server?.kill();
  if (folder) fs.rmSync(folder, {recursive: true, force: true});
});

test(`${kShows} shows in a row start, play into the sound server and go on`, async (t) => {
  if (skip) {
    t.skip('no PulseAudio server can start here');
    return;
  }
  const {start, waitForState} = require('./page_harness.js');
  for (let show = 0; show < kShows; show++) {
    // A browser of its own each time, as someone opening the page anew.
    const harness = await start(process.env.KIRA_WEB_SITE);
    try {
      const page = await harness.open();
      await page.press('Enter');
      await waitForState(page, 'show');
      // Past the latency's question and a second more; a frozen tab answers nothing at all.
      await running(page, show, () => Kira.latency !== null);
      const frames = await page.evaluate(() => Kira.frames);
      await running(page, show, (until) => Kira.frames >= until, frames + 60);
      // The show follows the context's clock once the output has started.
      await running(page, show, () => Kira.audio.state === 'running' && Kira.pageClock === null);
      assert.notEqual(sinkInputs(), '', `show ${show}: nothing plays into the sink`);
      await page.press('Escape');
      await waitForState(page, 'ended');
    } finally {
      await harness.close();
    }
  }
});
