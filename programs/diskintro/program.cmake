# The program diskintro: its script and its modules (the smallest set: no branches, no
# parameter list, no banner fonts). Included by the native build and by the web player's.
textstage_program(diskintro SCRIPT ${CMAKE_CURRENT_LIST_DIR}/diskintro.script
  MODULES core text colour copy_expander key_input pause)
