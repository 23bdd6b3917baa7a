# Empty compiler generated dependencies file for zorvikan_core.
# This may be replaced when dependencies are built.
