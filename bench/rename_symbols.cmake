# Copies a static archive with every symbol it defines renamed, so that it
# links into one program beside another build of the same sources: each
# gets the prefix. The routines and tables have C linkage, so mystrcmp
# becomes bytes_mystrcmp, which the program declares, extern "C". A C++
# name (a function in a namespace) only gets the prefix too, which keeps it
# apart and is all it needs: the program never names it.
#
#   cmake -DNM=nm -DOBJCOPY=objcopy -DPREFIX=bytes_ -DINPUT=in.a -DOUTPUT=out.a
#         -P rename_symbols.cmake
foreach(variable NM OBJCOPY PREFIX INPUT OUTPUT)
  if(NOT DEFINED ${variable} OR "${${variable}}" STREQUAL "")
    message(FATAL_ERROR "rename_symbols.cmake: ${variable} is not given")
  endif()
endforeach()

execute_process(
  COMMAND "${NM}" -P --defined-only --extern-only "${INPUT}"
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "rename_symbols.cmake: ${NM} could not list ${INPUT}")
endif()

# Each line of the listing is "name type value size"; the lines that name
# the archive's members end in a colon and have no type.
string(REPLACE "\n" ";" lines "${listing}")
set(map "")
set(renamed 0)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([^ ]+) [A-Za-z] ")
    continue()
  endif()
  set(symbol "${CMAKE_MATCH_1}")
  string(APPEND map "${symbol} ${PREFIX}${symbol}\n")
  math(EXPR renamed "${renamed} + 1")
endforeach()
if(renamed EQUAL 0)
  message(FATAL_ERROR "rename_symbols.cmake: ${INPUT} defines no symbols")
endif()

file(WRITE "${OUTPUT}.map" "${map}")
execute_process(
  COMMAND "${OBJCOPY}" "--redefine-syms=${OUTPUT}.map" "${INPUT}" "${OUTPUT}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "rename_symbols.cmake: ${OBJCOPY} could not rename the symbols of ${INPUT}")
endif()
