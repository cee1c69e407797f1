// The player's files are IndexedDB's, shown through emscripten's IDBFS.
mergeInto(LibraryManager.library, {
  // fsync is where a save writes the player's files through to IndexedDB.
  // Emscripten's own fsync waits for the database by suspending the program,
  // which cannot be resumed once the program has begun to exit, as it has
  // when the table is saved at exit. Here each fsync queues the write-through
  // and returns at once; the queue runs them one after another, in the order
  // of the saves, so the database always ends up holding the last one.
  $quarvexWriteThrough__deps: ['$IDBFS'],
  $quarvexWriteThrough: {
    queue: null,
    add: function(mount) {
      var before = quarvexWriteThrough.queue || Promise.resolve();
      quarvexWriteThrough.queue = before.then(function() {
        return new Promise(function(done) {
          quarvexWriteThrough.writeAll(mount, function(error) {
            if (error) err('Cannot keep the player\'s files in the browser: ' + error);
            done();
          });
        });
      });
    },

    // IDBFS's own sync writes a file through only when its time stamp
    // differs from the stored one's, so a save in the same millisecond as
    // the one before, or under a clock that stands still, would be lost.
    // The player's files are a few small ones: all of them go every time.
    writeAll: function(mount, callback) {
      IDBFS.getLocalSet(mount, function(error, local) {
        if (error) return callback(error);
        IDBFS.getRemoteSet(mount, function(error, remote) {
          if (error) return callback(error);
          Object.keys(remote.entries).forEach(function(path) {
            remote.entries[path].timestamp = new Date(NaN);
          });
          IDBFS.reconcile(local, remote, callback);
        });
      });
    }
  },

  fd_sync__deps: ['$quarvexWriteThrough', '$SYSCALLS'],
  fd_sync: function(fd) {
    try {
      var mount = SYSCALLS.getStreamFromFD(fd).node.mount;
      if (mount.type.syncfs) quarvexWriteThrough.add(mount);
      return 0;
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
  },
});
