# Front door: `make play` and `make test` set up everything on a fresh Debian 12 machine.
BUILD      := build
SAN_BUILD  := build-sanitize
WEB_BUILD  := build-web
DEB_BUILD  := build-deb
# Seconds each fuzz target runs in `make fuzz`; e.g. `make fuzz FUZZ_SECONDS=60`.
FUZZ_SECONDS ?= 600
FUZZ_TARGETS := $(SAN_BUILD)/tests/fuzz/fuzz_highScores $(SAN_BUILD)/tests/fuzz/fuzz_spriteSet
JOBS       := $(shell nproc)
# Ninja where it is installed. Only a build directory configured afresh takes
# it: an existing cache keeps the generator it was made with.
NINJA      := $(if $(shell command -v ninja),-G Ninja)
generator   = $(if $(wildcard $(1)/CMakeCache.txt),,$(NINJA))
# emcc runs node tools that need Debian's node modules (acorn), which a node
# from elsewhere does not look for by itself.
EMENV      := NODE_PATH=/usr/share/nodejs
WEB_PORT   ?= 8000
# npm ci writes this once tests/web/node_modules matches the lock file.
WEB_TEST_MODULES := tests/web/node_modules/.package-lock.json

.PHONY: play test test-game build build-sanitize build-sanitize-tree fuzz deps contact-sheet goldens bench soak clean web serve-web bench-web web-test-modules web-code

# build/ configured one way for every target: with its tests (ON) or
# without (OFF). `make test` turns them on; the others configure it only
# where it is not yet, leaving them out.
configure_build = cmake -S . -B $(BUILD) $(call generator,$(BUILD)) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=$(1)
configure_build_once = [ -f $(BUILD)/CMakeCache.txt ] || $(call configure_build,$(1))

# Only what building and running need, and only the game and its data.
play:
	@[ -n "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ] || { echo "make play: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so no window to play in" >&2; exit 1; }
	@./tools/install-deps.sh run build
	@$(call configure_build_once,OFF)
	cmake --build $(BUILD) -j$(JOBS) --target quarvex
	./$(BUILD)/quarvex

# Every test of the three builds and the package; the schedule, and the
# list it ends on of what did not run, are tools/run-tests.sh's.
test: deps
	@./tools/run-tests.sh all $(BUILD) $(SAN_BUILD) $(WEB_BUILD) $(DEB_BUILD)

# The first step of `make test`: the game and its data, and what the first
# tests need beside them (screenshots in Xvfb, the browser test's screens).
test-game:
	$(call configure_build,ON)
	cmake --build $(BUILD) -j$(JOBS) --target quarvex web_reference_screens screen_probe

deps:
	@./tools/install-deps.sh run build test web

build: deps
	$(call configure_build,ON)
	cmake --build $(BUILD) -j$(JOBS)

# The library, the in-process tests and the libFuzzer targets (ctest runs a
# short smoke of each) with clang, ASan and UBSan, asserts kept; on the data
# build/ drew.
define SANITIZE_TREE
cmake -S . -B $(SAN_BUILD) $(call generator,$(SAN_BUILD)) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DCMAKE_CXX_COMPILER=clang++ -DQUARVEX_SANITIZE=ON -DQUARVEX_DATA_FROM=$(CURDIR)/$(BUILD)
cmake --build $(SAN_BUILD) -j$(JOBS)
endef
build-sanitize: build
	@$(MAKE) --no-print-directory build-sanitize-tree
# On the data of a build/ already made.
build-sanitize-tree:
	$(SANITIZE_TREE)

# Each fuzz target for FUZZ_SECONDS on a working corpus kept in build-sanitize,
# printing its executions, exec/s and crashes; fails if one crashed.
# Then 1000 SIGKILLs in the middle of score-file saves, and 1000 more in the
# saves of a setgid copy into a shared table (root only: skipped, status 77,
# without).
fuzz: build-sanitize
	./tools/run-fuzz.sh $(SAN_BUILD)/fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)
	./$(BUILD)/tests/test_killDuringSave 1000 rename
	./$(BUILD)/tests/test_killDuringSave 1000 setgid || [ $$? -eq 77 ]

# Rewrites the expected files of the golden replays in tests/games/replays after an
# intended change of the rules, then checks each still shows its point;
# review the diff before committing it.
goldens: build
	SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./$(BUILD)/tests/rewrite_goldens
	cd $(BUILD) && ctest --output-on-failure -R '^test_replay$$'

# Lays every frame of every sprite set, the icons and the two full-screen
# images on one page, to judge the game's whole look at a glance.
contact-sheet: build
	cmake --build $(BUILD) --target contactsheet
	./$(BUILD)/tools/contactsheet $(BUILD)/data $(BUILD)/contact-sheet.png

