file(REMOVE_RECURSE
  "CMakeFiles/zorvikan.dir/src/control/main.cpp.o"
  "CMakeFiles/zorvikan.dir/src/control/main.cpp.o.d"
  "zorvikan"
  "zorvikan.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/zorvikan.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
