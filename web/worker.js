// The page's service worker: every file of one build kept in a cache named
// after the build's contents, so that the next visit loads from it, offline
// too. The build writes the name, the list and each file's digest in.
var buildName = '@WEB_BUILD_HASH@';
var buildFiles = [@WEB_BUILD_FILES@];
var buildDigests = {@WEB_BUILD_DIGESTS@};

// The same origin may host several copies of the game at different paths:
// each keeps to the caches of its own.
var cachePrefix = 'quarvex ' + self.registration.scope + ' ';
var cacheName = cachePrefix + buildName;
// Where a first visit's page keeps its copies of the large files (page.js).
var pageCopies = 'quarvex-page-copies ' + self.registration.scope;

function hex(buffer) {
  return Array.prototype.map.call(new Uint8Array(buffer), function(byte) {
    return ('0' + byte.toString(16)).slice(-2);
  }).join('');
}

// `response` when it holds this build's `file`, byte for byte; null
// otherwise (none, an error, or an older build's).
function thisBuilds(file, response) {
  if (!response || !response.ok || !crypto.subtle) return Promise.resolve(null);
  return response.arrayBuffer().then(function(bytes) {
    return crypto.subtle.digest('SHA-256', bytes).then(function(digest) {
      if (hex(digest) !== buildDigests[file]) return null;
      return new Response(bytes, { status: 200, statusText: 'OK', headers: response.headers });
    });
  }).catch(function() { return null; });
}

// `file` as this build has it: the page's copy when it is this build's;
// else checked with the server, which may answer from the browser's own
// cache only when the file there is still the server's.
function fileOfThisBuild(copies, file) {
  return copies.match(file).then(function(kept) {
    return thisBuilds(file, kept);
  }).then(function(copy) {
    return copy || fetch(new Request(file, { cache: 'no-cache' }));
  });
}

// The whole build or nothing: a file missing fails the install, and the
// worker before goes on serving its own build.
self.addEventListener('install', function(event) {
  event.waitUntil(Promise.all([caches.open(cacheName), caches.open(pageCopies)]).then(function(opened) {
    var cache = opened[0], copies = opened[1];
    return Promise.all(buildFiles.map(function(file) {
      return fileOfThisBuild(copies, file).then(function(response) {
        if (!response.ok) throw new Error(file + ': ' + response.status);
        return cache.put(file, response);
      });
    }));
  }).then(function() {
    return caches.delete(pageCopies);
  }, function(error) {
    return caches.delete(cacheName).then(function() { throw error; });
  }));
});

// A page of the build before has its files already; once it says so (or
// none is open), this build takes over.
self.addEventListener('message', function(event) {
  if (event.data === 'take over') self.skipWaiting();
});

// The build before goes whole, once this one is in its place.
self.addEventListener('activate', function(event) {
  event.waitUntil(caches.keys().then(function(names) {
    return Promise.all(names.filter(function(name) {
      return name.indexOf(cachePrefix) === 0 && name !== cacheName;
    }).map(function(name) { return caches.delete(name); }));
  }));
});

self.addEventListener('fetch', function(event) {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(cacheName).then(function(cache) {
    return cache.match(event.request, { ignoreSearch: true });
  }).then(function(kept) {
    return kept || fetch(event.request);
  }));
});
