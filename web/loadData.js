// The game's data, one package streamed in (packData.cmake lays it out and
// writes quarvexDataIndex). The game starts once the part its menu needs is
// in; each file of the rest is put in place as soon as its last byte has
// arrived, and whatever the game loaded of it before then (a picture known
// by its size, a sound) gets its bytes at that moment (library_images.js,
// library_sounds.js). Each step handles only what one piece of the stream
// completed, so none holds the page for long.
var quarvexData = {
  // Path -> {start, end, width, height, bytes once in, waiting: callbacks}.
  files: new Map(),
  menuIn: false,
  restIn: false,

  // A file of the package still on its way, or null.
  later: function(path) {
    var file = quarvexData.files.get(path);
    return file && !file.bytes ? file : null;
  },

  // `use(bytes)` once the file's bytes are in.
  whenIn: function(file, use) {
    if (file.bytes) use(file.bytes);
    else file.waiting.push(use);
  },

  putInPlace: function(path, file) {
    var slash = path.lastIndexOf('/');
    FS.mkdirTree(path.slice(0, slash));
    FS.createDataFile(path.slice(0, slash), path.slice(slash + 1), file.bytes, true, true, true);
    var waiting = file.waiting;
    file.waiting = [];
    waiting.forEach(function(use) { use(file.bytes); });
  },

  start: function() {
    var index = quarvexDataIndex;
    var files = index.files.map(function(entry) {
      var file = {path: entry[0], start: entry[1], end: entry[2], width: entry[3], height: entry[4],
                  bytes: null, waiting: []};
      quarvexData.files.set(file.path, file);
      return file;
    });
    var whole = new Uint8Array(index.totalBytes);
    var received = 0;
    var next = 0;
    var arrived = function(chunk) {
      whole.set(chunk.subarray(0, Math.min(chunk.length, whole.length - received)), received);
      received = Math.min(received + chunk.length, whole.length);
      quarvexPage.showProgress(received, quarvexData.menuIn ? index.totalBytes : index.menuBytes);
      while (next < files.length && files[next].end <= received) {
        var file = files[next++];
        file.bytes = whole.subarray(file.start, file.end);
        quarvexData.putInPlace(file.path, file);
      }
      if (!quarvexData.menuIn && received >= index.menuBytes) {
        quarvexData.menuIn = true;
        removeRunDependency('quarvex data');
      }
    };
    var failed = function(error) {
      quarvexPage.dataFailed(error);
    };
    addRunDependency('quarvex data');
    quarvexPage.takeData().then(function(response) {
      if (!response.ok) throw new Error('quarvex.data: ' + response.status + ' ' + response.statusText);
      if (!response.body || !response.body.getReader) {
        return response.arrayBuffer().then(function(bytes) { arrived(new Uint8Array(bytes)); });
      }
      var reader = response.body.getReader();
      var read = function() {
        return reader.read().then(function(step) {
          if (step.done) return;
          arrived(step.value);
          return read();
        });
      };
      return read();
    }).then(function() {
      if (received < whole.length) throw new Error('quarvex.data ended after ' + received + ' bytes');
      quarvexData.restIn = true;
      quarvexData.checkReady();
    }).catch(failed);
  },

  // The rest is ready once it is all in and every sound the game has loaded
  // is decoded: then the page lets a held key through.
  checkReady: function() {
    if (!quarvexData.restIn || quarvexData.notified) return;
    if (typeof quarvexSounds !== 'undefined' && quarvexSounds.undecoded > 0) return;
    quarvexData.notified = true;
    quarvexPage.restArrived();
  }
};

Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(quarvexData.start);
