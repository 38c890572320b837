# Ondaschema: everything a fresh Debian machine needs, in two commands.
#   make run    install what is missing, build, start the program (FILE=x.qmx: open a project)
#   make test   install what is missing, build, run every test
# Also: make asan (the model's and readers' unit tests under AddressSanitizer and UBSan), make
# fuzz (the fuzz targets, clang; make fuzz-check only compiles them, without code generation),
# make bench (the benchmarks), make dev and make dev-test DIR=folder (the developer build: a
# changed file built and its folder's tests run in seconds), make tsan (the tests of what runs on worker threads under
# ThreadSanitizer, Qt's warnings fatal), make batch-check (the program's and the tool's targets
# by GCC, each as one batch: CI's check of the names private to a file), make dev-check (every
# source compiled on its own, by clang, without code generation), make clean.

BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1
FUZZ_CHECK_BUILD ?= build-fuzz-check
DEV_BUILD  ?= build-dev
DEV_CHECK_BUILD ?= build-dev-check
BATCH_CHECK_BUILD ?= build-batch-check
# The fuzz build's options, shared by the build and by CI's configure-only check of it.
FUZZ_CMAKE_OPTIONS = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDA_FUZZ=ON -DONDA_TESTS=OFF -DONDA_BENCH=OFF

PACKAGES = cmake ninja-build g++ mold pkg-config ccache qt6-base-dev qt6-svg-dev libjpeg62-turbo-dev libmimalloc-dev \
           libgtest-dev libgmock-dev libbenchmark-dev fonts-liberation2 fonts-dejavu-core \
           qt6-translations-l10n zbar-tools poppler-utils
FUZZ_PACKAGES = clang libclang-rt-dev
FUZZ_CHECK_PACKAGES = clang
# clang with its sanitizers' libraries, as the fuzz build.
ASAN_PACKAGES = $(FUZZ_PACKAGES)

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
CMAKE_FLAGS ?=

.PHONY: run examples test dev dev-configure dev-test dev-check batch-check asan asan-deps tsan fuzz fuzz-configure fuzz-check bench deps fuzz-deps configure build clean

# Installs only the packages that are missing.
define install_missing
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
		echo "Installing:" $$missing; \
		$(SUDO) apt-get update -qq && \
		DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call install_missing,$(PACKAGES))

fuzz-deps: deps
	$(call install_missing,$(FUZZ_PACKAGES))

fuzz-check-deps: deps
	$(call install_missing,$(FUZZ_CHECK_PACKAGES))

asan-deps: deps
	$(call install_missing,$(ASAN_PACKAGES))

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The program, with its data folder beside it (build/app/data); FILE=project.qmx opens one.
run: build
	$(BUILD)/app/ondaschema $(FILE)

