# Run at every build (cmake -P): fails when a folder includes a header of a
# folder it may not use. Each rule: a folder and the folders it may include
# from (a folder allows its subfolders); system headers are always allowed.
# The data layer (dbengine, core, database, accounting, the language's
# runtime) uses no window code: its questions go through hooks the program
# installs.
set(rules
  "outside:outside,dbengine"
  "dbengine:dbengine,core/money"
  "core:core,langlib,outside/trw8evp,outside/docbrg"
  "database:database,core,dbengine,outside/mels2cln,outside/trsock"
  "accounting:accounting,database,core,dbengine"
  "formula/runtime:formula/runtime,accounting,database,core,dbengine"
  "formula/handlers:formula/handlers,formula/compiler,formula/runtime,accounting,database,core,dbengine"
  # The blank documents sit under the blank windows, the bridges and the shell.
  # The bridges reach outside through the language's services, never a window.
  "bridges:bridges,formula,core,outside,dbengine,langlib"
  "blanks:blanks,formula,accwindows,datawin,editors,tables,editmenus,winframe,accounting,database,langlib,core,dbengine,outside"
)

set(bad "")
foreach(rule IN LISTS rules)
  string(REPLACE ":" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  string(REPLACE "," ";" allowed "${allowed}")
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.c)
  foreach(f IN LISTS files)
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"/]+/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*" "\\1" path "${line}")
      set(ok FALSE)
      foreach(a IN LISTS allowed)
        string(FIND "${path}" "${a}/" at)
        if(at EQUAL 0)
          set(ok TRUE)
          break()
        endif()
      endforeach()
      if(NOT ok)
        file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
        string(APPEND bad "  ${rel}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "Headers from a folder this one may not use:\n${bad}")
endif()
