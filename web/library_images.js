// Images as the game loads them. The page loads some three hundred before
// its menu, which shows one; decoding them all and putting each on a canvas
// took most of the start. A loaded picture keeps its file's bytes instead,
// and the colour keys set on it, and becomes pixels on a canvas only when
// something first reads or draws on it; the rest are put on their canvases
// a few at a time in the page's idle moments once the menu is up. Decoded,
// it has the same pixels it would have had at once: the file's RGBA, the
// pixels of each key colour made transparent, as a canvas keeps them.
//
// The browser decodes every picture as soon as its bytes are in: stb_image
// in the wasm did it on the page's thread, and its decoder was a fifth of
// the wasm, whose first call alone compiled for a fifth of a second. The
// decoding and reading back run in a worker of the page's (decoderMain):
// handing ~280 pictures to createImageBitmap on the page's thread held it
// for a second and a half at a phone's speed, and a bitmap still had to be
// drawn and read back there. The page's thread only puts the pixels the
// worker hands over on the surfaces' canvases. The game's first font waits
// for the pictures in before the program started (library_text.js), so the
// menu has all it shows; the page lets a key leave the menu only once the
// rest are decoded too (loadData.js). A damaged file is decoded as it is
// loaded, and refused if the browser cannot decode it.
//
// A picture whose file is still streaming in (loadData.js) is loaded by its
// size, which the package's index gives, and waits for its bytes: it is
// decoded once they are in, and until then draws nothing, as the page
// holds the game in its menu meanwhile.
//
// The emulation's surfaces are canvases: it reads the blank canvas back
// after every load and converts every pixel in script, ignores colour keys
// (leaving a black box round every sprite) and converts a surface by
// drawing one canvas onto the other, which costs the browser milliseconds a
// sprite. The calls here replace those.

// The emulation's own, kept to run once the surface has its pixels.
var quarvexLockCanvas = LibraryManager.library.SDL_LockSurface;
var quarvexFillCanvas = LibraryManager.library.SDL_FillRect;

