# Turns a groff -ms source (tables through tbl) into a PDF:
#   cmake -DSOURCE=<file.ms> -DOUTPUT=<file.pdf> -DVERSION=<product version> -P GroffPdf.cmake
# Run as a script so the output file is named without a shell (file names may hold spaces).
# With -DPAGES=<file.json> it also writes the page each chapter starts on, as a JSON object of
# heading -> page, from the lines "manualpage <page> <heading>" the source prints (.tm) as it
# typesets each chapter heading.
# "@VERSION@" in the source is the product's version.
cmake_minimum_required(VERSION 3.22) # "@VERSION@" below is text, not a variable
find_program(GROFF groff REQUIRED)
get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
file(READ "${SOURCE}" text)
string(REPLACE "@VERSION@" "${VERSION}" text "${text}")
file(WRITE "${OUTPUT}.ms" "${text}")
execute_process(COMMAND "${GROFF}" -t -ms -Kutf8 -Tpdf "${OUTPUT}.ms"
    OUTPUT_FILE "${OUTPUT}.part"
    RESULT_VARIABLE result
    ERROR_VARIABLE messages)
if(NOT result EQUAL 0)
    file(REMOVE "${OUTPUT}.part")
    message(FATAL_ERROR "groff could not typeset ${SOURCE}:\n${messages}")
endif()
if(PAGES)
    set(pages "")
    string(REPLACE "\n" ";" lines "${messages}")
    set(remaining "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^manualpage ([0-9]+) (.+)$")
            set(heading "${CMAKE_MATCH_2}")
            string(REPLACE "\\" "\\\\" heading "${heading}")
            string(REPLACE "\"" "\\\"" heading "${heading}")
            if(pages)
                string(APPEND pages ",\n")
            endif()
            string(APPEND pages "  \"${heading}\": ${CMAKE_MATCH_1}")
        elseif(NOT line STREQUAL "")
            list(APPEND remaining "${line}")
        endif()
    endforeach()
    list(JOIN remaining "\n" messages)
    file(WRITE "${PAGES}.part" "{\n${pages}\n}\n")
    file(RENAME "${PAGES}.part" "${PAGES}")
endif()
if(messages)
    message(WARNING "groff, typesetting ${SOURCE}:\n${messages}")
endif()
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
