# Unity build of a target in batches that never mix folders: the target's .cpp files are grouped by
# the folder they live in, in name order, GROVIX_UNITY_BATCH_SIZE files a batch. A batch loads the
# precompiled header, reads the project headers and emits the inline functions and templates its files
# share once instead of once a file: the whole library costs about half the compile time. An edit of
# one file recompiles its batch (a few seconds more than the file alone); a work tree that edits one
# folder all day can set the size to 0 there. Files marked SKIP_UNITY_BUILD_INCLUSION, and generated
# files (moc, rcc), compile on their own.
set(GROVIX_UNITY_BATCH_SIZE 16 CACHE STRING "Source files per unity batch of the core library (0: no unity build)")

function(grovix_unity_batches target)
  if(NOT GROVIX_UNITY_BATCH_SIZE GREATER 0)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  set(dirs "")
  foreach(source IN LISTS sources)
    get_source_file_property(skip ${source} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    if(skip)
      continue()
    endif()
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
    get_filename_component(dir ${relative} DIRECTORY)
    string(MAKE_C_IDENTIFIER "${dir}" key)
    if(NOT DEFINED files_${key})
      list(APPEND dirs ${key})
    endif()
    list(APPEND files_${key} ${source})
  endforeach()
  foreach(key IN LISTS dirs)
    list(SORT files_${key})
    list(LENGTH files_${key} count)
    # Even batches: a folder of 17 files makes batches of 9 and 8, not 16 and 1.
    math(EXPR batches "(${count} + ${GROVIX_UNITY_BATCH_SIZE} - 1) / ${GROVIX_UNITY_BATCH_SIZE}")
    set(index 0)
    foreach(source IN LISTS files_${key})
      math(EXPR batch "${index} * ${batches} / ${count}")
      set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${key}_${batch}")
      math(EXPR index "${index} + 1")
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # Inside a batch every file but the batch's own counts as included, so GCC's warning about a class
  # of a file whose members use that file's anonymous namespace does not apply.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
