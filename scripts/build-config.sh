# Sourced by scripts/test.sh and scripts/demo.sh: the one way both configure a build folder, so
# that either one reuses what the other built instead of starting over.
#   configure <build folder> [more cmake options]
# Where ccache is installed, the build compiles through it, with its cache in the build folder
# unless CCACHE_DIR names another: the recipe tests build a scratch copy of the tree, which then
# compiles only what a recipe changes.
configure() {
  local launchers=()
  if command -v ccache >/dev/null; then
    export CCACHE_DIR=${CCACHE_DIR:-$PWD/$1/ccache} CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
    export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
    launchers=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXRB_WERROR=ON "${launchers[@]}" "${@:2}"
}
