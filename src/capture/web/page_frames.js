// The page's side of kira-capture in a Web Worker (an Emscripten JavaScript library): each
// frame goes to Module.kiraFrame (video_worker.js), which encodes it and resolves once the
// encoder has room; the capture waits for it (ASYNCIFY). Its end goes to Module.kiraDone.

mergeInto(LibraryManager.library, {
  kira_page_frame: function(pixels, width, height, frame) {
    return Asyncify.handleSleep(function(wakeUp) {
      Module.kiraFrame(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height, frame).then(wakeUp);
    });
  },
  kira_page_done: function(status) {
    Module.kiraDone(status);
  },
});
