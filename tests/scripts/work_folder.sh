# Sourced by the script tests that run built programs, with the test's own arguments: the
# source and build folders ($top, $build), a work folder ($work) removed on exit with the build
# folder linked into it as build/ (the commands run there name build/bin/…), and fail MESSAGE.
top=${1:?usage: $(basename "$0") <source folder> <build folder>}
build=${2:?usage: $(basename "$0") <source folder> <build folder>}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$build" "$work/build"
fail() { echo "$*" >&2; exit 1; }
