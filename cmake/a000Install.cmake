# cmake --install: the packages' libraries with everything under them, their headers,
# the programs, EGAVGA.BGI and the demonstrations' files, and the CMake package that
# find_package(a000 CONFIG REQUIRED) reads.
#
#   bin/                    egademo vgademo framecut16 framecut256 pcxconv sprview
#   lib/                    the static libraries
#   lib/cmake/a000/         a000Config.cmake, the exported targets, a000RunFiles.cmake
#   include/a000/           machine/ host/ program/ common/ bgi/ ega/ vga/ headers
#   share/a000/             EGAVGA.BGI, the pictures and the sprite sets
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(A000_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/a000)
set(A000_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/a000)
set(A000_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/a000)

# Every target of this build that the given ones link, themselves included, and the
# imported targets (of other packages) among what they link.
function(a000_link_closure out_targets out_imported)
  set(seen "")
  set(imported "")
  set(todo ${ARGN})
  while(todo)
    list(POP_FRONT todo target)
    if(target IN_LIST seen OR target IN_LIST imported)
      continue()
    endif()
    if(NOT TARGET ${target})
      # An imported target that only the folder which found its package sees.
      if(target MATCHES "::")
        list(APPEND imported ${target})
      endif()
      continue()
    endif()
    get_target_property(aliased ${target} ALIASED_TARGET)
    if(aliased)
      list(APPEND todo ${aliased})
      continue()
    endif()
    get_target_property(is_imported ${target} IMPORTED)
    if(is_imported)
      list(APPEND imported ${target})
      continue()
    endif()
    list(APPEND seen ${target})
    get_target_property(kind ${target} TYPE)
    set(links "")
    if(NOT kind STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${target} LINK_LIBRARIES)
    endif()
    get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
    foreach(link ${links} ${interface_links})
      # A private library of a static one shows as $<LINK_ONLY:...>; the markers of
      # libraries linked from another folder as ::@(...).
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(NOT link MATCHES "^::@" AND NOT link MATCHES "-NOTFOUND$")
        list(APPEND todo ${link})
      endif()
    endforeach()
  endwhile()
  set(${out_targets} ${seen} PARENT_SCOPE)
  set(${out_imported} ${imported} PARENT_SCOPE)
endfunction()

a000_link_closure(libraries imported a000_vga_package a000_ega_package)
foreach(target ${libraries})
  # a000::vga and a000::ega for the packages, a000::machine, a000::ega_pages, ... under them.
  string(REGEX REPLACE "^a000_" "" name ${target})
  string(REGEX REPLACE "_package$" "" name ${name})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
endforeach()
install(TARGETS ${libraries} EXPORT a000Targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT a000Targets NAMESPACE a000:: DESTINATION ${A000_INSTALL_CMAKEDIR})

# The packages that the imported targets come from (PNG::PNG from PNG, ...), found
# again where the package is used.
# A library that only pkg-config knows (PkgConfig::NETTLE) is found again by its module
# (nettle), once PkgConfig is.
set(A000_FIND_DEPENDENCIES "")
set(packages "")
set(pkg_modules "")
foreach(target ${imported})
  string(REGEX REPLACE "::.*" "" package ${target})
  list(APPEND packages ${package})
  if(target MATCHES "^PkgConfig::(.+)$")
    string(TOLOWER ${CMAKE_MATCH_1} module)
    string(APPEND pkg_modules "pkg_check_modules(${CMAKE_MATCH_1} REQUIRED IMPORTED_TARGET ${module})\n")
  endif()
endforeach()
list(REMOVE_DUPLICATES packages)
foreach(package ${packages})
  string(APPEND A000_FIND_DEPENDENCIES "find_dependency(${package})\n")
endforeach()
string(APPEND A000_FIND_DEPENDENCIES "${pkg_modules}")

# The headers, under the paths programs include them by (ega/sprites16.h, ...); the
# demonstrations' own and the font generator's stay out.
install(DIRECTORY machine host program common bgi ega vga
        DESTINATION ${A000_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h"
        PATTERN "egademo" EXCLUDE PATTERN "vgademo" EXCLUDE PATTERN "font" EXCLUDE)

set(programs "")
foreach(program egademo vgademo framecut16 framecut256 pcxconv sprview)
  if(TARGET ${program})
    list(APPEND programs ${program})
  endif()
endforeach()
install(TARGETS ${programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

get_property(A000_RUN_FILE_NAMES GLOBAL PROPERTY A000_RUN_FILES)
set(run_files "")
foreach(name ${A000_RUN_FILE_NAMES})
  list(APPEND run_files ${A000_RUN_DIR}/${name})
endforeach()
install(FILES ${run_files} DESTINATION ${A000_INSTALL_DATADIR})

configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/a000Config.cmake.in ${PROJECT_BINARY_DIR}/a000Config.cmake
  INSTALL_DESTINATION ${A000_INSTALL_CMAKEDIR}
  PATH_VARS A000_INSTALL_DATADIR)
install(FILES ${PROJECT_BINARY_DIR}/a000Config.cmake ${CMAKE_CURRENT_LIST_DIR}/a000RunFiles.cmake
        DESTINATION ${A000_INSTALL_CMAKEDIR})
