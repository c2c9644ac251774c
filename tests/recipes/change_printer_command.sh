#!/usr/bin/env bash
# The recipe "Change a printer command" of data/README.md, step by step as it is written: find
# the command's row with xrbq, edit its bytes, see the image check fail on purpose, then the
# expected images, the golden answers and the command's row in the Drv case table, after which
# the copy's suite passes.
source "$(dirname "$0")/recipe_steps.sh"

old_command="02 AB 00 00 01 E0 00 00"
new_command="02 AC 00 00 01 E0 00 00"

rebuild || fail "the copy does not build"

# 1. "xrbq COMMAND_ID --value 28=9 --explain" names the row that holds the A4 command's bytes.
row=""
if step 1; then
  row=$(build/tools/xrbq/xrbq COMMAND_ID --value 28=9 --explain |
        sed -n 's/.*COMMAND_ID: bytes, count 13  (data\/drv\.xrb:\([0-9]*\))$/\1/p')
fi
[ -n "$row" ] || fail "xrbq named no row for the A4 page-format command"

# 2. Edit the bytes there.
if step 2; then
  sed -n "${row}p" data/drv.xrb | grep -qF "$old_command" || fail "line $row does not hold $old_command"
  sed -i "${row}s/$old_command/$new_command/" data/drv.xrb
fi

# 3. Rebuild: the image changes, so the image check fails on purpose.
rebuild || fail "the compiler refuses the content"
if image_check; then fail "the image check passes: the edit changed no image"; fi

# 4. Copy the new tables over the expected images: the command's byte alone differs (0xAB, 171,
#    becomes 0xAC, 172, on one line of the TextPool of each image).
if step 4; then copy_tables; fi
for library in vxkk7120 vxmk7120; do
  [ "$(changed_lines $library)" = 1 ] || fail "$library: not exactly the command's line of the image changed"
done

# 5. The golden answers.
if step 5; then update_golden; fi

# 6. The command's row in kPageFormatCommands of tests/content/drv_cases.cpp.
if step 6; then
  edit_line tests/content/drv_cases.cpp "{9, 1, {0x02, 0xAB, 0x00, 0x00, 0x01, 0xE0, 0x00, 0x00}}" \
                                        "{9, 1, {0x02, 0xAC, 0x00, 0x00, 0x01, 0xE0, 0x00, 0x00}}"
fi

suite_passes
echo "recipe: the printer command changed at drv.xrb:$row; the copy's suite passes"
