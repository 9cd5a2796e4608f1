// The page's glue of kira in the browser (an Emscripten JavaScript library): the canvas
// with its keys and its touch bar, the options form, the music the user chose, and Web
// Audio. The page (index.html) holds the elements these functions fill and its own part
// (Page: the dialog before the program came, downloads, notices, the canvas's place);
// the functions that wait are listed in ASYNCIFY_IMPORTS (CMakeLists.txt).

var KiraLibrary = {
  $Kira: {
    state: 'loading',     // loading, dialog, show, then ended, cancelled or failed
    keys: [],             // Key codes waiting for the show
    commands: [],         // Commands of the options form waiting for the show
    commandWaiter: null,  // Wakes the show when it waits for a command
    context: null,        // The canvas's 2D context
    image: null,          // The frame as the canvas takes it
    fullscreen: false,    // The show is in the full screen it asked for (or the user chose)
    leaving: false,       // The page itself leaves the full screen (the show goes on)
    barTimer: 0,          // Fades the touch bar
    lastTap: null,        // The last tap on the show: {time, x, y}, for double taps
    audio: null,          // The AudioContext (the page's, made at OK)
    gain: null,           // Its volume
    music: null,          // The music's AudioBuffer until it plays
    source: null,         // The playing music
    startTime: 0,         // Context time at which the music started
    startClock: 0,        // The page's clock (ms) then
    latency: null,        // Seconds from the context's time to the output, once asked
    contextSeen: 0,       // The context's heard time at the last look
    contextMoved: 0,      // The page's clock (ms) when the context's time last moved
    pageClock: null,      // While the context's clock stands still: {base seconds, from ms}
    silenceTold: false,   // The page has said that the browser plays no sound
    lastBreath: 0,        // The page's clock (ms) when a long decoding last let the page run
    frames: 0,            // Frames presented, for the page's tests and budgets

    // Samples (frames times channels) the browser's decoding of bytes would give at rate,
    // as far as the container says (WAV, FLAC, Ogg, MP4, MP3) and the file's size bounds it;
    // 0 when it says nothing read here.
    likelySamples: function(b, rate) {
      var n = b.length, v = new DataView(b.buffer, b.byteOffset, n), seconds = 0, channels = 0;
      var tag = function(at, text) {
        if (at < 0 || at + text.length > n) return false;
        for (var i = 0; i < text.length; i++) if (b[at + i] !== text.charCodeAt(i)) return false;
        return true;
      };
      if ((tag(0, 'RIFF') || tag(0, 'RF64')) && tag(8, 'WAVE')) {
        // Whatever its chunks claim, the file holds no more frames than its bytes make.
        var fileRate = 0, block = 0;
        for (var at = 12; at + 8 <= n; at += 8 + size + (size & 1)) {
          var size = v.getUint32(at + 4, true);
          if (tag(at, 'fmt ') && at + 24 <= n) {
            channels = v.getUint16(at + 10, true); fileRate = v.getUint32(at + 12, true); block = v.getUint16(at + 20, true);
          }
          if (tag(at, 'data')) { if (fileRate && block) seconds = (n - at - 8) / block / fileRate; break; }
        }
      } else if (tag(0, 'fLaC') && n >= 26) {
        var flacRate = (b[18] << 12) | (b[19] << 4) | (b[20] >> 4);
        channels = ((b[20] >> 1) & 7) + 1;
        if (flacRate) seconds = ((b[21] & 15) * 4294967296 + v.getUint32(22)) / flacRate;
      } else if (tag(0, 'OggS') && n >= 28) {
        var first = 27 + b[26], granuleRate = 0;
        if (tag(first, '\x01vorbis') && first + 16 <= n) { channels = b[first + 11]; granuleRate = v.getUint32(first + 12, true); }
        if (tag(first, 'OpusHead') && first + 10 <= n) { channels = b[first + 9]; granuleRate = 48000; }
        // The last page's granule position: the frames of the whole stream.
        for (var last = n - 27; last >= Math.max(0, n - 65536); last--) {
          if (tag(last, 'OggS')) {
            if (granuleRate) seconds = (v.getUint32(last + 10, true) * 4294967296 + v.getUint32(last + 6, true)) / granuleRate;
            break;
          }
        }
      } else if (tag(4, 'ftyp')) {
        // MP4: the movie header's length, and the channels of the first sound's sample entry.
        var box = function(from, end, type) {
          for (var at = from; at + 8 <= end;) {
            var size = v.getUint32(at), header = 8;
            if (size === 1 && at + 16 <= end) { size = v.getUint32(at + 8) * 4294967296 + v.getUint32(at + 12); header = 16; }
            if (size === 0) size = end - at;
            if (size < header) return null;
            if (tag(at + 4, type)) return {start: at + header, end: Math.min(end, at + size)};
            at += size;
          }
          return null;
        };
        var moov = box(0, n, 'moov'), mvhd = moov && box(moov.start, moov.end, 'mvhd');
        if (mvhd && mvhd.start + 32 <= n) {
          var long = b[mvhd.start] === 1, scale = v.getUint32(mvhd.start + (long ? 20 : 12));
          var length = long ? v.getUint32(mvhd.start + 24) * 4294967296 + v.getUint32(mvhd.start + 28) : v.getUint32(mvhd.start + 16);
          if (scale) seconds = length / scale;
          // A sound sample entry holds its channel count 20 bytes after its type.
          for (var entry = moov.start; entry + 26 <= moov.end; entry++) {
            if (tag(entry, 'mp4a') || tag(entry, 'alac') || tag(entry, 'Opus') || tag(entry, 'fLaC') || tag(entry, 'ac-3')) {
              channels = v.getUint16(entry + 20);
              break;
            }
          }
        }
      } else {
        // MP3: after an ID3 tag, the first frame's header; the frame count of its Xing or Info
        // header, else its bit rate over the file.
        var start = tag(0, 'ID3') && n >= 10 ? 10 + ((b[6] & 127) << 21 | (b[7] & 127) << 14 | (b[8] & 127) << 7 | (b[9] & 127)) : 0;
        if (start + 4 <= n && b[start] === 255 && (b[start + 1] & 0xE6) === 0xE2) {
          var version = (b[start + 1] >> 3) & 3, one = version === 3, bits = b[start + 2] >> 4, rateIndex = (b[start + 2] >> 2) & 3;
          var kbps = (one ? [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320]
                          : [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160])[bits];
          var mp3Rate = [44100, 48000, 32000][rateIndex] / (one ? 1 : version === 2 ? 2 : 4);
          var mono = (b[start + 3] >> 6) === 3, xing = start + 4 + (one ? (mono ? 17 : 32) : (mono ? 9 : 17));
          channels = mono ? 1 : 2;
          if (mp3Rate && (tag(xing, 'Xing') || tag(xing, 'Info')) && xing + 12 <= n && (b[xing + 7] & 1)) {
            seconds = v.getUint32(xing + 8) * (one ? 1152 : 576) / mp3Rate;
          } else if (kbps) {
            seconds = (n - start) * 8 / (kbps * 1000);
          }
        }
      }
      return seconds * rate * Math.max(channels, 1);
    },

    setState: function(state) {
      Kira.state = state;
      document.body.dataset.state = state;
    },

    // A key's code as the desktop gives it: the letter the layout types (upper case), else
    // the key's position for letter keys of a non-Latin layout, Escape 27, others from 256.
    keyCode: function(event) {
      if (event.key === 'Escape' || event.code === 'Escape') return 27;
      if (event.key && event.key.length === 1) {
        var c = event.key.charCodeAt(0);
        if (c >= 97 && c <= 122) return c - 32;
        if (c > 0 && c < 128) return c;
      }
      if (/^Key[A-Z]$/.test(event.code)) return event.code.charCodeAt(3);
      return 256 + (event.keyCode & 0xff);
    },

    onShowKey: function(event) {
      if (Kira.state !== 'show' || event.ctrlKey || event.altKey || event.metaKey) return;
      var code = Kira.keyCode(event);
      Kira.keys.push(code);
      if (code < 256) event.preventDefault();
    },

    fullscreenElement: function() { return document.fullscreenElement || document.webkitFullscreenElement || null; },

    // Whether the browser can show an element in full screen (an iPhone's cannot).
    canFullscreen: function() {
      var stage = document.getElementById('stage');
      return Boolean((document.fullscreenEnabled || document.webkitFullscreenEnabled) &&
                     (stage.requestFullscreen || stage.webkitRequestFullscreen));
    },

    // Asks for the full screen of the stage (canvas, bar and notices); refused without a
    // recent gesture, when the show goes on in the page.
    enterFullscreen: function() {
      var stage = document.getElementById('stage');
      var request = stage.requestFullscreen ? stage.requestFullscreen() : stage.webkitRequestFullscreen();
      Promise.resolve(request).then(function() { Kira.fullscreen = true; }, function() {
        Kira.fullscreen = false;
        Page.notice('notice', 'The browser did not give the show the full screen: it runs in the page. ' +
                              'A double tap or the full screen control of the show\'s bar asks again.');
      });
    },

    toggleFullscreen: function() {
      if (!Kira.canFullscreen()) return;
      if (!Kira.fullscreenElement()) {
        Kira.enterFullscreen();
        return;
      }
      Kira.leaving = true;
      var exit = document.exitFullscreen ? document.exitFullscreen() : document.webkitExitFullscreen();
      Promise.resolve(exit).catch(function() { Kira.leaving = false; });
    },

    // Leaving the full screen the show is in by the browser's own Escape ends the show;
    // the page's own leaving (a double tap, the bar) does not.
    onFullscreenChange: function() {
      if (Kira.fullscreenElement()) return;
      if (Kira.leaving) {
        Kira.leaving = false;
        Kira.fullscreen = false;
      } else if (Kira.state === 'show' && Kira.fullscreen) {
        Kira.fullscreen = false;
        Kira.keys.push(27);
      }
    },

    // The touch bar shows for a few seconds after each touch of the show or of the bar.
    showBar: function() {
      var bar = document.getElementById('touch-bar');
      bar.hidden = false;
      bar.classList.remove('faded');
      clearTimeout(Kira.barTimer);
      Kira.barTimer = setTimeout(Kira.fadeBar, 4000);
    },

    fadeBar: function() {
      document.getElementById('touch-bar').classList.add('faded');
      document.getElementById('stage').classList.remove('pointed');
    },

    // A tap on the show brings the bar; a second within 350 ms near the first toggles the
    // full screen.
    onStagePointer: function(event) {
      if (Kira.state !== 'show' || event.target.closest('#touch-bar, #notices')) return;
      var tap = {time: event.timeStamp, x: event.clientX, y: event.clientY};
      var last = Kira.lastTap;
      Kira.showBar();
      document.getElementById('stage').classList.add('pointed');
      if (last && tap.time - last.time < 350 && Math.abs(tap.x - last.x) < 40 && Math.abs(tap.y - last.y) < 40) {
        Kira.lastTap = null;
        Kira.toggleFullscreen();
      } else {
        Kira.lastTap = tap;
      }
    },

    // Each of the bar's controls does what its key does.
    onBarClick: function(event) {
      var button = event.target.closest('button');
      if (Kira.state !== 'show' || !button) return;
      Kira.showBar();
      if (button.id === 'bar-fullscreen') Kira.toggleFullscreen();
      else if (button.dataset.key) Kira.keys.push(Number(button.dataset.key));
    },

    command: function(id) {
      if (Kira.commandWaiter) {
        var wake = Kira.commandWaiter;
        Kira.commandWaiter = null;
        wake(id);
      } else {
        Kira.commands.push(id);
      }
    },

    // The audio context (the page's, made at OK; here if the program asks first) and the
    // gain the music plays through; null where the browser has none.
    ensureAudio: function() {
      if (!Kira.audio) Kira.audio = Page.audioContext();
      if (Kira.audio && !Kira.gain) {
        Kira.gain = Kira.audio.createGain();
        Kira.gain.connect(Kira.audio.destination);
      }
      return Kira.audio;
    }
  },

  kira_console_open__deps: ['$Kira'],
  kira_console_open: function(width, height, fullscreen) {
    var canvas = document.getElementById('screen');
    canvas.width = width;
    canvas.height = height;
    Kira.context = canvas.getContext('2d', {alpha: false});
    Kira.image = Kira.context.createImageData(width, height);
    Kira.keys = [];
    Kira.fullscreen = false;
    Kira.setState('show');
    Page.fitCanvas();
    window.addEventListener('keydown', Kira.onShowKey);
    document.addEventListener('fullscreenchange', Kira.onFullscreenChange);
    document.addEventListener('webkitfullscreenchange', Kira.onFullscreenChange);
    var stage = document.getElementById('stage');
    stage.addEventListener('pointerup', Kira.onStagePointer);
    document.getElementById('touch-bar').addEventListener('click', Kira.onBarClick);
    document.getElementById('bar-fullscreen').hidden = !Kira.canFullscreen();
    if (fullscreen !== 0) {
      if (Kira.canFullscreen()) {
        Kira.enterFullscreen();
      } else {
        Page.notice('notice', 'This browser shows no page in full screen: the show runs in the page. ' +
                              'Tap it for its controls.');
      }
    }
    // The bar shows at first, so that touch users see the show's controls.
    Kira.showBar();
  },

  kira_console_present__deps: ['$Kira'],
  kira_console_present: function(rgba, width, height) {
    Kira.image.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
    Kira.context.putImageData(Kira.image, 0, 0);
    Kira.frames++;
  },

  kira_console_next_frame: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      requestAnimationFrame(function() { wakeUp(); });
    });
  },

  kira_console_keys_waiting__deps: ['$Kira'],
  kira_console_keys_waiting: function() { return Kira.keys.length; },

  kira_console_read_key__deps: ['$Kira'],
  kira_console_read_key: function() { return Kira.keys.length ? Kira.keys.shift() : 0; },

  kira_console_close__deps: ['$Kira'],
  kira_console_close: function() {
    window.removeEventListener('keydown', Kira.onShowKey);
    document.removeEventListener('fullscreenchange', Kira.onFullscreenChange);
    document.removeEventListener('webkitfullscreenchange', Kira.onFullscreenChange);
    document.getElementById('stage').removeEventListener('pointerup', Kira.onStagePointer);
    document.getElementById('touch-bar').removeEventListener('click', Kira.onBarClick);
    clearTimeout(Kira.barTimer);
    document.getElementById('touch-bar').hidden = true;
    if (Kira.fullscreenElement()) {
      var exit = document.exitFullscreen ? document.exitFullscreen() : document.webkitExitFullscreen();
      Promise.resolve(exit).catch(function() {});
    }
  },

  kira_dialog_open__deps: ['$Kira'],
  // The page's dialog is up from its first moment; the program takes it over here, and
  // what the user did before (Page.early) reaches the procedure once it has set the boxes.
  kira_dialog_open: function(caption) {
    document.getElementById('dialog-caption').textContent = UTF8ToString(caption);
    Kira.commands = [];
    Kira.replayed = false;
    Kira.setState('dialog');
  },

  kira_dialog_add__deps: ['$Kira'],
  // The page holds the template's controls already; one it lacks is made. Each takes its
  // place in reading order (rows by y, then x); Tab follows the template's order, and
  // reaches the buttons too.
  kira_dialog_add: function(id, text, checkBox, tabStop, x, y, width, height) {
    var controls = document.getElementById('dialog-controls');
    var control = document.getElementById('control-' + id);
    var label = UTF8ToString(text);
    if (!control) {
      if (checkBox) {
        // The box after its text, as the template lays it out.
        var holder = document.createElement('label');
        holder.id = 'label-' + id;
        control = document.createElement('input');
        control.type = 'checkbox';
        control.id = 'control-' + id;
        holder.append(document.createElement('span'), control);
        controls.insertBefore(holder, controls.querySelector('button'));
      } else {
        control = document.createElement('button');
        control.type = 'button';
        control.id = 'control-' + id;
        controls.append(control);
      }
      control.addEventListener(checkBox ? 'change' : 'click', function() { Page.command(id); });
    }
    var place = checkBox ? control.parentElement : control;
    (checkBox ? place.querySelector('span') : place).textContent = label;
    place.style.order = String(y * 1000 + x);
    if (checkBox) control.tabIndex = tabStop ? 0 : -1;
  },

  kira_dialog_set: function(id, checked) {
    var box = document.getElementById('control-' + id);
    if (box) box.checked = checked !== 0;
  },

  kira_dialog_get: function(id) {
    var box = document.getElementById('control-' + id);
    return box && box.checked ? 1 : 0;
  },

  kira_dialog_focus: function(id) {
    var control = document.getElementById('control-' + id);
    if (control) control.focus();
  },

  kira_dialog_next_command__deps: ['$Kira'],
  kira_dialog_next_command: function() {
    if (!Kira.replayed) {
      // The boxes the user toggled before the program came are toggled again from the
      // procedure's ticks, and every early command follows in order.
      Kira.replayed = true;
      Page.early.forEach(function(id) {
        var box = document.getElementById('control-' + id);
        if (box && box.type === 'checkbox') box.checked = !box.checked;
        Kira.commands.push(id);
      });
      Page.early = [];
      Page.deliver = Kira.command;
    }
    if (Kira.commands.length) return Kira.commands.shift();
    return Asyncify.handleSleep(function(wakeUp) { Kira.commandWaiter = wakeUp; });
  },

  kira_dialog_close__deps: ['$Kira'],
  kira_dialog_close: function() {
    Page.deliver = null;
    Kira.setState('started');
  },

  kira_message_box__deps: ['$Kira'],
  kira_message_box: function(text, caption) {
    return Asyncify.handleSleep(function(wakeUp) {
      var box = document.getElementById('message');
      document.getElementById('message-caption').textContent = UTF8ToString(caption);
      document.getElementById('message-text').textContent = UTF8ToString(text);
      box.hidden = false;
      var ok = document.getElementById('message-ok');
      ok.addEventListener('click', function() { box.hidden = true; wakeUp(); }, {once: true});
      ok.focus();
    });
  },

  kira_page_error__deps: ['$Kira'],
  kira_page_error: function(text) { Page.notice('notice', UTF8ToString(text)); },

  kira_page_ended__deps: ['$Kira'],
  kira_page_ended: function(status) {
    Kira.setState(status === 0 ? 'ended' : status === 1 ? 'cancelled' : 'failed');
    if (Module.onShowEnded) Module.onShowEnded(status);
  },

  // Listening: the stream the user chose, mixed to mono into a ring that the show cuts its
  // window from; heard by the show only, through a silent gain, never by the speakers.
  // The context's sample rate, or 0 when the page listens to nothing.
  kira_listen_start__deps: ['$Kira'],
  kira_listen_start: function() {
    if (!Page.listen || !Kira.ensureAudio()) return 0;
    var audio = Kira.audio, size = 1 << 16, ring = new Float32Array(size);
    Kira.listen = {ring: ring, end: 0, stamp: performance.now()};
    var source = audio.createMediaStreamSource(Page.listen.stream);
    var node = audio.createScriptProcessor(1024, 2, 1);
    node.onaudioprocess = function(event) {
      var input = event.inputBuffer, channels = input.numberOfChannels, frames = input.length, data = [];
      for (var c = 0; c < channels; c++) data.push(input.getChannelData(c));
      for (var i = 0; i < frames; i++) {
        var sum = 0;
        for (var k = 0; k < channels; k++) sum += data[k][i];
        ring[(Kira.listen.end + i) & (size - 1)] = sum / channels;
      }
      Kira.listen.end += frames;
      Kira.listen.stamp = performance.now();
    };
    var silent = audio.createGain();
    silent.gain.value = 0;
    source.connect(node);
    node.connect(silent);
    silent.connect(audio.destination);
    Kira.listen.nodes = [source, node, silent];
    return audio.sampleRate;
  },

  // Copies the count newest samples heard into mono; a stream that stopped sending for a
  // moment reads as silence, not as its last sound.
  kira_listen_window__deps: ['$Kira'],
  kira_listen_window: function(mono, count) {
    var listen = Kira.listen, ring = listen.ring, size = ring.length, out = mono >> 2;
    var stale = performance.now() - listen.stamp > 250;
    for (var i = 0; i < count; i++) {
      var n = listen.end - count + i;
      HEAPF32[out + i] = !stale && n >= 0 ? ring[n & (size - 1)] : 0;
    }
  },

  // ?trace=1: the rows of kira --trace, the header first, for tools and tests.
  kira_trace_row: function(row) {
    (window.kiraTrace = window.kiraTrace || []).push(UTF8ToString(row));
  },

  kira_music_fetch__deps: ['$Kira'],
  kira_music_fetch: function(path, name, nameSize) {
    return Asyncify.handleAsync(async function() {
      // Shown while the music is read and decoded, before the first frame.
      Page.preparing = true;
      Page.showProgress();
      var file = Module.chosenMusic;
      var label = file ? file.name : Module.demoMusic;
      stringToUTF8(label, name, nameSize);
      var bytes;
      try {
        if (file) {
          bytes = new Uint8Array(await file.arrayBuffer());
        } else {
          // Fetched since the page opened.
          bytes = await Page.demo;
        }
      } catch (e) {
        return 0;
      }
      var filePath = UTF8ToString(path);
      FS.mkdirTree(filePath.substring(0, filePath.lastIndexOf('/')));
      FS.writeFile(filePath, bytes);
      return 1;
    });
  },

  kira_music_decode__deps: ['$Kira', 'malloc'],
  kira_music_decode: function(path, maxSamples, frames, rate) {
    return Asyncify.handleAsync(async function() {
      if (!Kira.ensureAudio()) return 0;
      var bytes = FS.readFile(UTF8ToString(path));
      // Music whose decoding would not fit the page is not handed to the browser at all:
      // its decoder would fill memory before it failed.
      if (bytes.length > maxSamples || Kira.likelySamples(bytes, Kira.audio.sampleRate) > maxSamples) return 0;
      try {
        Kira.music = await Kira.audio.decodeAudioData(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
      } catch (e) {
        Kira.music = null;
        return 0;
      }
      var count = Kira.music.length, channelCount = Kira.music.numberOfChannels;
      var mono = count && channelCount ? _malloc(count * 4) : 0;
      if (!mono) return 0;
      // The channels' mean, summed in channel order in double precision as the show mixes.
      var channels = [];
      for (var c = 0; c < channelCount; c++) channels.push(Kira.music.getChannelData(c));
      var out = HEAPF32.subarray(mono >> 2, (mono >> 2) + count);
      for (var i = 0; i < count; i++) {
        var sum = 0;
        for (var c = 0; c < channelCount; c++) sum += channels[c][i];
        out[i] = sum / channelCount;
      }
      HEAP32[frames >> 2] = count;
      HEAP32[rate >> 2] = Kira.music.sampleRate;
      return mono;
    });
  },

  kira_music_unplayable__deps: ['$Kira'],
  kira_music_unplayable: function(name) {
    Page.preparing = false;
    Page.notice('preparing', null);
    Page.notice('notice', 'kira: cannot play the music ' + UTF8ToString(name) +
                ': it is not music this browser can play, or it is damaged; the show runs in silence');
  },

  kira_audio_init__deps: ['$Kira'],
  // The context itself is made at OK, in the user's gesture, so that it plays from its
  // start (made earlier it waits suspended until resumed).
  kira_audio_init: function() { return window.AudioContext || window.webkitAudioContext ? 1 : 0; },

  // Lets the page run (paint, take input) once in a while during a long decoding.
  kira_music_breathe__deps: ['$Kira'],
  kira_music_breathe: function() {
    // Coming back from the wait (Asyncify rewinding), the call has to be made again in full.
    if (Asyncify.state === Asyncify.State.Normal && performance.now() - Kira.lastBreath < 30) return;
    return Asyncify.handleSleep(function(wakeUp) {
      setTimeout(function() {
        Kira.lastBreath = performance.now();
        wakeUp();
      }, 0);
    });
  },

  kira_audio_prepare__deps: ['$Kira'],
  kira_audio_prepare: function(frames, channels, rate) {
    try {
      if (!Kira.ensureAudio()) return 0;
      Kira.music = Kira.audio.createBuffer(channels, frames, rate);
      return 1;
    } catch (e) {
      Kira.music = null;
      return 0;
    }
  },

  kira_audio_append__deps: ['$Kira'],
  kira_audio_append: function(interleaved, frames, first) {
    var channels = Kira.music.numberOfChannels, samples = HEAPF32, start = interleaved >> 2;
    for (var c = 0; c < channels; c++) {
      var out = Kira.music.getChannelData(c);
      for (var i = 0; i < frames; i++) out[first + i] = samples[start + i * channels + c];
    }
  },

  kira_audio_play__deps: ['$Kira'],
  kira_audio_play: function(frames) {
    Page.preparing = false;
    Page.notice('preparing', null);
    var music = Kira.music;
    if (!music) return 0;
    try {
      if (frames < music.length) {
        // The file held fewer frames than it said: only those play.
        var whole = music;
        music = Kira.audio.createBuffer(whole.numberOfChannels, frames, whole.sampleRate);
        for (var c = 0; c < whole.numberOfChannels; c++) music.copyToChannel(whole.getChannelData(c).subarray(0, frames), c);
      }
      Kira.source = Kira.audio.createBufferSource();
      Kira.source.buffer = music;
      Kira.source.loop = true;
      Kira.source.connect(Kira.gain);
      Kira.startTime = Kira.audio.currentTime;
      Kira.startClock = performance.now();
      Kira.contextSeen = -Infinity;
      Kira.latency = null;
      Kira.pageClock = null;
      Kira.source.start(Kira.startTime);
      Kira.music = null;
      return 1;
    } catch (e) {
      Kira.source = null;
      return 0;
    }
  },

  kira_audio_volume__deps: ['$Kira'],
  kira_audio_volume: function(gain) { if (Kira.ensureAudio()) Kira.gain.gain.value = gain; },

  kira_audio_pause__deps: ['$Kira'],
  kira_audio_pause: function(paused) {
    if (!Kira.audio) return;
    (paused ? Kira.audio.suspend() : Kira.audio.resume()).catch(function() {});
  },

  // What the listener hears now: the context's time less the output's latency. Firefox
  // freezes the tab, in about four runs of ten, when a page asks for the latency
  // (outputLatency, getOutputTimestamp) while the output starts: it is asked once, after
  // the context's clock has run for two seconds, and kept. While the context's clock
  // stands still (an output that is still starting, no output device, a context the
  // browser keeps from running) the music goes on by the page's clock from where it
  // stood, as a silent output plays it on the desktop, until the context's clock moves.
  kira_audio_heard_seconds__deps: ['$Kira'],
  kira_audio_heard_seconds: function() {
    if (!Kira.source) return -1;
    var clock = performance.now();
    var played = Kira.audio.currentTime - Kira.startTime;
    if (Kira.latency === null && played > 2) Kira.latency = (Kira.audio.outputLatency || 0) + (Kira.audio.baseLatency || 0);
    var now = Kira.audio.currentTime - (Kira.latency || 0);
    var heard = now - Kira.startTime;
    if (heard !== Kira.contextSeen) {
      Kira.contextSeen = heard;
      Kira.contextMoved = clock;
      Kira.pageClock = null;
      return heard;
    }
    var still = clock - Kira.contextMoved;
    if (still <= 500) return heard;
    if (!Kira.pageClock) Kira.pageClock = {base: heard, from: Kira.contextMoved};
    if (still > 3000 && !Kira.silenceTold) {
      Kira.silenceTold = true;
      Page.notice('notice', 'The browser plays no sound here (it has no sound output, or holds it back): ' +
                            'the show follows the music in silence.');
    }
    return Kira.pageClock.base + (clock - Kira.pageClock.from) / 1000;
  },

  kira_audio_close__deps: ['$Kira'],
  kira_audio_close: function() {
    if (Kira.source) Kira.source.stop();
    Kira.source = null;
    if (Kira.audio) Kira.audio.close().catch(function() {});
    Kira.audio = Kira.gain = Page.audio = null;
  }
};

autoAddDeps(KiraLibrary, '$Kira');
mergeInto(LibraryManager.library, KiraLibrary);
