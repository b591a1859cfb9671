# Helpers shared by the project's CMake files.

# The game's installation folder as the build stages it, with stripped modules as a game ships
# them; the same folder with the modules as linked; and the build's symbol folder, where each
# module's symbols are kept under its identity (tools/symbols/symbol_store.py).
set(ZRT_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(ZRT_UNSTRIPPED_DIR ${CMAKE_BINARY_DIR}/unstripped)
set(ZRT_SYMBOLS_DIR ${CMAKE_BINARY_DIR}/symbols)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# The build's programs outside the install folder (tests, benchmarks, demos) find the staged
# display module through their run path; the staged programs have none (zrt_stage), so what a
# game ships looks only in its own folder and the system's.
if(NOT WIN32)
  set(CMAKE_BUILD_RPATH ${ZRT_DIST_DIR})
endif()

# zrt_stage_module_command(<variable> <module file> <file name>): sets <variable> to the command
# that stages the module (tools/symbols/stage_module.py), for a POST_BUILD step.
function(zrt_stage_module_command out module file_name)
  set(${out} ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/symbols/stage_module.py
      --objcopy ${CMAKE_OBJCOPY} --dist ${ZRT_DIST_DIR} --unstripped ${ZRT_UNSTRIPPED_DIR}
      --symbols ${ZRT_SYMBOLS_DIR} ${module} ${file_name} PARENT_SCOPE)
endfunction()

# zrt_stage(<target> <file name>): build <target> straight into the install folder under the
# file name the launcher and its peers expect ("ZRT.exe", "HwSurvey.dll", ...), then keep it as
# linked in the unstripped folder and its symbols in the symbol folder, and strip it. (A staged
# file removed by hand makes the next build link and stage it again.)
function(zrt_stage target file_name)
  get_target_property(type ${target} TYPE)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME "${file_name}" PREFIX "" SUFFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${ZRT_DIST_DIR}
    LIBRARY_OUTPUT_DIRECTORY ${ZRT_DIST_DIR}
    SKIP_BUILD_RPATH ON)
  zrt_stage_module_command(stage $<TARGET_FILE:${target}> ${file_name})
  add_custom_command(TARGET ${target} POST_BUILD COMMAND ${stage}
    COMMENT "Stripping ${file_name} into the install folder, its symbols into the symbol folder")
  if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
    # A Windows DLL exports only what it names: keep the peers' symbols to themselves.
    set_target_properties(${target} PROPERTIES
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endif()
endfunction()

# zrt_carry_resource_directory(<target> <generated source>): compiles rcembed's output into
# <target>, whose module then exports its resource directory for FindResourceA.
function(zrt_carry_resource_directory target source)
  target_sources(${target} PRIVATE ${source})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/platform/include)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    # The executable's resource directory must be visible to dlsym on the main program.
    set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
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
  zrt_carry_resource_directory(${target} ${out})
endfunction()

# zrt_host_tool(<name> <source>... [INCLUDE_DIRS <dir>...])
# A tool that the build runs (make_splash, textcheck, the resource compiler). It must run on the
# build machine, so in a cross-build it is compiled by the build machine's own C++ compiler,
# not by the target's. Run it as ${ZRT_HOST_TOOL_<name>} and name ${ZRT_HOST_TOOL_<name>_DEPENDS}
# among the DEPENDS of the custom command that runs it.
function(zrt_host_tool name)
  cmake_parse_arguments(PARSE_ARGV 1 tool "" "" "INCLUDE_DIRS")
  set(sources)
  foreach(source ${tool_UNPARSED_ARGUMENTS})
    if(NOT IS_ABSOLUTE ${source})
      set(source ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    endif()
    list(APPEND sources ${source})
  endforeach()
  if(NOT CMAKE_CROSSCOMPILING)
    add_executable(${name} ${sources})
    target_include_directories(${name} PRIVATE ${tool_INCLUDE_DIRS})
    set(ZRT_HOST_TOOL_${name} ${name} CACHE INTERNAL "command of the build tool ${name}")
    set(ZRT_HOST_TOOL_${name}_DEPENDS ${name} CACHE INTERNAL "dependency on the build tool ${name}")
    return()
  endif()
  find_program(ZRT_HOST_CXX NAMES c++ g++ REQUIRED)
  set(program ${CMAKE_BINARY_DIR}/host-tools/${name})
  set(includes)
  foreach(dir ${tool_INCLUDE_DIRS})
    list(APPEND includes -I${dir})
  endforeach()
  # The same flags as the tools of the native build: 32-bit, C++17.
  add_custom_command(OUTPUT ${program}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host-tools
    COMMAND ${ZRT_HOST_CXX} -m32 -std=c++17 -O2 ${includes} ${sources} -o ${program}
    DEPENDS ${sources}
    COMMENT "Building the build tool ${name} for the build machine")
  add_custom_target(${name} ALL DEPENDS ${program})
  set(ZRT_HOST_TOOL_${name} ${program} CACHE INTERNAL "command of the build tool ${name}")
  # The target orders the build; the file makes a rebuilt tool run again.
  set(ZRT_HOST_TOOL_${name}_DEPENDS ${name} ${program} CACHE INTERNAL
      "dependency on the build tool ${name}")
endfunction()

# zrt_add_resource_script(<target> <script.rc> [DEPENDS <file>...])
# Compiles a resource script into <target>'s module, as one script serves both targets: windres
# on Windows, our resource compiler (tools/rcembed) on Linux. The files that the script names are
# looked up beside the script, then in the calling folder's binary folder (where generated files
# such as the splash picture are written); list them after DEPENDS so that a change to one, or
# the command that makes it, comes first.
function(zrt_add_resource_script target script)
  cmake_parse_arguments(PARSE_ARGV 2 rc "" "" "DEPENDS")
  if(NOT IS_ABSOLUTE ${script})
    set(script ${CMAKE_CURRENT_SOURCE_DIR}/${script})
  endif()
  get_filename_component(script_dir ${script} DIRECTORY)
  if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    target_sources(${target} PRIVATE ${script})
    target_include_directories(${target} PRIVATE ${script_dir} ${CMAKE_CURRENT_BINARY_DIR})
    if(rc_DEPENDS)
      set_property(SOURCE ${script} APPEND PROPERTY OBJECT_DEPENDS ${rc_DEPENDS})
    endif()
    return()
  endif()
  get_filename_component(script_name ${script} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_${script_name}_rc.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${ZRT_HOST_TOOL_rcembed} -I ${script_dir} -I ${CMAKE_CURRENT_BINARY_DIR} -o ${out} ${script}
    DEPENDS ${ZRT_HOST_TOOL_rcembed_DEPENDS} ${script} ${rc_DEPENDS}
    COMMENT "Compiling the resource script ${script_name}.rc of ${target}")
  zrt_carry_resource_directory(${target} ${out})
endfunction()
