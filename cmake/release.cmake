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

# textstage_delivered_program(TARGET): the link of a program that users run. The link's map
# lies beside the program (TARGET.map). Where cmake/hot_order/TARGET.ld exists, the code and
# constants the program's own runs touch first are placed first, so that its first screen
# faults in a few pages of the program instead of all of it: tools/hot_order.py writes the
# file from those runs. A section the program no longer has is ignored by the linker, and
# without the file the program links in the default order.
function(textstage_delivered_program target)
  if(TEXTSTAGE_LEAN_RELEASE)
    # The sections of the code that link-time optimisation makes are chosen at the link.
    target_link_options(${target} PRIVATE -static-pie -ffunction-sections -fdata-sections
                        -Wl,--gc-sections -Wl,-O1
                        "-Wl,-Map=$<TARGET_FILE:${target}>.map")
    set(order ${PROJECT_SOURCE_DIR}/cmake/hot_order/${target}.ld)
    if(EXISTS ${order} AND NOT TEXTSTAGE_NO_HOT_ORDER)
      target_link_options(${target} PRIVATE "-Wl,-T,${order}")
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${order})
    endif()
  endif()
endfunction()
