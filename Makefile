# Front door: `make play` and `make test` set up everything on a fresh Debian 12 machine.
BUILD      := build
SAN_BUILD  := build-sanitize
JOBS       := $(shell nproc)

.PHONY: play test build build-sanitize deps contact-sheet goldens bench clean

play: build
	./$(BUILD)/quarvex

test: build build-sanitize
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)
	cd $(SAN_BUILD) && ctest --output-on-failure -j$(JOBS)

deps:
	@./tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

build-sanitize: deps
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUARVEX_SANITIZE=ON
	cmake --build $(SAN_BUILD) -j$(JOBS)

# Rewrites the expected files of the golden replays in tests/replays after an
# intended change of the rules; review the diff before committing it.
goldens: build
	cd $(BUILD) && QUARVEX_REWRITE_GOLDENS=1 ctest --output-on-failure -R '^test_replay$$'

# Lays every frame of every sprite set, the icons and the two full-screen
# images on one page, to judge the game's whole look at a glance.
contact-sheet: build
	cmake --build $(BUILD) --target contactsheet
	./$(BUILD)/tools/contactsheet $(BUILD)/data $(BUILD)/contact-sheet.png

# Times a play frame with every slot of the field taken, on the game's data.
bench: build
	SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./$(BUILD)/tests/bench_frame

clean:
	rm -rf $(BUILD) $(SAN_BUILD)
