// Runs in the page before the game starts.

// Media the game loads is decoded by the game itself (stb_image, Web Audio
// from the file's bytes), not handed to the browser's preload plugins.
Module['noImageDecoding'] = true;
Module['noAudioDecoding'] = true;

// A held key repeats in the browser; SDL 1.2 with key repeat off, as the
// game runs it, gives one key-down per press (a held P must not pause and
// resume over and over). Repeats are stopped before SDL's listener sees them.
window.addEventListener('keydown', function(event) {
  if (event.repeat) {
    event.preventDefault();
    event.stopImmediatePropagation();
  }
}, true);

// Browsers keep Web Audio silent until the player does something on the
// page: the start layer (page.js) starts it on the first input, and any key
// press or click after starts it again should the browser have held it.
['keydown', 'mousedown'].forEach(function(type) {
  window.addEventListener(type, function() {
    if (typeof quarvexSounds !== 'undefined') quarvexSounds.startAudio();
  }, true);
});

// Emscripten's SDL listens for `unload`, which keeps a page out of the
// browser's back-forward cache and is on its way out of browsers; for this
// game it did nothing (it feeds only a main loop the game does not use). A
// game left mid-play has no score to save, and each save is written through
// as it is made, so nothing has to happen when the page goes away.
(function() {
  var addListener = window.addEventListener;
  window.addEventListener = function(type) {
    if (type === 'unload') return;
    return addListener.apply(this, arguments);
  };
})();
