# The two commands of a fresh machine: `make run` and `make test`.
BUILD := build
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMKBOOK_WERROR=ON

.PHONY: run test build clean

run:
	@scripts/install-deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DMKBOOK_TESTS=OFF
	cmake --build $(BUILD) --target mkbook
	@$(BUILD)/mkbook

test:
	@scripts/install-deps test
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DMKBOOK_TESTS=ON
	cmake --build $(BUILD)
	ctest --test-dir $(BUILD) --output-on-failure -j $$(nproc)

clean:
	rm -rf $(BUILD)
