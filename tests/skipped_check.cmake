# SPDX-License-Identifier: MIT
# Stands in for a check that cannot run in this build and says why: WHY.
# Skipped (its test matches "skipped: ") unless REQUIRED_IN_CI is true and the
# environment variable CI is set, where every check must run: there it fails.
#   cmake -DWHY=TEXT [-DREQUIRED_IN_CI=ON] -P skipped_check.cmake
if(REQUIRED_IN_CI AND NOT "$ENV{CI}" STREQUAL "")
  message(FATAL_ERROR "not run although CI is set: ${WHY}")
endif()
message(STATUS "skipped: ${WHY}")
