cmake_minimum_required(VERSION 3.20)
# Writes the page: the template with the front end's scripts and the program's inlined.
# Run as: cmake -DTEMPLATE=... -DFRONT_END=a.js|b.js... -DPROGRAM=... -DOUTPUT=... -P make_page.cmake
# (the front end's files in the order they run, joined by "|").
file(READ "${TEMPLATE}" page)
string(REPLACE "|" ";" front_end_files "${FRONT_END}")
set(front_end "")
foreach(file IN LISTS front_end_files)
    file(READ "${file}" text)
    string(APPEND front_end "${text}")
endforeach()
file(READ "${PROGRAM}" program)
# A script may not contain "</script"; neither file should, but the page would silently
# break if one did.
foreach(script front_end program)
    string(FIND "${${script}}" "</script" found)
    if(NOT found EQUAL -1)
        message(FATAL_ERROR "${script} contains </script and cannot be inlined")
    endif()
endforeach()
string(REPLACE "@FRONT_END@" "${front_end}" page "${page}")
string(REPLACE "@PROGRAM@" "${program}" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
