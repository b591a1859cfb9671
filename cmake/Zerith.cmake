# Helpers shared by the project's CMake files.

# The game's installation folder as the build stages it.
set(ZRT_DIST_DIR ${CMAKE_BINARY_DIR}/dist)

# zrt_stage(<target> <file name>): build <target> straight into the install folder under the
# file name the launcher and its peers expect ("ZRT.exe", "HwSurvey.dll", ...).
function(zrt_stage target file_name)
  get_target_property(type ${target} TYPE)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME "${file_name}" PREFIX "" SUFFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${ZRT_DIST_DIR}
    LIBRARY_OUTPUT_DIRECTORY ${ZRT_DIST_DIR})
  if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
    # A Windows DLL exports only what it names: keep the peers' symbols to themselves.
    set_target_properties(${target} PROPERTIES
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endif()
endfunction()

# zrt_add_resources(<target> <type> <id> <file> [<type> <id> <file>]...)
# Compiles resources into <target>'s module, as a resource script does on Windows. <type> is
# a type name ("TEXT") or a number (2 for RT_BITMAP, 5 for RT_DIALOG); <id> is an integer id.
# The module then exports a resource directory that FindResourceA reads.
function(zrt_add_resources target)
  set(args ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  set(inputs)
  set(cmdline)
  while(args)
    list(POP_FRONT args type id file)
    if(NOT IS_ABSOLUTE ${file})
      set(file ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    endif()
    list(APPEND inputs ${file})
    list(APPEND cmdline ${type} ${id} ${file})
  endwhile()
  add_custom_command(OUTPUT ${out}
    COMMAND rcembed ${out} ${cmdline}
    DEPENDS rcembed ${inputs}
    COMMENT "Compiling resources of ${target}")
  target_sources(${target} PRIVATE ${out})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/platform/include)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    # The executable's resource directory must be visible to dlsym on the main program.
    set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  endif()
endfunction()
