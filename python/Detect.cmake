# Whether the Python module is built by default (D2_PYTHON_DEFAULT): in a
# top-level build without sanitizers, when Python 3 with its development files
# and pybind11 are found.
set(D2_PYTHON_DEFAULT OFF)
if(PROJECT_IS_TOP_LEVEL AND NOT D2_SANITIZE AND NOT D2_TSAN_ONLY AND NOT D2_BUILD_FUZZ)
  # The distribution's interpreter, whose packages (NumPy, pytest) the tests
  # use, rather than whichever comes first on PATH; -DPython3_EXECUTABLE=...
  # names another.
  if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
    set(Python3_EXECUTABLE /usr/bin/python3)
  endif()
  find_package(Python3 COMPONENTS Interpreter Development.Module QUIET)
  find_package(pybind11 CONFIG QUIET)
  if(Python3_FOUND AND pybind11_FOUND)
    set(D2_PYTHON_DEFAULT ON)
  endif()
endif()
