// The page's glue of kira in the browser (an Emscripten JavaScript library): the canvas
// and its keys, the options form, the music the user chose, and Web Audio. The page
// (index.html) holds the elements these functions fill; the functions that wait are
// listed in ASYNCIFY_IMPORTS (CMakeLists.txt).

var KiraLibrary = {
  $Kira: {
    state: 'loading',     // loading, dialog, show, then ended, cancelled or failed
    keys: [],             // Key codes waiting for the show
    commands: [],         // Commands of the options form waiting for the show
    commandWaiter: null,  // Wakes the show when it waits for a command
    context: null,        // The canvas's 2D context
    image: null,          // The frame as the canvas takes it
    fullscreen: false,    // The show asked for the full screen
    audio: null,          // The AudioContext
    gain: null,           // Its volume
    music: null,          // The music's AudioBuffer until it plays
    source: null,         // The playing music
    startTime: 0,         // Context time at which the music started
    frames: 0,            // Frames presented, for the page's tests and budgets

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

    // Leaving the full screen the show asked for (the browser's own Escape) ends the show.
    onFullscreenChange: function() {
      if (Kira.state === 'show' && Kira.fullscreen && !document.fullscreenElement) Kira.keys.push(27);
    },

    command: function(id) {
      // OK is the gesture that lets the page start its audio.
      if (id === 1 && Kira.audio) Kira.audio.resume();
      if (Kira.commandWaiter) {
        var wake = Kira.commandWaiter;
        Kira.commandWaiter = null;
        wake(id);
      } else {
        Kira.commands.push(id);
      }
    },

    onDialogKey: function(event) {
      if (Kira.state !== 'dialog') return;
      if (event.key === 'Enter') {
        event.preventDefault();
        Kira.command(1);
      } else if (event.key === 'Escape') {
        event.preventDefault();
        Kira.command(2);
      }
    },

    notice: function(text) {
      var notice = document.getElementById('notice');
      notice.textContent = text;
      notice.hidden = false;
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
    Kira.fullscreen = fullscreen !== 0;
    Kira.setState('show');
    window.addEventListener('keydown', Kira.onShowKey);
    document.addEventListener('fullscreenchange', Kira.onFullscreenChange);
    // Refused without a recent gesture: the show then runs in the page.
    if (Kira.fullscreen && canvas.requestFullscreen) canvas.requestFullscreen().catch(function() { Kira.fullscreen = false; });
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
    if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(function() {});
  },

  kira_dialog_open__deps: ['$Kira'],
  kira_dialog_open: function(caption) {
    document.getElementById('dialog-caption').textContent = UTF8ToString(caption);
    document.getElementById('dialog-controls').textContent = '';
    Kira.commands = [];
    Kira.setState('dialog');
    window.addEventListener('keydown', Kira.onDialogKey);
  },

  kira_dialog_add__deps: ['$Kira'],
  kira_dialog_add: function(id, text, checkBox, tabStop, x, y, width, height) {
    var place = 'left:calc(' + x + ' * var(--du-x));top:calc(' + y + ' * var(--du-y));' +
                'width:calc(' + width + ' * var(--du-x));height:calc(' + height + ' * var(--du-y))';
    var control;
    if (checkBox) {
      // The box after its text, as the template lays it out.
      control = document.createElement('label');
      var box = document.createElement('input');
      box.type = 'checkbox';
      box.id = 'control-' + id;
      box.tabIndex = tabStop ? 0 : -1;
      box.addEventListener('change', function() { Kira.command(id); });
      control.append(UTF8ToString(text), box);
    } else {
      control = document.createElement('button');
      control.type = 'button';
      control.id = 'control-' + id;
      control.tabIndex = tabStop ? 0 : -1;
      control.textContent = UTF8ToString(text);
      control.addEventListener('click', function() { Kira.command(id); });
    }
    control.setAttribute('style', place);
    document.getElementById('dialog-controls').append(control);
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
    if (Kira.commands.length) return Kira.commands.shift();
    return Asyncify.handleSleep(function(wakeUp) { Kira.commandWaiter = wakeUp; });
  },

  kira_dialog_close__deps: ['$Kira'],
  kira_dialog_close: function() {
    window.removeEventListener('keydown', Kira.onDialogKey);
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
  kira_page_error: function(text) { Kira.notice(UTF8ToString(text)); },

  kira_page_ended__deps: ['$Kira'],
  kira_page_ended: function(status) {
    Kira.setState(status === 0 ? 'ended' : status === 1 ? 'cancelled' : 'failed');
    if (Module.onShowEnded) Module.onShowEnded(status);
  },

  kira_music_fetch__deps: ['$Kira'],
  kira_music_fetch: function(path, name, nameSize) {
    return Asyncify.handleAsync(async function() {
      // Shown while the music is read and decoded, before the first frame.
      document.getElementById('preparing').hidden = false;
      var file = Module.chosenMusic;
      var label = file ? file.name : Module.demoMusic;
      stringToUTF8(label, name, nameSize);
      var bytes;
      try {
        if (file) {
          bytes = new Uint8Array(await file.arrayBuffer());
        } else {
          var response = await fetch(Module.demoMusic);
          if (!response.ok) return 0;
          bytes = new Uint8Array(await response.arrayBuffer());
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
  kira_music_decode: function(path, frames, rate) {
    return Asyncify.handleAsync(async function() {
      if (!Kira.audio) return 0;
      var bytes = FS.readFile(UTF8ToString(path));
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
    document.getElementById('preparing').hidden = true;
    Kira.notice('kira: cannot play the music ' + UTF8ToString(name) +
                ': it is not music this browser can play, or it is damaged; the show runs in silence');
  },

  kira_audio_init__deps: ['$Kira'],
  kira_audio_init: function() {
    try {
      Kira.audio = new (window.AudioContext || window.webkitAudioContext)();
      Kira.gain = Kira.audio.createGain();
      Kira.gain.connect(Kira.audio.destination);
      return 1;
    } catch (e) {
      return 0;
    }
  },

  kira_audio_prepare__deps: ['$Kira'],
  kira_audio_prepare: function(frames, channels, rate) {
    try {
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
    document.getElementById('preparing').hidden = true;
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
      Kira.source.start(Kira.startTime);
      Kira.music = null;
      return 1;
    } catch (e) {
      Kira.source = null;
      return 0;
    }
  },

  kira_audio_volume__deps: ['$Kira'],
  kira_audio_volume: function(gain) { if (Kira.gain) Kira.gain.gain.value = gain; },

  kira_audio_pause__deps: ['$Kira'],
  kira_audio_pause: function(paused) {
    if (!Kira.audio) return;
    (paused ? Kira.audio.suspend() : Kira.audio.resume()).catch(function() {});
  },

  // What the listener hears now: the context time of the sample at the output, where the
  // browser says it, else the time rendered less the output's latency.
  kira_audio_heard_seconds__deps: ['$Kira'],
  kira_audio_heard_seconds: function() {
    if (!Kira.source) return -1;
    var stamp = Kira.audio.getOutputTimestamp ? Kira.audio.getOutputTimestamp() : null;
    var now = stamp && stamp.contextTime > 0 ? stamp.contextTime : Kira.audio.currentTime - (Kira.audio.outputLatency || 0);
    return now - Kira.startTime;
  },

  kira_audio_close__deps: ['$Kira'],
  kira_audio_close: function() {
    if (Kira.source) Kira.source.stop();
    Kira.source = null;
    if (Kira.audio) Kira.audio.close().catch(function() {});
    Kira.audio = null;
  }
};

autoAddDeps(KiraLibrary, '$Kira');
mergeInto(LibraryManager.library, KiraLibrary);
