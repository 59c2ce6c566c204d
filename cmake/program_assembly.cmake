# Program assembly. What a program is made of is declared once, here in CMake: the
# functions below generate the C++ that calls each module's Install function, link the
# module's library, and record the Install functions on the target (property
# TEXTSTAGE_INSTALLS), against which tests/programs/module_sets.sh checks each binary.

# The modules: name, the library that holds it, its Install function (runtime/core/modules.h).
set(TEXTSTAGE_MODULES
  "core|rt_core|InstallCore"
  "branch|rt_branch|InstallBranchModule"
  "text|rt_text|InstallTextModule"
  "colour|rt_colour|InstallColourModule"
  "copy_expander|rt_expand_copy|InstallCopyExpander"
  "full_expander|rt_expand_full|InstallFullExpander"
  "key_input|rt_keys|InstallKeyInput"
  "pause|rt_pause|InstallPauseModule"
  "menu|rt_menu|InstallMenuModule"
  "viewer|rt_viewer|InstallViewerModule"
  "windows|rt_windows|InstallWindowModule"
  "frames|rt_frames|InstallFrameModule"
  "banners|rt_banners|InstallBannerModule")

# _textstage_install_calls(TARGET CALLS_VAR MODULES... [FONTS n...] [PARAM_LIST]
#                          [MODULE_SET target]): links TARGET with the modules' libraries,
# records their Install functions on it, and sets CALLS_VAR to the C++ statements that
# install them into `p`.
function(_textstage_install_calls target calls_var)
  cmake_parse_arguments(A "PARAM_LIST" "MODULE_SET" "MODULES;FONTS" ${ARGN})
  set(calls "")
  set(installs "")
  if(A_MODULE_SET)
    get_target_property(set_installs ${A_MODULE_SET} TEXTSTAGE_INSTALLS)
    get_target_property(set_function ${A_MODULE_SET} TEXTSTAGE_FUNCTION)
    list(APPEND installs ${set_installs})
    string(APPEND calls "  rt::${set_function}(p);\n")
    target_link_libraries(${target} PUBLIC ${A_MODULE_SET})
  endif()
  foreach(module IN LISTS A_MODULES)
    set(found "")
    foreach(entry IN LISTS TEXTSTAGE_MODULES)
      string(REPLACE "|" ";" fields "${entry}")
      list(GET fields 0 name)
      if(name STREQUAL module)
        list(GET fields 1 library)
        list(GET fields 2 install)
        set(found ${install})
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "${target}: no module named '${module}' (cmake/program_assembly.cmake)")
    endif()
    target_link_libraries(${target} PUBLIC ${library})
    list(APPEND installs ${found})
    string(APPEND calls "  rt::${found}(p);\n")
  endforeach()
  if(A_FONTS)
    set(mask 0)
    foreach(font IN LISTS A_FONTS)
      math(EXPR mask "${mask} | (1 << (${font} - 1))")
    endforeach()
    math(EXPR mask "${mask}" OUTPUT_FORMAT HEXADECIMAL)
    target_link_libraries(${target} PUBLIC rt_fonts)
    list(APPEND installs InstallBannerFonts)
    list(JOIN A_FONTS ", " fonts)
    string(APPEND calls "  rt::InstallBannerFonts(p, ${mask});  // fonts ${fonts}\n")
  endif()
  if(A_PARAM_LIST)
    string(APPEND calls "  p.options.build_param_list = true;\n")
  endif()
  target_link_libraries(${target} PUBLIC rt_core)
  set_target_properties(${target} PROPERTIES TEXTSTAGE_INSTALLS "${installs}")
  set(${calls_var} "${calls}" PARENT_SCOPE)
endfunction()

# textstage_module_set(TARGET FUNCTION NAME HEADER FILE MODULES name... [FONTS n...]
#                      [PARAM_LIST]): the library TARGET, defining
# `void rt::NAME(rt::ProgramAssembly& p)` (declared in HEADER) that installs the modules,
# the banner fonts FONTS (numbers 1 to 5) and, with PARAM_LIST, the parameter list.
function(textstage_module_set target)
  cmake_parse_arguments(A "" "FUNCTION;HEADER" "" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}.cc)
  add_library(${target} STATIC ${out})
  _textstage_install_calls(${target} calls ${A_UNPARSED_ARGUMENTS})
  set_target_properties(${target} PROPERTIES TEXTSTAGE_FUNCTION ${A_FUNCTION})
  get_target_property(installs ${target} TEXTSTAGE_INSTALLS)
  set_target_properties(${target} PROPERTIES TEXTSTAGE_INSTALLS "${installs};${A_FUNCTION}")
  set(includes "#include \"runtime/core/modules.h\"\n")
  if(NOT A_HEADER STREQUAL "runtime/core/modules.h")
    string(APPEND includes "#include \"${A_HEADER}\"\n")
  endif()
  file(CONFIGURE OUTPUT ${out} CONTENT
"// Made by textstage_module_set (cmake/program_assembly.cmake); do not edit.
${includes}
void rt::${A_FUNCTION}(rt::ProgramAssembly& p) {
${calls}}
")
endfunction()

# textstage_program(NAME [SCRIPT FILE] MODULES name... [FONTS n...] [PARAM_LIST]
#                   | MODULE_SET target): the library NAME_program (FILE relative to the
# current source folder, or absolute), defining
# `rt::ProgramAssembly AssembleName()` (NAME with its first letter upper-cased; the program
# declares it in programs/NAME/NAME_program.h): the program called NAME, its modules and,
# with SCRIPT, the script embedded at build time. The program is registered for the check
# of its binary's modules (global property TEXTSTAGE_PROGRAMS).
function(textstage_program name)
  cmake_parse_arguments(A "" "SCRIPT" "" ${ARGN})
  set(target ${name}_program)
  string(SUBSTRING ${name} 0 1 first)
  string(TOUPPER ${first} first)
  string(SUBSTRING ${name} 1 -1 rest)
  set(function Assemble${first}${rest})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}.cc)
  add_library(${target} STATIC ${out})
  _textstage_install_calls(${target} calls ${A_UNPARSED_ARGUMENTS})
  set(script_symbols "")
  set(attach "")
  if(A_SCRIPT)
    set(symbol k${first}${rest}Script)
    get_filename_component(script ${A_SCRIPT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    embed_script(${target} ${script} ${symbol})
    set(script_symbols
"// The embedded script, made from ${A_SCRIPT} at build time.
extern const unsigned char ${symbol}[];
extern const std::size_t ${symbol}_size;
")
    set(attach "  rt::AttachScript(p, {${symbol}, ${symbol}_size});\n")
  endif()
  file(CONFIGURE OUTPUT ${out} CONTENT
"// Made by textstage_program (cmake/program_assembly.cmake); do not edit.
#include <cstddef>

#include \"programs/${name}/${name}_program.h\"
#include \"runtime/core/modules.h\"

${script_symbols}
rt::ProgramAssembly ${function}() {
  rt::ProgramAssembly p;
  p.name = \"${name}\";
${calls}${attach}  return p;
}
")
  set_property(GLOBAL APPEND PROPERTY TEXTSTAGE_PROGRAMS ${name})
endfunction()
