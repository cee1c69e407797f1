// The page's service worker: every file of one build kept in a cache named
// after the build's contents, so that the next visit loads from it, offline
// too. The build writes the name and the list in.
var buildName = '@WEB_BUILD_HASH@';
var buildFiles = [@WEB_BUILD_FILES@];

// The same origin may host several copies of the game at different paths:
// each keeps to the caches of its own.
var cachePrefix = 'quarvex ' + self.registration.scope + ' ';
var cacheName = cachePrefix + buildName;

// The whole build or nothing: a file missing fails the install, and the
// worker before goes on serving its own build. Each file is checked with
// the server, which may answer from the browser's own cache only when the
// file there is still the server's.
self.addEventListener('install', function(event) {
  event.waitUntil(caches.open(cacheName).then(function(cache) {
    return cache.addAll(buildFiles.map(function(file) { return new Request(file, { cache: 'no-cache' }); }));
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
