#!/usr/bin/env bash
# The recipe "Add a paper size" of data/README.md, step by step as it is written, for a 210 x 280
# mm paper with code 280: its row in the paper block, its code in list type 28 and in the paper
# lists 4112 and 4113 (256 staying last), then the compiler's checks and the images.
source "$(dirname "$0")/recipe_steps.sh"

a4_row="    paper(9,   15710, [21000, 29700],"

# 1. One row in the paper block, before the sizes without a printable area.
if step 1; then
  edit_line data/drv.xrb "    paper-one-area(275," \
"    paper(280, 15750, [21000, 28000], [20320, 28000], [0, 340],    02 96 00 00 01 E0 00 00, 662,
                                      [20320, 27200], [300, 340],  02 83 00 00 01 E0 00 00, 643)
    paper-one-area(275,"
fi
grep -qF "$a4_row" data/drv.xrb || fail "the paper block no longer holds the A4 row"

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
compile || fail "the compiler refuses the content"
if image_check; then fail "the image check passes: the new paper changed no image"; fi

# 5. Copy the new tables over the expected images.
if step 5; then copy_tables; fi
image_check || fail "the image check fails after the tables were copied"
echo "recipe: paper 280 added; the compiler accepts it and the image check passes"
