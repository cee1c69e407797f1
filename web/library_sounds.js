// Sounds as the game loads them: each file's bytes kept as the game loads
// it, and decoded by Web Audio once the game has shown its first picture.
// Decoding the two music tracks takes a core for longer than the rest of
// the start together, and nothing is heard before the player's first input
// anyway. A sound played before it is decoded starts once it is, as in the
// emulation; those waiting to be played are decoded first.
mergeInto(LibraryManager.library, {
  $quarvexSounds__deps: ['$SDL'],
  $quarvexSounds: {
    pictureShown: false,
    waiting: [],  // {webAudio, bytes}, in the order loaded

    decode: function(webAudio, bytes) {
      SDL.audioContext.decodeAudioData(bytes, function(decoded) {
        webAudio.decodedBuffer = decoded;
        var players = webAudio.onDecodeComplete;
        webAudio.onDecodeComplete = undefined;
        players.forEach(function(play) { play(); });
      }, function(error) {
        err('Cannot decode a sound: ' + error);
      });
    },

    add: function(webAudio, bytes) {
      if (quarvexSounds.pictureShown) {
        quarvexSounds.decode(webAudio, bytes);
      } else {
        quarvexSounds.waiting.push({webAudio: webAudio, bytes: bytes});
      }
    },

    // Once the task that drew the picture has ended.
    decodeWaiting: function() {
      if (quarvexSounds.pictureShown) return;
      quarvexSounds.pictureShown = true;
      setTimeout(function() {
        var waiting = quarvexSounds.waiting;
        quarvexSounds.waiting = [];
        var wanted = function(sound) { return sound.webAudio.onDecodeComplete.length > 0; };
        waiting.filter(wanted).concat(waiting.filter(function(sound) { return !wanted(sound); }))
          .forEach(function(sound) { quarvexSounds.decode(sound.webAudio, sound.bytes); });
      }, 0);
    }
  },

  // The emulation's, but for when the decoding starts. A page without Web
  // Audio gets no sounds.
  Mix_LoadWAV_RW__deps: ['$SDL', '$FS', '$PATH_FS', '$quarvexSounds'],
  Mix_LoadWAV_RW: function(rwopsID, freesrc) {
    var rwops = SDL.rwops[rwopsID];
    if (rwops === undefined || !SDL.webAudioAvailable()) return 0;
    var source = '';
    var bytes;
    if (rwops.filename !== undefined) {
      source = PATH_FS.resolve(rwops.filename);
      try {
        bytes = FS.readFile(source).buffer;
      } catch (e) {
        err('Couldn\'t find file for: ' + source);
        return 0;
      }
    } else if (rwops.bytes !== undefined) {
      bytes = HEAPU8.buffer.slice(rwops.bytes, rwops.bytes + rwops.count);
    } else {
      return 0;
    }
    var webAudio = {onDecodeComplete: []};
    quarvexSounds.add(webAudio, bytes);
    var id = SDL.audios.length;
    SDL.audios.push({source: source, audio: undefined, webAudio: webAudio});
    return id;
  },

  // The emulation's flip does nothing: the canvas is the screen. The first
  // one shows the game's first picture, and what was put off till then
  // starts.
  SDL_Flip__deps: ['$quarvexSounds', '$quarvexImages'],
  SDL_Flip: function(surf) {
    quarvexSounds.decodeWaiting();
    quarvexImages.decodeWhenIdle();
    return 0;
  },
});
