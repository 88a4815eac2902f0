# Turns the C++ code blocks of a Markdown guide into sources that the build
# compiles and runs, so that a block that stops compiling or stops doing what it
# says fails the tests.
#
# A block fenced with ```cpp is a function body: it becomes one GoogleTest test,
# named after the heading above it. A block fenced with ```cpp program is a whole
# program with its own main(): it becomes one source file of its own. Every
# source is compiled with assert() switched on and #line directives pointing
# into the guide, so a compiler error or a failed assert names the guide's line.
#
#   d2_guide_snippets(GUIDE <file.md> PRELUDE <file> OUT_DIR <dir>
#                     TEST_SOURCE <var> PROGRAMS <var>)
# sets TEST_SOURCE to the generated test source and PROGRAMS to the list of
# generated program sources. Files are rewritten only when their text changes.

# One quoted text: a list of arguments would lose the semicolons of the code.
function(d2_write_if_changed path text)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${text}")
endfunction()

# The test name for the heading "## Values, units and conversion": ValuesUnitsAndConversion.
function(d2_heading_name heading out)
  string(REGEX REPLACE "^#+[ \t]*" "" heading "${heading}")
  string(REGEX REPLACE "[^A-Za-z0-9]+" ";" words "${heading}")
  set(name "")
  foreach(word IN LISTS words)
    if(word STREQUAL "")
      continue()
    endif()
    string(SUBSTRING "${word}" 0 1 first)
    string(SUBSTRING "${word}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    string(APPEND name "${first}${rest}")
  endforeach()
  if(name STREQUAL "" OR name MATCHES "^[0-9]")
    set(name "Section${name}")
  endif()
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

function(d2_guide_snippets)
  cmake_parse_arguments(arg "" "GUIDE;PRELUDE;OUT_DIR;TEST_SOURCE;PROGRAMS" "" ${ARGN})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${arg_GUIDE}" "${arg_PRELUDE}")
  file(READ "${arg_GUIDE}" text)
  file(READ "${arg_PRELUDE}" prelude)
  # A list of lines: the characters that a list would take apart are stood in for.
  string(REPLACE ";" "<d2-semicolon>" text "${text}")
  string(REPLACE "[" "<d2-open>" text "${text}")
  string(REPLACE "]" "<d2-close>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")

  set(line_number 0)
  set(in_block "")
  set(heading "Guide")
  set(tests "")
  set(programs "")
  set(block_count 0)
  foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    if(in_block STREQUAL "other")
      if(line MATCHES "^```[ \t]*$")
        set(in_block "")
      endif()
      continue()
    elseif(in_block)
      if(line MATCHES "^```[ \t]*$")
        string(REPLACE "<d2-semicolon>" ";" body "${body}")
        string(REPLACE "<d2-open>" "[" body "${body}")
        string(REPLACE "<d2-close>" "]" body "${body}")
        if(in_block STREQUAL "body")
          string(APPEND tests "TEST(Guide, ${test_name}) {\n#line ${first_line} \"${arg_GUIDE}\"\n"
                              "${body}}\n\n")
        else()
          set(source "${arg_OUT_DIR}/guide_${test_name}.cpp")
          string(CONCAT program "// Generated from the guide: one of its programs.\n"
                                "#undef NDEBUG\n#line ${first_line} \"${arg_GUIDE}\"\n${body}")
          d2_write_if_changed("${source}" "${program}")
          list(APPEND programs "${source}")
        endif()
        set(in_block "")
      else()
        string(APPEND body "${line}\n")
      endif()
      continue()
    endif()
    if(line MATCHES "^#+[ \t]")
      d2_heading_name("${line}" heading)
      if(NOT DEFINED count_${heading})
        set(count_${heading} 0)
      endif()
    elseif(line MATCHES "^```cpp[ \t]*(program)?[ \t]*$")
      math(EXPR count_${heading} "${count_${heading}} + 1")
      set(test_name "${heading}")
      if(count_${heading} GREATER 1)
        set(test_name "${heading}_${count_${heading}}")
      endif()
      math(EXPR first_line "${line_number} + 1")
      set(body "")
      if(CMAKE_MATCH_1 STREQUAL "program")
        set(in_block "program")
      else()
        set(in_block "body")
      endif()
      math(EXPR block_count "${block_count} + 1")
    elseif(line MATCHES "^[ \t]*```[ \t]*(c\\+\\+|cpp|cxx|C\\+\\+)")
      # An indented or differently named C++ block would escape the tests.
      message(FATAL_ERROR "${arg_GUIDE}:${line_number}: a C++ block must open with ```cpp "
                          "or ```cpp program at the start of the line")
    elseif(line MATCHES "^```")
      set(in_block "other")
    endif()
  endforeach()
  if(in_block)
    message(FATAL_ERROR "${arg_GUIDE}: the code block that starts at line ${first_line} is not closed")
  endif()
  if(block_count EQUAL 0)
    message(FATAL_ERROR "${arg_GUIDE}: no ```cpp block found; the extraction would test nothing")
  endif()

  set(test_source "${arg_OUT_DIR}/guide_snippets_test.cpp")
  string(CONCAT test_text
    "// Generated from the guide: each of its C++ blocks is the body of one test.\n"
    "#undef NDEBUG\n${prelude}\n#include <gtest/gtest.h>\n\n${tests}")
  d2_write_if_changed("${test_source}" "${test_text}")
  set(${arg_TEST_SOURCE} "${test_source}" PARENT_SCOPE)
  set(${arg_PROGRAMS} "${programs}" PARENT_SCOPE)
endfunction()
