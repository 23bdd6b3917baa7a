file(REMOVE_RECURSE
  "CMakeFiles/zorvikan_docs"
  "changelog.gz"
  "zorvikan.1.gz"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zorvikan_docs.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