# The example networks of data/networks calculated by the developer tool, each with its outlets
# and test points printed (the port-by-port listing that follows them is left out).
examples: build
	@for n in data/networks/*.json; do \
		$(BUILD)/tools/ondatool/ondatool calc $$n > $(BUILD)/calc-output.txt || exit 1; \
		sed '/^Ports:$$/,$$d' $(BUILD)/calc-output.txt; \
	done

# The developer build (ONDA_DEV, in build-dev): shared libraries, file by file over precompiled
# headers, programs not linked again when a library changes. make dev builds it all; make
# dev-test DIR=report/model builds what the tests of that folder (or of the nearest folder above
# it with tests: network/elements has network's) need and runs those tests, TESTS=regex picks
# some of them.
$(DEV_BUILD)/build.ninja: | deps
	cmake -S . -B $(DEV_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDA_DEV=ON \
		"-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" $(CMAKE_FLAGS)

dev-configure: deps $(DEV_BUILD)/build.ninja

dev: dev-configure
	cmake --build $(DEV_BUILD) -j $(JOBS)

dev-test: dev-configure
	@test -n "$(DIR)" || { echo "make dev-test DIR=folder (report/model, network/elements, ...)"; exit 1; }
	@folder="$(patsubst %/,%,$(patsubst ./%,%,$(DIR)))"; \
	while [ -n "$$folder" ] && ! grep -qx "$$folder" $(DEV_BUILD)/folder-tests.txt; do \
		case "$$folder" in */*) folder=$${folder%/*};; *) folder=;; esac; \
	done; \
	test -n "$$folder" || { echo "no tests in or above $(DIR)"; exit 1; }; \
	echo "tests of $$folder"; \
	cmake --build $(DEV_BUILD) -j $(JOBS) --target tests_$$(echo $$folder | tr / _) && \
	cd $(DEV_BUILD)/$$folder && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) $(if $(TESTS),-R '$(TESTS)')

# Every source of the developer build compiled as make dev compiles it, file by file over its
# target's precompiled header, but without code generation or linking (tools/syntax_only.sh;
# the precompiled headers are made), by clang, which reads a precompiled header in a fraction of
# GCC's time. The other builds compile each target's sources in batches (ONDA_UNITY), where a
# file may use what a file before it in its batch included: this shows, without a build, a file
# that does not include what it uses, before a newcomer's make dev stops at it (CI compiles every
# file on its own in its build instead, see .ci/run). Only the Qt and standard headers of the
# precompiled header (ONDA_PRECOMPILED, cmake/Onda.cmake), which every file of the developer
# build has, may go unnamed. tools/check_alone.sh says what it leaves out (Qt's compiled-in
# resources and the program's meta-object code) and how the few sources whose targets wait for
# data the developer tool makes are compiled.
dev-check: fuzz-check-deps
	rm -rf $(DEV_CHECK_BUILD) && mkdir -p $(DEV_CHECK_BUILD)
	CC=clang CXX=clang++ cmake -S . -B $(DEV_CHECK_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDA_DEV=ON -DONDA_BENCH=OFF \
		"-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" -DCMAKE_CXX_COMPILER_LAUNCHER=$(CURDIR)/tools/syntax_only.sh \
		-DCMAKE_CXX_LINKER_LAUNCHER=$(CURDIR)/tools/syntax_only.sh $(CMAKE_FLAGS) \
		> $(DEV_CHECK_BUILD)/configure.log || { cat $(DEV_CHECK_BUILD)/configure.log; exit 1; }
	tools/check_alone.sh $(DEV_CHECK_BUILD) $(JOBS)

# The batches' rule, whatever the batch size: every target the program and the developer tool are
# made of compiled by GCC, as they ship, but each as ONE batch (ONDA_UNITY_BATCH_SIZE 0), with
# warnings as errors and the code at -O1. A name private to a file (in an anonymous namespace,
# static, a file's macro) that another file of its target repeats fails it, as it fails a batched
# build wherever the batches happen to put both files, and GCC's own warnings show, which CI's
# clang build does not give. The program and the tool are linked (the tool makes the program's
# data). CI runs it first: one parse of the Qt headers per target, about 16 CPU minutes.
batch-check: deps
	cmake -S . -B $(BATCH_CHECK_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=gcc \
		-DCMAKE_CXX_COMPILER=g++ -DONDA_UNITY=ON -DONDA_UNITY_BATCH_SIZE=0 -DONDA_WERROR=ON -DONDA_TESTS=OFF \
		-DONDA_BENCH=OFF "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG" $(CMAKE_FLAGS)
	cmake --build $(BATCH_CHECK_BUILD) -j $(JOBS) --target ondaschema ondatool
	@echo "every target of the program and the tool compiles as one batch"

# The tests of the model and its file readers (label "model") under the sanitizers; the widget
# and tool tests run in the plain build only, which keeps CI within its time. Built by clang:
# its sanitizers are the reference ones, it compiles this build in about half of GCC's time, and
# the code under test is then compiled by both compilers.
asan: asan-deps
	@# A build folder made by another compiler is made anew (CMake would keep its compiler).
	@if [ -f $(ASAN_BUILD)/CMakeCache.txt ] && \
		[ "$$(grep -c '^CMAKE_CX*_COMPILER:[A-Z]*=\(.*/\)\?clang\(++\)\?$$' $(ASAN_BUILD)/CMakeCache.txt)" != 2 ]; then \
		rm -rf $(ASAN_BUILD); fi
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DCMAKE_BUILD_TYPE=Debug -DONDA_SANITIZE=ON -DONDA_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target onda_model_tests
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -L model

