# The two commands of the README: `make run` and `make test`. Everything else is a step of those.
SHELL := /bin/bash
.DEFAULT_GOAL := run
JOBS ?= $(shell nproc)

.PHONY: deps page page-dev host-dev host-release test test-host test-page test-node run bench package clean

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

# Builds everything, then runs every suite: host (CTest), page (Vitest), and the Node suites
# (fake service, browser tests of the page, whole-app tests of the development build).
test: host-dev host-release
	scripts/test.sh

# SCENARIO=new|default|many|long chooses the development service's account.
run: host-dev
	SCENARIO=$(SCENARIO) scripts/run-dev.sh

bench: host-dev
	scripts/bench.sh

# The installable packages of the release build: build/package/*.tar.gz and *.deb.
package: host-release
	scripts/package.sh

clean:
	rm -rf build dist dist-dev
