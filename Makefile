# The two commands of the README: `make run` and `make test`. Everything else is a step of those.
SHELL := /bin/bash
.DEFAULT_GOAL := run
JOBS ?= $(shell nproc)

.PHONY: deps page page-dev host-dev host-asan host-tsan host-fuzz host-release lint format format-check format-page tidy test test-tsan fuzz run bench package clean

deps:
	@scripts/install-deps.sh
	@if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then npm ci --no-audit --no-fund; fi

page: deps
	npm run --silent build

page-dev: deps
	npm run --silent build:dev

# The development build and its sanitizer and fuzzing builds (host/CMakePresets.json): asan is
# AddressSanitizer with UndefinedBehaviorSanitizer, tsan ThreadSanitizer, fuzz the libFuzzer targets.
host-dev host-asan host-tsan host-fuzz: page-dev
	cd host && cmake --preset $(@:host-%=%) >/dev/null
	cd host && cmake --build --preset $(@:host-%=%) -j $(JOBS)

host-release: page
	cd host && cmake --preset release >/dev/null
	cd host && cmake --build --preset release -j $(JOBS)

# C++ formatting of the host and eslint on the page and the Node suites.
lint: deps
	scripts/lint.sh

# Formats the host's C++ in place; format-page formats the page with prettier as well, and
# format-check reports what either would change.
format: deps
	scripts/format.sh

format-page: deps
	scripts/format.sh --page

format-check: deps
	scripts/format.sh --check

# clang-tidy (.clang-tidy) on the host's sources, with the development build's compile commands.
# The build turns warnings into errors; libstdc++ 12's own headers warn under clang of deprecated
# declarations, which would otherwise stop a file.
tidy: host-dev
	run-clang-tidy-19 -p build/dev -quiet -j $(JOBS) -extra-arg=-Wno-deprecated-declarations '$(CURDIR)/host/(src|tools)/'

# Lints, builds everything, then runs every suite: host (CTest, with the fuzz corpora replayed), the
# host's suites again under AddressSanitizer and UndefinedBehaviorSanitizer, the tunnel-engine, shell
# and sign-in suites under ThreadSanitizer, page (Vitest), and the Node suites (fake service, browser
# tests of the page, whole-app tests of the development build); ends with each step's wall time.
test: lint
	+scripts/test.sh

# The tunnel-engine, shell and sign-in suites under ThreadSanitizer (test preset tsan).
test-tsan: host-tsan
	scripts/with-desktop.sh env -C host ctest --preset tsan

# Each libFuzzer target for RUNS executions (default 1,000,000); prints executions, coverage, findings.
fuzz: host-fuzz
	scripts/fuzz.sh

# SCENARIO=new|default|many|long chooses the development service's account.
run: host-dev
	SCENARIO=$(SCENARIO) scripts/run-dev.sh

bench: host-dev host-release
	scripts/bench.sh

# The installable packages of the release build: build/package/*.tar.gz and *.deb.
package: host-release
	scripts/package.sh

clean:
	rm -rf build dist dist-dev
