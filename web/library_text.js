// Text as SDL_ttf lays it out, drawn with the browser's own font engine.
// The emulation draws every font a few pixels too high and anti-aliases
// "Solid" text; the game's texts are placed for SDL_ttf's surfaces, so these
// surfaces are sized and filled the way SDL_ttf fills them: the baseline at
// the font's ascent, a height of ascent - descent + 1, glyphs at whole-pixel
// advances with kerning, and Solid text in one opaque colour.
mergeInto(LibraryManager.library, {
  $quarvexText__deps: ['$SDL'],
  $quarvexText: {
    faces: {},   // path -> {design: its metrics, loaded: a Promise of the web font}
    fonts: {},   // font id -> {family, size, ascent, descent}
    context: null,
    // The HUD renders the same few texts every frame; their layouts are kept.
    layouts: null,
    layoutsKept: 256,

    measuringContext: function() {
      if (!quarvexText.context) quarvexText.context = document.createElement('canvas').getContext('2d');
      return quarvexText.context;
    },

    // Design units of the em and the ascender and descender, from the
    // font's 'head' and 'hhea' tables, which FreeType reads for SDL_ttf.
    readMetrics: function(bytes) {
      var view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
      var tables = {};
      var count = view.getUint16(4);
      for (var i = 0; i < count; i++) {
        var record = 12 + 16 * i;
        var tag = String.fromCharCode(view.getUint8(record), view.getUint8(record + 1),
                                      view.getUint8(record + 2), view.getUint8(record + 3));
        tables[tag] = view.getUint32(record + 8);
      }
      if (tables.head === undefined || tables.hhea === undefined) return null;
      return {
        unitsPerEm: view.getUint16(tables.head + 18),
        ascender: view.getInt16(tables.hhea + 4),
        descender: view.getInt16(tables.hhea + 6)
      };
    },

    // FreeType's fixed-point steps, so the pixel metrics round as SDL_ttf's do.
    pixelMetrics: function(design, size) {
      var divFix = function(a, b) { return Math.floor((a * 65536 + Math.floor(b / 2)) / b); };
      var mulFix = function(a, b) { return Math.round(a * b / 65536); };
      var ceil26_6 = function(x) { return Math.ceil(x / 64); };
      var scale = divFix(size * 64, design.unitsPerEm);
      return {
        ascent: ceil26_6(mulFix(design.ascender, scale)),
        descent: ceil26_6(mulFix(design.descender, scale))
      };
    },

    // Where each glyph goes and how wide the surface is, as SDL_ttf works
    // them out: whole-pixel advances and kerning, a first glyph reaching
    // left of its origin moved right, the width reaching the furthest ink
    // or advance.
    layout: function(font, text) {
      if (!quarvexText.layouts) quarvexText.layouts = new Map();
      var key = font.family + '/' + font.size + '/' + text;
      var kept = quarvexText.layouts.get(key);
      if (kept) return kept;
      if (quarvexText.layouts.size >= quarvexText.layoutsKept) quarvexText.layouts.clear();
      var laid = quarvexText.measure(font, text);
      quarvexText.layouts.set(key, laid);
      return laid;
    },

    measure: function(font, text) {
      var ctx = quarvexText.measuringContext();
      ctx.font = quarvexText.fontString(font);
      var width = function(s) { return ctx.measureText(s).width; };
      var glyphs = [];
      var x = 0, right = 0;
      for (var i = 0; i < text.length; i++) {
        var ch = text[i];
        var ink = ctx.measureText(ch);
        if (i > 0) x += Math.round(width(text[i - 1] + ch) - width(text[i - 1]) - width(ch));
        if (i === 0 && ink.actualBoundingBoxLeft > 0) x += Math.ceil(ink.actualBoundingBoxLeft);
        glyphs.push({ch: ch, x: x});
        var advance = Math.round(ink.width);
        right = Math.max(right, x + Math.max(advance, Math.ceil(ink.actualBoundingBoxRight)));
        x += advance;
      }
      return {glyphs: glyphs, width: right};
    },

    fontString: function(font) {
      return font.size + 'px "' + font.family + '"';
    },

    render: function(fontId, textPtr, colourPtr, solid) {
      var font = quarvexText.fonts[fontId];
      var text = UTF8ToString(textPtr);
      if (!font || !text) return 0;
      var laid = quarvexText.layout(font, text);
      if (laid.width <= 0) return 0;
      var height = font.ascent - font.descent + 1;
      var surf = SDL.makeSurface(laid.width, height, 0, false, 'text:' + text);
      var ctx = SDL.surfaces[surf].ctx;
      var red = HEAPU8[colourPtr], green = HEAPU8[colourPtr + 1], blue = HEAPU8[colourPtr + 2];
      ctx.save();
      ctx.font = quarvexText.fontString(font);
      ctx.textBaseline = 'alphabetic';
      ctx.fillStyle = 'rgb(' + red + ',' + green + ',' + blue + ')';
      laid.glyphs.forEach(function(glyph) { ctx.fillText(glyph.ch, glyph.x, font.ascent); });
      ctx.restore();
      if (solid) {
        // SDL_ttf's Solid text is one colour, no edge shading.
        var image = ctx.getImageData(0, 0, laid.width, height);
        var pixels = image.data;
        for (var i = 0; i < pixels.length; i += 4) {
          var inked = pixels[i + 3] >= 128;
          pixels[i] = red; pixels[i + 1] = green; pixels[i + 2] = blue;
          pixels[i + 3] = inked ? 255 : 0;
        }
        ctx.putImageData(image, 0, 0);
      }
      return surf;
    }
  },

  // The emulation takes the path as a CSS font family; here the file at that
  // path becomes the web font of that family, loaded before the game goes on.
  // The game opens its fonts before it loads any picture: it waits here for
  // the browser's decoding of those in already too (library_images.js),
  // which goes on meanwhile off the page's thread.
  TTF_OpenFont__deps: ['$quarvexText', '$quarvexImages', '$Asyncify', '$FS', '$PATH'],
  TTF_OpenFont: function(filename, size) {
    return Asyncify.handleSleep(function(wakeUp) {
      var path = PATH.normalize(UTF8ToString(filename));
      var face = quarvexText.faces[path];
      if (!face) {
        var bytes;
        try {
          bytes = FS.readFile(path);
        } catch (e) {
          wakeUp(0);
          return;
        }
        var webFont = new FontFace(path, bytes);
        face = quarvexText.faces[path] = {
          design: quarvexText.readMetrics(bytes),
          loaded: webFont.load().then(function(loaded) { document.fonts.add(loaded); return true; },
                                      function() { return false; })
        };
      }
      Promise.all([face.loaded, quarvexImages.earlyDecoded]).then(function(done) {
        var ok = done[0];
        if (!ok || !face.design) {
          wakeUp(0);
          return;
        }
        var metrics = quarvexText.pixelMetrics(face.design, size);
        var id = SDL.fonts.length;
        SDL.fonts.push({name: path, size: size});
        quarvexText.fonts[id] = {family: path, size: size, ascent: metrics.ascent, descent: metrics.descent};
        wakeUp(id);
      });
    });
  },

  TTF_RenderText_Solid__deps: ['$quarvexText'],
  TTF_RenderText_Solid: function(font, text, colour) {
    return quarvexText.render(font, text, colour, true);
  },

  TTF_RenderText_Blended__deps: ['$quarvexText'],
  TTF_RenderText_Blended: function(font, text, colour) {
    return quarvexText.render(font, text, colour, false);
  },

  TTF_SizeText__deps: ['$quarvexText'],
  TTF_SizeText: function(fontId, textPtr, w, h) {
    var font = quarvexText.fonts[fontId];
    if (!font) return -1;
    if (w) HEAP32[w >> 2] = quarvexText.layout(font, UTF8ToString(textPtr)).width;
    if (h) HEAP32[h >> 2] = font.ascent - font.descent + 1;
    return 0;
  },

  TTF_FontHeight__deps: ['$quarvexText'],
  TTF_FontHeight: function(fontId) {
    var font = quarvexText.fonts[fontId];
    return font ? font.ascent - font.descent + 1 : 0;
  },

  TTF_FontAscent__deps: ['$quarvexText'],
  TTF_FontAscent: function(fontId) {
    var font = quarvexText.fonts[fontId];
    return font ? font.ascent : 0;
  },

  TTF_FontDescent__deps: ['$quarvexText'],
  TTF_FontDescent: function(fontId) {
    var font = quarvexText.fonts[fontId];
    return font ? font.descent : 0;
  },
});
