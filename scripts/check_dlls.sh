#!/usr/bin/env bash
# Checks the i386 DLLs as Windows will load them, from their PE headers: machine, entry point,
# exports (undecorated, each returning with the stdcall pop of its arguments), imports and the
# version resource must be exactly what the driver expects.
#   scripts/check_dlls.sh [folder]    the folder holding VXKK7120.DLL and VXMK7120.DLL
#                                     (default: build-windows/i686/bin)
set -euo pipefail

folder=${1:-build-windows/i686/bin}
objdump=i686-w64-mingw32-objdump
windres=i686-w64-mingw32-windres

passed=0
failed=0

# expect <what> <actual> <expected>
expect() {
  if [ "$2" = "$3" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAILED %s\n  expected: %s\n  actual:   %s\n' "$1" "$3" "$2"
  fi
}

# The COFF machine field, in hex: 014c is i386.
machine() {
  local header
  header=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  od -An -tx2 -j$((header + 4)) -N2 "$1" | tr -d ' '
}

# A field of the optional header, as objdump prints it.
header_field() {
  "$objdump" -p "$1" | awk -v field="$2" '$1 == field { print $2; exit }'
}

exported_names() {
  "$objdump" -p "$1" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/^\t\[/ { print $NF }' | sort | xargs
}

# The RVA of an export, through its ordinal.
export_rva() {
  "$objdump" -p "$1" | awk -v name="$2" '
    /^Export Address Table/ { in_addresses = 1; next }
    /^\[Ordinal\/Name Pointer\] Table/ { in_addresses = 0; in_names = 1; next }
    in_addresses && /Export RVA/ { gsub(/[][]/, " "); rva[$1] = $4 }
    in_names && $NF == name { gsub(/[][]/, " "); print rva[$1]; exit }'
}

# Every imported function as DLL:function.
imports() {
  "$objdump" -p "$1" | awk '
    /^The Import Tables/ { in_imports = 1 }
    /^The Export Tables|^There is an export table|^PE File Base Relocations/ { in_imports = 0 }
    in_imports && /DLL Name:/ { dll = $3 }
    in_imports && /^\t[0-9a-f]+\t/ { print dll ":" $NF }' | sort | xargs
}

# The first return instruction of the exported function: "ret $0x14" pops five arguments.
first_return() {
  local base rva start
  base=$(header_field "$1" ImageBase)
  rva=$(export_rva "$1" "$2")
  [ -n "$rva" ] || return 0
  start=$((0x$base + 0x$rva))
  "$objdump" -d --start-address=$start --stop-address=$((start + 0x400)) "$1" |
    awk -F'\t' '$3 ~ /^(repz )?ret/ { sub(/^repz /, "", $3); gsub(/ +/, " ", $3); sub(/ $/, "", $3); print $3; exit }'
}

# The version resource's numbers and texts, one line.
version_resource() {
  "$windres" -i "$1" -O rc | awk '
    $1 == "FILEVERSION" || $1 == "PRODUCTVERSION" { $1 = $1; print }
    /VALUE "(FileVersion|ProductVersion)"/ { $1 = $1; print }' | paste -sd ';'
}

expected_version='FILEVERSION 4, 32, 2, 2;PRODUCTVERSION 4, 32, 2, 2;VALUE "FileVersion", "4.32.2.2";VALUE "ProductVersion", "4.32.2.2"'

# check_dll <file> <entry point: 0 or an export> <exports> <imports>
check_dll() {
  local dll=$folder/$1 entry=$2 exports=$3 expected_imports=$4 name
  if [ ! -f "$dll" ]; then
    expect "$1 exists" "missing" "$dll"
    return
  fi
  # The rest is read the i386 way: for another machine it would only add noise.
  [ "$(machine "$dll")" = 014c ] || { expect "$1 machine" "$(machine "$dll")" "014c"; return; }
  expect "$1 machine" "014c" "014c"
  if [ "$entry" = 0 ]; then
    expect "$1 entry point" "$(header_field "$dll" AddressOfEntryPoint)" "00000000"
  else
    expect "$1 entry point" "$(header_field "$dll" AddressOfEntryPoint)" "0000$(export_rva "$dll" "$entry")"
  fi
  expect "$1 exports" "$(exported_names "$dll")" "$exports"
  for name in $exports; do
    if [ "$name" = DllInitialize ]; then
      expect "$1 $name returns popping 3 arguments" "$(first_return "$dll" "$name")" 'ret $0xc'
    else
      expect "$1 $name returns popping 5 arguments" "$(first_return "$dll" "$name")" 'ret $0x14'
    fi
  done
  expect "$1 imports" "$(imports "$dll")" "$expected_imports"
  expect "$1 version resource" "$(version_resource "$dll")" "$expected_version"
}

check_dll VXKK7120.DLL 0 \
  "XRB_AccessDrvDataBase XRB_AccessRootDataBase" \
  "win32k.sys:EngAllocMem win32k.sys:EngFreeMem win32k.sys:EngGetPrinterData win32k.sys:EngQueryLocalTime"
check_dll VXMK7120.DLL DllInitialize \
  "DllInitialize XRB_AccessDrvDataBase XRB_AccessLMDataBase XRB_AccessMntDataBase XRB_AccessPADataBase XRB_AccessRootDataBase XRB_AccessSMDataBase" \
  "KERNEL32.dll:GetLocalTime KERNEL32.dll:GetLocaleInfoA KERNEL32.dll:GlobalAlloc KERNEL32.dll:GlobalFree WINSPOOL.DRV:ClosePrinter WINSPOOL.DRV:GetPrinterDataW WINSPOOL.DRV:OpenPrinterW"

echo "check_dlls: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
