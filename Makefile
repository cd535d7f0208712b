# The two commands of the README: `make run` and `make test`. Everything else is a step of those.
SHELL := /bin/bash
.DEFAULT_GOAL := run
JOBS ?= $(shell nproc)

.PHONY: deps page page-dev host-dev host-asan host-tsan host-fuzz host-release lint format format-check format-page tidy test test-tsan fuzz run bench package clean

deps:
	@scripts/install-deps.sh
	@if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then npm ci --no-audit --no-fund; fi

# The built page is remade only when one of its inputs is newer than its index.html: the sources,
# index.html, public/, the package lists, the TypeScript and Vite configurations and the mode's
# environment files. Folders count as inputs too, so a file added, removed or renamed in them does.
PAGE_INPUTS := $(shell find src public) index.html package.json package-lock.json tsconfig.json vite.config.ts $(wildcard .env .env.local)

page: dist/index.html
page-dev: dist-dev/index.html

dist/index.html: $(PAGE_INPUTS) $(wildcard .env.production .env.production.local) | deps
	npm run --silent build

dist-dev/index.html: $(PAGE_INPUTS) $(wildcard .env.devservice .env.devservice.local) | deps
	npm run --silent build:dev

# A build that fails leaves no index.html behind that would pass for an up-to-date page.
.DELETE_ON_ERROR:

# The development build and its sanitizer and fuzzing builds (host/CMakePresets.json): asan is
# AddressSanitizer with UndefinedBehaviorSanitizer, tsan ThreadSanitizer, fuzz the libFuzzer targets.
host-dev host-asan host-tsan host-fuzz: host-%: page-dev build/%/build.ninja
	cd host && cmake --build --preset $* -j $(JOBS)

host-release: page build/release/build.ninja
	cd host && cmake --build --preset release -j $(JOBS)

# A build folder is configured from its preset when it has no build files yet or the presets changed;
# after that its build files run CMake again by themselves when a CMakeLists.txt or a globbed folder
# changes.
build/%/build.ninja: host/CMakePresets.json
	cd host && cmake --preset $* >/dev/null
	touch $@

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
# host's suites again under AddressSanitizer and UndefinedBehaviorSanitizer, the tunnel-engine, shell,
# sign-in and application-core suites under ThreadSanitizer, page (Vitest), and the Node suites (fake
# service, browser tests of the page, whole-app tests of the development build); ends with each
# step's wall time.
test: lint
	+scripts/test.sh

# The tunnel-engine, shell, sign-in and application-core suites under ThreadSanitizer (test preset
# tsan).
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