# The tests of background work (label "tsan": the background printing's, the report objects' and
# the report engine's, which its worker drives) under ThreadSanitizer. The background printing
# tests make every Qt warning fatal, so an object, timer or widget touched from the wrong thread
# fails them.
tsan: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDA_TSAN=ON -DONDA_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target onda_tsan_tests
	cd $(TSAN_BUILD) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/cmake/tsan.supp" \
		ctest --output-on-failure -j $(JOBS) -L tsan

# Builds every fuzz target with clang, and the shipped catalogue that the network descriptions'
# target reads (written by the developer tool), and runs each for FUZZ_SECONDS, FUZZ_JOBS at
# once, starting from its corpus in the build folder and the seed inputs of its source folder
# (fuzz/seeds/TARGET), when it has any; ends with a table of executions and findings per target.
fuzz: fuzz-deps
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(FUZZ_CMAKE_OPTIONS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target onda_fuzz_programs onda_catalogue_files
	tools/run_fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS)

# The fuzz build configured (not built) with the compiler at hand, in seconds. Needs no clang.
fuzz-configure: deps
	rm -rf $(FUZZ_CHECK_BUILD) && mkdir -p $(FUZZ_CHECK_BUILD)
	cmake -S . -B $(FUZZ_CHECK_BUILD) $(FUZZ_CMAKE_OPTIONS) -DONDA_FUZZ_CONFIGURE_ONLY=ON > $(FUZZ_CHECK_BUILD)/configure.log || \
		{ cat $(FUZZ_CHECK_BUILD)/configure.log; exit 1; }
	@echo "fuzz build configures"

# Every source of the fuzz targets and of all they are built from (onda_fuzz_programs) compiled
# by clang as make fuzz compiles it, but without code generation or linking
# (tools/syntax_only.sh): a fuzz target that stops compiling with clang is seen without the time
# of a fuzz build (CI compiles the fuzz targets' sources with clang in their seed replays). What
# the fuzz build makes beside the fuzz programs (the developer tool, the program's windows) is
# left out, and so are Qt's compiled-in resources (data, not our code).
fuzz-check: fuzz-check-deps
	rm -rf $(FUZZ_CHECK_BUILD) && mkdir -p $(FUZZ_CHECK_BUILD)
	CXX=clang++ cmake -S . -B $(FUZZ_CHECK_BUILD) $(FUZZ_CMAKE_OPTIONS) \
		-DCMAKE_CXX_COMPILER_LAUNCHER=$(CURDIR)/tools/syntax_only.sh > $(FUZZ_CHECK_BUILD)/configure.log || \
		{ cat $(FUZZ_CHECK_BUILD)/configure.log; exit 1; }
	objects="$$(ninja -C $(FUZZ_CHECK_BUILD) -t inputs onda_fuzz_programs | grep '\.o$$' | grep -v '/\.rcc/')" && \
		[ -n "$$objects" ] || { echo "fuzz-check: the fuzz build names no sources of fuzz programs"; exit 1; }; \
		ninja -C $(FUZZ_CHECK_BUILD) -j $(JOBS) $$objects
	@echo "every fuzz target compiles with clang"

bench: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDA_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	@for b in $$(find $(BUILD) -type f -name '*_bench' -perm -u+x | sort); do echo "== $$b"; $$b || exit 1; done

clean:
	rm -rf $(BUILD) build-ci $(DEV_BUILD) $(DEV_CHECK_BUILD) $(BATCH_CHECK_BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(FUZZ_CHECK_BUILD)
