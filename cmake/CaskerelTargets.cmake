# The three building blocks of the suite: plain libraries, test executables and products.

set(CASKEREL_STRICT_FLAGS -Wall -Wextra -Wno-unused-parameter)

# caskerel_use_highway(<target>)
# The project's one way to build vector code: Google Highway compiles each vector loop once per
# processor family and picks the build the processor runs. Kept on x86: AVX-512, AVX2, SSE4 and
# the baseline. With GCC 12.2 Highway's baseline is one lane wide (its emulated 128-bit build is
# switched off for a compiler fault), so SSE4 is what older processors run. SSSE3 stays off: it
# would serve only the few processors that have it without SSE4, at the cost of one more build of
# every loop. Every build
# must round alike, so no fused multiply-add. All public: the tests choose the build, and inline
# code compiled into tests and benchmarks rounds as the library does.
function(caskerel_use_highway target)
    find_package(PkgConfig REQUIRED)
    if(NOT TARGET PkgConfig::HWY)
        pkg_check_modules(HWY REQUIRED IMPORTED_TARGET GLOBAL libhwy)
    endif()
    target_link_libraries(${target} PUBLIC PkgConfig::HWY)
    target_compile_definitions(${target} PUBLIC "HWY_DISABLED_TARGETS=HWY_SSSE3")
    target_compile_options(${target} PUBLIC -ffp-contract=off)
endfunction()

# caskerel_add_library(<name> DIR <folder> [JUCE] [LINK <targets>...] [EXTRA_SOURCES <files>...])
# Every .cpp/.h directly inside <folder> is compiled; with JUCE the library links the shared JUCE build.
function(caskerel_add_library name)
    cmake_parse_arguments(ARG "JUCE" "DIR" "LINK;EXTRA_SOURCES" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
    file(GLOB headers CONFIGURE_DEPENDS "${ARG_DIR}/*.h")
    list(APPEND sources ${ARG_EXTRA_SOURCES})
    if(NOT sources)
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
        if(ARG_JUCE)
            target_link_libraries(${name} INTERFACE juce_shared)
        endif()
        target_link_libraries(${name} INTERFACE ${ARG_LINK})
        return()
    endif()
    add_library(${name} STATIC ${sources} ${headers})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_compile_options(${name} PRIVATE ${CASKEREL_STRICT_FLAGS})
    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    if(ARG_JUCE)
        target_link_libraries(${name} PUBLIC juce_shared)
    endif()
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
endfunction()

# Under the sanitizer build every test runs with the options that make a report fail it, and with
# the suppressions (one line of reason each) for reports inside JUCE or system libraries.
function(caskerel_sanitizer_test_environment test)
    if(CASKEREL_ASAN)
        set(folder "${PROJECT_SOURCE_DIR}/tests/sanitizers")
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
            "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1"
            "LSAN_OPTIONS=suppressions=${folder}/lsan.supp:print_suppressions=0"
            "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=${folder}/ubsan.supp")
    endif()
endfunction()

# caskerel_add_test_executable(<name> DIR <folder> [JUCE] [OWN_DISPLAY] [LINK <targets>...])
# One CTest entry per executable; JUCE tests run with the message manager up and turn any
# framework assertion into a test failure. OWN_DISPLAY runs the executable under a virtual display
# of its own (xvfb-run).
function(caskerel_add_test_executable name)
    if(NOT CASKEREL_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "JUCE;OWN_DISPLAY" "DIR" "LINK" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_compile_options(${name} PRIVATE ${CASKEREL_STRICT_FLAGS})
    target_link_libraries(${name} PRIVATE ${ARG_LINK} caskerel_test_support_core GTest::gtest GTest::gmock)
    if(ARG_JUCE)
        target_link_libraries(${name} PRIVATE caskerel_test_support_juce)
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    if(ARG_OWN_DISPLAY)
        # Popup menus and tips stay up only while the program holds the focus, which another test
        # program's window on a shared display takes: such tests get a virtual display of their own.
        add_test(NAME ${name} COMMAND xvfb-run -a -s "-screen 0 1920x1080x24" $<TARGET_FILE:${name}> --gtest_color=no)
    else()
        add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT 1500)
    # A fresh build has no record of how long each executable ran, and CTest then starts them in
    # the order they were added: the long ones (those with windows, and the conformance checks)
    # would end the run alone. Their usual run times in seconds (on eight cores) as costs start the
    # longest first.
    if(ARG_JUCE)
        set_tests_properties(${name} PROPERTIES COST 20)
    endif()
    caskerel_sanitizer_test_environment(${name})
