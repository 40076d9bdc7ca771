# The README's example program, checked three ways (cmake -P, MODE=...):
#   compare    the README's C++ block and in-tree CMake block are examples/lines as it
#              stands
#   outside    the README's recipe for another project (add_subdirectory) builds the
#              README's program, which then runs headless to its end with its run files
#              beside it
#   installed  cmake --install of the build BUILD into a prefix; the README's
#              find_package recipe builds the README's program and, with the same
#              package, the guide's two programs; all run headless, the guide's with
#              the snapshots kept in tests/examples, and the installed egademo runs in
#              the files the recipe copied
# SOURCE is the a000 checkout; WORK (outside, installed) a folder of the test's own;
# GENERATOR the CMake generator to build with; BINDIR, LIBDIR, INCLUDEDIR and DATADIR
# (installed) the folders of the prefix that BUILD installs into.
cmake_minimum_required(VERSION 3.20)

# The first ```LANG block of the README that contains MUST_HOLD.
function(readme_block out lang must_hold)
  file(READ ${SOURCE}/README.md text)
  set(fence "```${lang}\n")
  while(TRUE)
    string(FIND "${text}" "${fence}" start)
    if(start EQUAL -1)
      message(FATAL_ERROR "README.md has no ${lang} block holding ${must_hold}")
    endif()
    string(LENGTH "${fence}" fence_length)
    math(EXPR start "${start} + ${fence_length}")
    string(SUBSTRING "${text}" ${start} -1 text)
    string(FIND "${text}" "```\n" end)
    string(SUBSTRING "${text}" 0 ${end} block)
    string(FIND "${block}" "${must_hold}" found)
    if(NOT found EQUAL -1)
      set(${out} "${block}" PARENT_SCOPE)
      return()
    endif()
  endwhile()
endfunction()

function(run_or_fail what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${what} failed (${code}):\n${out}")
  endif()
endfunction()

readme_block(program cpp "run_program")
readme_block(in_tree cmake "add_executable")
readme_block(outside cmake "add_subdirectory")
readme_block(installed cmake "find_package(a000")

# The files a000_add_run_files copies when given no names.
set(run_files EGAVGA.BGI NEW.PCX TIMBER1.PCX MADGAM.PCX ILOVEU.PCX SHEET16.PCX SHEET256.PCX
              PRILIP.SPR MOUSE256.SPR)

function(expect_files dir)
  foreach(name ${ARGN})
    if(NOT EXISTS ${dir}/${name})
      message(FATAL_ERROR "${dir} has no ${name}")
    endif()
  endforeach()
endfunction()

# PROGRAM run headless in DIR with the input script SCRIPT, which ends with the time of
# a snapshot; the snapshot must be the one kept beside this test (guide_examples_test.cpp
# runs the same scripts).
function(run_with_snapshot program dir script)
  file(WRITE ${dir}/script.txt "${script} snap ${program}-got.png\n")
  run_or_fail("running ${program}" ${CMAKE_COMMAND} -E chdir ${dir} ${CMAKE_COMMAND} -E env
              A000_DISPLAY=none A000_SCRIPT=script.txt ${dir}/${program})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${dir}/${program}-got.png
                          ${SOURCE}/tests/examples/${program}.png RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${program}'s snapshot ${dir}/${program}-got.png is not "
                        "tests/examples/${program}.png")
  endif()
endfunction()

if(MODE STREQUAL "compare")
  file(READ ${SOURCE}/examples/lines/lines.cpp lines_cpp)
  file(READ ${SOURCE}/examples/lines/CMakeLists.txt lines_cmake)
  if(NOT program STREQUAL lines_cpp)
    message(FATAL_ERROR "the README's program is not examples/lines/lines.cpp")
  endif()
  if(NOT in_tree STREQUAL lines_cmake)
    message(FATAL_ERROR "the README's CMake lines are not examples/lines/CMakeLists.txt")
  endif()
elseif(MODE STREQUAL "outside")
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK}/lines)
  file(WRITE ${WORK}/lines/CMakeLists.txt "${outside}")
  file(WRITE ${WORK}/lines/lines.cpp "${program}")
  # The recipe names the checkout as ../a000, beside the project.
  file(CREATE_LINK ${SOURCE} ${WORK}/a000 SYMBOLIC)
  run_or_fail("configuring" ${CMAKE_COMMAND} -S ${WORK}/lines -B ${WORK}/build -G ${GENERATOR})
  run_or_fail("building" ${CMAKE_COMMAND} --build ${WORK}/build -j 4)
  run_or_fail("running" ${CMAKE_COMMAND} -E chdir ${WORK}/build
              ${CMAKE_COMMAND} -E env A000_DISPLAY=none ${WORK}/build/lines)
  expect_files(${WORK}/build ${run_files})
