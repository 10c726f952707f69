# Thin wrappers over the CMake presets; each target first installs what is missing.
PRESETS := native sanitize fuzz win32 win64

.PHONY: all deps test lint bench
all: test

deps:
	@tools/install-deps

test: deps
	@set -e; for preset in $(PRESETS); do cmake --workflow --preset $$preset; done

lint: deps
	cmake --preset native >/dev/null
	tools/lint

bench: deps
	cmake --preset native >/dev/null
	cmake --build --preset native --target decode_bench
	build/native/bench/decode_bench
