# Copies a static archive with every symbol it defines renamed, so that it
# links into one program beside another build of the same sources. A C++
# function at namespace scope keeps its mangling under the new name:
# _Z8mystrcmpPKcS0_ becomes _Z14bytes_mystrcmpPKcS0_, which the program
# declares as bytes_mystrcmp. Any other symbol (a table, a function in a
# namespace) only gets the prefix, which keeps it apart and is all it needs:
# the program never names it.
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
string(LENGTH "${PREFIX}" prefix_length)
string(REPLACE "\n" ";" lines "${listing}")
set(map "")
set(renamed 0)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([^ ]+) [A-Za-z] ")
    continue()
  endif()
  set(symbol "${CMAKE_MATCH_1}")
  if(symbol MATCHES "^_Z([0-9]+)(.*)$")
    set(length "${CMAKE_MATCH_1}")
    set(rest "${CMAKE_MATCH_2}")
    string(SUBSTRING "${rest}" 0 ${length} name)
    string(SUBSTRING "${rest}" ${length} -1 signature)
    math(EXPR length "${length} + ${prefix_length}")
    set(new "_Z${length}${PREFIX}${name}${signature}")
  else()
    set(new "${PREFIX}${symbol}")
  endif()
  string(APPEND map "${symbol} ${new}\n")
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
