// SDL 1.2 calls that emscripten's emulation gets wrong, for the canvas and
// Web Audio it draws and plays with. Later libraries replace earlier ones.
mergeInto(LibraryManager.library, {
  // The emulation ignores colour keys, leaving a black box round every
  // sprite. Surfaces are canvases that blend by their alpha when blitted, so
  // pixels of the key colour become transparent, once, when the key is set.
  SDL_SetColorKey__deps: ['$SDL'],
  SDL_SetColorKey: function(surf, flag, key) {
    var sourceColourKey = 0x20000;  // SDL_SRCCOLORKEY in the emulation's headers
    if (!(flag & sourceColourKey)) return 0;
    var surfData = SDL.surfaces[surf];
    if (!surfData || !surfData.ctx) return -1;
    var red = key & 0xff, green = (key >> 8) & 0xff, blue = (key >> 16) & 0xff;
    var image = surfData.ctx.getImageData(0, 0, surfData.width, surfData.height);
    var pixels = image.data;
    for (var i = 0; i < pixels.length; i += 4) {
      if (pixels[i] === red && pixels[i + 1] === green && pixels[i + 2] === blue) pixels[i + 3] = 0;
    }
    surfData.ctx.putImageData(image, 0, 0);
    return 0;
  },

  // The copy is made by the pixels: the emulation draws one canvas onto the
  // other, which costs the browser milliseconds a sprite, and the game
  // converts every frame of every sprite before its menu.
  SDL_ConvertSurface__deps: ['$SDL'],
  SDL_ConvertSurface: function(surf, format, flags) {
    if (format) SDL.checkPixelFormat(format);
    var original = SDL.surfaces[surf];
    var copy = SDL.makeSurface(original.width, original.height, original.flags, false, 'copy:' + original.source);
    var copyData = SDL.surfaces[copy];
    if (original.width > 0 && original.height > 0) {
      copyData.ctx.putImageData(original.ctx.getImageData(0, 0, original.width, original.height), 0, 0);
    }
    copyData.ctx.globalCompositeOperation = original.ctx.globalCompositeOperation;
    return copy;
  },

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
