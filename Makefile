# Front door: `make play` and `make test` set up everything on a fresh Debian 12 machine.
BUILD      := build
SAN_BUILD  := build-sanitize
JOBS       := $(shell nproc)

.PHONY: play test build build-sanitize deps contact-sheet goldens clean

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

clean:
	rm -rf $(BUILD) $(SAN_BUILD)
