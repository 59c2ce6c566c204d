# The program studymenu: its script and the full module set. Included by the native build
# and by the web player's, which runs the same program.
textstage_program(studymenu SCRIPT ${CMAKE_CURRENT_LIST_DIR}/studymenu.script
                  MODULE_SET rt_full_set)
