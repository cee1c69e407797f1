// SDL 1.2 calls that emscripten's emulation gets wrong, for the canvas and
// Web Audio it draws and plays with. Later libraries replace earlier ones.
mergeInto(LibraryManager.library, {
  // Every surface is a canvas whose 2D context the emulation makes, and the
  // game reads many of them back (colour keys, Solid text, copies, locked
  // surfaces): each is made for reading back, or the browser keeps it on the
  // GPU and warns on the console at every read.
  $quarvexReadableCanvases__deps: ['$Browser'],
  $quarvexReadableCanvases__postset: '(function() {\n' +
    '  var create = Browser.createContext;\n' +
    '  Browser.createContext = function(canvas, useWebGL) {\n' +
    '    if (!useWebGL) canvas.getContext("2d", {willReadFrequently: true});\n' +
    '    return create.apply(Browser, arguments);\n' +
    '  };\n' +
    '})();',
  $quarvexReadableCanvases: {},

  // Missing in the emulation, which leaves the game stuck at GAME OVER.
  // Each playing channel's gain falls to silence over `ms`, then the channel
  // stops, unless it has been given another sound meanwhile.
  Mix_FadeOutChannel__deps: ['$SDL', 'Mix_HaltChannel'],
  Mix_FadeOutChannel: function(channel, ms) {
    var first = channel === -1 ? 0 : channel;
    var last = channel === -1 ? SDL.numChannels - 1 : channel;
    var fading = 0;
    for (var i = first; i <= last; i++) {
      var info = SDL.channels[i];
      if (!info || !info.audio || info.audio.paused) continue;
      var audio = info.audio;
      var gain = audio.webAudioGainNode;
      if (gain && SDL.audioContext) {
        var now = SDL.audioContext.currentTime;
        gain.gain.setValueAtTime(gain.gain.value, now);
        gain.gain.linearRampToValueAtTime(0, now + ms / 1000);
      }
      setTimeout(function(index, faded) {
        if (SDL.channels[index].audio === faded) _Mix_HaltChannel(index);
      }, ms, i, audio);
      fading++;
    }
    return fading;
  },

  // The emulation counts ticks on the wall clock, which jumps whenever the
  // computer's time is set, and the game paces its frames by them. Here they
  // count from the page's start on the browser's monotonic clock; the game
  // only takes differences.
  // (Any function of the game's pulls the wrapper above in.)
  SDL_GetTicks__deps: ['$quarvexReadableCanvases'],
  SDL_GetTicks: function() {
    return performance.now() | 0;
  },

  // Browsers list empty gamepad slots as null, which the emulation counts
  // as joysticks; only slots up to the last connected pad count here, so the
  // indices still name the browser's own slots.
  SDL_NumJoysticks__deps: ['$SDL'],
  SDL_NumJoysticks: function() {
    var gamepads = SDL.getGamepads();
    var count = 0;
    for (var i = 0; i < gamepads.length; i++) {
      if (gamepads[i]) count = i + 1;
    }
    return count;
  },
});
