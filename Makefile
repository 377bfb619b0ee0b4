# The two set-up commands are `make run` and `make test`; every target first runs
# scripts/bootstrap, which installs whatever the build needs.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
BOOTSTRAP := scripts/bootstrap

.PHONY: all build build-release run test test-asan test-tsan test-debug check-threads bench fuzz format tidy clean

all: build

# configure-and-build PRESET
define build_preset
	@$(BOOTSTRAP)
	@test -f build/$(if $(filter default,$(1)),,$(1)/)build.ninja || cmake --preset $(1) >/dev/null
	cmake --build --preset $(1) -j $(JOBS)
endef

build:
	$(call build_preset,default)

# The same sources at -O3, which warns where -O2 does not: built in CI, so it stays clean.
build-release:
	$(call build_preset,release)

run: build
	build/bin/brenmor

test: build
	ctest --preset default -j $(JOBS)

test-debug:
	$(call build_preset,debug)
	ctest --preset debug -j $(JOBS)

test-asan:
	$(call build_preset,asan)
	ctest --preset asan -j $(JOBS)

test-tsan:
	$(call build_preset,tsan)
	ctest --preset tsan -j $(JOBS)

# clang's thread-safety analysis: builds the sources and tools; a finding fails the build.
check-threads:
	$(call build_preset,threads)

bench: build
	@for b in build/bench/*_bench; do echo "== $$b"; $$b || exit 1; done

# Runs every fuzz target side by side for FUZZ_SECONDS; findings go to build/fuzz/findings/.
fuzz:
	$(call build_preset,fuzz)
	@scripts/fuzz-all $(FUZZ_SECONDS)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# clang-tidy over the sources with the checks of .clang-tidy (g++-only warning flags ignored).
tidy: build
	clang-tidy -p build --quiet --extra-arg=-Wno-unknown-warning-option $$(git ls-files 'src/*.cpp')

clean:
	rm -rf build
