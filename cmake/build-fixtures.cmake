# Brings the scanner's fixtures (tests/scanner/fixtures, a project of their own) up to date in
# their folder, which several build folders share. Configured each time, which takes a moment
# and leaves no half-done first configure behind; then built by their own build tool, which
# tracks every source. The lock makes a second build of the folder wait for the first to end
# instead of writing the same files at the same time.
# Usage: cmake -D SOURCE=DIR -D BINARY=DIR -D GENERATOR=NAME -P build-fixtures.cmake
file(LOCK ${BINARY} DIRECTORY)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR} OUTPUT_QUIET
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} COMMAND_ERROR_IS_FATAL ANY)
