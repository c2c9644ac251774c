# Sourced by scripts/test.sh and scripts/demo.sh: the one way both configure a build folder, so
# that either one reuses what the other built instead of starting over.
#   configure <build folder> [more cmake options]
configure() {
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXRB_WERROR=ON "${@:2}"
}
