// Images as the game loads them: decoded by stb_image from the file's bytes
// straight into an RGBA picture, and put on the surface's canvas. The
// emulation reads the blank canvas back first and converts every pixel in
// script; the page loads some three hundred images before its menu.
mergeInto(LibraryManager.library, {
  IMG_Load__deps: ['$SDL', '$FS', '$PATH_FS', 'malloc', 'free'],
  IMG_Load: function(filename) {
    var path = PATH_FS.resolve(UTF8ToString(filename));
    var bytes;
    try {
      bytes = FS.readFile(path);
    } catch (e) {
      return 0;
    }
    var rgba = 4;
    var file = _malloc(bytes.length);
    var sizes = _malloc(3 * 4);
    HEAPU8.set(bytes, file);
    var pixels = Module['_stbi_load_from_memory'](file, bytes.length, sizes, sizes + 4, sizes + 8, rgba);
    _free(file);
    var width = HEAP32[sizes >> 2], height = HEAP32[(sizes + 4) >> 2];
    _free(sizes);
    if (!pixels) return 0;
    var picture = new ImageData(new Uint8ClampedArray(HEAPU8.subarray(pixels, pixels + width * height * rgba)),
                                width, height);
    Module['_stbi_image_free'](pixels);
    var surf = SDL.makeSurface(width, height, 0, false, 'load:' + path);
    SDL.surfaces[surf].ctx.putImageData(picture, 0, 0);
    return surf;
  },
});
