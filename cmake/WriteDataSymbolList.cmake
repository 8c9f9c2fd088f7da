# Writes the linker's dynamic list for the core library (cmake -DNM=.. -DOUT=.. -DOBJECTS=.. -P ..):
# the global data symbols its objects define, which stay open to interposition, because a program that
# links the library may hold its own copy of them (a copy relocation) that the library must share.
# Left out are virtual tables, type descriptions and their names: copies of those are equal in content,
# so the library binds them to its own at link time and the loader does not look them up at start.
# Functions are bound the same way, as -Bsymbolic-functions would.
# The objects only (the list also holds the precompiled header).
list(FILTER OBJECTS INCLUDE REGEX "\\.o$")
execute_process(
  COMMAND ${NM} --defined-only --extern-only -P ${OBJECTS}
  COMMAND awk "BEGIN { print \"{\" } $2 ~ /^[BDGRSVu]$/ && $1 !~ /^_ZT[VIS]/ && !seen[$1]++ { print \"  \\\"\" $1 \"\\\";\" } END { print \"};\" }"
  OUTPUT_FILE ${OUT}.new
  RESULTS_VARIABLE anResults)
if(NOT anResults STREQUAL "0;0")
  message(FATAL_ERROR "Listing the core library's data symbols failed: ${anResults}")
endif()
file(RENAME ${OUT}.new ${OUT})
