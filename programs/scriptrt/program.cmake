# The general runner's program: the full module set, its script given at run time.
# Included by the native build and by the web player's.
textstage_program(scriptrt MODULE_SET rt_full_set)
