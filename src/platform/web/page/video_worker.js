// The page's "make a video", in a Web Worker: kira-capture built for the page
// (kira-capture-page.js) renders the show offline on its simulated clock, the same bits
// as kira-capture on Linux, and hands each frame to WebCodecs' video encoder, waiting
// while the encoder catches up; the music's sound, decoded by the page, goes to the audio
// encoder; a muxer from npm writes the file: H.264 and AAC in MP4 where the browser
// encodes both, else VP9 and Opus in WebM.
//   in:  {music: ArrayBuffer, musicName, params: ArrayBuffer or null, args: [...], fps,
//         frames (expected, for the progress), sound: {rate, channels: [Float32Array...]} or null}
//   out: {type: 'progress', done, total} ..., then {type: 'done', video: ArrayBuffer, mime,
//         extension, frames} or {type: 'failed', message}
'use strict';
importScripts('kira-capture-page.js', 'mp4-muxer.js', 'webm-muxer.js');

const kWidth = 1024;                // The show's frame
const kHeight = 768;
const kVideoBitrate = 16000000;     // Bits a second of the picture where no quantizer can be set
const kVp9Quantizer = 16;           // VP9's constant quality, 0 to 63: the figure's lines stay sharp
const kAvcQuantizer = 20;           // H.264's, 0 to 51, as kira-capture's --crf
const kAudioBitrate = 384000;       // Of the sound, as kira-capture's AAC
const kAudioRate = 48000;           // Samples a second of the sound track
const kAudioChunk = 4800;           // Samples of the sound per encoded piece
const kQueued = 4;                  // Frames the encoder may hold before the show waits

// The codecs this browser encodes: H.264 and AAC for MP4, else VP9 and Opus for WebM.
// Each picture at a constant quality where the encoder takes a quantizer, else at a bit rate.
async function chooseFormat(fps) {
  const base = {width: kWidth, height: kHeight, framerate: fps, latencyMode: 'quality'};
  const audio = {sampleRate: kAudioRate, numberOfChannels: 2, bitrate: kAudioBitrate};
  const supported = async (Encoder, config) => {
    try {
      return (await Encoder.isConfigSupported(config)).supported;
    } catch (e) {
      return false;
    }
  };
  // The configuration of codec (with extra), and the options of each frame's encoding.
  const video = async (codec, extra, quantizer) => {
    const constant = {...base, ...extra, codec, bitrateMode: 'quantizer'};
    if (await supported(VideoEncoder, constant)) return [constant, quantizer];
    const rated = {...base, ...extra, codec, bitrate: kVideoBitrate};
    return (await supported(VideoEncoder, rated)) ? [rated, {}] : [null, null];
  };
  const [avc, avcFrame] = await video('avc1.640028', {avc: {format: 'avc'}}, {avc: {quantizer: kAvcQuantizer}});
  if (avc && await supported(AudioEncoder, {...audio, codec: 'mp4a.40.2'})) {
    return {video: avc, frame: avcFrame, audio: {...audio, codec: 'mp4a.40.2'},
            mime: 'video/mp4', extension: 'mp4',
            muxer: (target) => new Mp4Muxer.Muxer({target, fastStart: 'in-memory',
              video: {codec: 'avc', width: kWidth, height: kHeight, frameRate: fps},
              audio: {codec: 'aac', numberOfChannels: 2, sampleRate: kAudioRate}}),
            target: () => new Mp4Muxer.ArrayBufferTarget()};
  }
  const [vp9, vp9Frame] = await video('vp09.00.10.08', {}, {vp9: {quantizer: kVp9Quantizer}});
  if (vp9 && await supported(AudioEncoder, {...audio, codec: 'opus'})) {
    return {video: vp9, frame: vp9Frame, audio: {...audio, codec: 'opus'},
            mime: 'video/webm', extension: 'webm',
            muxer: (target) => new WebMMuxer.Muxer({target,
              video: {codec: 'V_VP9', width: kWidth, height: kHeight, frameRate: fps},
              audio: {codec: 'A_OPUS', numberOfChannels: 2, sampleRate: kAudioRate}}),
            target: () => new WebMMuxer.ArrayBufferTarget()};
  }
  throw new Error('this browser encodes neither H.264 and AAC nor VP9 and Opus');
}

