#!/usr/bin/env bash
# Checks the i386 DLLs as Windows will load them, from their PE headers and their code: machine,
# entry point, exports (undecorated, each returning with the stdcall pop of its arguments),
# imports, the version resource, no instruction newer than the 486, and each DLL's stripped size
# against its budget.
#   scripts/check_dlls.sh <folder> <kernel-mode DLL> <user-mode DLL> <version> <kernel budget> <user budget>
# the folder holding the model's two DLLs, their file names, the version their resources carry
# and the most bytes each may take stripped, all as the model's manifest gives them (the build
# passes them in: tests/windows), e.g.
#   scripts/check_dlls.sh build-windows/i686/bin VXKK7120.DLL VXMK7120.DLL 4.32.2.2 65536 73728
set -euo pipefail

if [ $# -ne 6 ]; then
  echo "usage: $0 <folder> <kernel-mode DLL> <user-mode DLL> <version> <kernel budget> <user budget>" >&2
  exit 2
fi
folder=$1
kernel_dll=$2
user_dll=$3
version=$4
kernel_budget=$5
user_budget=$6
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

# Every instruction of the 486's integer unit and of its x87 unit, as objdump names them in
# Intel syntax, prefixes apart.
i486_integer="aaa aad aam aas adc add and arpl bound bsf bsr bswap bt btc btr bts call cbw cdq clc
  cld cli clts cmc cmp cmps cmpxchg cwd cwde daa das dec div enter hlt idiv imul in inc ins int
  int3 into invd invlpg iret iretd ja jae jb jbe jcxz je jecxz jg jge jl jle jmp jne jno jnp jns jo
  jp js lahf lar lds lea leave les lfs lgdt lgs lidt lldt lmsw lods loop loope loopne lsl lss ltr
  mov movs movsx movzx mul neg nop not or out outs pop popa popad popf popfd push pusha pushad
  pushf pushfd rcl rcr ret retf rol ror sahf sar sbb scas seta setae setb setbe sete setg setge
  setl setle setne setno setnp setns seto setp sets sgdt shl shld shr shrd sidt sldt smsw stc std
  sti stos str sub test verr verw wait wbinvd xadd xchg xlat xor"
i486_x87="f2xm1 fabs fadd faddp fbld fbstp fchs fclex fcom fcomp fcompp fcos fdecstp fdiv fdivp
  fdivr fdivrp ffree fiadd ficom ficomp fidiv fidivr fild fimul fincstp finit fist fistp fisub
  fisubr fld fld1 fldcw fldenv fldl2e fldl2t fldlg2 fldln2 fldpi fldz fmul fmulp fnclex fninit
  fnop fnsave fnstcw fnstenv fnstsw fpatan fprem fprem1 fptan frndint frstor fsave fscale fsin
  fsincos fsqrt fst fstcw fstenv fstp fstsw fsub fsubp fsubr fsubrp ftst fucom fucomp fucompp
  fwait fxam fxch fxtract fyl2x fyl2xp1"

# The instructions of a DLL's code outside the given set, one per line with its address: the
# processors Windows NT 4.0 runs on start at the 486, where anything newer (CMOV, the multi-byte
# NOP, MMX, SSE) stops the machine. The constructor and destructor lists that the linker places
# in .text are data.
#   instructions_outside <dll> <allowed mnemonics>
instructions_outside() {
  "$objdump" -d -M intel -j .text "$1" | awk -F'\t' -v allowed="$2" '
    BEGIN {
      for (i = split(allowed, names, /[ \n]+/); i > 0; i--) known[names[i]] = 1
      split("rep repz repnz repe repne lock data16 addr16 cs ds es fs gs ss", names, " ")
      for (i in names) prefix[names[i]] = 1
    }
    /^[0-9a-f]+ <.*>:$/ { data = $0 ~ /<__(CTOR|DTOR)_LIST__>:$/; next }
    data || NF < 3 { next }
    {
      count = split($3, words, " ")
      for (i = 1; i < count && words[i] in prefix; i++) {}
      mnemonic = words[i]
      # The one-byte NOP is the 486 one; 0F 1F is the Pentium Pro multi-byte NOP.
      if (!(mnemonic in known) || (mnemonic == "nop" && $2 !~ /^90 *$/)) print $1 " " $3
    }'
}

# The version resource's numbers and texts, one line.
version_resource() {
  "$windres" -i "$1" -O rc | awk '
    $1 == "FILEVERSION" || $1 == "PRODUCTVERSION" { $1 = $1; print }
    /VALUE "(FileVersion|ProductVersion)"/ { $1 = $1; print }' | paste -sd ';'
}

version_numbers=${version//./, }
expected_version="FILEVERSION $version_numbers;PRODUCTVERSION $version_numbers;VALUE \"FileVersion\", \"$version\";VALUE \"ProductVersion\", \"$version\""

# check_dll <file> <entry point: 0 or an export> <exports> <imports> <allowed instructions>
check_dll() {
  local dll=$folder/$1 entry=$2 exports=$3 expected_imports=$4 allowed=$5 name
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
  expect "$1 instructions newer than the 486" "$(instructions_outside "$dll" "$allowed")" ""
  expect "$1 version resource" "$(version_resource "$dll")" "$expected_version"
}

# Each DLL ships stripped of its symbol tables, within the budget that the model's manifest
# gives it: its size and the room left are printed.
stripped_size() {
  local copy
  copy=$(mktemp)
  i686-w64-mingw32-strip -o "$copy" "$1"
  stat -c %s "$copy"
  rm -f "$copy"
}
#   check_budget <dll> <budget>
check_budget() {
  local budget=$2 size
  [ -f "$folder/$1" ] || return 0
  size=$(stripped_size "$folder/$1")
  printf '%s: %d bytes stripped of its budget of %d: %d bytes left\n' "$1" "$size" "$budget" $((budget - size))
  expect "$1 stripped size, at most $budget bytes" "$size" "$((size <= budget ? size : budget))"
}
check_budget "$kernel_dll" "$kernel_budget"
check_budget "$user_dll" "$user_budget"

check_dll "$kernel_dll" 0 \
  "XRB_AccessDrvDataBase XRB_AccessRootDataBase" \
  "win32k.sys:EngAllocMem win32k.sys:EngFreeMem win32k.sys:EngGetPrinterData win32k.sys:EngQueryLocalTime" \
  "$i486_integer"
check_dll "$user_dll" DllInitialize \
  "DllInitialize XRB_AccessDrvDataBase XRB_AccessLMDataBase XRB_AccessMntDataBase XRB_AccessPADataBase XRB_AccessRootDataBase XRB_AccessSMDataBase" \
  "KERNEL32.dll:GetLocalTime KERNEL32.dll:GetLocaleInfoA KERNEL32.dll:GlobalAlloc KERNEL32.dll:GlobalFree WINSPOOL.DRV:ClosePrinter WINSPOOL.DRV:GetPrinterDataW WINSPOOL.DRV:OpenPrinterW" \
  "$i486_integer $i486_x87"

echo "check_dlls: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
