cmake_minimum_required(VERSION 3.20)
# Writes the page: the template with the front end's script and the program's inlined.
# Run as: cmake -DTEMPLATE=... -DFRONT_END=... -DWORDS=... -DPROGRAM=... -DOUTPUT=... -P make_page.cmake
file(READ "${TEMPLATE}" page)
file(READ "${FRONT_END}" front_end)
file(READ "${WORDS}" words)
file(READ "${PROGRAM}" program)
# A script may not contain "</script"; neither file should, but the page would silently
# break if one did.
foreach(script front_end words program)
    string(FIND "${${script}}" "</script" found)
    if(NOT found EQUAL -1)
        message(FATAL_ERROR "${script} contains </script and cannot be inlined")
    endif()
endforeach()
string(REPLACE "@FRONT_END@" "${front_end}" page "${page}")
string(REPLACE "@WORDS@" "${words}" page "${page}")
string(REPLACE "@PROGRAM@" "${program}" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
