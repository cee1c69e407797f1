// The page around the game, written into the page itself so that it runs
// before the game's script has arrived: the game's code and data asked for
// at once, the picture fitted to the window, full screen on F or the
// button, the start layer with the download's progress, keys that leave the
// menu held while the rest of the data streams in, the pause taken when the
// page is hidden in play, pads found at any time, the line saying when
// scores will not be kept, and the service worker that keeps the build for
// offline play.
var quarvexPage = (function() {
  var canvas = document.getElementById('canvas');
  // The game's picture, as the build wrote it on the canvas.
  var pictureWidth = canvas.width;
  var pictureHeight = canvas.height;
  // Asked for before the game's script runs, and once only: the runtime is
  // handed these (startCode, loadData.js) rather than asking again.
  var codeResponse = fetch('quarvex.wasm', { credentials: 'same-origin' });
  var dataResponse = fetch('quarvex.data', { credentials: 'same-origin' });
  // A page no worker serves yet keeps copies of those two, the bulk of the
  // build, for the worker to take (after checking them against the build's
  // digests) rather than download them again; the worker is asked for once
  // they are kept.
  var pageCopies = 'quarvex-page-copies ' + new URL('./', location.href).href;
  var needsCopies = 'serviceWorker' in navigator && !navigator.serviceWorker.controller && 'caches' in window;
  function keepCopy(name, response) {
    if (!needsCopies) return Promise.resolve();
    var copy = response.then(function(whole) { return whole.clone(); });
    return copy.then(function(whole) {
      if (!whole.ok) return;
      return caches.open(pageCopies).then(function(cache) { return cache.put(name, whole); });
    }).catch(function() {});
  }
  var copiesKept = Promise.all([keepCopy('quarvex.wasm', codeResponse), keepCopy('quarvex.data', dataResponse)]);
  var app = document.getElementById('app');
  var stage = document.getElementById('stage');
  var screen = document.getElementById('screen');
  var layer = document.getElementById('layer');
  var layerText = document.getElementById('layerText');
  var progress = document.getElementById('progress');
  var loaded = document.getElementById('loaded');
  var fullscreenButton = document.getElementById('fullscreen');
  var statusLine = document.getElementById('status');
  var storageLine = document.getElementById('storage');
  var megabyte = 1e6;
  var keyCodeP = 80;
  var keyCodeS = 83;
  var keyCodeH = 72;
  // The game's states, as the platform unit reports them.
  var playing = 0, paused = 1, menu = 2;

  // The picture is read back (the emulation's locked screen, the browser
  // tests): its context is made for that before anything else makes one,
  // however early, since the first to ask sets it for good.
  canvas.getContext('2d', { willReadFrequently: true });

  // Whole multiples of the game's pixels wherever one fits, each a sharp
  // square; below that (a phone) the largest 4:3 picture that fits.
  function fitPicture() {
    var room = screen.getBoundingClientRect();
    var scale = Math.min(room.width / pictureWidth, room.height / pictureHeight);
    var width = scale >= 1 ? pictureWidth * Math.floor(scale) : 4 * Math.floor(pictureWidth * scale / 4);
    var height = width / 4 * 3;
    stage.style.setProperty('--picture-width', width + 'px');
    stage.style.setProperty('--picture-height', height + 'px');
  }
  // The stage changes size with the window, the device's turning and full
  // screen alike.
  new ResizeObserver(fitPicture).observe(screen);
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
  function showProgress(done, total) {
    var percent = Math.floor(100 * done / total);
    progress.firstElementChild.style.width = percent + '%';
    loaded.textContent = (done / megabyte).toFixed(1) + ' of ' + (total / megabyte).toFixed(1) +
                         ' MB (' + percent + '%)';
  }
  function ready() {
    copiesKept.then(keepBuild);
    progress.hidden = true;
    loaded.hidden = true;
    layerText.textContent = 'Press a key or tap to play';
    waitingForPlayer = true;
  }
  function startAudio() {
    if (typeof quarvexSounds !== 'undefined') quarvexSounds.startAudio();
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
  // A key that leaves the menu (S to play, H for the table) while the rest of
  // the data is on its way is held, under a line saying so, and handed to
  // the game once every picture and sound is in: a level never starts
  // without them. The key's release is the game's as usual.
  var restLoaded = false;
  var heldKey = null;
  function leavesMenu(keyCode) {
    return gameState() === menu && (keyCode === keyCodeS || keyCode === keyCodeH);
  }
  function holdKey(keyCode) {
    heldKey = keyCode;
    layerText.textContent = 'Loading…';
    progress.hidden = false;
    loaded.hidden = false;
    layer.hidden = false;
  }
  window.addEventListener('keydown', function(event) {
    if (restLoaded || event.repeat || !leavesMenu(event.keyCode)) return;
    startAudio();
    holdKey(event.keyCode);
    event.preventDefault();
    event.stopImmediatePropagation();
  }, true);
  function restArrived() {
    restLoaded = true;
    if (heldKey === null) return;
    layer.hidden = true;
    var keyCode = heldKey;
    heldKey = null;
    sendKey(keyCode);
  }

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

  // A page hidden or left in play takes the pause P gives, by a P as the
  // player would press it; only play is paused, and a pause is never undone
  // here, so nothing resumes by itself. Hiding a page blurs it too: while the
  // game has not yet taken the first P, a second would resume.
  var pauseSent = null;
  var stateNames = ['play', 'paused', 'menu', 'table'];
  function gameState() {
    if (typeof Module === 'undefined' || !Module['calledRun'] || typeof SDL === 'undefined' || !SDL.receiveEvent) {
      return -1;
    }
    return Module['_quarvexGameState']();
  }
  // A key as the game reads the keyboard (SDL looks at its code only); one
  // that leaves the menu too early is held as a pressed one is.
  function keyEvent(type, keyCode) {
    var event = { type: type, keyCode: keyCode, preventDefault: function() {} };
    if (type === 'keydown' && !restLoaded && leavesMenu(keyCode)) {
      holdKey(keyCode);
      return event;
    }
    SDL.receiveEvent(event);
    return event;
  }
  // A key pressed and let go; the key-down.
  function sendKey(keyCode) {
    var down = keyEvent('keydown', keyCode);
    keyEvent('keyup', keyCode);
    return down;
  }
  function pauseIfPlaying() {
    if (gameState() !== playing) return;
    if (pauseSent && SDL.events.indexOf(pauseSent) >= 0) return;
    pauseSent = sendKey(keyCodeP);
  }
  document.addEventListener('visibilitychange', function() {
    if (document.hidden) pauseIfPlaying();
  });
  window.addEventListener('blur', pauseIfPlaying);

  // Browsers show a pad only once one of its buttons is pressed on the page,
  // long after the game counted its joysticks. Each pad that shows is opened
  // for the game as SDL opens one, as if at rest, so the press that showed
  // it reaches the game too: the stick, the d-pad (which pads report as the
  // stick or as buttons 12 to 15), fire and jump as the native joystick's.
  // Start is S in the menu (and on the table) and P in play and in the pause.
  var startButton = 9;
  var dpad = { up: 12, down: 13, left: 14, right: 15 };
  var startHeld = [];
  function pressed(pad, button) { return !!(pad.buttons[button] && pad.buttons[button].pressed); }
  function padAsStick(pad) {
    var axes = pad.axes.slice();
    while (axes.length < 2) axes.push(0);
    var across = (pressed(pad, dpad.right) ? 1 : 0) - (pressed(pad, dpad.left) ? 1 : 0);
    var down = (pressed(pad, dpad.down) ? 1 : 0) - (pressed(pad, dpad.up) ? 1 : 0);
    if (across !== 0) axes[0] = across;
    if (down !== 0) axes[1] = down;
    return { buttons: pad.buttons, axes: axes, timestamp: pad.timestamp, index: pad.index, id: pad.id };
  }
  function watchPads() {
    requestAnimationFrame(watchPads);
    if (!navigator.getGamepads || typeof SDL === 'undefined' || !SDL.lastJoystickState || gameState() < 0) return;
    if (!SDL.quarvexPadsAsSticks) {
      SDL.quarvexPadsAsSticks = true;
      var padAt = SDL.getGamepad;
      SDL.getGamepad = function(index) {
        var pad = padAt(index);
        return pad ? padAsStick(pad) : pad;
      };
    }
    var pads = navigator.getGamepads();
    for (var i = 0; i < pads.length; i++) {
      var pad = pads[i];
      if (!pad) continue;
      if (!SDL.lastJoystickState[i + 1]) {
        SDL.lastJoystickState[i + 1] = {
          buttons: pad.buttons.map(function() { return false; }),
          axes: padAsStick(pad).axes.map(function() { return 0; }),
          timestamp: -1, index: pad.index, id: pad.id
        };
      }
      var start = pressed(pad, startButton);
      if (start && !startHeld[i]) {
        var state = gameState();
        if (state === playing || state === paused) sendKey(keyCodeP);
        else sendKey(keyCodeS);
      }
      startHeld[i] = start;
    }
  }
  requestAnimationFrame(watchPads);

  // Touch controls, where the main pointer is a finger. Each is a key held
  // while a finger is on it, however many other fingers are on others; only
  // the controls of the game's state show (the platform unit tells it).
  var coarse = window.matchMedia('(pointer: coarse)');
  function showTouch() {
    document.body.classList.toggle('touch', coarse.matches);
    fitPicture();
  }
  coarse.addEventListener('change', showTouch);
  showTouch();
  var shownState = null;
  function showControlsOf() {
    requestAnimationFrame(showControlsOf);
    var state = stateNames[gameState()] || 'none';
    if (state === shownState) return;
    shownState = state;
    document.querySelectorAll('.pad button').forEach(function(control) {
      control.hidden = control.dataset.in.split(' ').indexOf(state) < 0;
    });
  }
  requestAnimationFrame(showControlsOf);
  document.querySelectorAll('.pad button').forEach(function(control) {
    var keyCode = Number(control.dataset.key);
    var fingers = new Set();
    control.addEventListener('pointerdown', function(event) {
      event.preventDefault();
      control.setPointerCapture(event.pointerId);
      fingers.add(event.pointerId);
      if (fingers.size === 1 && gameState() >= 0) {
        control.classList.add('held');
        keyEvent('keydown', keyCode);
      }
    });
    function lift(event) {
      if (!fingers.delete(event.pointerId) || fingers.size > 0) return;
      control.classList.remove('held');
      if (gameState() >= 0) keyEvent('keyup', keyCode);
    }
    control.addEventListener('pointerup', lift);
    control.addEventListener('pointercancel', lift);
    control.addEventListener('contextmenu', function(event) { event.preventDefault(); });
  });

  // The worker (beside the page, whatever path hosts it) keeps this build
  // for the next visit and for offline play. It is asked for once the page
  // has its files, so that its own downloads do not slow the first visit's.
  // A new build's worker waits for that moment too, then takes over and
  // drops the old build's cache: the next visit plays the new build.
  function keepBuild() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.register('quarvex-worker.js', { scope: './' }).then(function(registration) {
      function letNewBuildIn() {
        if (registration.waiting) registration.waiting.postMessage('take over');
      }
      // A new build may be found before this moment or after it.
      function waitFor(worker) {
        if (worker) worker.addEventListener('statechange', letNewBuildIn);
      }
      registration.addEventListener('updatefound', function() { waitFor(registration.installing); });
      waitFor(registration.installing);
      letNewBuildIn();
    }).catch(function(error) {
      console.error('No offline play: ' + error.message);
    });
  }
  // The high-score table lives in IndexedDB, which a browser short of room
  // may clear unless the page asked to keep it.
  if (navigator.storage && navigator.storage.persist) {
    navigator.storage.persist().catch(function() {});
  }

  // The game's code, compiled as it streams in where the browser can.
  function startCode(imports, done) {
    var instantiated = function(result) { done(result.instance, result.module); };
    var whole = function() {
      return codeResponse.then(function(response) { return response.arrayBuffer(); })
        .then(function(bytes) { return WebAssembly.instantiate(bytes, imports); });
    };
    var compiling = WebAssembly.instantiateStreaming ?
      WebAssembly.instantiateStreaming(codeResponse.then(function(response) { return response.clone(); }), imports)
        .catch(whole) :
      whole();
    compiling.then(instantiated, function(error) {
      statusLine.textContent = 'The game could not start: ' + error.message;
      console.error('No game code: ' + error.message);
    });
    return {};
  }

  // The game's first start finds no score table and says so on its error
  // stream: in a browser that is every first visit, a warning, not an error.
  var noTableLine = 'Error loading high score file ';
  function gameSays(text) {
    var firstVisit = typeof quarvexPlayerFiles !== 'undefined' && !quarvexPlayerFiles.holdsTable();
    if (text.indexOf(noTableLine) === 0 && firstVisit) {
      console.warn(text);
    } else {
      console.error(text);
    }
  }

  return {
    startCode: startCode,
    takeData: function() { return dataResponse; },
    showProgress: showProgress,
    restArrived: restArrived,
    // The data could not be had: the game cannot start, or cannot leave its
    // menu.
    dataFailed: function(error) {
      statusLine.textContent = 'The game\'s data could not be loaded: ' + error.message + '. Reload the page to try again.';
      console.error('No game data: ' + error.message);
    },
    gameSays: gameSays,
    ready: ready,
    ended: function() {
      layer.hidden = true;
      statusLine.textContent = 'The game has ended; reload the page to play again.';
    },
    // The browser refused the page its storage (library_files.js): the game
    // plays on, and its scores last only as long as the page.
    storageRefused: function() {
      storageLine.hidden = false;
    }
  };
})();
