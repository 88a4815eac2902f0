# Fails when the usage example that opens a public header is not held, line for
# line, by the test that compiles and runs the examples. A header's example is
# the first run of lines indented by three blanks ("//   ..." or, in a
# documentation comment, "///   ...") in its opening comment; lines are
# compared with runs of blanks taken as one.
#   cmake -DROOT=<source dir> -DGENERATED=<generated include dir> -DTEST=<test file> -P ...
cmake_minimum_required(VERSION 3.25)

# Headers whose examples the test does not hold yet, each with the reason.
set(not_compiled
  export.hpp          # declarations that show the macro, not code to run
)

# The lines of a text as a list, with the characters that a list would take
# apart (";" and brackets) stood in for, and blanks collapsed.
function(lines_of text out)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<open>" text "${text}")
  string(REPLACE "]" "<close>" text "${text}")
  string(REGEX REPLACE "[ \t]+" " " text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(lines "")
  foreach(line IN LISTS text)
    string(STRIP "${line}" line)
    list(APPEND lines "${line}")
  endforeach()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

file(READ ${TEST} test_text)
lines_of("${test_text}" test_lines)

file(GLOB headers ${ROOT}/include/data2/core.hpp ${ROOT}/include/data2/core/*.hpp
                  ${GENERATED}/data2/core/*.hpp)
set(failures "")
foreach(header ${headers})
  get_filename_component(name ${header} NAME)
  if(name IN_LIST not_compiled)
    continue()
  endif()
  file(READ ${header} header_text)
  # The run of "//   " or "///   " lines is found before blanks are collapsed.
  string(REPLACE ";" "<semicolon>" header_text "${header_text}")
  string(REPLACE "[" "<open>" header_text "${header_text}")
  string(REPLACE "]" "<close>" header_text "${header_text}")
  string(REPLACE "\n" ";" raw_lines "${header_text}")
  set(example "")
  foreach(line IN LISTS raw_lines)
    if(NOT line MATCHES "^//")
      break()
    endif()
    if(line MATCHES "^///?   ")
      string(REGEX REPLACE "^///?" "" code "${line}")
      string(REGEX REPLACE "[ \t]+" " " code "${code}")
      string(STRIP "${code}" code)
      list(APPEND example "${code}")
    elseif(example)
      break()
    endif()
  endforeach()
  if(NOT example)
    list(APPEND failures "${name}: no usage example in its opening comment")
    continue()
  endif()
  foreach(code IN LISTS example)
    list(FIND test_lines "${code}" at)
    if(at EQUAL -1)
      list(APPEND failures "${name}: ${code}")
    endif()
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n  " report)
  string(REPLACE "<semicolon>" ";" report "${report}")
  string(REPLACE "<open>" "[" report "${report}")
  string(REPLACE "<close>" "]" report "${report}")
  message(FATAL_ERROR "header example lines not held by ${TEST}:\n  ${report}")
endif()
