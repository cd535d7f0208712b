# The two commands of the README: `make run` and `make test`. Everything else is a step of those.
SHELL := /bin/bash
.DEFAULT_GOAL := run
JOBS ?= $(shell nproc)

.PHONY: deps page page-dev host-dev host-release lint format format-check format-page tidy test run bench package clean

deps:
	@scripts/install-deps.sh
	@if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then npm ci --no-audit --no-fund; fi

page: deps
	npm run --silent build

page-dev: deps
	npm run --silent build:dev

host-dev: page-dev
	cd host && cmake --preset dev >/dev/null
	cd host && cmake --build --preset dev -j $(JOBS)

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
tidy: host-dev
	run-clang-tidy-19 -p build/dev -quiet -j $(JOBS) '$(CURDIR)/host/(src|tools)/'

# Lints, builds everything, then runs every suite: host (CTest), page (Vitest), and the Node suites
# (fake service, browser tests of the page, whole-app tests of the development build).
test: lint
	$(MAKE) host-dev host-release
	scripts/test.sh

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
