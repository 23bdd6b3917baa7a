# Empty compiler generated dependencies file for zorvikan.
# This may be replaced when dependencies are built.
