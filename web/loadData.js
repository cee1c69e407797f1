// The game's data, one package streamed in (packData.cmake lays it out and
// writes quarvexDataIndex). The game starts once the part its menu needs is
// in; each file of the rest is put in place as soon as its last byte has
// arrived, and whatever the game loaded of it before then (a picture known
// by its size, a sound) gets its bytes at that moment (library_images.js,
// library_sounds.js). Files are put in place a few milliseconds' worth at a
// time, so that a large piece of the stream arriving at once (from the
// worker's cache, say) does not hold the page for long.
var quarvexData = {
  // Path -> {start, end, width, height, bytes once in, waiting: callbacks}.
  files: new Map(),
  menuIn: false,
  restIn: false,
  // Directories made so far: making one again costs a failed attempt.
  dirs: null,
  // The longest run of files put in place in one task.
  sliceMs: 4,

  // A promise settled in a task of its own, as soon as the page has had its
  // turn (a message: a timer's minimum delay does not hold it back).
  yieldNow: function() {
    return new Promise(function(resume) {
      var channel = new MessageChannel();
      channel.port1.onmessage = function() {
        channel.port1.close();
        resume();
      };
      channel.port2.postMessage(0);
    });
  },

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
    var dir = path.slice(0, slash);
    if (!quarvexData.dirs.has(dir)) {
      FS.mkdirTree(dir);
      quarvexData.dirs.add(dir);
    }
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
    quarvexData.dirs = new Set();
    var whole = new Uint8Array(index.totalBytes);
    var received = 0;
    var next = 0;
    var handing = false;
    var finished = null;
    // The files the stream has completed, in order, until the time is up;
    // the rest in a task of their own.
    var handOver = function() {
      var end = performance.now() + quarvexData.sliceMs;
      while (next < files.length && files[next].end <= received && performance.now() < end) {
        var file = files[next++];
        file.bytes = whole.subarray(file.start, file.end);
        quarvexData.putInPlace(file.path, file);
      }
      if (!quarvexData.menuIn && next > 0 && files[next - 1].end >= index.menuBytes) {
        quarvexData.menuIn = true;
        removeRunDependency('quarvex data');
      }
      handing = next < files.length && files[next].end <= received;
      if (handing) {
        setTimeout(handOver, 0);
      } else if (next === files.length && finished) {
        finished();
      }
    };
    var arrived = function(chunk) {
      whole.set(chunk.subarray(0, Math.min(chunk.length, whole.length - received)), received);
      received = Math.min(received + chunk.length, whole.length);
      quarvexPage.showProgress(received, quarvexData.menuIn ? index.totalBytes : index.menuBytes);
      if (!handing) handOver();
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
      // Pieces already in are handed over one after another in a single
      // task (a worker's cache gives the whole file at once): after a few
      // milliseconds of them the page has its thread back for a moment.
      var reader = response.body.getReader();
      var sliceStart = performance.now();
      var read = function() {
        return reader.read().then(function(step) {
          if (step.done) return;
          arrived(step.value);
          if (performance.now() - sliceStart < quarvexData.sliceMs) return read();
          return quarvexData.yieldNow().then(function() {
            sliceStart = performance.now();
            return read();
          });
        });
      };
      return read();
    }).then(function() {
      if (received < whole.length) throw new Error('quarvex.data ended after ' + received + ' bytes');
      return new Promise(function(done) {
        finished = done;
        if (!handing && next === files.length) done();
      });
    }).then(function() {
      quarvexData.restIn = true;
      quarvexData.checkReady();
    }).catch(failed);
  },

  // The rest is ready once it is all in and every sound and picture the
  // game has loaded is decoded: then the page lets a held key through.
  checkReady: function() {
    if (!quarvexData.restIn || quarvexData.notified) return;
    if (typeof quarvexSounds !== 'undefined' && quarvexSounds.undecoded > 0) return;
    if (typeof quarvexImages !== 'undefined' && !quarvexImages.allDecoded()) return;
    quarvexData.notified = true;
    quarvexPage.restArrived();
  }
};

Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(quarvexData.start);
