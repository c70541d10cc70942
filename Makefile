# Entry points. `make run` builds the DLLs and replays the sample ticks into a
# picture; `make test` runs every test. Both install what is missing first.
JOBS ?= $(shell nproc)

.PHONY: run test deps native win32 win64 clean

run: deps
	JOBS=$(JOBS) tools/run_main_job.sh

test: deps
	JOBS=$(JOBS) tools/run_all_tests.sh

# The release archive, build/dist/VelmoraTickChart-VERSION.zip.
.PHONY: dist
dist: deps
	JOBS=$(JOBS) tools/make_dist.sh

deps:
	tools/install_deps.sh

native win32 win64: deps
	cmake --preset $@ >/dev/null
	cmake --build --preset $@ -j $(JOBS)

clean:
	rm -rf build
