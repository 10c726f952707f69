# Thin wrappers over the CMake presets; each target first installs what is missing.
PRESETS := native sanitize fuzz win32 win64 win32-llvm win64-llvm
WINDOWS_PRESETS := win32 win64 win32-llvm win64-llvm

.PHONY: all deps test lint bench run screenshot windows dist icon known-codes
all: test

deps:
	@tools/install-deps

# Every preset's tests, then the shipped executables built again in another folder.
test: deps
	@set -e; for preset in $(PRESETS); do cmake --workflow --preset $$preset; done
	tools/check-reproducible $(WINDOWS_PRESETS)

lint: deps
	@cmake --preset native >/dev/null
	@cmake --preset win32 >/dev/null
	tools/lint

# With REACTOS=/path/to/a/reactos/tree, also the scanner's precision and recall on its drivers;
# with KMDF_SAMPLES=/path/to/Windows-driver-samples and KMDF_FRAMEWORKS=/path/to/
# Windows-Driver-Frameworks, on the framework drivers of the samples.
bench: deps windows
	cmake --preset native >/dev/null
	cmake --build --preset native --target decode_bench ioctl-code
	build/native/bench/decoder/decode_bench
	python3 bench/cli/cli_bench.py build/native/cli/ioctl-code
	python3 bench/cli/annotate_bench.py build/native/cli/ioctl-code
	cmake --build --preset native --target scan_bench && build/native/bench/scanner/scan_bench
	python3 bench/scanner/surface_bench.py build/native/cli/ioctl-code
	tools/run-in-desktop win32 build/win32/bench/dialog/dialog_bench.exe \
		build/win32/dialog/quelvant.exe build/win32/bench/dialog/empty_dialog.exe \
		build/win32/bench/dialog/template_dialog.exe
	@if [ -n "$(REACTOS)" ]; then python3 bench/scanner/reactos_corpus.py "$(REACTOS)" build/reactos-corpus; fi
	@if [ -n "$(KMDF_SAMPLES)" ]; then python3 bench/scanner/kmdf_corpus.py "$(KMDF_SAMPLES)" "$(KMDF_FRAMEWORKS)" build/kmdf-corpus; fi

windows:
	@cmake --preset win32 >/dev/null
	@cmake --build --preset win32

# The download: dist/quelvant-VERSION-windows.zip.
dist: deps
	@set -e; for preset in win32 win64; do \
		cmake --preset $$preset >/dev/null; cmake --build --preset $$preset --target quelvant ioctl-code; \
	done
	python3 tools/make-dist.py

# Opens the program on your display, under your own Wine prefix.
run: deps windows
	@if [ -z "$$DISPLAY" ]; then \
		echo "make run: no display to open the dialog on (DISPLAY is not set); make screenshot shows it without one"; \
		exit 1; \
	fi
	wine build/win32/dialog/quelvant.exe

screenshot: deps windows
	tools/screenshot

# The generated files: run these when their source changes (the drawing, the mingw-w64
# headers); make test checks that the committed ones are what they give.
icon:
	python3 tools/make-icon.py

known-codes: deps
	python3 tools/make-known-codes.py
