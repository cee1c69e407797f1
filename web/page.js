// The page around the game: the picture fitted to the window, full screen
// on F or the button, and the start layer with the download's progress.
var quarvexPage = (function() {
  var pictureWidth = 640;
  var pictureHeight = 480;
  var app = document.getElementById('app');
  var stage = document.getElementById('stage');
  var layer = document.getElementById('layer');
  var layerText = document.getElementById('layerText');
  var progress = document.getElementById('progress');
  var loaded = document.getElementById('loaded');
  var fullscreenButton = document.getElementById('fullscreen');
  var statusLine = document.getElementById('status');
  var megabyte = 1e6;

  // Whole multiples of the game's pixels wherever one fits, each a sharp
  // square; below that (a phone) the largest 4:3 picture that fits.
  function fitPicture() {
    var room = stage.getBoundingClientRect();
    var scale = Math.min(room.width / pictureWidth, room.height / pictureHeight);
    var width = scale >= 1 ? pictureWidth * Math.floor(scale) : 4 * Math.floor(pictureWidth * scale / 4);
    var height = width / 4 * 3;
    stage.style.setProperty('--picture-width', width + 'px');
    stage.style.setProperty('--picture-height', height + 'px');
  }
  // The stage changes size with the window, the device's turning and full
  // screen alike.
  new ResizeObserver(fitPicture).observe(stage);
  fitPicture();

  // The page's own full screen holds the picture and the line under it,
  // black around them; Escape leaves it as browsers have it.
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function() {});
    } else if (app.requestFullscreen) {
      app.requestFullscreen({ navigationUI: 'hide' }).catch(function(error) {
        console.error('No full screen: ' + error.message);
      });
    }
  }
  // The button must not keep the focus: Space, the fire key, would press it.
  fullscreenButton.addEventListener('mousedown', function(event) { event.preventDefault(); });
  fullscreenButton.addEventListener('click', function() {
    fullscreenButton.blur();
    toggleFullscreen();
  });

  // The start layer: the download's progress, then an invitation. The input
  // that takes it away starts the audio (browsers allow that only in answer
  // to the player) and is not the game's: its key's release and character
  // are kept from the game too.
  var waitingForPlayer = false;
  var swallowedKey = null;
  function showStatus(text) {
    var download = /\((\d+)\/(\d+)\)/.exec(text);
    if (download) {
      var done = Number(download[1]), total = Number(download[2]);
      var percent = Math.floor(100 * done / total);
      progress.firstElementChild.style.width = percent + '%';
      loaded.textContent = (done / megabyte).toFixed(1) + ' of ' + (total / megabyte).toFixed(1) +
                           ' MB (' + percent + '%)';
      layerText.textContent = 'Loading…';
    }
  }
  function ready() {
    progress.hidden = true;
    loaded.hidden = true;
    layerText.textContent = 'Press a key or tap to play';
    waitingForPlayer = true;
  }
  function startAudio() {
    if (typeof SDL !== 'undefined' && SDL.audioContext && SDL.audioContext.state === 'suspended') {
      SDL.audioContext.resume();
    }
  }
  function takeFirstInput(event) {
    if (!waitingForPlayer) return;
    // Browsers let a mouse start the audio as it is pressed, a finger or a
    // pen as it is lifted.
    if (event.type === 'pointerdown' && event.pointerType !== 'mouse') return;
    if (event.type === 'pointerup' && event.pointerType === 'mouse') return;
    waitingForPlayer = false;
    layer.hidden = true;
    if (event.type === 'keydown') swallowedKey = event.code;
    startAudio();
    event.preventDefault();
    event.stopImmediatePropagation();
  }
  window.addEventListener('keydown', takeFirstInput, true);
  window.addEventListener('pointerdown', takeFirstInput, true);
  window.addEventListener('pointerup', takeFirstInput, true);
  ['keyup', 'keypress'].forEach(function(type) {
    window.addEventListener(type, function(event) {
      if (swallowedKey === null || event.code !== swallowedKey) return;
      if (type === 'keyup') swallowedKey = null;
      event.stopImmediatePropagation();
    }, true);
  });

  // F switches full screen wherever the game switches its video mode, which
  // is everywhere; the game sees F too, and repaints as it does natively.
  window.addEventListener('keydown', function(event) {
    if (event.code === 'KeyF' && !event.repeat) toggleFullscreen();
  }, true);

  return {
    showStatus: showStatus,
    ready: ready,
    ended: function() {
      layer.hidden = true;
      statusLine.textContent = 'The game has ended; reload the page to play again.';
    }
  };
})();
