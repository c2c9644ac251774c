#!/usr/bin/env bash
# The recipe "Add a paper size" of data/README.md, step by step as it is written, for a 210 x 280
# mm paper with code 280: its row in the paper block, its code in list type 28 and in the paper
# lists 4112 and 4113 (256 staying last), the compiler's checks, then the expected images, the
# golden answers, the paper's rows in the Drv case table and the caller's reference, after which
# the copy's suite passes.
source "$(dirname "$0")/recipe_steps.sh"

# 1. One row in the paper block, before the sizes without a printable area.
if step 1; then
  edit_line data/drv.xrb "    paper-one-area(275," \
"    paper(280, 15750, [21000, 28000], [20320, 28000], [0, 340],    02 96 00 00 01 E0 00 00, 662,
                                      [20320, 27200], [300, 340],  02 83 00 00 01 E0 00 00, 643)
    paper-one-area(275,"
fi

# 2. The code with its attribute word in list type 28.
if step 2; then edit_line data/drv.xrb "    275  0x3DB0" "    280  0x3DB2
    275  0x3DB0"; fi

# 3. The code in the paper lists, in the order of the rows, 256 last.
if step 3; then
  edit_line data/drv.xrb "272, 273, 275, 256]" "272, 273, 280, 275, 256]"
  edit_line data/drv.xrb "272, 273, 275,
" "272, 273, 280, 275,
"
fi

# 4. Rebuild: the compiler accepts the content with every warning an error, and the image check
#    fails on purpose.
rebuild || fail "the compiler refuses the content"
if image_check; then fail "the image check passes: the new paper changed no image"; fi

# 5. Copy the new tables over the expected images.
if step 5; then copy_tables; fi

# 6. The golden answers.
if step 6; then update_golden; fi

# 7. The paper in the Drv case table: its row in kPaperSizes and its two layouts in kLayouts, in
#    the order of the paper block's rows.
if step 7; then
  edit_line tests/content/drv_cases.cpp "    {275, 0x3DB0, 15742, 11960, 21590}," \
"    {280, 0x3DB2, 15750, 21000, 28000}, {275, 0x3DB0, 15742, 11960, 21590},"
  edit_line tests/content/drv_cases.cpp "    {275, kFullHeight, 10944, 16002, 2794, 508, 378}," \
"    {280, kFullHeight, 20320, 28000, 0, 340, 662}, {280, 1, 20320, 27200, 300, 340, 643},
    {275, kFullHeight, 10944, 16002, 2794, 508, 378},"
fi

# 8. The caller's reference: the number of papers its meanings give, then its tables rewritten.
if step 8; then
  edit_line docs/reference/meanings.tsv "printable area (14 codes)" "printable area (15 codes)"
  edit_line docs/reference/meanings.tsv "every paper code (19 codes)" "every paper code (20 codes)"
  cmake --build build --target caller_reference >/dev/null
fi

suite_passes
echo "recipe: paper 280 added; the copy's suite passes"
