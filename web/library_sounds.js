// Sounds as the game loads them: each file's bytes kept as the game loads
// it, and decoded by Web Audio once the game has shown its first picture
// and the player has acted on the page (the start layer's key or tap comes
// before any other). Decoding the two music tracks takes a core for longer
// than the rest of the start together, the browser hands each decoded
// track over on the page's thread (some 45 ms on a phone), and nothing is
// heard before the player's first input anyway. A sound played before it
// is decoded starts once it is, as in the emulation; those waiting to be
// played are decoded first. A sound whose file is still streaming in
// (loadData.js) is loaded all the same, and its bytes are decoded once
// they are in.
//
// Opening the browser's audio output takes a good part of a second on some
// machines, and a page may not play before the player's first input anyway:
// until that input the game's sounds are decoded and played on a stand-in
// that renders nothing (an OfflineAudioContext, which opens no device), and
// the input opens the real output and starts there what is playing.
mergeInto(LibraryManager.library, {
  $quarvexSounds__deps: ['$SDL'],
  $quarvexSounds__postset: 'quarvexSounds.standInUntilPlayed();',
  $quarvexSounds: {
    standIn: false,
    // Whether the player has acted on the page yet: after that the game
    // opens the output itself.
    played: false,
    // What the game started on the stand-in, to start again on the output
    // (a Set, made with the stand-in: the library keeps no objects).
    toStart: null,
    // The emulation's opening of the output, kept for the first input.
    openOutput: null,
    // The stand-in's rate: the game's mixer's once it is opened (its files
    // are at that rate). Decoding at the output's usual 48 kHz made each
    // music track twice the size, and the browser hands a decoded sound
    // over on the page's thread, for a fifth of a second a track; a sound
    // at another rate than the output's is resampled as it plays.
    standInRate: 48000,

    standInUntilPlayed: function() {
      quarvexSounds.toStart = new Set();
      var open = quarvexSounds.openOutput = SDL.openAudioContext;
      SDL.openAudioContext = function() {
        if (SDL.audioContext) return;
        if (quarvexSounds.played || typeof OfflineAudioContext === 'undefined') {
          open.call(SDL);
          return;
        }
        SDL.audioContext = new OfflineAudioContext(2, 1, quarvexSounds.standInRate);
        quarvexSounds.standIn = true;
      };
      var play = SDL.playWebAudio;
      SDL.playWebAudio = function(audio) {
        if (!quarvexSounds.standIn || !audio) {
          play(audio);
          return;
        }
        audio.paused = false;
        quarvexSounds.toStart.add(audio);
      };
    },

    // At the player's input (page.js, preRun.js): the real output, or the
    // output started again should the browser have held it.
    startAudio: function() {
      quarvexSounds.played = true;
      quarvexSounds.decodeWhenDue();
      if (quarvexSounds.standIn) {
        quarvexSounds.standIn = false;
        SDL.audioContext = null;
        quarvexSounds.openOutput.call(SDL);
        var started = quarvexSounds.toStart;
        quarvexSounds.toStart = new Set();
        started.forEach(function(audio) {
          if (!audio.paused) SDL.playWebAudio(audio);
        });
      } else if (SDL.audioContext && SDL.audioContext.state === 'suspended') {
        SDL.audioContext.resume();
      }
    },

    pictureShown: false,
    waiting: [],  // {webAudio, bytes}, in the order loaded
    // Sounds loaded and not yet decoded (or refused): a level waits for none.
    undecoded: 0,

    // Every sound is decoded at the mixer's rate, on a context of its own
    // that opens no device: once the output is open, decoding there would
    // make each track the output's rate (twice the size), and a sound at
    // another rate than the output's is resampled as it plays.
    decoder: null,
    decoderOf: function() {
      if (!quarvexSounds.decoder) {
        quarvexSounds.decoder = typeof OfflineAudioContext === 'undefined' ? SDL.audioContext :
          new OfflineAudioContext(2, 1, quarvexSounds.standInRate);
      }
      return quarvexSounds.decoder;
    },

    decode: function(webAudio, bytes) {
      var settled = function() {
        quarvexSounds.undecoded--;
        quarvexData.checkReady();
      };
      quarvexSounds.decoderOf().decodeAudioData(bytes, function(decoded) {
        webAudio.decodedBuffer = decoded;
        var players = webAudio.onDecodeComplete;
        webAudio.onDecodeComplete = undefined;
        players.forEach(function(play) { play(); });
        settled();
      }, function(error) {
        err('Cannot decode a sound: ' + error);
        settled();
      });
    },

    add: function(webAudio, bytes) {
      if (quarvexSounds.decoding) {
        quarvexSounds.decode(webAudio, bytes);
      } else {
        quarvexSounds.waiting.push({webAudio: webAudio, bytes: bytes});
      }
    },

    decodeWaiting: function() {
      if (quarvexSounds.pictureShown) return;
      quarvexSounds.pictureShown = true;
      quarvexSounds.decodeWhenDue();
    },

    // Once the picture is shown and the player has acted, after the task
    // that did the later of the two.
    decoding: false,
    decodeWhenDue: function() {
      if (quarvexSounds.decoding || !quarvexSounds.pictureShown || !quarvexSounds.played) return;
      quarvexSounds.decoding = true;
      setTimeout(function() {
        var waiting = quarvexSounds.waiting;
        quarvexSounds.waiting = [];
        var wanted = function(sound) { return sound.webAudio.onDecodeComplete.length > 0; };
        waiting.filter(wanted).concat(waiting.filter(function(sound) { return !wanted(sound); }))
          .forEach(function(sound) { quarvexSounds.decode(sound.webAudio, sound.bytes); });
      }, 0);
    }
  },

  // The emulation's, without its own resuming of the output on a key or a
  // click: the page starts the output (startAudio), and the emulation's
  // would ask the stand-in to resume, which it refuses.
  Mix_OpenAudio__deps: ['$SDL', '$quarvexSounds'],
  Mix_OpenAudio: function(frequency, format, channels, chunksize) {
    if (frequency > 0) quarvexSounds.standInRate = frequency;
    SDL.openAudioContext();
    SDL.allocateChannels(32);
    SDL.mixerFrequency = frequency;
    SDL.mixerFormat = format;
    SDL.mixerNumChannels = channels;
    SDL.mixerChunkSize = chunksize;
    return 0;
  },

  // The emulation's, but for when the decoding starts. A page without Web
  // Audio gets no sounds.
  Mix_LoadWAV_RW__deps: ['$SDL', '$FS', '$PATH_FS', '$quarvexSounds'],
  Mix_LoadWAV_RW: function(rwopsID, freesrc) {
    var rwops = SDL.rwops[rwopsID];
    if (rwops === undefined || !SDL.webAudioAvailable()) return 0;
    var source = '';
    var bytes;
    var webAudio = {onDecodeComplete: []};
    if (rwops.filename !== undefined) {
      source = PATH_FS.resolve(rwops.filename);
      var later = quarvexData.later(source);
      if (later) {
        quarvexSounds.undecoded++;
        quarvexData.whenIn(later, function(bytes) { quarvexSounds.add(webAudio, bytes.slice().buffer); });
        var laterId = SDL.audios.length;
        SDL.audios.push({source: source, audio: undefined, webAudio: webAudio});
        return laterId;
      }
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
    quarvexSounds.undecoded++;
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
