#!/usr/bin/env bash
# The recipe "Add a printer model" of data/README.md, step by step as it is written, for a third
# model, the R2100, that is not shipped: its folder and manifest (from the Q5300's), its content
# importing the K7120's, its one line in the build, its build and golden answers, after which its
# tests pass beside the other models'.
source "$(dirname "$0")/recipe_steps.sh"

folder=tests/models/r2100

# 1. The folder and its manifest, copied from the model it is closest to and made its own.
mkdir -p "$folder"
if step 1; then
  cp tests/models/q5300/model.cmake "$folder/model.cmake"
  edit_line "$folder/model.cmake" "# The manifest of the Q5300" "# The manifest of the R2100"
  edit_line "$folder/model.cmake" "set(XRB_MODEL_NAME Q5300)" "set(XRB_MODEL_NAME R2100)"
  edit_line "$folder/model.cmake" "set(XRB_MODEL_KERNEL_LIBRARY vxkq5300)" "set(XRB_MODEL_KERNEL_LIBRARY vxkr2100)"
  edit_line "$folder/model.cmake" "set(XRB_MODEL_USER_LIBRARY vxmq5300)" "set(XRB_MODEL_USER_LIBRARY vxmr2100)"
  edit_line "$folder/model.cmake" "set(XRB_MODEL_VERSION 1.0.0.1)" "set(XRB_MODEL_VERSION 2.1.0.3)"
  # It has golden answers but no content tests of its own.
  edit_line "$folder/model.cmake" "set(XRB_MODEL_CONTENT_TESTS tests)" ""
fi

# 2. Its content: each source imports the K7120's and holds only what is the R2100's own.
if step 2; then
  cat >"$folder/root.xrb" <<'EOF'
# The Root database of the R2100: its version and its names. The IDs are the K7120's.
import "../../../data/root.xrb"

# The major and minor parts of the version in model.cmake.
item 1 version-text enters VERSION_TEXT_ID = wide VERSION_TEXT_ID "2.1"
item 2 ini-file enters 29 = wide 29 "vxrin32.ini"
EOF
  cat >"$folder/drv.xrb" <<'EOF'
# The Drv database of the R2100: two papers and one print mode, written with the K7120's
# templates and command pieces.
import "../../../data/drv.xrb"

item 3 table-file enters 4162 = wide 4162 "vxr_2100.tbl"
item 4 paper-block enters PRINTABLE_SIZE, PRINTABLE_OFFSET, PAPER_SIZE, PAGE_LENGTH,
        PAPER_EXTRA1_ID = guarded PAPER_CODE {
    paper(9, 15710, [21000, 29700], [20320, 29700], [0, 340],    02 BE 00 00 01 E0 00 00, 702,  # 210 x 297 mm
                                    [20320, 28900], [300, 340],  02 AB 00 00 01 E0 00 00, 683)
    paper-no-area(8, 15708, [29700, 42000])  # 297 x 420 mm
}
item 5 printable-papers enters 4112 = ints 4112 [9]
item 6 all-papers enters 4113 = ints 4113 [8, 9]
item 7 print-modes enters RESOLUTION, 4117, 4152, LIST4118_ATTRIBUTE_ID,
        LIST4118_EXTRA1_ID = table SLOT4_CODE, SLOT9_CODE, SLOT5_CODE, SLOT8_CODE {
    4  0  1  3  : print-mode-row(1, -4, [0, 3, 0, 0], [33, 161], (1, 3), [360, 360], 30 00 02, 01 68 01 68, 02 80 09)
}
root enters COMMAND_ID
item 8 esc-at-item = sequence { use esc-at }  # unreached: places a command-set piece

list-type 28 {
    9    0x3D90  # 210 x 297 mm
    8    0x3D8E  # 297 x 420 mm
}

command-set 4123 = esc-at
EOF
fi

# 3. One line in the top CMakeLists.txt, beside the Q5300's.
if step 3; then
  edit_line CMakeLists.txt "  xrb_add_model(tests/models/q5300)" "  xrb_add_model(tests/models/q5300)
  xrb_add_model($folder)"
fi

# 4. Build: the compiler checks the content, and xrbq asks the model by its name.
rebuild || fail "the copy does not build the R2100"
version=$(build/tools/xrbq/xrbq --model R2100 --library user 2 2>&1) || fail "xrbq cannot ask the R2100: $version"
grep -qF 'text     "2.1"' <<<"$version" || fail "the R2100 answers another version: $version"

# 5. Its golden answers, written into its folder.
if step 5; then tests/golden/update.sh build "$folder" >/dev/null; fi

# 6. Its tests pass, and so does every other model's golden check.
tests_pass '^golden\.' "the golden answers fail"
echo "recipe: the R2100 added; its libraries answer and its golden answers pass"
