# Warnings are on for every target of the project and kept clean.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
                    -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 at -O3 reports std::string concatenation inside libstdc++ as overlapping or
  # overflowing copies (false positives of its inliner); they say nothing about our code.
  add_compile_options(-Wno-stringop-overflow -Wno-restrict)
endif()