elseif(MODE STREQUAL "installed")
  file(REMOVE_RECURSE ${WORK})
  set(prefix ${WORK}/prefix)
  run_or_fail("installing" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
  expect_files(${prefix}/${BINDIR}
               egademo vgademo framecut16 framecut256 pcxconv sprview)
  expect_files(${prefix}/${INCLUDEDIR}/a000
               machine/api.h program/program.h bgi/graphics.h ega/sprites16.h vga/screen256.h)
  expect_files(${prefix}/${DATADIR}/a000 ${run_files})
  expect_files(${prefix}/${LIBDIR}/cmake/a000 a000Config.cmake a000RunFiles.cmake)

  # The README's project, and beside its program the guide's: the EGA one with every
  # run file beside it, the VGA one in a folder of its own with the two files it reads.
  file(MAKE_DIRECTORY ${WORK}/lines)
  file(WRITE ${WORK}/lines/CMakeLists.txt "${installed}
add_executable(egatour egatour.cpp)
target_link_libraries(egatour PRIVATE a000::ega)
a000_add_run_files(egatour)
add_executable(vgatour vgatour.cpp)
target_link_libraries(vgatour PRIVATE a000::vga)
set_target_properties(vgatour PROPERTIES RUNTIME_OUTPUT_DIRECTORY \${CMAKE_BINARY_DIR}/vga)
a000_add_run_files(vgatour FILES ILOVEU.PCX MOUSE256.SPR)
")
  file(WRITE ${WORK}/lines/lines.cpp "${program}")
  file(COPY ${SOURCE}/examples/egatour/egatour.cpp ${SOURCE}/examples/vgatour/vgatour.cpp
       DESTINATION ${WORK}/lines)
  set(build ${WORK}/build)
  run_or_fail("configuring" ${CMAKE_COMMAND} -S ${WORK}/lines -B ${build} -G ${GENERATOR}
              -DCMAKE_PREFIX_PATH=${prefix})
  run_or_fail("building" ${CMAKE_COMMAND} --build ${build} -j 4)
  run_or_fail("running lines" ${CMAKE_COMMAND} -E chdir ${build}
              ${CMAKE_COMMAND} -E env A000_DISPLAY=none ${build}/lines)
  expect_files(${build} ${run_files})
  file(GLOB vga_files RELATIVE ${build}/vga ${build}/vga/*)
  list(SORT vga_files)
  if(NOT vga_files STREQUAL "ILOVEU.PCX;MOUSE256.SPR;vgatour")
    message(FATAL_ERROR "beside vgatour: ${vga_files}, not ILOVEU.PCX, MOUSE256.SPR")
  endif()
  run_with_snapshot(egatour ${build} "1 mouse 400 150\n1.5")
  run_with_snapshot(vgatour ${build}/vga "1 mouse 200 60\n1.5")

  # The installed demonstration in the files the function copied.
  run_or_fail("running the installed egademo" ${CMAKE_COMMAND} -E chdir ${build}
              ${CMAKE_COMMAND} -E env A000_DISPLAY=none ${prefix}/${BINDIR}/egademo)

  # Started where EGAVGA.BGI is not, the installed demonstration says where the package
  # put it, not where the build wrote it.
  file(MAKE_DIRECTORY ${WORK}/empty)
  execute_process(COMMAND ${CMAKE_COMMAND} -E chdir ${WORK}/empty
                          ${CMAKE_COMMAND} -E env A000_DISPLAY=none ${prefix}/${BINDIR}/egademo
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(REAL_PATH ${prefix}/${DATADIR}/a000 installed_data)
  if(code EQUAL 0 OR NOT err MATCHES "EGAVGA.BGI: the package installs it in ${installed_data};")
    message(FATAL_ERROR "the installed egademo without EGAVGA.BGI (${code}) said:\n${err}")
  endif()

  # A name a000 does not have stops the configuration and says which it has.
  file(MAKE_DIRECTORY ${WORK}/unknown)
  file(WRITE ${WORK}/unknown/CMakeLists.txt "cmake_minimum_required(VERSION 3.20)
project(unknown CXX)
find_package(a000 CONFIG REQUIRED)
add_executable(lines ${WORK}/lines/lines.cpp)
a000_add_run_files(lines FILES EGAVGA.BGI NOSUCH.PCX)
")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/unknown -B ${WORK}/unknown/build
                          -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(code EQUAL 0 OR NOT out MATCHES "a000 has no file NOSUCH.PCX; it has EGAVGA.BGI")
    message(FATAL_ERROR "an unknown run file was not refused (${code}):\n${out}")
  endif()
else()
  message(FATAL_ERROR "MODE is compare, outside or installed")
endif()