// Resolves once the encoder holds fewer than kQueued frames.
function room(encoder) {
  if (encoder.encodeQueueSize < kQueued) return Promise.resolve();
  return new Promise((resolve) => {
    const look = () => (encoder.encodeQueueSize < kQueued ? resolve() : setTimeout(look, 1));
    look();
  });
}

// The sound track: the music looped (as the show loops it) for seconds, or silence, in
// stereo, encoded piece by piece.
async function encodeSound(encoder, sound, seconds) {
  const total = Math.round(seconds * kAudioRate);
  const channels = sound ? [sound.channels[0], sound.channels[sound.channels.length > 1 ? 1 : 0]] : null;
  for (let at = 0; at < total; at += kAudioChunk) {
    const count = Math.min(kAudioChunk, total - at);
    const planar = new Float32Array(2 * count);
    if (channels && channels[0].length > 0) {
      const length = channels[0].length;
      for (let c = 0; c < 2; c++) {
        for (let i = 0; i < count; i++) planar[c * count + i] = channels[c][(at + i) % length];
      }
    }
    const data = new AudioData({format: 'f32-planar', sampleRate: kAudioRate, numberOfFrames: count,
                                numberOfChannels: 2, timestamp: Math.round(at * 1e6 / kAudioRate), data: planar});
    encoder.encode(data);
    data.close();
    await room(encoder);
  }
}

async function makeVideo(job) {
  const fps = job.fps;
  const format = await chooseFormat(fps);
  const target = format.target();
  const muxer = format.muxer(target);
  let failure = null;
  const fail = (error) => { failure = failure || error; };
  const video = new VideoEncoder({output: (chunk, meta) => muxer.addVideoChunk(chunk, meta), error: fail});
  video.configure(format.video);
  // A keyframe every half second, as kira-capture's videos have.
  const group = Math.max(1, Math.round(fps / 2));
  let frames = 0, lastPost = 0;
  const errors = [];

  let ended = null;  // Resolves with the capture's exit status
  const exited = new Promise((resolve) => { ended = resolve; });
  const capture = await KiraCapture({
    noInitialRun: true,
    kiraDone: (code) => ended(code),
    print: () => {},
    printErr: (line) => errors.push(line),
    // A failure of the encoders ends the job; the capture, never woken, goes with the worker.
    kiraFrame: async (pixels, width, height, frame) => {
      if (failure) {
        ended(null);
        return new Promise(() => {});
      }
      const picture = new VideoFrame(pixels, {format: 'BGRX', codedWidth: width, codedHeight: height,
                                              timestamp: Math.round(frame * 1e6 / fps),
                                              duration: Math.round(1e6 / fps)});
      video.encode(picture, {...format.frame, keyFrame: frame % group === 0});
      picture.close();
      frames = frame + 1;
      if (frames - lastPost >= fps / 4) {
        lastPost = frames;
        postMessage({type: 'progress', done: frames, total: Math.max(job.frames, frames)});
      }
      await room(video);
    },
  });
  capture.FS.mkdir('/work');
  capture.FS.writeFile('/work/' + job.musicName, new Uint8Array(job.music));
  const args = ['--music', '/work/' + job.musicName, '--trace', '/work/trace.csv', '--quiet', '--fps', String(fps)];
  if (job.params) {
    capture.FS.writeFile('/work/kirara.txt', new Uint8Array(job.params));
    args.push('--params', '/work/kirara.txt');
  }
  // callMain returns at the capture's first wait for the encoder; kiraDone tells its end.
  capture.callMain(args.concat(job.args));
  const code = await exited;
  if (failure) throw failure;
  if (code !== 0) throw new Error(errors.join(' ') || 'the capture failed with status ' + code);
  await video.flush();
  if (failure) throw failure;

  const audio = new AudioEncoder({output: (chunk, meta) => muxer.addAudioChunk(chunk, meta), error: fail});
  audio.configure(format.audio);
  await encodeSound(audio, job.sound, frames / fps);
  await audio.flush();
  if (failure) throw failure;
  muxer.finalize();
  return {video: target.buffer, mime: format.mime, extension: format.extension, frames};
}

self.onmessage = (event) => {
  makeVideo(event.data).then(
      (made) => postMessage({type: 'done', ...made}, [made.video]),
      (error) => postMessage({type: 'failed', message: String(error && error.message || error)}));
};
