# Run at build time (cmake -P): writes the editors' syntax file OUT (code page
# 1251) from the language's keyword list (KEYWORDS header, texts from the
# language library's script RC) and the built-in registry (REGISTRY): the
# editors colour exactly the words the compiler knows.
file(READ ${KEYWORDS} keywordSource)
string(REGEX MATCHALL "\n[ \t]*[0-9]+," numbers "${keywordSource}")
# Read whole: a line-by-line list would merge lines at every "[" of a text.
file(READ ${RC} rcSource ENCODING UTF-8)
set(text "[KEYWORDS]\n")
foreach(n IN LISTS numbers)
  string(REGEX REPLACE "[^0-9]" "" n "${n}")
  if(NOT rcSource MATCHES "\n[ \t]*${n},[ \t]*\"([^\"\n]*)\"")
    message(FATAL_ERROR "Keyword text ${n} is not in ${RC}")
  endif()
  string(APPEND text "${CMAKE_MATCH_1}\n")
endforeach()
string(APPEND text "[FUNCTIONS]\n")
file(STRINGS ${REGISTRY} rows ENCODING UTF-8 REGEX "{k(Func|Stmt), [0-9]+, \"")
foreach(row IN LISTS rows)
  if(row MATCHES "{k(Func|Stmt), [0-9]+, \"([^\"]*)\"_ru")
    string(APPEND text "${CMAKE_MATCH_2}\n")
  endif()
endforeach()
file(WRITE ${OUT}.utf8 "${text}")
execute_process(COMMAND iconv -f UTF-8 -t CP1251 -o ${OUT} ${OUT}.utf8 RESULT_VARIABLE rc)
file(REMOVE ${OUT}.utf8)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "The syntax file could not be converted to code page 1251")
endif()
