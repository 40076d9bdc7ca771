# The README's example program, checked two ways (cmake -P, MODE=...):
#   compare  the README's C++ block and in-tree CMake block are examples/lines as it stands
#   outside  the README's recipe for another project builds the README's program, which
#            then runs headless to its end
# SOURCE is the a000 checkout; WORK (outside) a folder of the test's own; GENERATOR the
# CMake generator to build with.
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
  run_or_fail("running" ${CMAKE_COMMAND} -E env A000_DISPLAY=none ${WORK}/build/lines)
else()
  message(FATAL_ERROR "MODE is compare or outside")
endif()
