# The line between the program (toolkit/, game/) and everything around it, checked on what
# each of its files really includes. Include folders alone cannot hold it: a relative path
# (../platform/machine/machine.h) reaches any header of the tree, and the system's headers
# (curses among them) sit beside the C library's.
#
# Included by the top-level CMakeLists: tapatan_check_program_includes(TARGET) makes building
# TARGET fail when one of its sources includes anything but the platform's program headers,
# the program's own headers and the C++ standard library.
#
# Run as a script (cmake -P) by that build step, with COMPILER, FLAGS (the target's include
# folders as -I and definitions as -D, ;-separated), SOURCES, ALLOWED (folders whose headers
# the program may include) and SOURCE_DIR, BINARY_DIR (the tree's two roots).

if(CMAKE_SCRIPT_MODE_FILE)
    cmake_policy(VERSION 3.20)
    # The standard library as this compiler has it: every header any standard header pulls
    # in, found by asking the compiler for the dependencies of a file that includes them all.
    set(standard_headers
        algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv
        chrono cinttypes climits clocale cmath codecvt compare complex concepts condition_variable
        coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar
        cwchar cwctype deque exception execution expected filesystem format forward_list fstream
        functional future initializer_list iomanip ios iosfwd iostream istream iterator latch
        limits list locale map memory memory_resource mutex new numbers numeric optional ostream
        queue random ranges ratio regex scoped_allocator semaphore set shared_mutex source_location
        span spanstream sstream stack stdexcept stop_token streambuf string string_view
        syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map
        unordered_set utility valarray variant vector version)
    # A folder of this run's own: two builds of the tree at once (two test runs) would
    # otherwise write and read one file together, and one compile a half-written probe.
    execute_process(COMMAND mktemp -d "${BINARY_DIR}/program-includes.XXXXXX"
                    OUTPUT_VARIABLE probe_folder OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cannot make a folder in ${BINARY_DIR}")
    endif()
    set(probe "${probe_folder}/standard_headers.cpp")
    set(text "")
    foreach(header IN LISTS standard_headers)
        string(APPEND text "#if __has_include(<${header}>)\n#include <${header}>\n#endif\n")
    endforeach()
    file(WRITE "${probe}" "${text}")

    # The headers `source` includes, directly or not, as absolute paths.
    function(dependencies_of source out)
        execute_process(COMMAND ${COMPILER} -std=c++20 ${FLAGS} -M -MT x "${source}"
                        OUTPUT_VARIABLE deps ERROR_VARIABLE errors RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "cannot list what ${source} includes:\n${errors}")
        endif()
        string(REPLACE "\\\n" " " deps "${deps}")
        string(REGEX REPLACE "^x:" "" deps "${deps}")
        string(REGEX REPLACE "[ \t\r\n]+" ";" deps "${deps}")
        set(paths "")
        foreach(dep IN LISTS deps)
            if(dep STREQUAL "")
                continue()
            endif()
            get_filename_component(dep "${dep}" REALPATH)
            list(APPEND paths "${dep}")
        endforeach()
        set(${out} "${paths}" PARENT_SCOPE)
    endfunction()

    dependencies_of("${probe}" standard)
    file(REMOVE_RECURSE "${probe_folder}")
    set(offences "")
    foreach(source IN LISTS SOURCES)
        get_filename_component(source_path "${source}" REALPATH)
        dependencies_of("${source}" deps)
        foreach(dep IN LISTS deps)
            if(dep STREQUAL source_path OR dep IN_LIST standard)
                continue()
            endif()
            set(allowed FALSE)
            foreach(folder IN LISTS ALLOWED)
                get_filename_component(folder "${folder}" REALPATH)
                get_filename_component(dep_folder "${dep}" DIRECTORY)
                if(dep_folder STREQUAL folder)
                    set(allowed TRUE)
                endif()
            endforeach()
            if(NOT allowed)
                file(RELATIVE_PATH shown "${SOURCE_DIR}" "${dep}")
                if(shown MATCHES "^\\.\\./")
                    set(shown "${dep}")
                endif()
                file(RELATIVE_PATH file "${SOURCE_DIR}" "${source_path}")
                string(APPEND offences "  ${file} includes ${shown}\n")
            endif()
        endforeach()
    endforeach()
    if(offences)
        message(FATAL_ERROR "the program reaches outside its layer (it may include only the "
                            "platform's program headers, its own and the C++ standard library):\n${offences}")
    endif()
    return()
endif()

function(tapatan_check_program_includes target)
    # The native build checks the same sources; the web build's compiler is slow to start.
    if(EMSCRIPTEN)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(absolute "")
    foreach(source IN LISTS sources)
        if(NOT IS_ABSOLUTE "${source}")
            set(source "${source_dir}/${source}")
        endif()
        list(APPEND absolute "${source}")
    endforeach()
    set(includes "$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>")
    set(defines "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
    set(flags "$<$<BOOL:${includes}>:-I$<JOIN:${includes},;-I>>;$<$<BOOL:${defines}>:-D$<JOIN:${defines},;-D>>")
    set(allowed "${PROJECT_SOURCE_DIR}/platform/program" "${PROJECT_SOURCE_DIR}/toolkit" "${PROJECT_SOURCE_DIR}/game")
    # After the library is made, so a file that does not compile says why first. A failure
    # fails the library's own rule, which the build then deletes and makes (and checks)
    # again next time.
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} "-DCOMPILER=${CMAKE_CXX_COMPILER}" "-DFLAGS=${flags}" "-DSOURCES=${absolute}"
                "-DALLOWED=${allowed}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}" "-DBINARY_DIR=${CMAKE_CURRENT_BINARY_DIR}"
                -P "${PROJECT_SOURCE_DIR}/platform/program_includes.cmake"
        COMMENT "Checking what ${target} includes"
        VERBATIM)
endfunction()