endfunction()

# A resource table that also holds files the build makes (such as a manual turned into PDF).
# juce_add_binary_data needs every file to exist when CMake configures and reruns only when the
# list of files changes, so this rule runs the same tool but waits for the files and follows them.
function(_caskerel_add_binary_data_with_generated target)
    cmake_parse_arguments(ARG "" "" "FILES;GENERATED" ${ARGN})
    set(folder "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_${target}/JuceLibraryCode")
    set(inputs ${ARG_FILES} ${ARG_GENERATED})
    list(LENGTH inputs count)
    set(outputs "")
    foreach(index RANGE 1 ${count})
        list(APPEND outputs "${folder}/BinaryData${index}.cpp")
    endforeach()
    list(APPEND outputs "${folder}/BinaryData.h")

    file(MAKE_DIRECTORY "${folder}")
    list(JOIN inputs "\n" listing)
    file(CONFIGURE OUTPUT "${folder}/input_file_list" CONTENT "${listing}\n" @ONLY)
    set_source_files_properties(${ARG_GENERATED} PROPERTIES GENERATED TRUE)

    add_custom_command(OUTPUT ${outputs}
        COMMAND juce::juceaide binarydata BinaryData BinaryData.h "${folder}" "${folder}/input_file_list"
        DEPENDS "${folder}/input_file_list" ${inputs}
        VERBATIM)
    add_library(${target} STATIC ${outputs})
    target_include_directories(${target} INTERFACE "${folder}")
    target_compile_features(${target} PRIVATE cxx_std_17)
    target_compile_definitions(${target} INTERFACE JUCE_TARGET_HAS_BINARY_DATA=1)
endfunction()

