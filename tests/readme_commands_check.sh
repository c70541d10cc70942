#!/usr/bin/env bash
# The README's two commands are the ones CI and the main job really run:
# `make run` and `make test` in its command block, `.ci/run` running
# `make test`, and the Makefile's targets calling the scripts they name.
set -u
root=${1:?usage: readme_commands_check.sh SOURCE_DIR}
cd "$root" || exit 2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

block=$(awk '/^## The two commands/{inside=1} inside && /^```sh/{grab=1; next} grab && /^```/{exit} grab{print}' README.md)
commands=$(printf '%s\n' "$block" | sed 's/#.*//; s/[[:space:]]*$//' | grep -v '^$')
[[ "$commands" == $'make run\nmake test' ]] || fail "README's command block is not exactly 'make run' and 'make test': $commands"
grep -qx 'make test' .ci/run || fail ".ci/run does not run 'make test'"
grep -A2 -E '^run:' Makefile | grep -q 'tools/run_main_job.sh' || fail "make run does not call tools/run_main_job.sh"
grep -A2 -E '^test:' Makefile | grep -q 'tools/run_all_tests.sh' || fail "make test does not call tools/run_all_tests.sh"
grep -q 'build/chart.png' tools/run_main_job.sh || fail "the main job does not write build/chart.png, which the README names"
for target in run test; do
    grep -qE "^$target: deps" Makefile || fail "make $target does not install missing packages first"
done
exit $((failures > 0))
