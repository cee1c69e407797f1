// The player's files are IndexedDB's, shown through emscripten's IDBFS.
// Every page of the game open at once (tabs, the installed app) shares that
// database, and each has its own copy of the files in memory. A save takes
// a lock all those pages share (Web Locks), brings this page's copy up to
// date from the database, lets the game enter its new scores as the native
// save does, then writes the copy through and lets the lock go: two pages
// ending a game each keep both scores.
mergeInto(LibraryManager.library, {
  $quarvexPlayerFiles__deps: ['$IDBFS', '$FS'],
  $quarvexPlayerFiles: {
    mount: null,
    // Whether the database keeps this page's saves; once it refuses, the
    // page plays on with its files in memory and says so.
    kept: false,
    // The release of the lock held by the save under way, and whether that
    // save may write through.
    release: null,
    writing: false,
    // Set once the program has begun to exit: it can no longer be suspended.
    exiting: false,
    lockName: 'quarvex-player-files',
    // The score table as the game names it (the platform unit says).
    tablePath: null,

    // Whether the player's files hold a table yet: a first visit's do not.
    holdsTable: function() {
      var path = quarvexPlayerFiles.tablePath;
      return path !== null && FS.analyzePath(path).exists;
    },

    // Shows the database at `path` and fills it with what the browser kept.
    open: function(path) {
      var files = quarvexPlayerFiles;
      FS.mkdirTree(path);
      files.mount = FS.mount(IDBFS, {}, path).mount;
      return files.readStored().then(function(entries) {
        files.replaceCopy(entries);
        files.kept = true;
        return true;
      }).catch(function(error) {
        files.refuse(error);
        return false;
      });
    },

    // Every file and directory the database holds, in one transaction, so
    // that a save another page writes meanwhile is read whole or not at all.
    readStored: function() {
      return quarvexPlayerFiles.withStore('readonly', function(store, done) {
        var entries = [];
        var cursor = store.openCursor();
        cursor.onsuccess = function() {
          var at = cursor.result;
          if (!at) return done(entries);
          entries.push([at.key, at.value]);
          at.continue();
        };
      });
    },

    // The database's object store in a transaction of `mode`; `work` gets
    // it and a function to call with the result once it has it.
    withStore: function(mode, work) {
      var mount = quarvexPlayerFiles.mount;
      return new Promise(function(resolve, reject) {
        IDBFS.getDB(mount.mountpoint, function(error, db) {
          if (error || !db) return reject(error || new Error('no database'));
          var result;
          try {
            var transaction = db.transaction([IDBFS.DB_STORE_NAME], mode);
            transaction.oncomplete = function() { resolve(result); };
            transaction.onerror = function(event) {
              event.preventDefault();
              reject(transaction.error);
            };
            transaction.onabort = function() { reject(transaction.error || new Error('aborted')); };
            work(transaction.objectStore(IDBFS.DB_STORE_NAME), function(value) { result = value; });
          } catch (e) {
            reject(e);
          }
        });
      });
    },

    // The copy in memory becomes what the database holds: files another
    // page saved come in, and files it took away go. Time stamps are not
    // compared (IDBFS's own sync does): under a clock that stands still, or
    // two saves in one millisecond, they would say nothing changed.
    replaceCopy: function(entries) {
      var stored = new Map(entries);
      var mount = quarvexPlayerFiles.mount;
      var fail = function(error) { if (error) throw error; };
      IDBFS.getLocalSet(mount, function(error, local) {
        fail(error);
        Object.keys(local.entries).filter(function(path) { return !stored.has(path); })
          .sort().reverse().forEach(function(path) { IDBFS.removeLocalEntry(path, fail); });
      });
      Array.from(stored.keys()).sort().forEach(function(path) {
        IDBFS.storeLocalEntry(path, stored.get(path), fail);
      });
    },

    // The files as they are now, copied: the write-through runs later, and
    // the game may have changed them by then (the save at exit does).
    snapshot: function() {
      var entries = [];
      var fail = function(error) { if (error) throw error; };
      IDBFS.getLocalSet(quarvexPlayerFiles.mount, function(error, local) {
        fail(error);
        Object.keys(local.entries).sort().forEach(function(path) {
          IDBFS.loadLocalEntry(path, function(error, entry) {
            fail(error);
            if (entry.contents) entry.contents = entry.contents.slice();
            entries.push([path, entry]);
          });
        });
      });
      return entries;
    },

    // The database made to hold exactly `entries`, in one transaction.
    writeStored: function(entries) {
      var keep = new Set(entries.map(function(entry) { return entry[0]; }));
      return quarvexPlayerFiles.withStore('readwrite', function(store) {
        var keys = store.getAllKeys();
        keys.onsuccess = function() {
          keys.result.forEach(function(key) { if (!keep.has(key)) store.delete(key); });
          entries.forEach(function(entry) { store.put(entry[1], entry[0]); });
        };
      });
    },

    // Storage refused (blocked, failing, or out of room): said on the page,
    // not only on the console, since the player's scores go with it. One
    // refused at the start the platform unit reports itself.
    refuse: function(error) {
      var files = quarvexPlayerFiles;
      if (files.kept) {
        err('The browser refuses the game its storage: ' + (error && (error.message || error.name) || error));
      }
      files.kept = false;
      if (typeof quarvexPage != 'undefined') quarvexPage.storageRefused();
    },

    // The lock, then this page's copy brought up to date; resolves to
    // whether the save may go on, never rejects (the game would wait on it
    // for good). The lock is held until endSave. A page whose storage was
    // refused saves into its memory only.
    beginSave: function() {
      var files = quarvexPlayerFiles;
      if (!files.kept) return Promise.resolve(true);
      return files.lock().then(function(release) {
        files.release = release;
        return files.readStored();
      }).then(function(entries) {
        files.replaceCopy(entries);
        files.writing = true;
        return true;
      }).catch(function(error) {
        files.refuse(error);
        return false;
      });
    },

    // Resolves to the function that lets the lock go once held. Where the
    // page has no Web Locks (served over plain HTTP elsewhere than this
    // machine), a save still reads before it writes, with no lock.
    lock: function() {
      var files = quarvexPlayerFiles;
      if (!navigator.locks) return Promise.resolve(function() {});
      return new Promise(function(held, refused) {
        navigator.locks.request(files.lockName, function() {
          return new Promise(function(release) { held(release); });
        }).catch(refused);
      });
    },

    // The copy written through, then the lock let go; the game goes on
    // meanwhile. A save that could not begin only lets the lock go.
    endSave: function() {
      var files = quarvexPlayerFiles;
      var release = files.release || function() {};
      var writing = files.writing;
      files.release = null;
      files.writing = false;
      if (!writing) {
        release();
        return;
      }
      var written;
      try {
        written = files.writeStored(files.snapshot());
      } catch (e) {
        written = Promise.reject(e);
      }
      written.catch(files.refuse).then(function() { release(); });
    }
  },

  // The game's fsync calls are made inside a save, whose end writes the
  // player's files through; emscripten's own fsync would suspend the
  // program, which cannot be resumed once it has begun to exit. (Its deps
  // bring in the object the platform unit's JavaScript calls.)
  fd_sync__deps: ['$quarvexPlayerFiles', '$SYSCALLS'],
  fd_sync: function(fd) {
    try {
      SYSCALLS.getStreamFromFD(fd);
      return 0;
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
  },

  // The table is saved once more from an exit handler; the platform unit
  // must then neither wait for the lock nor read the database.
  exit__deps: ['$quarvexPlayerFiles'],
  exit: function(status) {
    quarvexPlayerFiles.exiting = true;
    exit(status);
  },
});
