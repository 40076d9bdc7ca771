# a000_add_run_files(<target> [FILES <name>...])
#
# Copies the files a000's programs read from their current directory next to
# <target>'s build output, on every build of <target>: the graphics driver file
# EGAVGA.BGI (which an EGA program needs), the demonstrations' pictures and sprite sets.
# With no FILES, every one of them; with FILES, only those named (EGAVGA.BGI,
# ILOVEU.PCX, ...). An unknown name stops the configuration with the list of names.
#
# The files come from the installed package's share/a000 (find_package(a000)) or,
# with a000 added as a subdirectory, from its run directory, built first when needed.
# Both places are kept in global properties: A000_RUN_FILES_DIR, the folder, and
# A000_RUN_FILES, the names of the files in it.
function(a000_add_run_files target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FILES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "a000_add_run_files(${target}): unexpected ${arg_UNPARSED_ARGUMENTS}; "
                        "the form is a000_add_run_files(<target> [FILES <name>...])")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "a000_add_run_files: ${target} is not a target")
  endif()
  get_property(dir GLOBAL PROPERTY A000_RUN_FILES_DIR)
  get_property(known GLOBAL PROPERTY A000_RUN_FILES)
  set(names ${arg_FILES})
  if(NOT names)
    set(names ${known})
  endif()
  set(paths "")
  set(producers "")
  foreach(name ${names})
    if(NOT name IN_LIST known)
      list(JOIN known " " known_text)
      message(FATAL_ERROR "a000_add_run_files(${target}): a000 has no file ${name}; "
                          "it has ${known_text}")
    endif()
    list(APPEND paths ${dir}/${name})
    get_property(producer GLOBAL PROPERTY A000_RUN_FILE_PRODUCER_${name})
    if(producer)
      list(APPEND producers ${producer})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES producers)

  # A target of its own that copies whenever the target is built: a file rewritten in
  # a000's run directory, or deleted beside the program, is copied again.
  set(copier ${target}_a000_run_files)
  add_custom_target(${copier}
    COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${paths} $<TARGET_FILE_DIR:${target}>
    COMMENT "Copying a000's run files for ${target}"
    VERBATIM)
  if(producers)
    add_dependencies(${copier} ${producers})
  endif()
  # Programs may share a folder: their copies run one after the other, so that no copy
  # compares or writes a file while another writes it.
  get_property(previous GLOBAL PROPERTY A000_LAST_RUN_FILES_COPIER)
  if(previous)
    add_dependencies(${copier} ${previous})
  endif()
  set_property(GLOBAL PROPERTY A000_LAST_RUN_FILES_COPIER ${copier})
  add_dependencies(${target} ${copier})
endfunction()

# a000_register_run_files(PRODUCER <target> FILES <path>...): in a000's own build, the
# files <target> writes into the run directory join those that a000_add_run_files copies
# and that the install puts into share/a000.
function(a000_register_run_files)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "PRODUCER" "FILES")
  foreach(path ${arg_FILES})
    get_filename_component(name ${path} NAME)
    set_property(GLOBAL APPEND PROPERTY A000_RUN_FILES ${name})
    set_property(GLOBAL PROPERTY A000_RUN_FILE_PRODUCER_${name} ${arg_PRODUCER})
  endforeach()
endfunction()
