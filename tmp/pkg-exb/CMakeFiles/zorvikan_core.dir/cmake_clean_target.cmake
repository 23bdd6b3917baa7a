file(REMOVE_RECURSE
  "libzorvikan_core.a"
)