# caskerel_add_product(<Name> VERSION <x.y[.z]> CODE <4cc> LV2URI <uri> SOURCES_DIR <folder>
#                      [EXTRA_SOURCES <files>...] [LINK <targets>...] [RESOURCE_DIRS <folders>...]
#                      [GENERATED_RESOURCES <files>...] [TESTS_DIR <folder>] [MIDI_INPUT])
# Declares <name>_code (the product's code as a static library), <name>_resources (its embedded
# resource table), the plug-in <Name> (VST3, LV2, Standalone; AU on macOS) and <name>_tests.
# GENERATED_RESOURCES are files that a custom command of the product's own folder makes; they
# join the resource table after the files found in RESOURCE_DIRS.
# VERSION is the product's one version: hosts read it from the plug-in, and the product's code gets
# it as CASKEREL_PRODUCT_VERSION (common/ProductVersion.h) for its window and its files.
function(caskerel_add_product product)
    cmake_parse_arguments(ARG "MIDI_INPUT" "VERSION;CODE;LV2URI;SOURCES_DIR;TESTS_DIR;PRODUCT_NAME" "EXTRA_SOURCES;LINK;RESOURCE_DIRS;GENERATED_RESOURCES" ${ARGN})
    string(TOLOWER "${product}" lower)
    if(NOT ARG_VERSION MATCHES "^[0-9]+\\.[0-9]+(\\.[0-9]+)?$")
        message(FATAL_ERROR "caskerel_add_product(${product}): VERSION x.y or x.y.z is required")
    endif()
    # A product name with a blank cannot be a target name: the target then takes the name without it.
    if(NOT ARG_PRODUCT_NAME)
        set(ARG_PRODUCT_NAME "${product}")
    endif()

    set(resource_files "")
    foreach(dir IN LISTS ARG_RESOURCE_DIRS)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*")
        list(FILTER found EXCLUDE REGEX "(/\\.|\\.md$|\\.ms$|\\.txt$)")
        list(APPEND resource_files ${found})
    endforeach()
    set(resource_target "")
    if(ARG_GENERATED_RESOURCES)
        _caskerel_add_binary_data_with_generated(${lower}_resources FILES ${resource_files} GENERATED ${ARG_GENERATED_RESOURCES})
        set_target_properties(${lower}_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)
        set(resource_target ${lower}_resources)
    elseif(resource_files)
        juce_add_binary_data(${lower}_resources NAMESPACE BinaryData HEADER_NAME BinaryData.h SOURCES ${resource_files})
        set_target_properties(${lower}_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)
        set(resource_target ${lower}_resources)
    endif()

    caskerel_add_library(${lower}_code DIR "${ARG_SOURCES_DIR}" JUCE
        LINK caskerel_common ${ARG_LINK} ${resource_target}
        EXTRA_SOURCES ${ARG_EXTRA_SOURCES})
    target_compile_definitions(${lower}_code PUBLIC CASKEREL_PRODUCT_VERSION="${ARG_VERSION}")
    set_target_properties(${lower}_code PROPERTIES CASKEREL_PRODUCT_VERSION "${ARG_VERSION}")

    if(EXISTS "${ARG_SOURCES_DIR}/PluginProcessor.cpp")
        if(ARG_MIDI_INPUT)
            set(midi_in TRUE)
        else()
            set(midi_in FALSE)
        endif()
        juce_add_plugin(${product}
            PRODUCT_NAME "${ARG_PRODUCT_NAME}"
            VERSION "${ARG_VERSION}"
            COMPANY_NAME "Caskerel"
            BUNDLE_ID "com.caskerel.${lower}"
            PLUGIN_MANUFACTURER_CODE Cskl
            PLUGIN_CODE ${ARG_CODE}
            FORMATS AU VST3 LV2 Standalone
            LV2URI "${ARG_LV2URI}"
            IS_SYNTH FALSE
            NEEDS_MIDI_INPUT ${midi_in}
            NEEDS_MIDI_OUTPUT FALSE
            IS_MIDI_EFFECT FALSE
            EDITOR_WANTS_KEYBOARD_FOCUS FALSE
            COPY_PLUGIN_AFTER_BUILD FALSE
            AU_MAIN_TYPE kAudioUnitType_Effect
            VST3_CATEGORIES Fx)
        # Debian's JUCE 7.0.5 ignores LV2URI when it writes the bundle; the define makes it stick.
        target_compile_definitions(${product} PUBLIC JucePlugin_LV2URI="${ARG_LV2URI}")
        target_link_libraries(${product} PRIVATE ${lower}_code juce_shared)
        set_property(GLOBAL APPEND PROPERTY CASKEREL_PRODUCTS ${product})
    endif()

    if(ARG_TESTS_DIR)
        caskerel_add_test_executable(${lower}_tests DIR "${ARG_TESTS_DIR}" JUCE LINK ${lower}_code)
    endif()
endfunction()

# caskerel_add_manual(<output.pdf> SOURCE <file.ms> PRODUCT <Name> [PAGES <pages.json>])
# A rule that typesets a product's manual from its groff -ms source whenever the source or the
# product's version changes; "@VERSION@" in the source reads as the VERSION of its
# caskerel_add_product call. PAGES also writes the page each chapter starts on (see GroffPdf.cmake),
# so a product can embed it beside the manual and never name a stale page.
function(caskerel_add_manual output)
    cmake_parse_arguments(ARG "" "SOURCE;PRODUCT;PAGES" "" ${ARGN})
    string(TOLOWER "${ARG_PRODUCT}" lower)
    set(outputs "${output}")
    set(pages_argument "")
    if(ARG_PAGES)
        list(APPEND outputs "${ARG_PAGES}")
        set(pages_argument "-DPAGES=${ARG_PAGES}")
    endif()
    add_custom_command(OUTPUT ${outputs}
        COMMAND "${CMAKE_COMMAND}" -DSOURCE=${ARG_SOURCE} -DOUTPUT=${output} ${pages_argument}
                "-DVERSION=$<TARGET_PROPERTY:${lower}_code,CASKEREL_PRODUCT_VERSION>"
                -P "${PROJECT_SOURCE_DIR}/cmake/GroffPdf.cmake"
        DEPENDS "${ARG_SOURCE}" "${PROJECT_SOURCE_DIR}/cmake/GroffPdf.cmake"
        COMMENT "Typesetting ${ARG_SOURCE}"
        VERBATIM)
endfunction()
