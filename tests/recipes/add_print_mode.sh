#!/usr/bin/env bash
# The recipe "Add a print mode" of data/README.md, step by step as it is written, for slot 8 = 4
# under slot 4 = 4 and slot 5 = 276 (both slot-9 codes): its rows in the print-mode table, the
# code in the slot-8 list of that branch, and its slot-6 list, the compiler's checks, then the
# expected images and the golden answers, after which the copy's suite passes. (Its colour
# records, which VXKK7120 would also want, are left out: nothing checks that a print mode has
# one.)
source "$(dirname "$0")/recipe_steps.sh"

row() {
  echo "    4  $1  276      4  : print-mode-row(2,         -3,    [4, 4, 0, 0], [33, 161], (1, 2, 3), [360, 360], 30 06 01, 01 68 01 68, 01 00 01)"
}

# 1. One row per print mode in the print-mode table (slot 9 = 0 and slot 9 = 1).
if step 1; then
  for slot9 in 0 1; do
    edit_line data/drv.xrb "    4  $slot9  276      3  :" "$(row $slot9)
    4  $slot9  276      3  :"
  done
fi

# 2. The slot-8 code in the slot-8 list (4118) of its slot-4 and slot-5 branch.
if step 2; then
  edit_line data/drv.xrb "                    case 276: sequence {
                        ints 4118 [2, 3]
" "                    case 276: sequence {
                        ints 4118 [2, 3, 4]
"
fi

# 3. Under the slot-8 switch of that branch, the slot-6 list (4116) of the new code.
if step 3; then
  edit_line data/drv.xrb "                            case 2, 3: sequence { ints 4116 [3, 1]     ints LIST4116_DEFAULT_ID [3, 1] }
                        }
                    }
                    case 273, 258:" "                            case 2, 3: sequence { ints 4116 [3, 1]     ints LIST4116_DEFAULT_ID [3, 1] }
                            case 4: sequence { ints 4116 [3, 2, 1]     ints LIST4116_DEFAULT_ID [3, 1] }
                        }
                    }
                    case 273, 258:"
fi

# 4. Rebuild: the compiler accepts the content with every warning an error, and the image check
#    fails on purpose.
rebuild || fail "the compiler refuses the content"
if image_check; then fail "the image check passes: the new print mode changed no image"; fi

# 5. Copy the new tables over the expected images.
if step 5; then copy_tables; fi

# 6. The golden answers.
if step 6; then update_golden; fi

suite_passes
echo "recipe: print mode 4=4 5=276 8=4 added; the copy's suite passes"