mergeInto(LibraryManager.library, {
  $quarvexImages__deps: ['$SDL', '$Browser', '$FS', '$PATH_FS'],
  $quarvexImages__postset: '__ATMAIN__.push(function() { quarvexImages.decodeEarly(); });',
  $quarvexImages: {
    // Surfaces whose pixels are still their file's bytes, in the order
    // loaded (a Map, made at the first load: the library keeps no objects).
    waiting: null,
    idleStarted: false,
    // Without the browser's idle callbacks, a slice this long every task;
    // and the longest run of loads between two moments given back.
    sliceMs: 4,
    // When the loads began running without a break (IMG_Load).
    runningSince: null,
    yieldChannel: null,

    // `then` in a task of its own, as soon as the page has had its turn (a
    // message, which a timer's minimum delay does not hold back).
    yieldNow: function(then) {
      if (typeof MessageChannel === 'undefined') {
        setTimeout(then, 0);
        return;
      }
      if (!quarvexImages.yieldChannel) {
        quarvexImages.yieldChannel = new MessageChannel();
        quarvexImages.yieldChannel.waiting = [];
        quarvexImages.yieldChannel.port1.onmessage = function() {
          quarvexImages.yieldChannel.waiting.shift()();
        };
      }
      quarvexImages.yieldChannel.waiting.push(then);
      quarvexImages.yieldChannel.port2.postMessage(0);
    },
    // The emulation takes a canvas for every surface it makes, and sizes it;
    // a waiting one gets its own only once decoded, and this stands in
    // meanwhile: no canvas at all, since sizing a real one hundreds of times
    // over cost the start tens of milliseconds.
    standIn: null,
    // Path -> {pixels (the decoder's, read back from a canvas) or bitmap
    // (decoded on the page's thread), width, height, settled}.
    early: {},
    // Decodings begun and not yet settled.
    undecoded: 0,
    // Settled once the browser is done with the pictures in before the
    // program started (set as it starts).
    earlyDecoded: null,

    pngSize: function(bytes) {
      var signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
      var ihdr = [0x49, 0x48, 0x44, 0x52];
      if (bytes.length < 24) return null;
      for (var i = 0; i < signature.length; i++) if (bytes[i] !== signature[i]) return null;
      for (var j = 0; j < ihdr.length; j++) if (bytes[12 + j] !== ihdr[j]) return null;
      var view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
      var width = view.getUint32(16), height = view.getUint32(20);
      return width > 0 && height > 0 ? {width: width, height: height} : null;
    },

    // Whole as written: every chunk complete with its CRC right, up to IEND.
    // Only such a file waits to be decoded; a damaged one is decoded at
    // once, so that the game refuses it at load as it always has.
    intact: function(bytes) {
      if (!quarvexImages.crcTable) {
        var table = quarvexImages.crcTable = new Int32Array(256);
        for (var n = 0; n < 256; n++) {
          var c = n;
          for (var k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
          table[n] = c;
        }
      }
      var crcTable = quarvexImages.crcTable;
      var view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
      for (var at = 8; at + 12 <= bytes.length;) {
        var end = at + 8 + view.getUint32(at);
        if (end + 4 > bytes.length) return false;
        var crc = -1;
        for (var i = at + 4; i < end; i++) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
        if (((crc ^ -1) >>> 0) !== view.getUint32(end)) return false;
        if (String.fromCharCode(bytes[at + 4], bytes[at + 5], bytes[at + 6], bytes[at + 7]) === 'IEND') return true;
        at = end + 4;
      }
      return false;
    },

    // The data's files are in memory already: a look-up of the path, not the
    // four of opening, measuring, reading and closing it, and no copy. The
    // game never writes them.
    fileBytes: function(path) {
      var node = FS.lookupPath(path, {follow: true}).node;
      if (FS.isFile(node.mode) && node.contents instanceof Uint8Array) {
        return node.contents.subarray(0, node.usedBytes);
      }
      return FS.readFile(path);
    },

    // The file's pixels as they are, unmultiplied by alpha and with no
    // colour profile applied, as a decoder in the wasm would give them.
    bitmapOf: function(bytes) {
      return createImageBitmap(new Blob([bytes], {type: 'image/png'}),
                               {colorSpaceConversion: 'none', premultiplyAlpha: 'none'});
    },

    // The decoder's own script, run in a worker made from its text (no file
    // of its own for the service worker to keep). Each picture comes back
    // as the pixels a canvas of the page would give back once it is drawn
    // there, so that colour keys are tested against the same values; a
    // worker without canvases says so, and the page decodes from then on.
    decoderMain: function() {
      var canDraw = typeof OffscreenCanvas !== 'undefined' && typeof createImageBitmap !== 'undefined';
      if (canDraw) {
        try {
          canDraw = !!new OffscreenCanvas(1, 1).getContext('2d');
        } catch (e) {
          canDraw = false;
        }
      }
      onmessage = function(event) {
        var job = event.data;
        if (!canDraw) {
          postMessage({id: job.id, unable: true});
          return;
        }
        createImageBitmap(new Blob([job.bytes], {type: 'image/png'}),
                          {colorSpaceConversion: 'none', premultiplyAlpha: 'none'}).then(function(bitmap) {
          var width = bitmap.width, height = bitmap.height;
          var canvas = new OffscreenCanvas(width, height);
          var ctx = canvas.getContext('2d', {willReadFrequently: true});
          ctx.drawImage(bitmap, 0, 0);
          bitmap.close();
          var pixels = ctx.getImageData(0, 0, width, height).data.buffer;
          postMessage({id: job.id, width: width, height: height, pixels: pixels}, [pixels]);
        }, function() {
          postMessage({id: job.id, failed: true});
        });
      };
    },
    // The worker, once made; false where there is none to be had.
    decoder: null,
    decoderJobs: null,
    nextJob: 0,
    decoderOf: function() {
      if (quarvexImages.decoder === null) {
        quarvexImages.decoder = false;
        if (typeof Worker !== 'undefined' && typeof Blob !== 'undefined' && typeof URL !== 'undefined') {
          try {
            var script = new Blob(['(' + quarvexImages.decoderMain.toString() + ')();'], {type: 'text/javascript'});
            var url = URL.createObjectURL(script);
            var worker = new Worker(url);
            URL.revokeObjectURL(url);
            quarvexImages.decoderJobs = new Map();
            worker.onmessage = function(event) { quarvexImages.decoded(event.data); };
            worker.onerror = function(event) {
              event.preventDefault();
              quarvexImages.decoderLost();
            };
            quarvexImages.decoder = worker;
          } catch (e) {
            // none to be had: the page decodes
          }
        }
      }
      return quarvexImages.decoder;
    },
    // The worker's answer for one picture.
    decoded: function(answer) {
      var job = quarvexImages.decoderJobs.get(answer.id);
      if (!job) return;
      quarvexImages.decoderJobs.delete(answer.id);
      if (answer.unable) {
        quarvexImages.decoder = false;
        job.decodeHere();
        return;
      }
      if (!answer.failed) {
        job.entry.pixels = new Uint8ClampedArray(answer.pixels);
        job.entry.width = answer.width;
        job.entry.height = answer.height;
      }
      job.settle();
    },
    // A worker the browser would not run: what it had is decoded here.
    decoderLost: function() {
      quarvexImages.decoder = false;
      var jobs = quarvexImages.decoderJobs;
      quarvexImages.decoderJobs = new Map();
      jobs.forEach(function(job) { job.decodeHere(); });
    },

    // The browser's decoding of a picture, begun at once.
    decodeEarlyOne: function(path, bytes) {
      if (quarvexImages.early[path] || !quarvexImages.pngSize(bytes)) return null;
      var entry = quarvexImages.early[path] = {pixels: null, bitmap: null, width: 0, height: 0, settled: false};
      quarvexImages.undecoded++;
      return new Promise(function(settle) {
        var decodeHere = function() {
          quarvexImages.bitmapOf(bytes).then(function(bitmap) {
            entry.bitmap = bitmap;
            entry.width = bitmap.width;
            entry.height = bitmap.height;
          }, function() {}).then(settle);
        };
        var decoder = quarvexImages.decoderOf();
        if (!decoder) {
          decodeHere();
          return;
        }
        var id = quarvexImages.nextJob++;
        quarvexImages.decoderJobs.set(id, {entry: entry, settle: settle, decodeHere: decodeHere});
        // Its own copy, handed over: a view's whole package would be copied.
        var own = bytes.slice();
        decoder.postMessage({id: id, bytes: own}, [own.buffer]);
      }).then(function() {
        entry.settled = true;
        quarvexImages.undecoded--;
        if (quarvexImages.undecoded === 0) quarvexData.checkReady();
        if (quarvexImages.idleStarted && !quarvexImages.idleRunning) quarvexImages.idleNext();
      });
    },

    // Pictures put off until the menu is up, [path, bytes]: decoding them
    // all during the start took the cores the start needed.
    putOff: [],
    decodeLater: function(path, bytes) {
      if (quarvexImages.idleStarted) quarvexImages.decodeEarlyOne(path, bytes);
      else quarvexImages.putOff.push([path, bytes]);
    },
    // Only once the game has drawn its first picture: it has loaded every
    // picture (and sound) by then. A visit whose data was all in before the
    // game loaded any would be ready before the first load.
    allDecoded: function() {
      return quarvexImages.idleStarted && quarvexImages.undecoded === 0 && quarvexImages.putOff.length === 0;
    },

    // A file of the data the game loaded before it was in has arrived.
    arrived: function(path, bytes) {
      quarvexImages.decodeLater(path, bytes);
      if (quarvexImages.idleStarted && !quarvexImages.idleRunning) quarvexImages.idleNext();
    },

    // The menu's pictures, which the game's first font waits for: those of
    // the package's first part (a visit served from a cache has the rest in
    // already, which is decoded as the game loads it).
    decodeEarly: function() {
      var decoding = [];
      // Begun in a task of its own: the program's start is one already.
      quarvexImages.earlyDecoded = new Promise(function(begun) {
        quarvexImages.yieldNow(function() {
          quarvexData.files.forEach(function(file, path) {
            if (file.end > quarvexDataIndex.menuBytes || !file.bytes || !/\.png$/i.test(path)) return;
            var early = quarvexImages.decodeEarlyOne(path, file.bytes);
            if (early) decoding.push(early);
          });
          begun();
        });
      }).then(function() { return Promise.all(decoding); });
    },

    // Pixels of the key colour become transparent.
    applyKey: function(pixels, key) {
      for (var i = 0; i < pixels.length; i += 4) {
        if (pixels[i] === key[0] && pixels[i + 1] === key[1] && pixels[i + 2] === key[2]) pixels[i + 3] = 0;
      }
    },

    // A surface of the game's, with a canvas of its own; a waiting one
    // shares the stand-in until it is decoded.
    makeSurface: function(width, height, flags, source, waiting) {
      if (!waiting) return SDL.makeSurface(width, height, flags, false, source);
      if (!quarvexImages.standIn) {
        var noContext = {};
        quarvexImages.standIn = {width: 0, height: 0, getContext: function() { return noContext; }};
      }
      SDL.canvasPool.push(quarvexImages.standIn);
      var surf = SDL.makeSurface(width, height, flags, false, source);
      var surfData = SDL.surfaces[surf];
      surfData.canvas = null;
      surfData.ctx = null;
      surfData.picture = waiting;
      if (!quarvexImages.waiting) quarvexImages.waiting = new Map();
      quarvexImages.waiting.set(surf, surfData);
      return surf;
    },

    // The picture on the surface's canvas, if it is not there yet; false
    // while its bytes are still on their way.
    show: function(surf) {
      var surfData = SDL.surfaces[surf];
      if (!surfData || !surfData.picture) return true;
      var waiting = surfData.picture;
      var early = waiting.file.bytes && quarvexImages.early[waiting.path];
      if (!early || !early.settled) return false;
      surfData.picture = null;
      quarvexImages.waiting.delete(surf);
      var canvas = SDL.canvasPool.length > 0 ? SDL.canvasPool.pop() : document.createElement('canvas');
      canvas.width = surfData.width;
      canvas.height = surfData.height;
      surfData.canvas = canvas;
      surfData.ctx = Browser.createContext(canvas, false, false);
      if ((!early.pixels && !early.bitmap) || early.width !== surfData.width || early.height !== surfData.height) {
        err('Cannot decode the image ' + surfData.source);
        return true;
      }
      // The canvas keeps its colours multiplied by their alpha, which may
      // change a translucent pixel's: the keys are tested against the pixels
      // as a canvas gives them back, which the decoder's already are.
      // Copies of one picture share its pixels.
      var pixels = early.pixels;
      if (!pixels) {
        surfData.ctx.drawImage(early.bitmap, 0, 0);
        if (waiting.keys.length === 0) return true;
        pixels = surfData.ctx.getImageData(0, 0, early.width, early.height).data;
      } else if (waiting.keys.length > 0) {
        pixels = new Uint8ClampedArray(pixels);
      }
      waiting.keys.forEach(function(key) { quarvexImages.applyKey(pixels, key); });
      surfData.ctx.putImageData(new ImageData(pixels, early.width, early.height), 0, 0);
      return true;
    },

    // The picture at `filename`, as the game loads it: a surface, or a
    // promise of one for a file decoded before it is given.
    load: function(filename) {
      var path = PATH_FS.resolve(UTF8ToString(filename));
      var later = quarvexData.later(path);
      if (later) {
        quarvexData.whenIn(later, function(bytes) { quarvexImages.arrived(path, bytes); });
        return quarvexImages.makeSurface(later.width, later.height, 0, 'load:' + path,
                                         {path: path, file: later, keys: []});
      }
      var bytes;
      try {
        bytes = quarvexImages.fileBytes(path);
      } catch (e) {
        return 0;
      }
      var size = quarvexImages.pngSize(bytes);
      if (size && quarvexImages.intact(bytes)) {
        // In before the program started, or since (loadData.js).
        quarvexImages.decodeLater(path, bytes);
        var waiting = {path: path, file: {bytes: bytes}, keys: []};
        return quarvexImages.makeSurface(size.width, size.height, 0, 'load:' + path, waiting);
      }
      // Not a whole PNG: decoded now, and refused if it cannot be.
      return quarvexImages.bitmapOf(bytes).then(function(bitmap) {
        var surf = quarvexImages.makeSurface(bitmap.width, bitmap.height, 0, 'load:' + path, null);
        SDL.surfaces[surf].ctx.drawImage(bitmap, 0, 0);
        return surf;
      }, function() {
        return 0;
      });
    },

    // Once the game has shown its first picture: the waiting surfaces whose
    // bytes are in, a few at a time, in the page's idle moments, so that play
    // finds them ready. A slice stays short even when the browser offers a
    // long idle moment: a key pressed meanwhile waits for it to end.
    // The put-off ones are handed to the decoder a few milliseconds' worth
    // a task, after the one that drew: handing them all over in that one
    // held the page for a third of a second at a phone's speed.
    decodeWhenIdle: function() {
      if (quarvexImages.idleStarted) return;
      quarvexImages.idleStarted = true;
      var putOff = quarvexImages.putOff;
      var handSome = function() {
        var end = performance.now() + quarvexImages.sliceMs;
        while (putOff.length > 0 && performance.now() < end) {
          var file = putOff.shift();
          quarvexImages.decodeEarlyOne(file[0], file[1]);
        }
        if (putOff.length > 0) quarvexImages.yieldNow(handSome);
      };
      quarvexImages.yieldNow(handSome);
      quarvexImages.idleNext();
      // Everything may have been decoded already.
      quarvexData.checkReady();
    },
    idleRunning: false,
    idleNext: function() {
      if (!quarvexImages.waiting) return;
      var slice = function(deadline) {
        var end = performance.now() + quarvexImages.sliceMs;
        var left = false;
        quarvexImages.waiting.forEach(function(surfData, surf) {
          var early = quarvexImages.early[surfData.picture.path];
          if (!surfData.picture.file.bytes || !early || !early.settled) return;
          if (deadline.timeRemaining() <= 1 || performance.now() >= end) {
            left = true;
            return;
          }
          quarvexImages.show(surf);
        });
        quarvexImages.idleRunning = left;
        if (left) later(slice);
      };
      var later = typeof requestIdleCallback === 'function' ? requestIdleCallback : function(work) {
        setTimeout(function() {
          work({timeRemaining: function() { return quarvexImages.sliceMs; }});
        }, 0);
      };
      quarvexImages.idleRunning = true;
      later(slice);
    }
  },

  // The game loads some three hundred pictures in one go before its menu:
  // every few milliseconds of that, a load hands the page its thread back
  // for a moment (the program waits there as in SDL_Delay; web/CMakeLists.txt
  // lets it), so that no task of the start holds the page for long.
  // A damaged file waits there for the browser's verdict.
  IMG_Load__deps: ['$quarvexImages', '$Asyncify'],
  IMG_Load: function(filename) {
    var images = quarvexImages;
    var surf = 0;
    if (Asyncify.state === Asyncify.State.Normal) {
      var loaded = images.load(filename);
      if (typeof loaded !== 'number') {
        return Asyncify.handleSleep(function(wakeUp) { loaded.then(wakeUp); });
      }
      surf = loaded;
      var now = performance.now();
      if (images.runningSince === null || now - images.runningSince > images.sliceMs * 60) images.runningSince = now;
      if (now - images.runningSince < images.sliceMs) return surf;
    }
    return Asyncify.handleSleep(function(wakeUp) {
      images.yieldNow(function() {
        images.runningSince = performance.now();
        wakeUp(surf);
      });
    });
  },

  // Pixels of the key colour become transparent, once, when the key is set:
  // surfaces are canvases, which blend by their alpha when blitted.
  SDL_SetColorKey__deps: ['$quarvexImages'],
  SDL_SetColorKey: function(surf, flag, key) {
    var sourceColourKey = 0x20000;  // SDL_SRCCOLORKEY in the emulation's headers
    if (!(flag & sourceColourKey)) return 0;
    var surfData = SDL.surfaces[surf];
    if (!surfData) return -1;
    var colour = [key & 0xff, (key >> 8) & 0xff, (key >> 16) & 0xff];
    if (surfData.picture) {
      surfData.picture.keys.push(colour);
      return 0;
    }
    if (!surfData.ctx) return -1;
    var image = surfData.ctx.getImageData(0, 0, surfData.width, surfData.height);
    quarvexImages.applyKey(image.data, colour);
    surfData.ctx.putImageData(image, 0, 0);
    return 0;
  },

  // The copy of a waiting surface waits too, with the same bytes and the
  // keys set so far; the copy of a decoded one is made by the pixels.
  SDL_ConvertSurface__deps: ['$quarvexImages'],
  SDL_ConvertSurface: function(surf, format, flags) {
    if (format) SDL.checkPixelFormat(format);
    var original = SDL.surfaces[surf];
    var source = 'copy:' + original.source;
    if (original.picture) {
      var waiting = {path: original.picture.path, file: original.picture.file, keys: original.picture.keys.slice()};
      return quarvexImages.makeSurface(original.width, original.height, original.flags, source, waiting);
    }
    var copy = quarvexImages.makeSurface(original.width, original.height, original.flags, source, null);
    var copyData = SDL.surfaces[copy];
    if (original.width > 0 && original.height > 0) {
      copyData.ctx.putImageData(original.ctx.getImageData(0, 0, original.width, original.height), 0, 0);
    }
    copyData.ctx.globalCompositeOperation = original.ctx.globalCompositeOperation;
    return copy;
  },

  SDL_FreeSurface__deps: ['$quarvexImages'],
  SDL_FreeSurface: function(surf) {
    if (!surf) return;
    SDL.freeSurface(surf);
    if (!SDL.surfaces[surf] && quarvexImages.waiting) quarvexImages.waiting.delete(surf);
  },

  // Every call that reads a surface's pixels or draws on it.
  SDL_UpperBlit__deps: ['$quarvexImages'],
  SDL_UpperBlit: function(src, srcrect, dst, dstrect) {
    if (!quarvexImages.show(src) || !quarvexImages.show(dst)) return 0;
    return SDL.blitSurface(src, srcrect, dst, dstrect, false);
  },
  SDL_UpperBlitScaled__deps: ['$quarvexImages'],
  SDL_UpperBlitScaled: function(src, srcrect, dst, dstrect) {
    if (!quarvexImages.show(src) || !quarvexImages.show(dst)) return 0;
    return SDL.blitSurface(src, srcrect, dst, dstrect, true);
  },
  SDL_BlitSurface__deps: ['SDL_UpperBlit'],
  SDL_BlitSurface: function(src, srcrect, dst, dstrect) {
    return _SDL_UpperBlit(src, srcrect, dst, dstrect);
  },
  SDL_BlitScaled__deps: ['SDL_UpperBlitScaled'],
  SDL_BlitScaled: function(src, srcrect, dst, dstrect) {
    return _SDL_UpperBlitScaled(src, srcrect, dst, dstrect);
  },

  $quarvexLockCanvas: quarvexLockCanvas,
  $quarvexLockCanvas__deps: LibraryManager.library.SDL_LockSurface__deps || ['$SDL', 'malloc'],
  SDL_LockSurface__deps: ['$quarvexImages', '$quarvexLockCanvas'],
  SDL_LockSurface: function(surf) {
    quarvexImages.show(surf);
    return quarvexLockCanvas(surf);
  },

  $quarvexFillCanvas: quarvexFillCanvas,
  $quarvexFillCanvas__deps: LibraryManager.library.SDL_FillRect__deps || ['$SDL'],
  SDL_FillRect__deps: ['$quarvexImages', '$quarvexFillCanvas'],
  SDL_FillRect: function(surf, rect, color) {
    quarvexImages.show(surf);
    return quarvexFillCanvas(surf, rect, color);
  },
});
