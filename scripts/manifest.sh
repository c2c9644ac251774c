# shellcheck shell=bash
# Sourced by the scripts that read a printer model's manifest (model.cmake in the model's folder)
# outside CMake.
#   manifest_value <model folder> <variable>: the value the manifest's set(<variable> ...) gives
manifest_value() {
  sed -n "s/^set($2 \(.*\))$/\1/p" "$1/model.cmake"
}
