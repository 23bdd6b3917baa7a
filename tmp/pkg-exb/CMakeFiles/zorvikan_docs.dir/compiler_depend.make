# Empty custom commands generated dependencies file for zorvikan_docs.
# This may be replaced when dependencies are built.
