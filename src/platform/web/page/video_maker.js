// The dialog's "make a video": the show rendered offline with the chosen music, the
// dialog's ticks, the page's settings and the keys given, frame for frame as kira-capture
// makes it, in a Web Worker (video_worker.js) while the page shows its progress; the
// video is saved as a download. Cancel ends the worker.
'use strict';
(function() {
  const kFps = 60;                    // Frames a second, as kira-capture's default
  const kShowSeconds = 250;           // Where the show ends unless it loops
  const button = document.getElementById('make-video');
  const cancel = document.getElementById('video-cancel');
  const bar = document.getElementById('video-progress');
  const status = document.getElementById('video-status');
  if (!button) return;
  if (!window.VideoEncoder || !window.AudioEncoder || !window.Worker) {
    status.textContent = 'This browser cannot encode video (WebCodecs); kira-capture can.';
    button.disabled = true;
    return;
  }
  let worker = null;

  const ticked = (id) => document.getElementById('control-' + id).checked;
  const say = (text) => { status.textContent = text; };
  const done = () => {
    if (worker) worker.terminate();
    worker = null;
    button.disabled = false;
    cancel.hidden = true;
    bar.hidden = true;
  };

  // The music's bytes and name: the chosen file, else the demo track.
  async function music() {
    if (Module.chosenMusic) return {bytes: await Module.chosenMusic.arrayBuffer(), name: Module.chosenMusic.name};
    const bytes = await Page.demo;
    return {bytes: bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength), name: Module.demoMusic};
  }

  // The sound as the browser decodes it, at the sound track's rate; null when it cannot.
  async function sound(bytes) {
    try {
      const context = new OfflineAudioContext(2, 1, 48000);
      const decoded = await context.decodeAudioData(bytes.slice(0));
      const channels = [];
      for (let c = 0; c < decoded.numberOfChannels; c++) channels.push(decoded.getChannelData(c));
      return {rate: decoded.sampleRate, channels, seconds: decoded.duration};
    } catch (e) {
      return null;
    }
  }

  button.addEventListener('click', async () => {
    if (worker) return;
    button.disabled = true;
    say('Preparing the music…');
    let chosen, decoded;
    try {
      chosen = await music();
      decoded = await sound(chosen.bytes);
    } catch (e) {
      say('No video: the music could not be read (' + e + ').');
      button.disabled = false;
      return;
    }
    // The capture in the page has the show's own decoder only, Ogg Vorbis's.
    const head = new Uint8Array(chosen.bytes, 0, Math.min(4, chosen.bytes.byteLength));
    if (String.fromCharCode(...head) !== 'OggS') {
      say('No video: the page makes videos of Ogg Vorbis music (kira-capture makes them of any music).');
      button.disabled = false;
      return;
    }
    const args = [];
    if (!ticked(1000)) args.push('--no-sound');
    if (!ticked(1001)) args.push('--windowed');
    if (ticked(1002)) args.push('--loop');
    if (ticked(1004)) args.push('--overlay');
    if (gentle) args.push('--gentle');
    const keys = document.getElementById('video-keys').value.trim();
    if (keys) args.push('--keys', keys);
    const seconds = document.getElementById('video-seconds').value.trim();
    args.push('--seconds', seconds || 'music');
    const wanted = seconds ? Number(seconds) : (decoded ? decoded.seconds : kShowSeconds);
    const length = ticked(1002) ? wanted : Math.min(wanted, kShowSeconds);

    worker = new Worker('video_worker.js');
    bar.hidden = false;
    bar.value = 0;
    cancel.hidden = false;
    const started = performance.now();
    say('Making the video…');
    worker.onmessage = (event) => {
      const message = event.data;
      if (message.type === 'progress') {
        bar.max = message.total;
        bar.value = message.done;
        const speed = message.done / kFps / ((performance.now() - started) / 1000);
        say(`Making the video: ${(message.done / kFps).toFixed(1)} of ${(message.total / kFps).toFixed(1)} s, ` +
            `${speed.toFixed(1)}x`);
      } else if (message.type === 'done') {
        const name = chosen.name.replace(/\.[^.]*$/, '') + '.' + message.extension;
        const link = document.createElement('a');
        link.href = URL.createObjectURL(new Blob([message.video], {type: message.mime}));
        link.download = name;
        document.body.appendChild(link);
        link.click();
        link.remove();
        say(`Made ${name}: ${message.frames} frames in ${((performance.now() - started) / 1000).toFixed(1)} s.`);
        done();
      } else {
        say('No video: ' + message.message);
        done();
      }
    };
    worker.onerror = (event) => {
      say('No video: ' + event.message);
      done();
    };
    worker.postMessage({music: chosen.bytes, musicName: chosen.name.replace(/[^A-Za-z0-9._-]/g, '_') || 'music',
                        params: settings ? settings.buffer : null, args, fps: kFps,
                        frames: Math.ceil(length * kFps), sound: ticked(1000) ? decoded : null},
                       [chosen.bytes]);
  });

  // Return in the video's fields makes the video, rather than starting the show.
  document.getElementById('video-maker').addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || !(event.target instanceof HTMLInputElement)) return;
    event.stopPropagation();
    event.preventDefault();
    button.click();
  });

  cancel.addEventListener('click', () => {
    if (!worker) return;
    say('Cancelled: no video was made.');
    done();
  });
})();
