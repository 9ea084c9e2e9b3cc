# Turns a groff -ms source (tables through tbl) into a PDF: cmake -DSOURCE=<file.ms> -DOUTPUT=<file.pdf> -P GroffPdf.cmake
# Run as a script so the output file is named without a shell (file names may hold spaces).
find_program(GROFF groff REQUIRED)
get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
execute_process(COMMAND "${GROFF}" -t -ms -Kutf8 -Tpdf "${SOURCE}"
    OUTPUT_FILE "${OUTPUT}.part"
    RESULT_VARIABLE result
    ERROR_VARIABLE messages)
if(NOT result EQUAL 0)
    file(REMOVE "${OUTPUT}.part")
    message(FATAL_ERROR "groff could not typeset ${SOURCE}:\n${messages}")
endif()
if(messages)
    message(WARNING "groff, typesetting ${SOURCE}:\n${messages}")
endif()
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
