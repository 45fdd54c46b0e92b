# Each decoder of outside input has a folder in tests/fuzz holding its check
# (a source that defines TargetCheck), a corpus and a dictionary. The check
# becomes a libFuzzer target in the fuzz build and a corpus replay in every
# other build, so that inputs the fuzzer once found stay tested.
set(TASKVANE_FUZZ_DIR ${PROJECT_SOURCE_DIR}/tests/fuzz)

# taskvane_fuzz_target(<area> SOURCES <check and code under test> LIBS <libraries>
#                      INCLUDES <folders> MAX_LEN <bytes> TEST <name>)
# Builds fuzz_<area> with the code under test compiled in, so that it carries
# the fuzzer's coverage and the sanitizers, and a short run from the kept
# corpus as a test; new finds go to the build folder, never into the sources.
function(taskvane_fuzz_target area)
    cmake_parse_arguments(ARG "" "MAX_LEN;TEST" "SOURCES;LIBS;INCLUDES" ${ARGN})
    set(target fuzz_${area})
    add_executable(${target} ${TASKVANE_FUZZ_DIR}/FuzzEntry.cpp ${TASKVANE_FUZZ_DIR}/FuzzCheck.h
                             ${ARG_SOURCES})
    target_include_directories(${target} PRIVATE ${TASKVANE_FUZZ_DIR} ${TASKVANE_FUZZ_DIR}/${area}
                                                 ${ARG_INCLUDES})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined
                                             -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS})
    taskvane_warnings(${target})

    set(work_corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus-${area})
    file(MAKE_DIRECTORY ${work_corpus})
    add_test(NAME ${ARG_TEST}
             COMMAND ${target} -max_total_time=20 -max_len=${ARG_MAX_LEN} -timeout=10
                     -dict=${TASKVANE_FUZZ_DIR}/${area}/${area}.dict
                     ${work_corpus} ${TASKVANE_FUZZ_DIR}/${area}/corpus)
endfunction()

# taskvane_corpus_replay(<area> SOURCES <check> LIBS <libraries> TEST <name>)
function(taskvane_corpus_replay area)
    cmake_parse_arguments(ARG "" "TEST" "SOURCES;LIBS" ${ARGN})
    set(target ${area}_corpus_replay)
    add_executable(${target} ${TASKVANE_FUZZ_DIR}/CorpusReplay.cpp ${TASKVANE_FUZZ_DIR}/FuzzCheck.h
                             ${ARG_SOURCES})
    target_include_directories(${target} PRIVATE ${TASKVANE_FUZZ_DIR} ${TASKVANE_FUZZ_DIR}/${area})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS})
    taskvane_warnings(${target})
    add_test(NAME ${ARG_TEST} COMMAND ${target} ${TASKVANE_FUZZ_DIR}/${area}/corpus)
endfunction()
