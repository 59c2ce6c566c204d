# The lean release build: in a Release build (without sanitizers or fuzzing) the delivered
# programs are linked statically as position-independent executables (-static-pie: no
# dynamic loader, no shared libraries to map and relocate at start), with link-time
# optimisation, every function and datum in its own section and unused sections dropped.
# -Os: measured against -O2 and -O3, it starts as fast and keeps about 100 KiB less of the
# program resident (docs/performance.md).
set(TEXTSTAGE_LEAN_RELEASE OFF)
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT TEXTSTAGE_SANITIZE AND NOT TEXTSTAGE_FUZZ)
  set(TEXTSTAGE_LEAN_RELEASE ON)
  set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")
  set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-ffunction-sections -fdata-sections)
endif()

# textstage_delivered_program(TARGET): the link of a program that users run.
function(textstage_delivered_program target)
  if(TEXTSTAGE_LEAN_RELEASE)
    target_link_options(${target} PRIVATE -static-pie -Wl,--gc-sections -Wl,-O1)
  endif()
endfunction()