# Times a play frame with every slot of the field taken, on the game's data,
# and a flip in the window and in full screen; on SDL's dummy driver and in
# Xvfb, with classic SDL 1.2 and again with sdl12-compat first in the loader
# path. Each run ends on one line of its CPU figures.
SDL12_COMPAT_DIR := /usr/lib/$(shell dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -dumpmachine)/sdl12-compat
ON_COMPAT := LD_LIBRARY_PATH=$(SDL12_COMPAT_DIR)$${LD_LIBRARY_PATH:+:$$LD_LIBRARY_PATH}
IN_XVFB := bash tests/bench/inXvfb.sh
bench: build
	SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./$(BUILD)/tests/bench_frame
	SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy $(ON_COMPAT) ./$(BUILD)/tests/bench_frame
	SDL_AUDIODRIVER=dummy $(IN_XVFB) ./$(BUILD)/tests/bench_frame
	SDL_AUDIODRIVER=dummy $(IN_XVFB) env $(ON_COMPAT) ./$(BUILD)/tests/bench_frame

# The random player's game for SOAK_FRAMES frames under ASan and UBSan: fails
# on any memory error or leak, or when the peak resident memory grows by more
# than 5% after the first 100,000 frames; prints the level reached, the time
# per frame and both peaks.
SOAK_FRAMES ?= 1000000
soak: build-sanitize
	SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./$(SAN_BUILD)/tests/test_soak --frames=$(SOAK_FRAMES)

# The browser version in build-web/ (quarvex.html, .js, .wasm, .data, and
# the service worker, manifest and icons that make it an installable page
# that plays offline), from the data the native build in build/ generates.
configure_web = $(EMENV) emcmake cmake -S . -B $(WEB_BUILD) $(call generator,$(WEB_BUILD)) -DCMAKE_BUILD_TYPE=Release -DQUARVEX_NATIVE_BUILD_DIR=$(CURDIR)/$(BUILD)
web:
	@./tools/install-deps.sh run build web
	@$(call configure_build_once,OFF)
	cmake --build $(BUILD) -j$(JOBS) --target gamedata
	$(configure_web)
	$(EMENV) cmake --build $(WEB_BUILD) -j$(JOBS)

# Its code alone, which needs nothing of build/: `make test` compiles it
# while build/ draws the data.
web-code:
	@./tools/install-deps.sh run build web
	$(configure_web)
	$(EMENV) cmake --build $(WEB_BUILD) -j$(JOBS) --target quarvexweb

# Serves the browser version on this machine only; WEB_PORT picks the port.
serve-web: web
	@echo "Quarvex in the browser: http://127.0.0.1:$(WEB_PORT)/quarvex.html (Ctrl-C stops)"
	python3 -m http.server --bind 127.0.0.1 --directory $(WEB_BUILD) $(WEB_PORT)

$(WEB_TEST_MODULES): tests/web/package.json tests/web/package-lock.json
	cd tests/web && npm ci --no-audit --no-fund
web-test-modules: $(WEB_TEST_MODULES)

# The browser version in chromium, Firefox and WebKit: time to the menu over
# cold loads, repeat visits from the worker's cache and offline ones, the
# bytes sent and any file fetched twice, the frame period in play, and the
# compressed size of each output; then Lighthouse's
# scores and metrics for a phone on a slow network, served with gzip.
bench-web: web $(WEB_TEST_MODULES)
	@./tools/install-deps.sh test
	node tests/web/bench.mjs $(WEB_BUILD)
	node tests/web/lighthouse.mjs $(WEB_BUILD)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(WEB_BUILD) $(DEB_BUILD)

# --- The Debian package ---------------------------------------------------------
# `make deb` builds build-deb/quarvex_<version>_<arch>.deb offline, as Debian
# builds its packages, from a copy of the tree in build-deb/tree/ (the log
# and .buildinfo beside the .deb). `make lintian-deb` checks it with lintian
# (no error or warning) and hardening-check. `make test-deb` (root) runs its
# whole life in a throwaway root: install, autopkgtest, upgrade, remove, purge.
DEB_VERSION  = $(shell sed -n '1s/.*(\(.*\)).*/\1/p' debian/changelog)
DEB_FILE     = $(DEB_BUILD)/quarvex_$(DEB_VERSION)_$(shell dpkg --print-architecture).deb

.PHONY: deb lintian-deb test-deb

deb:
	@./tools/install-deps.sh run build
	DEB_JOBS=$(JOBS) ./tools/build-deb.sh $(DEB_BUILD)

lintian-deb: deb
	@./tools/install-deps.sh test
	./tools/lintian-deb.sh $(DEB_FILE)

test-deb: deb
	@./tools/install-deps.sh test
	./tests/deb/test_packageLife.sh $(DEB_BUILD)
